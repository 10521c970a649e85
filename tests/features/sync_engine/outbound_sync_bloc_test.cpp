// The queue dialog's controller over a real queue file and a real engine (offline, so passes
// evaluate and publish without sending): what it lists, how it filters and searches, what the
// graph tells about each item, and where failures go.

#include "outbound_engine_fixture.h"
#include "outbound_fixture.h"

#include "coro_test.h"
#include "features/sync_engine/presentation/outbound_sync_bloc.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tovix::test {
namespace {

using K = OutboundOperationKind;
using S = OutboundOperationStatus;

// The real queue, with reads that fail on demand.
class FlakyQueue : public OutboundQueueRepository {
public:
    // Shares ownership of the wrapped queue, so the queue stays alive as long as the wrapper does.
    explicit FlakyQueue(std::shared_ptr<OutboundQueueRepository> inner) : inner_(std::move(inner)) {}
    // One of two reads that obey the failing flag; the other is loadUnresolved. The method is not
    // a coroutine itself, so the exception leaves the call at once and not through the returned
    // task.
    QCoro::Task<std::optional<OutboundOperation>> byId(QString id) override {
        check();
        return inner_->byId(id);
    }
    QCoro::Task<std::optional<OutboundOperation>> byDeduplicationKey(QString key) override { return inner_->byDeduplicationKey(key); }
    QCoro::Task<QList<OutboundOperation>> loadByIds(QSet<QString> ids) override { return inner_->loadByIds(ids); }
    // Writes ignore the failing flag, so a test can break what the controller reads without
    // touching what is stored.
    QCoro::Task<void> save(OutboundOperation op) override { return inner_->save(op); }
    QCoro::Task<void> saveAll(QList<OutboundOperation> ops) override { return inner_->saveAll(ops); }
    QCoro::Task<std::optional<OutboundOperation>> claim(std::chrono::milliseconds lease, QDateTime now, QString id, QString owner) override {
        return inner_->claim(lease, now, id, owner);
    }
    QCoro::Task<int> releaseExpiredLeases(QString company, QDateTime now, bool active) override {
        return inner_->releaseExpiredLeases(company, now, active);
    }
    QCoro::Task<int> releaseLeasesOf(QString company, QDateTime now, QSet<QString> owners) override {
        return inner_->releaseLeasesOf(company, now, std::move(owners));
    }
    QCoro::Task<QList<OutboundOperation>> loadSchedulable(QString company) override { return inner_->loadSchedulable(company); }
    // The read behind the controller's list: when it throws, a reload fails.
    QCoro::Task<QList<OutboundOperation>> loadUnresolved(QString company) override {
        check();
        return inner_->loadUnresolved(company);
    }
    QCoro::Task<QList<OutboundOperation>> loadTerminal(QString company) override { return inner_->loadTerminal(company); }
    QCoro::Task<int> purgeTerminalBefore(QString company, QDateTime before) override { return inner_->purgeTerminalBefore(company, before); }
    QCoro::Task<QHash<QString, QDateTime>> historyRootBirths(QString company) override { return inner_->historyRootBirths(company); }
    QCoro::Task<OutboundConfirmations> entityConfirmations(QList<EntityExistsDependency> deps) override {
        return inner_->entityConfirmations(deps);
    }
    // Change notices pass through even while reads fail, so a reload may be triggered that then
    // ends in an error.
    Subscription changes(std::function<void()> onChange, std::function<void(std::exception_ptr)> onError) override {
        return inner_->changes(std::move(onChange), std::move(onError));
    }
    // Switched by the tests while the controller is running, and looked at on each checked read.
    bool failing = false;

private:
    void check() const {
        if (failing) throw std::runtime_error("queue file is locked");
    }
    std::shared_ptr<OutboundQueueRepository> inner_;
};

// Counts the errors that controllers report and drops the details, because the tests only need to
// know whether and when one arrived.
class ErrorSink : public bloc::ControllerObserver {
public:
    void onError(const bloc::ControllerBase&, std::exception_ptr) override { ++errors; }
    int errors = 0;
};

// Adds an offline engine, a queue whose reads can fail and the controller under test to the engine
// fixture.
class OutboundSyncBlocTest : public OutboundEngineTest {
protected:
    // The base runs first because it prepares what is used here. Connectivity is cut before any
    // engine exists, so no pass can send something and change a status under a test.
    void SetUp() override {
        OutboundEngineTest::SetUp();
        connectivity->online = false;
        bloc::ControllerObserver::install(sink);
    }
    // The observer is removed first, so nothing reported during shutdown is counted. The
    // controller goes before the base teardown, since it still refers to the engine and the queue.
    void TearDown() override {
        bloc::ControllerObserver::install(nullptr);
        controller.reset();
        OutboundEngineTest::TearDown();
    }

