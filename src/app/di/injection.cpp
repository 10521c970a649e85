#include "app/di/injection.h"

#include "app/di/app_module.h"
#include "app/di/catalogue_module.h"
#include "app/di/company_store_registrations.h"
#include "app/di/customer_queue_stores.h"
#include "app/di/gs1_snapshot_registrations.h"
#include "app/di/legacy_store_registrations.h"
#include "app/di/network_module.h"
#include "app/di/outbound_sync_registrations.h"
#include "app/di/product_editor_registrations.h"
#include "app/di/sale_store_registrations.h"
#include "app/di/scale_registrations.h"
#include "app/di/order_single_registrations.h"
#include "app/di/payment_registrations.h"
#include "app/di/receipt_registrations.h"
#include "app/di/tovix_client_module.h"
#include "app/route/shell_controllers.h"
#include "app/session/local_data_wiper.h"
#include "app/session/session_scope_controller_impl.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/debug_proxy_settings_dao.h"
#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/tovix_pay_pending_payment_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/session_events.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/receipt_logo_loader.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "shared/data/customer_search/customer_search_repository.h"
#include "app/di/inbound_sync_registrations.h"

namespace tovix::app {

using di::Container;

namespace {

const QString kRootScope = QStringLiteral("root");

// A DAO registration returns the DAO the database holds, so a DAO exists once per database; the
// handle keeps the database object alive.
template <class Dao>
di::Factory<Dao> daoOf(Dao& (TovixSqliteDatabase::*field)()) {
    return [field](Container& c) {
        auto db = c.get<TovixSqliteDatabase>();
        Dao& dao = ((*db).*field)();
        return std::shared_ptr<Dao>(std::move(db), &dao);
    };
}

// A DAO of its own over the database, which it keeps alive.
template <class Dao>
std::shared_ptr<Dao> daoKeepingDatabase(Container& c) {
    auto db = c.get<TovixSqliteDatabase>();
    return std::shared_ptr<Dao>(new Dao(*db), [db](Dao* dao) { delete dao; });
}

// The traffic log the start-up created before the container.
std::shared_ptr<network_debugger::NetworkLogService> networkLog(Container&) {
    auto network = Log::network();
    if (!network) throw di::ContainerError(QStringLiteral("the network-traffic log has not been started"));
    return network;
}

// The root scope, one registration a line, in build order. The awaited singletons run at their
// line, each finished before the next; everything else is created at its first lookup.
QCoro::Task<void> fillRootScope(Container& c) {
    auto app = std::make_shared<AppModule>();
    const QStringList prod{QStringLiteral("prod")};

    // 1. The main database; a failure stops the build here.
    di::AsyncFactory<TovixSqliteDatabase> openDatabase = [app](Container&) { return app->tovixSqliteDatabase(); };
    auto database = c.awaited<TovixSqliteDatabase>(std::move(openDatabase), {.env = prod, .dispose = &closeTovixSqliteDatabase});
    co_await std::move(database);
    c.lazy<HydratedStateDao>(daoOf(&TovixSqliteDatabase::hydratedStateDao));
    c.lazy<AppSettingsDao>(daoOf(&TovixSqliteDatabase::appSettingsDao));
    c.lazy<DebugProxySettingsDao>(daoOf(&TovixSqliteDatabase::debugProxySettingsDao));
    c.lazy<UserPermissionsDao>(daoOf(&TovixSqliteDatabase::userPermissionsDao));
    c.lazy<OrderDao>(daoKeepingDatabase<OrderDao>);
    c.lazy<TovixPayPendingPaymentDao>(daoKeepingDatabase<TovixPayPendingPaymentDao>);
    // The legacy store of earlier releases: moved from Documents and opened; a damaged store
    // stops the build here. The facade and the sync engines' view of it are made at first use.
    auto legacyStore = registerLegacyStore(c);
    co_await std::move(legacyStore);
    registerAppDb(c);
    registerCustomerAndQueueStores(c);
    registerOutboundRoot(c);
    // The classifier's files and then its database; opening never fails.
    auto classifier = registerRootGs1Snapshot(c);
    co_await std::move(classifier);
    // 2. to 12. Awaited as their subsystems arrive, in this order: the classifier snapshot files,
    // the legacy object store, remote configuration, feature flags, configuration values, the
    // classifier snapshot database, the request language (over AppSettingsDao), the key-value
    // store, secure storage (over the credential storage handle, registered before it, and the
    // key-value store, which keeps the device GUID's copy), the settings store and the device
    // information.
    // Those of them that exist, then the lazy URL table, HTTP clients and platform services.
    auto network = registerRootNetwork(c);
    co_await std::move(network);
    registerCompanyStores(c);
    // 13. Eager: the merge policies (over AppDB and the product, customer, order and outbound DAOs).
    registerRootCatalogue(c);

    c.lazy<network_debugger::NetworkLogService>(&networkLog);
    c.lazy<LocalDataWiper>([app](Container& c) { return app->localDataWiper(c.get<LocalStorage>(), c.get<TovixSqliteDatabase>(), &c); });
    c.lazy<SessionScopeController>([app](Container& c) { return app->sessionScopeController(c, c.get<LocalDataWiper>()); });
    // Printing: one job at a time for the whole process; logos read from the downloaded logos'
    // folder. The receipt documents and the PDF printer join them once the stores they read are
    // registered.
    c.lazy<PrintJobGuard>([](Container&) { return std::make_shared<PrintJobGuard>(); });
    c.lazy<ReceiptLogoLoader>([](Container&) { return std::make_shared<ReceiptLogoLoader>(); });
    // The checkout scale survives sign-out; each weight-scale controller gets its own readers.
    registerScales(c);
}

// The session scope, one registration a line, in push order.
void fillSessionScope(Container& c) {
    c.lazy<SessionEvents>([](Container&) { return std::make_shared<SessionEvents>(); },
                          {.dispose = di::disposeBy(&SessionEvents::dispose)});
    registerSessionNetwork(c);
    registerServerApiClients(c);
    registerSaleStore(c);
    registerPayment(c);
    registerReceipts(c);
    registerOutboundSession(c);
    registerOrderSingle(c);
    registerProductEditor(c);
    c.lazy<CustomerSearchRepository>([](Container& c) {
        return std::make_shared<CustomerSearchRepositoryImpl>(std::make_shared<SearchDbClient>(c.get<CustomerDao>()));
    });
    registerShellControllers(c);
    registerInboundSync(c);
    registerSessionGs1Snapshot(c);
}

}  // namespace

Container& getIt() {
    return Container::instance();
}

QCoro::Task<void> configureDependencies(Container& container) {
    auto pushing = container.pushScope(kRootScope, &fillRootScope);
    co_await std::move(pushing);
}

QCoro::Task<void> initSessionScope(Container& container) {
    auto pushing = container.pushScope(SessionScopeControllerImpl::kScopeName, &fillSessionScope);
    co_await std::move(pushing);
}

}  // namespace tovix::app
