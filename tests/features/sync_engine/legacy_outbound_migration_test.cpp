// The one-time move of the legacy store's unsent orders and customers into the outbound queue,
// over a real main database file, an in-memory legacy store and the real settings facade.

#include "outbound_fixture.h"

#include "app/di/outbound_legacy_registrations.h"
#include "coro_test.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/sync_engine/data/legacy/legacy_outbound_migration.h"
#include "features/sync_engine/data/legacy/local_storage_legacy_sync_state.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace tovix::test {
namespace {

using K = OutboundOperationKind;

// Legacy records with text upload statuses, per company; counts every read.
class FakeLegacyStore : public LegacyIsarStore {
public:
    // The company is kept beside the row because LegacyUnsentOrder is handed out without it.
    struct Order {
        QString companyId;
        LegacyUnsentOrder row;
    };
    struct Customer {
        QString companyId;
        QString id;
        QString syncStatus;
    };

    // An order is returned when at least one of its three statuses is PROCESS or FAIL. One with
    // sync SUCCESS and edit FAIL still counts; one with an empty id is skipped.
    QCoro::Task<QList<LegacyUnsentOrder>> getLegacyUnsentOrders(QString companyId) override {
        ++reads;
        QList<LegacyUnsentOrder> out;
        for (const auto& o : orders) {
            if (o.companyId == companyId && !o.row.orderId.isEmpty() &&
                (unsettled(o.row.syncStatus) || unsettled(o.row.editStatus) || unsettled(o.row.deleteStatus)))
                out.push_back(o.row);
        }
        co_return out;
    }
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString companyId) override {
        ++reads;
        QStringList out;
        for (const auto& c : customers) {
            if (c.companyId == companyId && !c.id.isEmpty() && unsettled(c.syncStatus)) out.push_back(c.id);
        }
        co_return out;
    }
    QCoro::Task<void> markLegacyOrdersQueued(QSet<QString> ids) override {
        // Thrown before the loop, so a failed marking changes no status and records no id.
        if (failOrderMarking) throw std::runtime_error("legacy store is locked");
        for (auto& o : orders) {
            if (!ids.contains(o.row.orderId)) continue;
            // Each status is settled on its own. One that was absent stays absent, so an order
            // that owed no edit does not gain an edit status.
            for (auto* s : {&o.row.syncStatus, &o.row.editStatus, &o.row.deleteStatus}) {
                if (unsettled(*s)) *s = QStringLiteral("SUCCESS");
            }
        }
        // Records the ids as requested, even those without a row here, so tests see exactly what
        // the migration handed over.
        markedOrders.unite(ids);
        co_return;
    }
    QCoro::Task<void> markLegacyCustomersQueued(QSet<QString> ids) override {
        for (auto& c : customers) {
            if (ids.contains(c.id) && unsettled(c.syncStatus)) c.syncStatus = QStringLiteral("SUCCESS");
        }
        markedCustomers.unite(ids);
        co_return;
    }
    QCoro::Task<bool> hasLegacyBacklog() override {
        // Counted as a read too, so a test on reads also notices a mere backlog check.
        ++reads;
        co_return backlog;
    }
    QCoro::Task<int> legacyBacklogCount() override { co_return backlog ? 1 : 0; }
    QCoro::Task<bool> forgetLegacyClientDebts(QStringList) override { co_return true; }
    QCoro::Task<bool> forgetLegacyCustomers(QStringList) override { co_return true; }
    QCoro::Task<bool> changeLegacyClientDebtId(QString, QString, ClientDebtCustomerRecord) override { co_return true; }

    // An absent status means nothing is owed.
    static bool unsettled(const std::optional<QString>& s) { return s && (*s == "PROCESS" || *s == "FAIL"); }
    static bool unsettled(const QString& s) { return s == "PROCESS" || s == "FAIL"; }
    // Gives nullopt both for an unknown order and for one without a sync status.
    std::optional<QString> syncStatusOf(const QString& orderId) const {
        for (const auto& o : orders)
            if (o.row.orderId == orderId) return o.row.syncStatus;
        return std::nullopt;
    }

