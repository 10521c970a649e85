#pragma once

// Client debts as whole aggregates over their six tables: writes of one, a list or a server
// page, reads by id (fully or with the transactions only), re-keying, deletes, the debts list
// query and the per-customer summary.

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/stream.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <optional>

namespace tovix {

class TovixSqliteDatabase;

class ClientDebtDao {
public:
    explicit ClientDebtDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<void> put(ClientDebtSnapshot snapshot);
    // false (logged) with nothing written.
    QCoro::Task<bool> addBulk(QList<ClientDebtSnapshot> snapshots);
    QCoro::Task<bool> importAll(QList<ClientDebtSnapshot> snapshots);
    QCoro::Task<bool> applyDeltaPage(QList<ClientDebtSnapshot> live, QStringList removedIds);
    QCoro::Task<std::optional<ClientDebtSnapshot>> find(QString id);
    // In the order of the distinct ids; ids without a row are skipped.
    QCoro::Task<QList<ClientDebtSnapshot>> getAll(QStringList ids);
    // Only the transactions with their payments; payment ids and phones read as empty.
    QCoro::Task<QList<ClientDebtSnapshot>> getWithRepayments(QStringList ids);
    QCoro::Task<QSet<QString>> getIds();
    QCoro::Task<qint64> count(QString companyId);
    QCoro::Task<bool> changeId(QString currentId, QString newId, ClientDebtCustomerRecord customer);
    QCoro::Task<void> reassignCustomer(QString oldCustomerId, ClientDebtCustomerRecord customer);
    QCoro::Task<void> deleteByIds(QStringList ids);
    QCoro::Task<QStringList> deleteByOrderId(QString orderId);
    QCoro::Task<void> clear();
    // The tables written, after each commit that touches the debts or the orders.
    Stream<QSet<QString>> watchChanges();

    // Ordered by created_at text, then id; debts without an amount never appear.
    QCoro::Task<QList<ClientDebtSearchRowRecord>> searchRows(ClientDebtSearchFilter filter);
    // Newest first by the creation time read as UTC, unreadable times last, ties by created_at
    // text and id; the count and the page read together. A page past the end is empty.
    QCoro::Task<ClientDebtSearchPage> searchPage(ClientDebtSearchFilter filter, int limit, int offset);
    QCoro::Task<ClientDebtStatsRecord> searchStats(ClientDebtSearchFilter filter);
    QCoro::Task<ClientDebtCustomerSummaryRecord> getCustomerSummary(QString customerId, QString companyId);

    // ---- on the database thread ----
    static void putAll(sql::Session& s, const QList<ClientDebtSnapshot>& snapshots);
    static void deleteAll(sql::Session& s, const QStringList& ids);
    static QList<ClientDebtSnapshot> read(sql::Session& s, const QStringList& ids, bool allChildren);
    static bool changeId(sql::Session& s, const QString& currentId, const QString& newId, const ClientDebtCustomerRecord& customer);
    static void reassignCustomer(sql::Session& s, const QString& oldCustomerId, const ClientDebtCustomerRecord& customer);
    static QStringList deleteByOrderId(sql::Session& s, const QString& orderId);
    static void clear(sql::Session& s);
    // Every debt but those of the orders named (sales still owed to the server, whose debts the
    // server does not hold yet).
    static void clearExceptOrders(sql::Session& s, const QSet<QString>& orderIds);
    static QSet<QString> getIds(sql::Session& s);
    static QList<ClientDebtSearchRowRecord> searchRows(sql::Session& s, const ClientDebtSearchFilter& filter);
    // The statement searchRows runs, for checks of which column indexes stay usable.
    static std::string searchRowsSql(const ClientDebtSearchFilter& filter);
    static ClientDebtSearchPage searchPage(sql::Session& s, const ClientDebtSearchFilter& filter, int limit, int offset);
    static ClientDebtStatsRecord searchStats(sql::Session& s, const ClientDebtSearchFilter& filter);
    // The statements searchStats runs (the matching debts, then each one's payments), for checks of their plans.
    static std::string searchStatsSql(const ClientDebtSearchFilter& filter);
    static std::string debtPaymentSumsSql();
    static ClientDebtCustomerSummaryRecord getCustomerSummary(sql::Session& s, const QString& customerId, const QString& companyId);
    // An index of each debt's payments by type beside the declared schema, so the statistics read
    // no payment row. Created when missing or different; its own faults are logged, and the
    // statistics then read the table.
    static void ensureStatsIndex(sql::Session& s);

private:
    QCoro::Task<bool> writeAll(QList<ClientDebtSnapshot> snapshots, QString message);

    TovixSqliteDatabase& db_;
};

}  // namespace tovix
