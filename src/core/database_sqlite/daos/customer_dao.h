#pragma once

// The local customers with their phones, cards and groups: whole aggregates written and read,
// server pages merged (a customer whose upload is still in flight keeps its local fields), and
// the searches of the customer picker and of the phone checks.

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/customer_table.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tovix {

class TovixSqliteDatabase;

struct CustomerLoadRows;

// A server page made ready off the database thread for a first load: the first snapshot of each
// id (as merged into a store that lacks it) and, for each, its table row, child rows and search
// texts, so that the database thread only binds them.
struct CustomerLoadPage {
    QList<CustomerSnapshot> snapshots;
    std::shared_ptr<CustomerLoadRows> rows;
    qsizetype given = 0;  // the page's snapshots, those without an id or repeated among them
    static CustomerLoadPage prepare(QList<CustomerSnapshot> page);
};

class CustomerDao {
public:
    // Of the given customer ids, those with local changes the server has not accepted yet. Runs
    // on the database thread inside the merge's transaction.
    using PendingMutationsAmong = std::function<QSet<QString>(sql::Session&, const QSet<QString>&)>;

    explicit CustomerDao(TovixSqliteDatabase& db) : pendingMutationsAmong(nothingPending()), db_(db) {}

    static PendingMutationsAmong nothingPending();
    // The customers with an unfinished customerCreate in the outbound queue.
    static PendingMutationsAmong queuedCreates();

    static QString nameLowerOf(const std::optional<QString>& first, const std::optional<QString>& last, const std::optional<QString>& middle);
    static CustomerSnapshot mergeFromServer(bool pending, const std::optional<CustomerSnapshot>& local, CustomerSnapshot server, qint64 nowMs);

    QCoro::Task<void> put(CustomerSnapshot snapshot);
    QCoro::Task<bool> importAll(QList<CustomerSnapshot> snapshots);
    QCoro::Task<bool> addBulk(QList<CustomerSnapshot> page);
    // Pages of server customers, one transaction, each merged as addBulk merges it.
    // `onLogCopy`: as ProductDao::addBulkPages.
    QCoro::Task<bool> addLoadPages(QList<CustomerLoadPage> pages, std::function<void()> onLogCopy = {});
    // A first load writes the customer tables without their secondary indexes, the list's index
    // and the search index with its kept counts (whose triggers would write a customer's texts
    // and counts row by row), and builds them once at the end from the tables. What a stopped
    // load left out comes back when the file is next opened. In between, addBulk and
    // addLoadPages insert a customer the store does not hold yet without first clearing rows it
    // might have.
    QCoro::Task<void> suspendIndexesForLoad();
    // `onParts` hears on the application's thread how far the build has got.
    QCoro::Task<void> restoreIndexesAfterLoad(std::function<void(int done, int total)> onParts = {});
    // The ids deleted; nothing after a failure (logged).
    QCoro::Task<std::optional<QSet<QString>>> applyDeltaPage(QList<CustomerSnapshot> page, QStringList removedIds);
    QCoro::Task<int> putExternalId(QString id, std::optional<QString> externalId);
    QCoro::Task<std::optional<CustomerSnapshot>> get(std::optional<QString> id);
    QCoro::Task<std::optional<CustomerSnapshot>> find(QString id);
    QCoro::Task<QList<CustomerSnapshot>> getAll(QStringList ids);
    QCoro::Task<QSet<QString>> getIds();
    QCoro::Task<qint64> count();
    QCoro::Task<QStringList> getCreatedOfflineIds(QString companyId);
    QCoro::Task<void> deleteByIds(QStringList ids);
    QCoro::Task<void> deleteById(QString id);
    QCoro::Task<void> clear();
    QCoro::Task<void> clearExcept(QSet<QString> keep);
    QCoro::Task<void> fillNameLower();
    QCoro::Task<void> fillCreatedOffline();

    // Ten a page, ordered by id; all matches when there are ten or fewer. With a company, only
    // its customers; deleted customers never. (0, empty) after a failure (logged).
    QCoro::Task<std::pair<qint64, QList<CustomerSnapshot>>> fullTextSearch(QString text, int page,
                                                                           std::optional<QString> companyId = std::nullopt);
    // Patterns of digits and "*" only; any other pattern is left out.
    QCoro::Task<QList<CustomerSnapshot>> searchByPhonePatterns(QStringList patterns);
    QCoro::Task<QList<CustomerSnapshot>> searchByPhoneNumber(QStringList phones);

    // ---- on the database thread ----
    static void putAll(sql::Session& s, const QList<CustomerSnapshot>& snapshots);
    static QList<CustomerSnapshot> hydrate(sql::Session& s, const QList<CustomerTableData>& rows);
    // Every customer WHERE `where` in `order` with its children, in four statements whatever the
    // number; `bind` binds the condition's values from 1.
    static QList<CustomerSnapshot> selectHydrated(sql::Session& s, const std::string& where, const std::string& order,
                                                  const std::function<void(sql::Statement&)>& bind);
    static std::optional<CustomerSnapshot> find(sql::Session& s, const QString& id);
    static QList<CustomerSnapshot> getAll(sql::Session& s, const QStringList& ids);
    static void deleteByIds(sql::Session& s, const QStringList& ids);
    static void clear(sql::Session& s);
    static void clearExcept(sql::Session& s, const QSet<QString>& keep);
    static QList<CustomerSnapshot> searchByPhonePatterns(sql::Session& s, const QStringList& patterns);
    static QList<CustomerSnapshot> searchByPhoneNumber(sql::Session& s, const QStringList& phones);
    static QSet<QString> getIds(sql::Session& s);
    static void fillNameLower(sql::Session& s);
    static void fillCreatedOffline(sql::Session& s);
    static CustomerTableData toRow(const CustomerSnapshot& snapshot);

    // Replaced once by the start-up wiring.
    PendingMutationsAmong pendingMutationsAmong;

    struct LoadTexts;

private:
    TovixSqliteDatabase& db_;
    // While a first load writes: the texts of its new customers.
    std::shared_ptr<LoadTexts> load_;
};

}  // namespace tovix