    QList<Order> orders;
    QList<Customer> customers;
    bool backlog = false;
    bool failOrderMarking = false;
    // Lets tests prove that a run stopped before it asked the store for anything.
    int reads = 0;
    QSet<QString> markedOrders;
    QSet<QString> markedCustomers;
};

class LegacyOutboundMigrationTest : public OutboundDbTest {
protected:
    void SetUp() override {
        OutboundDbTest::SetUp();
        // These ids differ from the user-1 and dev-1 used elsewhere in the tests, so an assertion
        // can tell a session value from one carried by the order.
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{"deviceID", "dev-9"}, {"userId", "user-9"}});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        state = std::make_shared<LocalStorageLegacySyncState>(storage);
        orderDao = std::make_shared<OrderDao>(*db);
        OutboundSessionValues session;
        // Read from storage at call time through this, so the migration must not call them after
        // the fixture is gone.
        session.deviceId = [this] { return storage->deviceID(); };
        session.userId = [this] { return storage->userId(); };
        migration = std::make_shared<LegacyOutboundMigration>(db, orderDao, factory, clock, session, state, legacy);
    }
    void TearDown() override {
        // The migration shares db and orderDao, so it is released first, then the DAO, and then
        // the base fixture tears down.
        migration.reset();
        orderDao.reset();
        OutboundDbTest::TearDown();
    }

    // Adds the legacy side only. A test must also put the order into the main database when the
    // migration should find it there.
    void legacyOrder(const QString& id, std::optional<QString> sync, std::optional<QString> edit = std::nullopt,
                     std::optional<QString> del = std::nullopt, const QString& company = QStringLiteral("co-1")) {
        legacy->orders.push_back({company, {id, sync, edit, del}});
    }
    int run(const QString& company = QStringLiteral("co-1")) { return runTask(migration->run(company)); }
    // Looks at dependencies on a single operation; those on an entity are skipped and are read
    // through entityDeps().
    static bool dependsOn(const OutboundOperationRecord& r, const QString& operationId) {
        for (const auto& d : r.dependencies)
            if (d.asOperation() && d.asOperation()->operationId == operationId) return true;
        return false;
    }
    // Keeps the stored order, so comparisons with this list are sensitive to order.
    static QStringList entityDeps(const OutboundOperationRecord& r) {
        QStringList out;
        for (const auto& d : r.dependencies)
            if (const auto* e = d.asEntity()) out.push_back(outboundEntityTypeName(e->entityType) + ":" + e->entityId);
        return out;
    }
    bool marked() const { return state->isMarked(QStringLiteral("outbound_migration_v2")); }
    // Counts pending operations of co-1; other companies and statuses are left out.
    int queued() { return int(runTask(operations->getByStatuses(QStringLiteral("co-1"), {OutboundOperationStatus::pending})).size()); }

    struct FixedClock : SyncClock {
        // One minute after fixedNow(), so a time taken from this clock differs from the fixture's
        // own.
        QDateTime nowUtc() const override { return fixedNow().addSecs(60); }
    };
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LocalStorageLegacySyncState> state;
    std::shared_ptr<FakeLegacyStore> legacy = std::make_shared<FakeLegacyStore>();
    std::shared_ptr<OrderDao> orderDao;
    std::shared_ptr<LegacyOutboundMigration> migration;
};

TEST_F(LegacyOutboundMigrationTest, AnOrderOwingEverythingBecomesCreateEditAndDeleteBehindTheCreateOnce) {
    runTask(orders->put(order("o1", {line("l1", "p1")})));
    // Sync, edit and delete are all owed, which gives the three operations expected from run().
    legacyOrder("o1", "FAIL", "PROCESS", "FAIL");

    EXPECT_EQ(run(), 3);

    const auto create = byKey("order:create:o1");
    const auto edit = byKey("order:edit:o1");
    const auto del = byKey("order:delete:o1");
    ASSERT_TRUE(create && edit && del);
    // Edit and delete both wait for the create, since the order has to exist on the server before
    // either can apply.
    EXPECT_TRUE(dependsOn(*edit, create->operationId));
    EXPECT_TRUE(dependsOn(*del, create->operationId));
    EXPECT_EQ(create->deviceId, "dev-9");
    EXPECT_EQ(create->shopId, "shop-1");
    // Taken from the order, not from the session, whose user is user-9. The device does come from
    // the session.
    EXPECT_EQ(create->userId, "user-1");
    EXPECT_EQ(create->historyRootId, "o1");
    EXPECT_EQ(create->sequence, 0);
    EXPECT_EQ(create->flags.skipOfd, true);  // not fiscalised
    // The order has no fiscal data, so no log is queued and the create carries skipOfd instead.
    EXPECT_FALSE(byKey("epos:log:o1"));
    EXPECT_EQ(legacy->syncStatusOf("o1"), "SUCCESS");
    EXPECT_TRUE(marked());

    // The marker ends every later run before anything is read.
    const int reads = legacy->reads;
    // A fresh order that would be picked up if the run looked. The unchanged read count shows that
    // it did not even check the backlog.
    legacyOrder("o2", "FAIL");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(legacy->reads, reads);
}

