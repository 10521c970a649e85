/*
 * Checks what the inbound downloads leave behind in the local database and settings. Some tests
 * run resources one by one through the snapshot runner and compare the stored rows with the demo
 * server's own store. The first-load tests wire a real engine to the fixture's four runners, start
 * it, run the initial sync and dispose of it at the end. The configuration-file and category tests
 * need no server: they call the persistence coordinator directly with values built in the test.
 */
#include "runners_fixture.h"

#include "core/database/database_fixture.h"
#include "log_capture.h"

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/models/loyalty_program_snapshot.h"
#include "core/database_sqlite/models/product_settings_snapshot.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/shared_ui/status/outbound_status.h"
#include "features/dashboard/dashboard_repository.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "tovix_client/products/catalogue_reference_records.h"

namespace tovix::sync::test {
namespace {

using R = SyncResource;

// The loop uses EXPECT, not ASSERT, so one failing resource still lets the others run and the
// message names the one that failed.
TEST_F(RunnerTest, TheCompanySnapshotsFillTheCompanyStoreAndTheSettings) {
    for (auto r : {R::serverUtcTime, R::configurations, R::deviceId, R::userSelf, R::userPermissions, R::users, R::company, R::companyCurrencies,
                   R::shops, R::companyPaymentTypes, R::cheques, R::cashBoxes, R::orderPrefix, R::applications, R::productSettings}) {
        const auto result = run(*snapshot, r);
        EXPECT_TRUE(result.isSuccess()) << resourceName(r).toStdString() << ": " << result.message.toStdString();
        // Success must also move the cursor: a resource that reported success without storing a
        // watermark would fail here.
        EXPECT_TRUE(cursor(r).lastSuccessfulWatermarkUtc.has_value());
    }
    EXPECT_EQ(storage->deviceID(), QStringLiteral("DEVICE-1"));
    EXPECT_FALSE(storage->orderPrefix().isEmpty());
    EXPECT_TRUE(runTask(cursors->readServerUtcOffsetSeconds()).has_value());
    // Row counts are compared with the server's store instead of fixed numbers, so the test keeps
    // working when the seeded data changes size.
    EXPECT_EQ(runTask(db->shopDao().getAll()).size(), server->store().shops.size());
    EXPECT_EQ(runTask(db->cashboxDao().getAll()).size(), server->store().cashBoxes.size());
    EXPECT_EQ(runTask(db->userDao().getAll()).size(), server->store().users.size());
    EXPECT_TRUE(runTask(db->userPermissionsDao().get()).has_value());
    const auto types = runTask(db->companyPaymentTypeDao().getAll());
    // ASSERT, because the rows are examined one by one next. The sequence must equal the index:
    // the first row read has 0, the second 1, which checks the numbering and the order of getAll()
    // together.
    ASSERT_EQ(types.size(), server->store().paymentTypes.size());
    for (int i = 0; i < types.size(); ++i) EXPECT_EQ(types[i].sequence, i) << "the server's order";
    // The administrator's role name is kept for the downloads only, not as the program's
    // administrator setting.
    EXPECT_FALSE(storage->isAdmin());
    EXPECT_TRUE(context->isAdminForDownloads());
    // The product settings reach their table as well as the settings.
    const auto settings = runTask(ProductSettingsDao(*db).get(server->store().companyId));
    // ASSERT on the row for this company id: the download has to be filed under the company the
    // server reports.
    ASSERT_TRUE(settings.has_value());
    EXPECT_TRUE(storage->multipleBarcodesEnabled());
}

TEST_F(RunnerTest, TheLoyaltyProgramIsStoredWithItsLevelsOnDemand) {
    // This resource is not in the list of the company test above, so it is run here on its own.
    const auto result = run(*snapshot, R::loyaltyProgram);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    // The program counts as one persisted record even though it brings two levels with it.
    EXPECT_EQ(result.persisted, 1);
    // The DAO function is static and needs a session, which db->run supplies for the length of the
    // lambda.
    const auto stored = runTask(db->run([](sql::Session& s) { return LoyaltyProgramDao::first(s); }));
    ASSERT_TRUE(stored.has_value());
    const auto& program = *stored;
    EXPECT_EQ(program.loyaltyProgramType, QStringLiteral("cashback"));
    // ASSERT guards the index in the next check: reading level 0 of an empty list would end the
    // test program instead of failing the test.
    ASSERT_EQ(program.loyaltyProgramLevels.size(), 2);
    EXPECT_TRUE(program.loyaltyProgramLevels[0].sequenceNumber.has_value());
}

TEST_F(RunnerTest, TheConfigurationFileComesOnlyFromHttpsOrALoopbackServer) {
    auto client = net::HttpClient::create();
    // Refused before any request.
    for (const char* address : {"file:///etc/passwd", "http://conf.example/conf.json", "ftp://127.0.0.1/conf.json", "not a url"}) {
        // Each address fails for its own reason: a file scheme, plain http to a host that is not
        // loopback, a scheme other than http although the host is loopback, and text that is no
        // address. The refusal travels through the task, so it shows up when runTask waits for it.
        EXPECT_THROW(runTask(fetchConfigurationFile(client, QString::fromLatin1(address))), std::runtime_error) << address;
    }
    // A loopback development server is read; an error status fails.
    const QByteArray body = runTask(fetchConfigurationFile(client, server->baseUrl() + QStringLiteral("/api/v1/api/string")));
    // Only the transfer is checked here. The body need not be a configuration, so an ordinary
    // endpoint of the server is enough.
    EXPECT_FALSE(body.isEmpty());
    // The exception type is left open for an error status, unlike the refusals above, which must
    // be std::runtime_error.
    EXPECT_ANY_THROW(runTask(fetchConfigurationFile(client, server->baseUrl() + QStringLiteral("/no/such/conf.json"))));
}

// The configuration file is optional: without an address the page sizes stay at their defaults
// and nothing is reported; a file that cannot be read is reported and changes nothing.
TEST(ConfigurationFile, AnEmptyAddressIsNotAFailureAndAFileSetsThePageSizes) {
    // One capture serves all the cases, so each case below compares the count of error lines
    // before and after its own run.
    tovix::test::LogCapture log;
    // The cases in turn: no address gives the default of 100 and no error; a file with limit_order
    // 40 gives 40; a failed read keeps 100 and logs one error; valid JSON that is an array instead
    // of an object is treated like a failed read.
    const struct {
        const char* address;
        std::optional<QByteArray> body;  // none: the read fails
        int orders;
        int errors;
    } cases[] = {
        {"", std::nullopt, 100, 0},
        {"https://conf.example/conf.json", QByteArray(R"({"limit_order": 40})"), 40, 0},
        {"https://conf.example/conf.json", std::nullopt, 100, 1},
        {"https://conf.example/conf.json", QByteArray("[1, 2]"), 100, 1},
    };
    for (const auto& c : cases) {
        // Only the address and the reader are filled in, so handling the configurations resource
        // must not depend on the other collaborators.
        CoordinatorDeps deps;
        deps.configurationUrl = QString::fromLatin1(c.address);
        int reads = 0;
        // The references to c and reads stay valid because runTask finishes the task within the
        // same loop iteration. The co_return makes the lambda a coroutine, so the throw is
        // delivered to whoever awaits the task and not at the call.
        deps.fetchText = [&c, &reads](QString) -> QCoro::Task<QByteArray> {
            ++reads;
            if (!c.body) throw std::runtime_error("the configuration file answered with status 503");
            co_return *c.body;
        };
        InboundSyncPersistenceCoordinator coordinator(deps);
        const qsizetype before = log.count(QStringLiteral("[ERROR] inbound sync: reading conf.json failed"));
        runTask(coordinator.replaceSnapshot(R::configurations, SyncCancellationToken(), SyncLimits{}));
        EXPECT_EQ(coordinator.limits().orders, c.orders) << c.address;
        EXPECT_EQ(log.count(QStringLiteral("[ERROR] inbound sync: reading conf.json failed")) - before, c.errors) << c.address;
        // An empty address must not reach the reader at all. Otherwise there is exactly one read,
        // so a failed read is not repeated at this level.
        EXPECT_EQ(reads, QString::fromLatin1(c.address).isEmpty() ? 0 : 1) << c.address;
    }
}

TEST_F(RunnerTest, TheCatalogueSnapshotsFillTheReferenceTables) {
    for (auto r : {R::categories, R::brands, R::suppliers, R::productCharacteristics, R::measurementUnits, R::priceTags}) {
        const auto result = run(*snapshot, r);
        EXPECT_TRUE(result.isSuccess()) << resourceName(r).toStdString() << ": " << result.message.toStdString();
    }
    // Reads the database file directly, without the DAOs, so the check does not rely on the code
    // that wrote the rows. The answer comes back as text, hence the comparison with "0".
    tovix::test::RawDb raw(dir.filePath(QStringLiteral("tovix.sqlite")));
    EXPECT_NE(raw.one("SELECT count(*) FROM brands"), "0");
    EXPECT_NE(raw.one("SELECT count(*) FROM price_tag_templates"), "0");
}

TEST(CategoryTree, ADeletedCategoryIsLeftOutAndItsLiveChildMovesUpALevel) {
    api::products::ProductCategoryDto a, b, c;
    a.id = QStringLiteral("A");
    b.id = QStringLiteral("B");
    // The presence of a deletion time is what marks B as deleted; A and C have none.
    b.deletedAt = 1700000000;
    c.id = QStringLiteral("C");
    // The tree is built from the leaf up because each list holds a copy: C has to be in B before B
    // is copied into A.
    b.subRows = QList<api::products::ProductCategoryDto>{c};
    a.subRows = QList<api::products::ProductCategoryDto>{b};
    const auto rows = InboundSyncPersistenceCoordinator::flattenCategoryTree({a});
    // Three categories go in and two rows come out. C sat two levels below A; with B left out it
    // becomes level 1 with A as its parent, and B is missing from its list of ancestors too.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, QStringLiteral("A"));
    EXPECT_EQ(rows[0].parentId, QString());
    EXPECT_EQ(rows[0].levelNumber, 0);
    EXPECT_EQ(rows[1].id, QStringLiteral("C"));
    EXPECT_EQ(rows[1].parentId, QStringLiteral("A"));
    EXPECT_EQ(rows[1].levelNumber, 1);
    EXPECT_EQ(rows[1].allParentIds, QList<QString>{QStringLiteral("A")});
}

TEST_F(RunnerTest, ReceiptLogosGetSafeNamesInsideTheLogoFolder) {
    const QByteArray bytes("logo bytes");
    // The id is shaped like a path on purpose: it becomes part of a file name, so a separator kept
    // from it would lead out of the logo folder.
    const QString name = InboundSyncPersistenceCoordinator::logoFileName(QStringLiteral("../../etc/passwd"), bytes);
    EXPECT_TRUE(name.startsWith(QStringLiteral("cheque_logo_")));
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_FALSE(name.contains(QStringLiteral("..")) && name.contains(QLatin1Char('/')));
    EXPECT_EQ(name, InboundSyncPersistenceCoordinator::logoFileName(QStringLiteral("../../etc/passwd"), bytes)) << "stable for the same image";
    // The digest: FNV-1a 64 with the top bit cleared, in lower-case hex.
    EXPECT_TRUE(InboundSyncPersistenceCoordinator::logoFileName(QStringLiteral("t1"), QByteArray()).endsWith(QStringLiteral("_4bf29ce484222325")));

    const auto result = run(*snapshot, R::cheques);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    for (const auto& c : runTask(db->chequeDao().getAll())) {
        // A cheque without a stored logo is valid and has no file to check.
        if (!c.localLogoUrl || c.localLogoUrl->isEmpty()) continue;
        // Both sides are made absolute before the prefix comparison, so a relative path on either
        // side cannot change the outcome.
        EXPECT_TRUE(QFileInfo(*c.localLogoUrl).absoluteFilePath().startsWith(QDir(dir.filePath(QStringLiteral("logos"))).absolutePath()));
        EXPECT_TRUE(QFileInfo::exists(*c.localLogoUrl));
    }
}

// Adds a real engine to the runner fixture, with the real resource registry and permission
// repository, so that a whole pass runs instead of single resources.
class FirstLoadTest : public RunnerTest {
protected:
    // The two fixture calls come first, before the coordinator and the runners are copied into the
    // dependencies.
    std::shared_ptr<InboundSyncEngine> engine() {
        connectSocket();
        makeBootstrap();
        InboundSyncEngineDeps d;
        d.clock = clock;
        d.graph = std::make_shared<const SyncResourceGraph>(InboundSyncResourceRegistry::build());
        d.cursors = cursors;
        // This shared_ptr points at the DAO inside the database object but shares ownership of the
        // database itself, so the DAO cannot outlive its owner while the repository holds it.
        d.permissions = std::make_shared<SyncPermissionRepositoryImpl>(std::shared_ptr<UserPermissionsDao>(db, &db->userPermissionsDao()), context);
        // The lambda holds its own shared pointer to the coordinator and asks for the limits at
        // each call, so limits changed by a configuration download are seen by later reads.
        auto coord = coordinator;
        d.readLimits = [coord] { return coord->limits(); };
        d.runners[SyncWritePolicy::snapshot] = snapshot;
        d.runners[SyncWritePolicy::delta] = delta;
        d.runners[SyncWritePolicy::reconcile] = reconcile;
        d.runners[SyncWritePolicy::bootstrap] = bootstrap;
        // An hour is far beyond the 60-second waits used below, so passes come from the tests' own
        // calls and not from the timer.
        d.period = std::chrono::hours(1);
        return std::make_shared<InboundSyncEngine>(d);
    }
    // Starts the engine and runs the first load, which must end complete with every product and
    // customer of the server.
    std::shared_ptr<InboundSyncEngine> completeFirstLoad() {
        auto engine = this->engine();
        runTask(engine->start());
        const auto report = runTask(engine->runInitialSync(false), std::chrono::seconds(60));
        // Every failure in the report becomes a test failure of its own, so the output names all
        // of them at once.
        for (const auto& f : report.failures()) ADD_FAILURE() << f.toString().toStdString();
        EXPECT_TRUE(report.initialSyncCompleted);
        EXPECT_EQ(runTask(products->count()), qint64(server->store().products.size()));
        EXPECT_EQ(runTask(customers->count()), qint64(server->store().customers.size()));
        // The engine is handed back still running; the caller disposes of it before the test ends.
        return engine;
    }
};

TEST_F(FirstLoadTest, AFirstLoadAgainstTheDemoServerFillsTheStoreAndCompletes) {
    auto engine = completeFirstLoad();
    EXPECT_GT(runTask(orders->count()), 0);
    EXPECT_TRUE(engine->currentProgress().isCompleted);

    // A fresh till whose user has made no sale on it: nothing the download brought (the server's
    // sales of other tills, returns, debts, products and customers) counts as made here.
    dashboard::DashboardDbClient board({db, products, customers, orders, storage, [] { return OutboundStatusSnapshot{}; }});
    EXPECT_EQ(runTask(board.getOrderSyncCounts(std::nullopt)), dashboard::SyncSplit{}) << "the transactions of every shop";
    for (const auto& shop : runTask(db->shopDao().getAll())) {
        // Each shop is checked apart from the total, because the filter by shop is a separate path
        // through the query.
        EXPECT_EQ(runTask(board.getOrderSyncCounts(shop.shop.id)), dashboard::SyncSplit{}) << shop.shop.id.toStdString();
    }
    EXPECT_EQ(runTask(board.getProductSyncCounts()), dashboard::SyncSplit{});
    EXPECT_EQ(runTask(board.getCustomerSyncCounts()), dashboard::SyncSplit{});

    // The next periodic pass finds little due and keeps the products.
    const auto periodic = runTask(engine->runPeriodicPass(), std::chrono::seconds(60));
    EXPECT_TRUE(periodic.failures().isEmpty());
    runTask(engine->dispose(false));
}


// Connections cut after the server read the request, in two snapshots and two cache requests of
// the first load (the network stack sends a plain read again by itself at most once, so four cuts
// cost each call two retries or more). The blips are retried within the
// call; no resource fails and every row arrives.
TEST_F(FirstLoadTest, AFirstLoadWhoseConnectionsAreCutAtFirstCompletesWithoutAFailure) {
    using Mode = demo::FaultBook::AnswerFault::Mode;
    for (const char* path : {"/api/v1/company", "/api/v1/user-self", "/api/v2/product-search/cache", "/api/v1/customer/cache"}) {
        // The faults are set before the engine exists, so the very first requests meet them. The
        // last value, 4, is the number of cuts for that path.
        server->faults().addAnswerFault({QString::fromLatin1(path), QStringLiteral("GET"), Mode::dropAfterReading, std::chrono::milliseconds(0), false, 503, 4});
    }
    auto engine = completeFirstLoad();
    // The row counts in completeFirstLoad() cover the two cut cache requests; this covers the cut
    // company snapshot.
    EXPECT_TRUE(runTask(db->companyDao().get(server->store().companyId)).has_value());
    // One attempt can use up at most two cuts, so four cuts fail at least two attempts. Four paths
    // with two waits each give the 8.
    EXPECT_GE(retryWaits.size(), 8u) << "two retries or more for each cut path";
    runTask(engine->dispose(false));
}

}  // namespace
}  // namespace tovix::sync::test
