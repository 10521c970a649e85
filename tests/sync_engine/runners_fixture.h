/*
 * Wires the delta, snapshot, reconcile and bootstrap runners to API clients, DAOs and stored
 * cursors, so a test can run one resource at a time. SetUp signs in, opens the database in a
 * temporary folder and builds the coordinator that the runners share. The bootstrap runner is made
 * on request: its cache source takes the socket client, so a test that needs the socket calls
 * connectSocket or startSocket before makeBootstrap. Tests then call run and look at the result,
 * the cursor or the DAOs. TearDown disposes the socket service and drops the runners before it
 * closes the database.
 */
#pragma once

// The runners against the demo server over 127.0.0.1, writing into a real database file.

#include "tools/demo_server/demo_fixture.h"

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/price_tag_template_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_settings_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "core/network/http_service.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "features/sync_engine/domain/legacy_store_facades.h"
#include "features/sync_engine/inbound_sync/data/inbound_cache_data_source.h"
#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/data/resource_runners.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/sync_planning.h"

#include <QTemporaryDir>

namespace tovix::sync::test {

using tovix::test::runTask;

// Uses the aliasing constructor with an empty owner, so the result deletes nothing and keeps
// nothing alive. The unique_ptr has to outlive whoever holds the pointer, and a weak_ptr made from
// it counts as expired at once.
template <class T>
std::shared_ptr<T> borrowed(const std::unique_ptr<T>& p) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), p.get());
}

// Keeps what the pages asked the legacy store to forget and answers `answer`.
class RecordingLegacyStore final : public EmptyLegacyIsarStore {
public:
    QCoro::Task<bool> forgetLegacyClientDebts(QStringList ids) override {
        // The ids are noted whatever the answer is, and repeated calls append to the list, so a
        // test sees the sum of all requests.
        forgottenDebts += ids;
        co_return answer;
    }
    QCoro::Task<bool> forgetLegacyCustomers(QStringList ids) override {
        forgottenCustomers += ids;
        co_return answer;
    }
    QStringList forgottenDebts, forgottenCustomers;
    // A test can set this to false to see what follows when the legacy store does not confirm.
    bool answer = true;
};