TEST_F(LegacyOutboundMigrationTest, AReturnFollowsItsParentAndWaitsForOfflineProductsCustomersAndTheFiscalLog) {
    // p1 and p2 differ in the second argument. Only p1 turns up among the dependencies of the
    // parent's create, so a product the server already knows holds nothing back.
    runTask(products->addUpdate(product("p1", false)));
    runTask(products->addUpdate(product("p2", true)));
    runTask(customers->put(customer("cu1", true)));  // confirmed locally, but the legacy store still owes it
    auto parent = order("o1", {line("l1", "p1"), line("l2", "p2")}, QStringLiteral("cu1"));
    OrderEposInfoRecord epos;
    // A receipt QR is what leads to epos:log:o1 here, and it turns skipOfd off on the create.
    epos.qrCodeUrl = QStringLiteral("https://receipt.example/qr");
    parent.eposInfo = epos;
    runTask(orders->put(parent));
    auto ret = order("o2", {line("l3", "p2")});
    // The parent link puts the return into o1's history: root o1, sequence 1, waiting for the
    // parent's create.
    ret.parentId = QStringLiteral("o1");
    ret.orderType = QStringLiteral("RETURN");
    runTask(orders->put(ret));
    legacyOrder("o1", "PROCESS");
    legacyOrder("o2", "FAIL");
    legacy->customers.push_back({"co-1", "cu1", "FAIL"});
    // Old attempt counts, written as id:count and listed in another order than the legacy rows. o1
    // takes over 3, o2 takes over 1, and the malformed entry is ignored.
    runTask(storage->store().setStringList(QStringLiteral("orderSyncAttempts"), {"o2:1", "o1:3", "junk"}));

    // Two creates, the parent's fiscal log and the customer.
    EXPECT_EQ(run(), 4);

    const auto parentCreate = byKey("order:create:o1");
    const auto log = byKey("epos:log:o1");
    const auto returnCreate = byKey("order:create:o2");
    const auto customerCreate = byKey("customer:create:cu1");
    ASSERT_TRUE(parentCreate && log && returnCreate && customerCreate);
    EXPECT_EQ(entityDeps(*parentCreate), (QStringList{"product:p1", "customer:cu1"}));
    // The fiscal log goes first, so the sale's create waits for it.
    EXPECT_TRUE(dependsOn(*parentCreate, log->operationId));
    EXPECT_EQ(parentCreate->flags.skipOfd, false);
    EXPECT_EQ(parentCreate->attemptCount, 3);
    EXPECT_EQ(parentCreate->updatedAtMs, clock->nowUtc().toMSecsSinceEpoch());
    // The old attempts belong to the order's create; the log queued beside it starts from 0.
    EXPECT_EQ(log->attemptCount, 0);
    EXPECT_EQ(returnCreate->historyRootId, "o1");
    EXPECT_EQ(returnCreate->sequence, 1);
    EXPECT_TRUE(dependsOn(*returnCreate, parentCreate->operationId));
    EXPECT_EQ(returnCreate->attemptCount, 1);
    // The customer's create takes its user from the session, unlike the orders.
    EXPECT_EQ(customerCreate->userId, "user-9");
    // The migrated customer becomes an offline, unconfirmed one, so the order waits for it.
    const auto stored = runTask(customers->find(QStringLiteral("cu1")));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->createdOffline);
    EXPECT_FALSE(stored->serverConfirmedAtMs);
    EXPECT_EQ(legacy->markedCustomers, (QSet<QString>{"cu1"}));
    EXPECT_EQ(legacy->markedOrders, (QSet<QString>{"o1", "o2"}));
}