    // Called after the records are queued, so the first load already finds them. The flaky wrapper
    // goes to the controller alone; the engine has been made and started before the wrapper
    // exists.
    void startAll() {
        engine = makeEngine();
        runTask(engine->start());
        flaky = std::make_shared<FlakyQueue>(main.queue);
        controller = std::make_unique<OutboundSyncBloc>(engine, flaky, [this] { return company; });
        // The controller is set going by this event, and it is handled through the event loop, so
        // tests wait for the list before reading it.
        controller->add(OutboundSyncStarted{});
    }
    // Ids after the kind and search filters, sorted so that comparisons do not depend on the order
    // of the list.
    QStringList visibleIds() const {
        QStringList ids;
        for (const auto& item : controller->state().visibleItems()) ids.push_back(item.operation.operationId);
        ids.sort();
        return ids;
    }
    // Searches everything loaded, including items that the filters hide. The pointer leads into
    // the current state, so it must not be kept across a state change; null means the item is not
    // loaded.
    const OutboundQueueItem* item(const QString& operationId) const {
        for (const auto& i : controller->state().items)
            if (i.operation.operationId == operationId) return &i;
        return nullptr;
    }
    bool settle(const std::function<bool()>& condition) { return waitUntil(condition); }

    // Members are destroyed from the last to the first, so the controller always goes before the
    // queue wrapper and the engine it was given.
    std::shared_ptr<ErrorSink> sink = std::make_shared<ErrorSink>();
    std::shared_ptr<OutboundSyncEngine> engine;
    std::shared_ptr<FlakyQueue> flaky;
    std::unique_ptr<OutboundSyncBloc> controller;
};

TEST_F(OutboundSyncBlocTest, TerminalKindAndSearchFiltersNarrowTheList) {
    // The only operation in a finished state, so it tells whether finished work is loaded.
    auto done = record("order:create:o-done", K::orderCreate, "o-done", S::succeeded);
    enqueue({record("order:create:ORD-77", K::orderCreate, "ORD-77"), record("customer:create:cu1", K::customerCreate, "cu1"), done});
    startAll();
    ASSERT_TRUE(settle([&] { return controller->state().items.size() == 2; }));
    EXPECT_EQ(visibleIds(), (QStringList{"op-customer:create:cu1", "op-order:create:ORD-77"}));
    EXPECT_FALSE(item("op-order:create:o-done"));  // not even loaded

    // A missing value leaves that part of the filter as it is: here the kinds stay unrestricted
    // and only finished work is switched on. The loaded list grows from 2 to 3, so this filter
    // changes what is read from the queue.
    controller->add(OutboundSyncFilterChanged{std::nullopt, true});
    ASSERT_TRUE(settle([&] { return controller->state().items.size() == 3; }));
    EXPECT_EQ(visibleIds().size(), 3);

    // The reverse case: kinds are narrowed and the finished-work switch is not mentioned. Both
    // order creations stay visible, the finished one among them, and the customer drops out.
    controller->add(OutboundSyncFilterChanged{QSet<K>{K::orderCreate}, std::nullopt});
    ASSERT_TRUE(settle([&] { return visibleIds().size() == 2; }));
    EXPECT_TRUE(controller->state().showTerminal);  // kept

    // Part of the entity id, other case, surrounding blanks.
    controller->add(OutboundSyncSearchChanged{QStringLiteral("  ord-7 ")});
    ASSERT_TRUE(settle([&] { return visibleIds() == QStringList{"op-order:create:ORD-77"}; }));

    controller->add(OutboundSyncSearchChanged{QString()});
    // An empty set removes the kind filter, unlike a missing value, which would have kept the
    // order creations only.
    controller->add(OutboundSyncFilterChanged{QSet<K>{}, false});
    // Both counts are needed: two loaded items show that finished work was dropped, and two
    // visible ones show that the kind and search filters are gone.
    const bool cleared = settle([&] { return controller->state().items.size() == 2 && visibleIds().size() == 2; });
    ASSERT_TRUE(cleared) << controller->state().text().toStdString() << " visible " << visibleIds().join(",").toStdString();
}

TEST_F(OutboundSyncBlocTest, ItemsCarryTheGraphsReasonsDependentsAndGoodsReceiptHolds) {
    auto product = record("product:create:p1", K::productCreate, "p1");
    auto other = record("product:create:p2", K::productCreate, "p2");
    auto accept = record("product-import:accept:d1", K::productImportAccept, "d1");
    // The goods receipt waits on p1 and the sale on p2. Both products have dependents, but only p1
    // is held by a receipt, which is how the test tells the two flags apart.
    accept.dependencies = {OutboundDependencyRecord::entity(OutboundEntityType::product, "p1")};
    auto sale = record("order:create:o1", K::orderCreate, "o1");
    sale.dependencies = {OutboundDependencyRecord::entity(OutboundEntityType::product, "p2")};
    enqueue({product, other, accept, sale});
    ProductDao catalogue(*main.db);
    runTask(catalogue.addUpdate(tovix::test::product("p1", false)));
    runTask(catalogue.addUpdate(tovix::test::product("p2", false)));
    startAll();
    // The items and the graph may arrive separately. The flags and reasons come from the graph, so
    // waiting for the item count alone could read them too early.
    ASSERT_TRUE(settle([&] { return controller->state().items.size() == 4 && !controller->state().graph.nodes.isEmpty(); }));

    const auto* p1 = item(product.operationId);
    const auto* p2 = item(other.operationId);
    const auto* waiting = item(sale.operationId);
    const auto* acceptItem = item(accept.operationId);
    // Guards the dereferences below. No events are pumped from here on, so the state behind the
    // four pointers stays in place.
    ASSERT_TRUE(p1 && p2 && waiting && acceptItem);
    EXPECT_TRUE(p1->heldByProductImport);
    EXPECT_FALSE(p2->heldByProductImport);
    EXPECT_FALSE(acceptItem->heldByProductImport);
    EXPECT_TRUE(p1->hasDependents);
    EXPECT_TRUE(p2->hasDependents);
    EXPECT_FALSE(waiting->hasDependents);
    EXPECT_FALSE(waiting->blockReasons.isEmpty());
    EXPECT_EQ(waiting->title, "o1");

    // An operation the graph does not know: its entity id, no reasons, no attention.
    OutboundOperation loose = p2->operation;
    loose.operationId = QStringLiteral("unknown-op");
    loose.entityId = QStringLiteral("p9");
    const auto items = OutboundSyncBloc::buildItems({loose}, controller->state().graph);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front().title, "p9");
    EXPECT_TRUE(items.front().blockReasons.isEmpty());
    EXPECT_FALSE(items.front().needsAttention);
}