class RunnerTest : public tovix::test::DemoServerTest {
protected:
    void SetUp() override {
        // The base fixture comes first, because the server and the api() clients used below belong
        // to it.
        DemoServerTest::SetUp();
        signInAsAdmin();
        db = runTask(TovixSqliteDatabase::openFile(dir.filePath(QStringLiteral("tovix.sqlite")), true));
        products = std::make_shared<ProductDao>(*db);
        orders = std::make_shared<OrderDao>(*db);
        customers = std::make_shared<CustomerDao>(*db);
        debts = std::make_shared<ClientDebtDao>(*db);
        // Local storage is given the demo server's own company and user ids before the session
        // context is built on it, so both sides speak of the same company.
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{
            {QStringLiteral("companyId"), server->store().companyId},
            {QStringLiteral("userId"), server->store().userByPhone(QStringLiteral("998901112233"))->id},
        });
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        context = std::make_shared<SyncSessionContext>(storage);
        cursors = std::make_shared<SyncMetadataRepository>(std::make_shared<SyncMetadataDao>(*db), clock);
        local = std::make_shared<InboundSyncLocalDataSource>(products, orders, customers);
        CoordinatorDeps deps;
        deps.context = context;
        deps.cursors = cursors;
        deps.clock = clock;
        // The API clients remain owned by the base fixture. The coordinator only borrows them and
        // must not be used after they are gone.
        deps.products = borrowed(api().products);
        deps.orders = borrowed(api().orders);
        deps.customers = borrowed(api().customers);
        deps.debts = borrowed(api().debts);
        deps.system = borrowed(api().system);
        deps.debtDao = debts;
        deps.users = borrowed(api().users);
        deps.company = borrowed(api().company);
        deps.shops = borrowed(api().shops);
        deps.cashboxes = borrowed(api().cashbox);
        deps.cheques = borrowed(api().cheques);
        deps.applications = borrowed(api().applications);
        // Unlike borrowed, this pointer does own something: it points at a DAO inside the database
        // object but shares the count of db, so each one keeps the whole database object alive.
        // The remove_reference_t is needed because decltype of a reference parameter is itself a
        // reference type.
        auto held = [this](auto& dao) { return std::shared_ptr<std::remove_reference_t<decltype(dao)>>(db, &dao); };
        deps.userDao = held(db->userDao());
        deps.permissionsDao = held(db->userPermissionsDao());
        deps.companyDao = held(db->companyDao());
        deps.currencyDao = held(db->companyCurrencyDao());
        deps.shopDao = held(db->shopDao());
        deps.paymentTypeDao = held(db->companyPaymentTypeDao());
        deps.chequeDao = held(db->chequeDao());
        deps.cashboxDao = held(db->cashboxDao());
        deps.applicationDao = held(db->applicationDao());
        deps.priceTags = borrowed(api().priceTag);
        deps.loyalty = borrowed(api().loyalty);
        deps.loyaltyDao = std::make_shared<LoyaltyProgramDao>(*db);
        deps.productSettingsDao = std::make_shared<ProductSettingsDao>(*db);
        deps.categoryDao = std::make_shared<CatalogCategoryDao>(*db);
        deps.brandDao = std::make_shared<BrandDao>(*db);
        deps.supplierDao = std::make_shared<SupplierDao>(*db);
        deps.characteristicDao = std::make_shared<ProductCharacteristicDao>(*db);
        deps.unitDao = std::make_shared<MeasurementUnitDao>(*db);
        deps.priceTagDao = std::make_shared<PriceTagTemplateDao>(*db);
        deps.logos = std::make_shared<net::HttpService>(nullptr, dir.filePath(QStringLiteral("logos")));
        // A fixed id is ready from the start, so a resource that needs the device id is not
        // skipped for lack of one.
        deps.readDeviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("DEVICE-1"); };
        deps.legacy = legacy;
        deps.retry = retry();
        coordinator = std::make_shared<InboundSyncPersistenceCoordinator>(deps);
        // The three runners share cursors, clock and coordinator, so what one of them stores is
        // seen by the next.
        delta = std::make_shared<DeltaResourceRunner>(cursors, clock, coordinator, local, noDelay);
        snapshot = std::make_shared<SnapshotResourceRunner>(cursors, clock, coordinator, noDelay);
        reconcile = std::make_shared<ReconcileResourceRunner>(cursors, clock, coordinator, local, noDelay);
    }
    void TearDown() override {
        rpc.reset();
        // The service exists only in tests that started the socket.
        if (service) runTask(service->dispose());
        delta.reset();
        snapshot.reset();
        reconcile.reset();
        bootstrap.reset();
        coordinator.reset();
        local.reset();
        products.reset();
        orders.reset();
        customers.reset();
        debts.reset();
        cursors.reset();
        // The close is awaited before the pointer is dropped, so it has finished when TearDown
        // returns. The check is needed because GoogleTest calls TearDown even when SetUp stopped
        // early, before the database was opened.
        if (db) runTask(db->close());
        db.reset();
    }

    void connectSocket() {
        startSocket();
        // ASSERT_TRUE needs a void function and leaves only this one, so on a failed connection
        // the caller's body goes on unless it checks for the failure.
        ASSERT_TRUE(runTask(rpc->awaitTransport()));
    }
    // The socket asked to connect, not waited for.
    void startSocket() {
        using namespace std::chrono_literals;
        // The limits are short because the server is local, so a test that waits for a timeout or
        // a lost connection ends within seconds.
        net::WebSocketTiming timing;
        timing.connectTimeout = 2s;
        timing.watchdogInterval = 200ms;
        timing.closeWait = 1s;
        timing.pollInterval = 20ms;
        service = std::make_unique<net::WebSocketService>(fx->credentials, fx->urls, reachability, session().auth,
                                                          net::WebSocketService::ObserverFactory{}, timing);
        // The client receives a bare pointer, so the service has to live for as long as the client
        // uses it. This is also why TearDown drops rpc before it disposes the service.
        rpc = std::make_shared<net::WsRpcClient>(service.get());
        service->connect();
    }
    std::shared_ptr<BootstrapResourceRunner> makeBootstrap() {
        CacheDataSourceDeps d;
        // Takes the client as it is at this moment. If no socket has been started, the pointer is
        // null, and starting one later does not change this source.
        d.rpc = rpc;
        d.http = std::make_shared<net::HttpService>(nullptr, dir.filePath(QStringLiteral("logos")));
        d.local = local;
        d.products = borrowed(api().products);
        d.orders = borrowed(api().orders);
        d.customers = borrowed(api().customers);
        d.context = context;
        d.documentsFolder = dir.filePath(QStringLiteral("documents"));
        d.answerLimit = std::chrono::seconds(5);
        d.retry = retry();
        cache = std::make_shared<InboundCacheDataSource>(d);
        // Both members are replaced on each call. An earlier runner lives on only if the test kept
        // the pointer it was given.
        bootstrap = std::make_shared<BootstrapResourceRunner>(cursors, clock, cache, coordinator, local, graph.deltasPagedByPosition(), noDelay);
        return bootstrap;
    }

    SyncRunContext contextWith(SyncLimits limits = {}) {
        SyncRunContext c;
        c.passId = QStringLiteral("pass-1");
        c.limits = limits;
        return c;
    }
    InboundSyncResult run(BaseResourceRunner& runner, SyncResource r, SyncLimits limits = {}) {
        // No plan is made here, so the scheduler's cadence, backoff and gates have no say. A test
        // chooses the order itself and runs first whatever the resource needs.
        return runTask(runner.run(graph.descriptorOf(r), contextWith(limits)));
    }
    InboundSyncCursor cursor(SyncResource r) { return runTask(cursors->read(r)); }

    // Ignores the attempt number and answers zero, so repeated attempts do not slow the tests
    // down.
    static std::chrono::milliseconds noDelay(int) { return std::chrono::milliseconds(0); }
    // Retries at once, keeping the waits they would have made.
    InboundRetry retry() {
        InboundRetry r;
        // The lambda captures the fixture, so the retry must not be used after it. The coordinator
        // and the cache source each get their own InboundRetry, but both add to the same
        // retryWaits, in the order in which the waits are asked for.
        r.wait = [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
            retryWaits.push_back(d);
            co_return;
        };
        return r;
    }
    std::vector<std::chrono::milliseconds> retryWaits;

    // Members are destroyed in reverse order, so the folder is removed only after the database and
    // the other members declared below it are gone.
    QTemporaryDir dir;
    std::shared_ptr<const SyncClock> clock = std::make_shared<SystemSyncClock>();
    SyncResourceGraph graph{InboundSyncResourceRegistry::build()};
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<ProductDao> products;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<CustomerDao> customers;
    std::shared_ptr<ClientDebtDao> debts;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<SyncSessionContext> context;
    std::shared_ptr<SyncMetadataRepository> cursors;
    std::shared_ptr<InboundSyncLocalDataSource> local;
    // The store exists before SetUp hands it to the coordinator. Both hold the same object, so a
    // test can change the answer or read the lists at any time.
    std::shared_ptr<RecordingLegacyStore> legacy = std::make_shared<RecordingLegacyStore>();
    std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator;
    std::shared_ptr<DeltaResourceRunner> delta;
    std::shared_ptr<SnapshotResourceRunner> snapshot;
    std::shared_ptr<ReconcileResourceRunner> reconcile;
    std::shared_ptr<InboundCacheDataSource> cache;
    std::shared_ptr<BootstrapResourceRunner> bootstrap;
    std::shared_ptr<tovix::test::TestReachability> reachability = std::make_shared<tovix::test::TestReachability>();
    std::unique_ptr<net::WebSocketService> service;
    std::shared_ptr<net::WsRpcClient> rpc;
};

}  // namespace tovix::sync::test