TEST_F(LegacyOutboundMigrationTest, WhatNeedsNoIntentOrIsAlreadyQueuedIsNotQueuedAgain) {
    auto unpaid = order("o-unpaid");
    // An unpaid order needs no create yet, so the migration passes it by and does not mark it.
    unpaid.isPaid = false;
    runTask(orders->put(unpaid));
    runTask(orders->put(order("o-queued")));
    runTask(orders->put(order("o-other")));
    // Stands for work that was queued before the migration. It must be recognised by its order, or
    // the sale would be queued twice.
    saveOp(record(factory->orderCreate({.companyId = "co-1", .deviceId = "dev-1", .historyRootId = "o-queued", .orderId = "o-queued"}).create));
    runTask(customers->put(customer("cu-known", false)));
    saveOp(record(factory->customerCreate("co-1", "cu-known", "dev-1", std::nullopt, "user-1")));
    legacyOrder("o-unpaid", "PROCESS");
    legacyOrder("o-queued", "FAIL");
    // Owed by another company, so a run for co-1 must neither queue nor mark it.
    legacyOrder("o-other", "FAIL", std::nullopt, std::nullopt, QStringLiteral("co-2"));
    // Has no row in the main database, so there is nothing to build a create from, and it stays
    // unmarked.
    legacy->customers.push_back({"co-1", "cu-missing", "FAIL"});
    legacy->customers.push_back({"co-1", "cu-known", "PROCESS"});
    const int before = queued();

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(queued(), before);
    EXPECT_FALSE(byKey("order:create:o-unpaid"));
    EXPECT_FALSE(byKey("order:create:o-other"));
    EXPECT_FALSE(byKey("customer:create:cu-missing"));
    // The unpaid order stays owed in the legacy store; what the queue holds is handed over.
    EXPECT_EQ(legacy->syncStatusOf("o-unpaid"), "PROCESS");
    // The order queued beforehand is marked although this run added nothing, because the queue now
    // answers for it.
    EXPECT_EQ(legacy->markedOrders, (QSet<QString>{"o-queued"}));
    EXPECT_EQ(legacy->markedCustomers, (QSet<QString>{"cu-known"}));
    // An order left owed for lack of payment does not hold back the marker.
    EXPECT_TRUE(marked());
}

TEST_F(LegacyOutboundMigrationTest, AQueuedEditDoesNotCoverAnOrderThatStillOwesItsCreate) {
    runTask(orders->put(order("o1")));
    // Only an edit is queued, while the legacy store still owes the create. Finding some operation
    // for the order is therefore not enough to call it covered.
    saveOp(record(factory->orderMutation({.companyId = "co-1", .deviceId = "dev-1", .kind = K::orderEdit, .orderId = "o1"})));
    legacyOrder("o1", "FAIL");

    // Just the new create is counted; the existing edit is changed in place.
    EXPECT_EQ(run(), 1);

    const auto create = byKey("order:create:o1");
    const auto edit = byKey("order:edit:o1");
    ASSERT_TRUE(create && edit);
    // The edit queued before waits for the create now.
    EXPECT_TRUE(dependsOn(*edit, create->operationId));
}

TEST_F(LegacyOutboundMigrationTest, ABacklogPostponesAndAFailureLeavesTheMarkerForASafeRerun) {
    // Must exist before the first run, whose warning is checked below.
    LogCapture log;
    runTask(orders->put(order("o1")));
    legacyOrder("o1", "FAIL");
    // A backlog stops the run before it queues anything, and the missing marker lets a later run
    // try again.
    legacy->backlog = true;

    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(byKey("order:create:o1"));
    EXPECT_FALSE(marked());
    EXPECT_EQ(log.count("WARNING", "LegacyOutboundMigration: the legacy side still holds unsent work tovix.sqlite lacks — postponed"), 1);

    legacy->backlog = false;
    // Makes the legacy marking throw after the operations are stored. run() logs the failure and
    // returns 0 instead of passing it on.
    legacy->failOrderMarking = true;
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(marked());
    EXPECT_EQ(log.count("ERROR", "LegacyOutboundMigration: failed"), 1);
    const auto first = byKey("order:create:o1");
    // The create outlives the failed run, so queue and legacy store disagree until the next one.
    ASSERT_TRUE(first);

    // The interrupted move resumes: the queued create is taken over, not queued twice.
    legacy->failOrderMarking = false;
    // 0 because nothing new is queued, yet this run completes the legacy marking and sets the
    // marker.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(byKey("order:create:o1")->operationId, first->operationId);
    EXPECT_EQ(legacy->syncStatusOf("o1"), "SUCCESS");
    EXPECT_TRUE(marked());
}

