/*
 * Opens the legacy store, builds the facade over it and answers the sync engines' questions by
 * forwarding them to that facade. The store's handle comes first, because the facade's factory
 * reads it; the engines' view and the order merge's hook then find the facade through the
 * container. The migration step works on the same facade, and the two backlog answers depend on
 * whether that migration is still in progress.
 */
#include "app/di/legacy_store_registrations.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "database/app_db.h"

namespace tovix::app {

namespace {

// The handle is made even when there is no store to hold. "No store" is then a null member of a
// registered object and not a failed lookup.
QCoro::Task<std::shared_ptr<LegacyStoreHandle>> openLegacyStore(di::Container&) {
    co_return std::make_shared<LegacyStoreHandle>(LegacyStoreHandle{legacy::AppDB::getInstance()});
}

// Takes the facade by value, so the coroutine's frame keeps it alive while the survey is
// suspended, whatever the caller releases meanwhile.
QCoro::Task<QSet<QString>> ordersOwedToTheServer(std::shared_ptr<legacy::AppDB> app) {
    auto surveying = app->ordersOwedToTheServer();
    co_return co_await std::move(surveying);
}

}  // namespace

QCoro::Task<void> registerLegacyStore(di::Container& c) {
    auto opening = c.awaited<LegacyStoreHandle>(&openLegacyStore);
    co_await std::move(opening);
}

void registerAppDb(di::Container& c) {
    c.lazy<legacy::AppDB>([](di::Container& c) {
        return std::make_shared<legacy::AppDB>(c.get<LegacyStoreHandle>()->store, c.get<TovixSqliteDatabase>(), c.get<LocalStorage>());
    });
    c.lazy<LegacyIsarStore>([](di::Container& c) { return std::make_shared<AppDbLegacyIsarStore>(c.get<legacy::AppDB>()); });
    // The order merge keeps what the legacy store still owes the server. The facade is looked up
    // at a page's merge, once every store it is made of is there.
    c.eager<LegacyOrderMergePolicy>([](di::Container& c) {
        di::Container* root = &c;
        c.get<OrderDao>()->owedElsewhere = [root] { return ordersOwedToTheServer(root->get<legacy::AppDB>()); };
        // The policy itself is empty; the work is the assignment above. Registered as lazy, it
        // would leave the order DAO without its hook until something happened to look the policy
        // up.
        return std::make_shared<LegacyOrderMergePolicy>();
    });
}

QCoro::Task<void> performLegacyMigration(di::Container& c) {
    if (!c.isRegistered<legacy::AppDB>()) co_return;
    auto app = c.get<legacy::AppDB>();
    auto migrating = app->performMigrationDB();
    co_await std::move(migrating);
}

QCoro::Task<QList<LegacyUnsentOrder>> AppDbLegacyIsarStore::getLegacyUnsentOrders(QString companyId) {
    auto reading = app_->getLegacyUnsentOrders(companyId);
    QList<LegacyUnsentOrder> out;
    // Filled by position: id, then sync, edit and delete status. A new member order in
    // LegacyUnsentOrder has to be followed here.
    for (const auto& row : co_await std::move(reading)) out.push_back({row.orderId, row.syncStatus, row.editStatus, row.deleteStatus});
    co_return out;
}

QCoro::Task<QStringList> AppDbLegacyIsarStore::getLegacyUnsentCustomerIds(QString companyId) {
    auto reading = app_->getLegacyUnsentCustomerIds(companyId);
    co_return co_await std::move(reading);
}

QCoro::Task<void> AppDbLegacyIsarStore::markLegacyOrdersQueued(QSet<QString> orderIds) {
    auto marking = app_->markLegacyOrdersQueued(orderIds);
    co_await std::move(marking);
}

QCoro::Task<void> AppDbLegacyIsarStore::markLegacyCustomersQueued(QSet<QString> customerIds) {
    auto marking = app_->markLegacyCustomersQueued(customerIds);
    co_await std::move(marking);
}

QCoro::Task<bool> AppDbLegacyIsarStore::hasLegacyBacklog() {
    // The same test as in legacyBacklogCount, so the two answers agree. With three entries left
    // after the migration has finished, this says false and the count says 0, and the backlog is
    // not read at all.
    if (!app_->migrationInProgress()) co_return false;
    auto surveying = app_->legacyBacklog();
    co_return !(co_await std::move(surveying)).isEmpty();
}

QCoro::Task<int> AppDbLegacyIsarStore::legacyBacklogCount() {
    if (!app_->migrationInProgress()) co_return 0;
    auto surveying = app_->legacyBacklog();
    co_return int((co_await std::move(surveying)).size());
}

QCoro::Task<bool> AppDbLegacyIsarStore::forgetLegacyClientDebts(QStringList ids) {
    auto forgetting = app_->forgetLegacyClientDebts(ids);
    co_return co_await std::move(forgetting);
}

QCoro::Task<bool> AppDbLegacyIsarStore::forgetLegacyCustomers(QStringList ids) {
    auto forgetting = app_->forgetLegacyCustomers(ids);
    co_return co_await std::move(forgetting);
}

QCoro::Task<bool> AppDbLegacyIsarStore::changeLegacyClientDebtId(QString oldId, QString newId, ClientDebtCustomerRecord customer) {
    auto moving = app_->changeLegacyClientDebtId(oldId, newId, customer);
    co_return co_await std::move(moving);
}

}  // namespace tovix::app