TEST_F(OutboundSyncBlocTest, CommandsReachTheEngineAndTheListFollowsItsNextGraph) {
    // The failed creation counts as unresolved, so it is listed beside the pending edit without
    // showing finished work.
    enqueue({record("order:edit:o1", K::orderEdit, "o1"), record("order:create:o2", K::orderCreate, "o2", S::failedPermanent)});
    startAll();
    ASSERT_TRUE(settle([&] { return controller->state().items.size() == 2; }));

    // Commands use the operation id, which in these records is the deduplication key with "op-" in
    // front. A cancelled operation is finished work, hidden by default, so the list shrinks from 2
    // to 1.
    controller->add(OutboundSyncCancelRequested{QStringLiteral("op-order:edit:o1")});
    ASSERT_TRUE(settle([&] { return controller->state().items.size() == 1; }));
    EXPECT_EQ(stored("order:edit:o1").status, S::cancelled);

    controller->add(OutboundSyncRetryRequested{QStringLiteral("op-order:create:o2")});
    // The engine is offline, so the order is not delivered. It is enough that it stays listed and
    // has left the failed state.
    ASSERT_TRUE(settle([&] { return item("op-order:create:o2") && item("op-order:create:o2")->operation.status != S::failedPermanent; }));
    // Neither command may have gone through the error channel on its way.
    EXPECT_EQ(sink->errors, 0);
}

TEST_F(OutboundSyncBlocTest, FailedLoadsAndCommandsGoToTheErrorChannelAndKeepTheList) {
    enqueue({record("order:create:o1", K::orderCreate, "o1")});
    startAll();
    ASSERT_TRUE(settle([&] { return controller->state().items.size() == 1; }));

    flaky->failing = true;
    // The reload throws in loadUnresolved. The error must reach the observer, and the one item
    // loaded earlier must stay on screen instead of giving way to an empty list.
    controller->add(OutboundSyncRefreshRequested{});
    ASSERT_TRUE(settle([&] { return sink->errors >= 1; }));
    EXPECT_EQ(controller->state().items.size(), 1);

    // The refresh may have caused more than one error, so the command is measured against the
    // count at this point and not against a fixed number.
    const int before = sink->errors;
    controller->add(OutboundSyncRetryRequested{QStringLiteral("op-order:create:o1")});
    ASSERT_TRUE(settle([&] { return sink->errors > before; }));

    // Closed: no more reloads from the engine's streams.
    flaky->failing = false;
    controller->close();
    const int closedAt = sink->errors;
    runTask(engine->runPass());
    // Gives callbacks that are still queued after the pass time to run before the count is
    // compared.
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(sink->errors, closedAt);
}

}  // namespace
}  // namespace tovix::test