TEST_F(LegacyOutboundMigrationTest, OrdersParkedByTheOldRetryLimitAreFreedAndNoCompanyReadsNothing) {
    // Without a company the run ends before any read and sets no marker, so the real run below
    // still does its work.
    EXPECT_EQ(run(QString()), 0);
    EXPECT_EQ(legacy->reads, 0);
    EXPECT_FALSE(marked());

    auto parked = order("o1");
    // This error text alone is cleared; the validation error on o2 has to survive. Neither order
    // is in the legacy store, so the clean-up does not depend on unsent legacy rows.
    parked.errorType = QStringLiteral("retry limit reached");
    runTask(orders->put(parked));
    auto other = order("o2");
    other.errorType = QStringLiteral("validation");
    runTask(orders->put(other));

    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(runTask(orders->get(QStringLiteral("o1")))->errorType);
    EXPECT_EQ(runTask(orders->get(QStringLiteral("o2")))->errorType, "validation");
    EXPECT_TRUE(marked());
}

TEST_F(LegacyOutboundMigrationTest, TheSessionWiringRunsTheMigrationOverTheRegisteredStores) {
    runTask(orders->put(order("o1")));
    legacyOrder("o1", "FAIL");
    di::Container c;
    // Inside the lambda, c is the scope's parameter and hides the outer container. The legacy
    // store and settings are registered here, the database and DAO in the session scope pushed on
    // top.
    runTask(c.pushScope(QStringLiteral("root"), [&](di::Container& c) {
        c.lazy<LocalStorage>([&](di::Container&) { return storage; });
        c.lazy<LegacyIsarStore>([&](di::Container&) { return legacy; });
        app::registerOutboundLegacyRoot(c);
    }));
    runTask(c.pushScope(QStringLiteral("session"), [&](di::Container& c) {
        c.lazy<TovixSqliteDatabase>([&](di::Container&) { return db; });
        c.lazy<OrderDao>([&](di::Container&) { return orderDao; });
        c.lazy<SyncClock>([&](di::Container&) { return clock; });
        app::registerLegacyOutboundMigration(c);
    }));

    auto migrate = app::legacyOutboundMigrationOf(c);
    // One owed order gives one operation, so the registered function returns the migration's own
    // count.
    EXPECT_EQ(runTask(migrate(QStringLiteral("co-1"))), 1);
    const auto create = byKey("order:create:o1");
    ASSERT_TRUE(create);
    EXPECT_EQ(create->deviceId, "dev-9");
    // Reads the raw setting, which shows that the wired state writes its marker to the same
    // storage.
    EXPECT_TRUE(storage->store().getBool(QStringLiteral("outbound_migration_v2")).value_or(false));
    // Dropped while the fixture still holds the database and DAO, ahead of TearDown.
    runTask(c.dropScope(QStringLiteral("session")));
}

TEST(LocalStorageLegacySyncStateTest, AttemptCountsAreReadFromTheirEntryOnly) {
    // o10 guards against matching o1 by prefix. A count that is not a number, a negative one, an
    // entry without a colon and an empty id all give 0, just as the missing o5 does.
    const QStringList entries{"o1:3", "o10:7", "o2:x", "o3:-2", ":4", "o4"};
    const std::vector<std::pair<QString, qint64>> cases{{"o1", 3}, {"o10", 7}, {"o2", 0}, {"o3", 0}, {"o4", 0}, {"o5", 0}, {"", 0}};
    for (const auto& [id, want] : cases) EXPECT_EQ(LocalStorageLegacySyncState::attemptsIn(entries, id), want) << id.toStdString();
}

}  // namespace
}  // namespace tovix::test
