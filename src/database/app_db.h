#pragma once

// The one way the rest of the program reaches the legacy object store of earlier releases: the
// store found (and moved from the Documents folder) and opened at start-up, the start-up
// migration of its rows into SQLite and of its outbound queue into the SQLite queue, the survey
// of what it still owes the server, the settling of its unsent marks and the logout clearing of
// both stores.
//
// `migrationInProgress` is set from the first step of the migration until its successful end
// and stays set after a failure: only while it is set do the outbound side, the exit summary,
// the order merge and the logout consult the legacy backlog.
//
// No transaction spans the two stores: where both are written, SQLite goes first.

#include "core/database_sqlite/models/outbound_operation_record.h"
#include "core/services/outbound_retention_policy.h"
#include "database/legacy_object_store.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
struct CompanyBookmarkSnapshot;
struct ClientDebtCustomerRecord;
namespace sql {
class Session;
}
}  // namespace tovix

namespace tovix::legacy {

struct IsarOutboundOperation;
struct LegacyCompanyFacts;

// What the legacy store still owes: queued operations the SQLite queue lacks and the unsent
// rows (and those the operations name).
struct LegacyBacklog {
    QSet<QString> operationKeys;
    QSet<QString> productIds;
    QSet<QString> orderIds;
    QSet<QString> customerIds;

    qsizetype size() const { return operationKeys.size() + productIds.size() + orderIds.size() + customerIds.size(); }
    bool isEmpty() const { return size() == 0; }
};

// The rows a list of operations names.
struct NamedRows {
    QSet<QString> customerIds;
    QSet<QString> importIds;
    QSet<QString> operationKeys;
    QSet<QString> orderIds;
    QSet<QString> productIds;
};

// An unpaid order with lines, as a sign-out names it.
struct UnpaidDraft {
    QString orderNumber;
    double totalPrice = 0;
    bool operator==(const UnpaidDraft&) const = default;
};

// A goods-receipt draft with lines, as a sign-out names it.
struct ReceiptDraft {
    qint64 number = 0;
    QString name;
    bool operator==(const ReceiptDraft&) const = default;
};

// What one start's migration brought over from the legacy store: the rows copied into SQLite
// and the queued operations moved, beside how many the legacy store held of them; and what of
// it still goes to the server, whether its upload was queued there or only marked unsent.
struct LegacyMigrationSummary {
    qint64 products = 0;
    qint64 orders = 0;
    qint64 customers = 0;
    qint64 clientDebts = 0;
    qint64 operations = 0;
    qint64 held = 0;
    qint64 unsentOrders = 0;
    qint64 unsentCustomers = 0;
    qint64 unsentProducts = 0;
    qint64 broughtOver() const { return products + orders + customers + clientDebts + operations; }
    bool operator==(const LegacyMigrationSummary&) const = default;
};

struct LegacyUnsentOrderRow {
    QString orderId;
    std::optional<QString> syncStatus;
    std::optional<QString> editStatus;
    std::optional<QString> deleteStatus;
};

class AppDB {
public:
    using Clock = std::function<qint64()>;

    static constexpr const char* kStoreName = "tovix_db";
    // How the log lines name the legacy store.
    static constexpr const char* kStoreLabel = "the legacy store";

    // "USERPROFILE" + "\AppData\Local\TOVIX 2.0 Desktop" when the variable is set, else the
    // platform's local application-data folder.
    static QString storeFolder();
    // The Documents folder's store file goes into the store folder; never fails (logged). A store
    // already in the store folder is never replaced: both are kept.
    static void moveDatabaseFile(const QString& documentsFolder = {});
    // Moves, then opens the store with every collection. Null when the file there belongs to
    // another engine (logged; the file stays untouched). A damaged store fails.
    static std::shared_ptr<LegacyObjectStore> getInstance(const QString& documentsFolder = {});
    static std::shared_ptr<LegacyObjectStore> openStore(const QString& folder);

    // `store` may be null: an installation without a legacy store migrates nothing.
    AppDB(std::shared_ptr<LegacyObjectStore> store, std::shared_ptr<TovixSqliteDatabase> database,
          std::shared_ptr<LocalStorage> localStorage, Clock clock = {});

    LegacyObjectStore* store() const { return store_.get(); }
    TovixSqliteDatabase& database() const { return *database_; }
    bool migrationInProgress() const { return migrationInProgress_; }
    // What this start's migration took over, when the legacy store held anything for it: the
    // start after an earlier release says so. None on a till without legacy data and on the
    // starts after the ladder has completed with nothing left to move.
    std::optional<LegacyMigrationSummary> broughtOver() const;

    // ---- start-up migration ----
    QCoro::Task<void> performMigrationDB();

