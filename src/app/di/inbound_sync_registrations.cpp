/*
 * Assembles the inbound sync engine for a session from the container's DAOs, API clients and
 * services. One lazy factory builds the whole object graph: a clock, session context and cursor
 * repository shared by all the parts, a coordinator that gets the clients and stores, a cache
 * source, and one runner per write policy. The engine is then registered under its own type, with
 * its disposal, and the first-load dialog's progress is bound to it. Registration builds nothing;
 * lookUpInboundSyncService forces the build and passes the engine's start to the session.
 */
#include "app/di/inbound_sync_registrations.h"

#include "app/di/first_load_progress_binding.h"
#include "app/session/session_services.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/config/env_file.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_settings_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/debugging/log.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/http/http_client.h"
#include "core/network/interceptors/service_health.h"
#include "core/network/http_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/connectivity_service.h"
#include "core/services/device_info_service.h"
#include "core/services/logging/documents_folder.h"
#include "features/sync_engine/domain/legacy_store_facades.h"
#include "features/sync_engine/inbound_sync/data/inbound_cache_data_source.h"
#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/data/resource_runners.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/price_tag_template_dao.h"
#include "tovix_client/price_tag/price_tag_api_client.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "network_debugger/features/capture/data/http_logging_interceptor.h"
#include "tovix_client/applications/applications_api_client.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/cheques/cheques_api_client.h"
#include "tovix_client/company/company_api_client.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/shops/shops_api_client.h"
#include "tovix_client/users/users_api_client.h"
#include "tovix_client/debts/debts_api_client.h"
#include "tovix_client/loyalty/loyalty_api_client.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/system/system_api_client.h"

