#pragma once

// The legacy object store of earlier releases in the root scope: its handle (opened once, after
// the Documents copy is moved), the facade over it and the main database, and the sync engines'
// view of it. Start-up runs the facade's migration.

#include "features/sync_engine/domain/legacy_store_facades.h"

#include <QCoroTask>

#include <memory>

namespace tovix::legacy {
class AppDB;
class LegacyObjectStore;
}  // namespace tovix::legacy

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The open store, or none when the file there belongs to another engine.
struct LegacyStoreHandle {
    std::shared_ptr<legacy::LegacyObjectStore> store;
};

// Built with the facade's registration: the order DAO's merge asks the facade which orders the
// legacy store still owes the server.
struct LegacyOrderMergePolicy {};

// Awaited: the move of the Documents copy and the open; a damaged store fails the build.
QCoro::Task<void> registerLegacyStore(di::Container& c);
// Lazy: the facade (over the handle, the main database and the settings store) and the sync
// engines' view of it.
void registerAppDb(di::Container& c);
// The start-up migration step; nothing when no facade is registered.
QCoro::Task<void> performLegacyMigration(di::Container& c);

// What the outbound side asks of the legacy store, answered by the facade. The backlog counts
// only while the start-up migration has not finished.
class AppDbLegacyIsarStore : public LegacyIsarStore {
public:
    explicit AppDbLegacyIsarStore(std::shared_ptr<legacy::AppDB> app) : app_(std::move(app)) {}

    QCoro::Task<QList<LegacyUnsentOrder>> getLegacyUnsentOrders(QString companyId) override;
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString companyId) override;
    QCoro::Task<void> markLegacyOrdersQueued(QSet<QString> orderIds) override;
    QCoro::Task<void> markLegacyCustomersQueued(QSet<QString> customerIds) override;
    QCoro::Task<bool> hasLegacyBacklog() override;
    QCoro::Task<int> legacyBacklogCount() override;
    QCoro::Task<bool> forgetLegacyClientDebts(QStringList ids) override;
    QCoro::Task<bool> forgetLegacyCustomers(QStringList ids) override;
    QCoro::Task<bool> changeLegacyClientDebtId(QString oldId, QString newId, ClientDebtCustomerRecord customer) override;

private:
    std::shared_ptr<legacy::AppDB> app_;
};

}  // namespace tovix::app