    // ---- backlog and unsent marks ----
    QCoro::Task<LegacyBacklog> legacyBacklog(bool excludeHeldRows = true);
    // The orders a server page must not overwrite for the legacy store's sake: while the migration
    // is unfinished, the backlog's orders whether SQLite holds them or not; else none.
    QCoro::Task<QSet<QString>> ordersOwedToTheServer();
    QCoro::Task<QList<LegacyUnsentOrderRow>> getLegacyUnsentOrders(QString companyId);
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString companyId);
    QCoro::Task<void> markLegacyOrdersQueued(QSet<QString> orderIds);
    QCoro::Task<void> markLegacyCustomersQueued(QSet<QString> customerIds);
    QCoro::Task<bool> forgetLegacyCustomers(QStringList ids);
    QCoro::Task<bool> forgetLegacyClientDebts(QStringList ids);
    QCoro::Task<bool> changeLegacyClientDebtId(QString oldId, QString newId, ClientDebtCustomerRecord customer);
    static NamedRows rowsNamedBy(const QList<OutboundOperationRecord>& records);

    // ---- bookmarks ----
    QCoro::Task<void> replaceCompanyBookmarks(QString companyId, QList<CompanyBookmarkSnapshot> bookmarks);

    // ---- logout ----
    // `open`: under keepUnresolvedAndDrafts, rows a screen still holds open besides the drafts
    // (the quick sale's cheques): their orders with the orders they return, and their customers.
    QCoro::Task<void> clear(OutboundRetentionPolicy policy, NamedRows open = {});
    // The unpaid drafts with lines that clear(keepUnresolved) deletes, newest first.
    QCoro::Task<QList<UnpaidDraft>> draftsAClearDeletes();
    // The goods-receipt drafts with lines that clear(keepUnresolved) deletes, newest first.
    QCoro::Task<QList<ReceiptDraft>> receiptDraftsAClearDeletes();

private:
    // The ladder and its steps.
    QCoro::Task<void> climbLadder(qint64 version);
    QCoro::Task<void> runStep(qint64 version);
    QCoro::Task<void> stepWork(qint64 version);
    QCoro::Task<void> migrateV2ToV3();
    QCoro::Task<void> migrateV3ToV4();
    QCoro::Task<void> migrateV4ToV5();
    QCoro::Task<void> migrateV5ToV6();
    QCoro::Task<void> migrateV6ToV7();
    QCoro::Task<void> migrateV7ToV8();
    QCoro::Task<bool> holdsBusinessRows();
    QCoro::Task<void> seedOwnInboundCursors(QSet<QString> resources);
    QCoro::Task<void> repullCustomers();
    QCoro::Task<void> copyLegacyProducts();
    QCoro::Task<void> copyLegacyOrders();
    QCoro::Task<void> copyLegacyCustomers();
    QCoro::Task<void> copyLegacyClientDebts(QString companyId);
    // The company the migrated rows are filed under: the signed-in one the settings name, else
    // the one the legacy store held (copied by the ladder before the rows), with its offset.
    QCoro::Task<LegacyCompanyFacts> storeCompany();

    // The queue move and the adoption of the rows the queue names.
    using Alongside = std::function<void(sql::Session&, const QList<OutboundOperationRecord>&)>;
    QCoro::Task<void> moveLegacyQueue(Alongside alongside = {});
    void deleteMovedLegacyRows(const QList<IsarOutboundOperation>& moved);
    QCoro::Task<void> adoptRowsTheQueueNames();
    void adoptLegacyProducts(sql::Session& s, const QSet<QString>& ids) const;
    void adoptLegacyOrders(sql::Session& s, const QSet<QString>& ids, const LegacyCompanyFacts& company) const;
    void adoptLegacyCustomers(sql::Session& s, const QSet<QString>& ids) const;
    static NamedRows rowsNamedByUnresolvedQueue(sql::Session& s);

    // Backlog parts.
    QCoro::Task<QSet<QString>> unqueuedLegacyOrderIds();
    QCoro::Task<QSet<QString>> unqueuedLegacyCustomerIds();
    QCoro::Task<NamedRows> unresolvedGraph(bool withDrafts = false, NamedRows open = {});

    // What the SQLite store holds back from a clear(keepUnresolved): the unresolved queue's rows
    // and the orders kept for their receipts or parked, read in one body with the write stamp of
    // the tables read. The sign-out surveys before it asks; its clear reads them again only when
    // one of those tables was written since.
    struct HeldBack {
        const sql::Session* session = nullptr;
        quint64 stamp = 0;
        NamedRows queue;
        QSet<QString> orderIds;
    };
    static HeldBack heldBackIn(sql::Session& s, const std::optional<HeldBack>& known);

    QString companyId() const;
    qint64 now() const { return clock_(); }

    std::shared_ptr<LegacyObjectStore> store_;
    std::shared_ptr<TovixSqliteDatabase> database_;
    std::shared_ptr<LocalStorage> localStorage_;
    Clock clock_;
    bool migrationInProgress_ = false;
    LegacyMigrationSummary summary_;
    bool toldStoreCompany_ = false;
    std::optional<HeldBack> heldBack_;
};

}  // namespace tovix::legacy