namespace tovix::app {

using di::Container;
using namespace tovix::sync;

namespace {
// Holds the results of one build in a single container entry, so the engine and its coordinator
// always come from the same graph.
struct SyncEngineParts {
    std::shared_ptr<InboundSyncEngine> engine;
    std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator;
};
}  // namespace

namespace {

// The first data download dialog follows the engine through the first-load controller.
void registerFirstLoadProgress(Container& c) {
    // Registered ahead of the engine it needs, which works because the engine is looked up only
    // when the progress is first resolved.
    c.lazy<FirstLoadProgress>(
        [](Container& c) -> std::shared_ptr<FirstLoadProgress> { return std::make_shared<InboundFirstLoadProgress>(c.get<InboundSyncEngine>()); },
        {.dispose = di::Disposal<FirstLoadProgress>([](std::shared_ptr<FirstLoadProgress> p) -> QCoro::Task<void> {
             // The entry is typed by the interface, so the cast recovers the concrete class that
             // has close(). Closing here detaches the bloc even if a dialog still holds the
             // object; the destructor closes again, which does nothing once the bloc is closed.
             if (auto bound = std::dynamic_pointer_cast<InboundFirstLoadProgress>(p)) bound->close();
             co_return;
         })});
}

}  // namespace

void registerInboundSync(Container& c) {
    registerFirstLoadProgress(c);
    c.lazy<SyncEngineParts>([](Container& c) {
        auto parts = std::make_shared<SyncEngineParts>();
        auto storage = c.get<LocalStorage>();
        auto clock = std::make_shared<SystemSyncClock>();
        auto context = std::make_shared<SyncSessionContext>(storage);
        // This one repository is given to the coordinator, the migration, the runners and the
        // engine, so all of them work on the same cursor state.
        auto cursors = std::make_shared<SyncMetadataRepository>(c.get<SyncMetadataDao>(), clock);
        auto local = std::make_shared<InboundSyncLocalDataSource>(c.get<ProductDao>(), c.get<OrderDao>(), c.get<CustomerDao>());
        CoordinatorDeps deps;
        deps.context = context;
        deps.cursors = cursors;
        deps.clock = clock;
        // The clients and DAOs fetched without an isRegistered check are required: if one is
        // missing the factory throws, no engine exists, and lookUpInboundSyncService logs it.
        // Those behind a check may be absent, and their fields then stay unset.
        deps.products = c.get<api::products::ProductsApiClient>();
        deps.orders = c.get<api::orders::OrdersApiClient>();
        deps.customers = c.get<api::customers::CustomersApiClient>();
        deps.debts = c.get<api::debts::DebtsApiClient>();
        deps.system = c.get<api::system::SystemApiClient>();
        deps.users = c.get<api::users::UsersApiClient>();
        deps.company = c.get<api::company::CompanyApiClient>();
        deps.shops = c.get<api::shops::ShopsApiClient>();
        deps.cashboxes = c.get<api::cashbox::CashboxApiClient>();
        deps.cheques = c.get<api::cheques::ChequesApiClient>();
        deps.applications = c.get<api::applications::ApplicationsApiClient>();
        deps.userDao = c.get<UserDao>();
        deps.permissionsDao = c.get<UserPermissionsDao>();
        deps.companyDao = c.get<CompanyDao>();
        deps.currencyDao = c.get<CompanyCurrencyDao>();
        deps.shopDao = c.get<ShopDao>();
        deps.cashboxDao = c.get<CashboxDao>();
        deps.applicationDao = c.get<ApplicationDao>();
        auto db = c.get<TovixSqliteDatabase>();
        // The DAO is a member of the database, so the pointer shares the database's ownership
        // while pointing at the member. The coordinator can thus keep using the DAO without the
        // database being destroyed under it. The cheque DAO below is held the same way.
        deps.paymentTypeDao = std::shared_ptr<CompanyPaymentTypeDao>(db, &db->companyPaymentTypeDao());
        deps.chequeDao = std::shared_ptr<ChequeDao>(db, &db->chequeDao());
        // The HTTP service and the websocket answers are looked up when first needed.
        if (c.isRegistered<net::HttpService>()) deps.logosOf = [&c] { return c.get<net::HttpService>(); };
        deps.priceTags = c.get<api::price_tag::PriceTagApiClient>();
        deps.categoryDao = c.get<CatalogCategoryDao>();
        deps.brandDao = c.get<BrandDao>();
        deps.supplierDao = c.get<SupplierDao>();
        deps.characteristicDao = c.get<ProductCharacteristicDao>();
        deps.unitDao = c.get<MeasurementUnitDao>();
        deps.priceTagDao = c.get<PriceTagTemplateDao>();
        deps.debtDao = c.get<ClientDebtDao>();
        if (c.isRegistered<LegacyIsarStore>()) deps.legacy = c.get<LegacyIsarStore>();
        deps.productSettingsDao = c.get<ProductSettingsDao>();
        // The loyalty program runs only on demand; a scope without its store runs without it.
        if (c.isRegistered<api::loyalty::LoyaltyApiClient>()) deps.loyalty = c.get<api::loyalty::LoyaltyApiClient>();
        if (c.isRegistered<LoyaltyProgramDao>()) deps.loyaltyDao = c.get<LoyaltyProgramDao>();
        // The page-size file's address is a setting of the installation; without one the page
        // sizes stay at their defaults. It is read by a plain client, outside the API.
        deps.configurationUrl = EnvFile::value(QStringLiteral("SYNC_CONFIGURATION_URL")).value_or(QString()).trimmed();
        // A receive timeout of five seconds bounds the wait for a file that does not arrive. The
        // client is captured by fetchText, so it lives as long as that function.
        auto plain = net::HttpClient::create({.receiveTimeout = std::chrono::seconds(5)});
        deps.fetchText = [plain](QString url) { return fetchConfigurationFile(plain, std::move(url)); };
        // The device service is optional: without it the reader yields an empty id instead of
        // failing the build.
        auto device = c.isRegistered<DeviceInfoService>() ? c.get<DeviceInfoService>() : nullptr;
        deps.readDeviceId = [device]() -> QCoro::Task<QString> { co_return device ? device->readDeviceID() : QString(); };
        // The traffic log shows the attempts of a retried call as one request.
        deps.retry.correlation = &network_debugger::NetworkLogRetry::newCorrelation;
        // The dependencies are passed without a move because the cache source below still reads
        // the clients and the retry settings from them. Fields set on deps after this line would
        // not be part of what was passed here.
        auto coordinator = std::make_shared<InboundSyncPersistenceCoordinator>(deps);
        // The graph is const and shared: the engine gets it, and the bootstrap runner is given the
        // list of position-paged deltas taken from it, so both follow the same registry.
        auto graph = std::make_shared<const SyncResourceGraph>(InboundSyncResourceRegistry::build());

        CacheDataSourceDeps cacheDeps;
        if (c.isRegistered<net::WsRpcClient>()) cacheDeps.rpcOf = [&c] { return c.get<net::WsRpcClient>(); };
        if (c.isRegistered<net::HttpService>()) cacheDeps.httpOf = [&c] { return c.get<net::HttpService>(); };
        cacheDeps.local = local;
        // The cache source uses the same client instances as the coordinator, not clients of its
        // own.
        cacheDeps.products = deps.products;
        cacheDeps.orders = deps.orders;
        cacheDeps.customers = deps.customers;
        cacheDeps.context = context;
        cacheDeps.documentsFolder = documentsFolder();
        // Copied after the correlation hook was set above, so the cache source's retried calls are
        // grouped in the traffic log as well.
        cacheDeps.retry = deps.retry;
        auto cache = std::make_shared<InboundCacheDataSource>(cacheDeps);

        InboundSyncEngineDeps e;
        e.clock = clock;
        // A service behind a proxy fails while the machine stays online: its first answer again is
        // also a moment to read what failed meanwhile.
        std::shared_ptr<net::ServiceHealth> health;
        if (c.isRegistered<net::ServiceHealth>()) health = c.get<net::ServiceHealth>();
        if (c.isRegistered<ConnectivityService>() || health) {
            // Either source alone is enough, and the missing one is passed as null. With neither
            // registered, e.connectivity stays unset.
            e.connectivity = std::make_shared<ConnectivitySyncConnectivity>(c.isRegistered<ConnectivityService>() ? c.get<ConnectivityService>() : nullptr,
                                                                            health);
        }
        e.graph = graph;
        e.migration = std::make_shared<LegacyLocalStorageMigrationAdapter>(cursors, storage);
        e.cursors = cursors;
        e.permissions = std::make_shared<SyncPermissionRepositoryImpl>(c.get<UserPermissionsDao>(), context);
        // The limits are asked of the coordinator at each call, not copied now, and the closure
        // keeps the coordinator alive.
        e.readLimits = [coordinator] { return coordinator->limits(); };
        // One runner per write policy, each entered under its policy's key. All four share the
        // cursors, the clock and the coordinator. The delta, reconcile and bootstrap runners also
        // get the local data source, while the snapshot runner works without it. Bootstrap alone
        // takes the cache source and the deltas paged by position.
        e.runners[SyncWritePolicy::snapshot] = std::make_shared<SnapshotResourceRunner>(cursors, clock, coordinator);
        e.runners[SyncWritePolicy::delta] = std::make_shared<DeltaResourceRunner>(cursors, clock, coordinator, local);
        e.runners[SyncWritePolicy::reconcile] = std::make_shared<ReconcileResourceRunner>(cursors, clock, coordinator, local);
        e.runners[SyncWritePolicy::bootstrap] =
            std::make_shared<BootstrapResourceRunner>(cursors, clock, cache, coordinator, local, graph->deltasPagedByPosition());
        parts->engine = std::make_shared<InboundSyncEngine>(e);
        // Nothing has been started at this point: the factory only connects the objects, and the
        // engine waits for start().
        parts->coordinator = coordinator;
        return parts;
    });
    // The engine stops with the session; the sign-out wipe clears its cursors.
    c.lazy<InboundSyncEngine>([](Container& c) { return c.get<SyncEngineParts>()->engine; },
                              {.dispose = di::Disposal<InboundSyncEngine>([](std::shared_ptr<InboundSyncEngine> e) -> QCoro::Task<void> {
                                   auto disposing = e->dispose(false);
                                   co_await std::move(disposing);
                               })});
}

// Resolves the engine now so that a build failure shows up here, where it can be logged, and not
// later in the middle of the session's start. It has to run after registerInboundSync on the same
// scope.
void lookUpInboundSyncService(Container& c, SessionServices& services) {
    std::shared_ptr<InboundSyncEngine> engine;
    try {
        engine = c.get<InboundSyncEngine>();
    } catch (...) {
        // A scope without the stores or clients the engine needs (some tests) runs without it.
        Log::e(QStringLiteral("InboundSyncEngine: the engine could not be built"), LogError(std::current_exception()));
        // startInboundSync is left untouched, and the session goes on without inbound sync.
        return;
    }
    // The closure shares ownership of the engine and returns the task of start(), so the session
    // decides when the sync begins and whether to await it.
    services.startInboundSync = [engine] { return engine->start(); };
}

}  // namespace tovix::app
