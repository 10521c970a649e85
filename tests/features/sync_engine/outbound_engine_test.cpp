#include "outbound_engine_fixture.h"

#include "core/services/logging/network_log_sanitizer.h"

#include "core/services/instance_identity.h"
#include "features/sync_engine/data/instance_lease_owners.h"


namespace tovix::test {
namespace {

using K = OutboundOperationKind;
using S = OutboundOperationStatus;

TEST_F(OutboundEngineTest, FailuresClimbTheLadderAndTheOrderGoesOutOnceItPasses) {
    enqueue({record("order:create:o1", K::orderCreate, "o1")});
    orders->scripts["o1"] = {unknown(OutboundFailureClass::retryable, "429"), unknown(OutboundFailureClass::unknownOutcome, "timeout"),
                             unknown(OutboundFailureClass::unknownOutcome, "transport")};
    auto engine = makeEngine();
    const qint64 ladder[] = {5'000, 15'000, 45'000};
    for (int i = 0; i < 3; ++i) {
        const QDateTime sentAt = clock->now;
        auto report = runTask(engine->runPass());
        ASSERT_TRUE(report);
        EXPECT_EQ(report->sent, 1);
        EXPECT_EQ(report->retry, 1);
        const auto op = stored("order:create:o1");
        EXPECT_EQ(op.status, S::retryWait);
        EXPECT_EQ(op.attemptCount, i + 1);
        EXPECT_EQ(op.backoffAttempt, i + 1);
        EXPECT_EQ(sentAt.msecsTo(*op.nextAttemptAtUtc), ladder[i]);
        EXPECT_EQ(op.onlineFailureSinceUtc, outboundInstantFromMs(1'700'000'000'000)) << "kept from the first failure";
        EXPECT_EQ(engine->deadlineDelay(), std::chrono::milliseconds(ladder[i]));

        // Not due yet: a pass before the deadline sends nothing.
        clock->advance(std::chrono::milliseconds(ladder[i] - 1));
        EXPECT_EQ(runTask(engine->runPass())->sent, 0);
        clock->advance(std::chrono::milliseconds(1));
    }
    auto last = runTask(engine->runPass());
    EXPECT_EQ(last->ok, 1);
    const auto op = stored("order:create:o1");
    EXPECT_EQ(op.status, S::succeeded);
    EXPECT_EQ(op.backoffAttempt, 0);
    EXPECT_FALSE(op.lastErrorCode);
    EXPECT_FALSE(op.onlineFailureSinceUtc);
    EXPECT_EQ(orders->sends["order:create:o1"], 4);
    EXPECT_FALSE(engine->deadlineDelay());
    // Delivered once: later passes leave it alone.
    clock->advance(std::chrono::hours(1));
    EXPECT_EQ(runTask(engine->runPass())->sent, 0);
    EXPECT_EQ(orders->sends["order:create:o1"], 4);
}

// What a sender's exception said is kept in the program's safe form: its credentials left out and
// its length bounded, as the queue's details, "copy all" and the export show it.
TEST_F(OutboundEngineTest, ASendersExceptionTextIsKeptInItsSafeForm) {
    enqueue({record("customer:create:c1", K::customerCreate, "c1")});
    customers->throwing = QStringLiteral("upload refused: Authorization: Bearer eyJhbGciOi.secretpart.sig; ") + QString(5000, QLatin1Char('x'));
    auto engine = makeEngine();
    ASSERT_TRUE(runTask(engine->runPass()));
    const auto op = stored("customer:create:c1");
    EXPECT_EQ(op.status, S::retryWait);
    ASSERT_TRUE(op.lastErrorMessage);
    EXPECT_TRUE(op.lastErrorMessage->startsWith(QStringLiteral("upload refused: ")));
    EXPECT_FALSE(op.lastErrorMessage->contains(QStringLiteral("secretpart")));
    EXPECT_LT(op.lastErrorMessage->size(), 2100);
}

TEST_F(OutboundEngineTest, TheLogGoesOutInTheEntityLaneAndTheCreateFollowsInTheSamePass) {
    auto log = record("epos:log:o1", K::eposLogUpload, "o1");
    auto create = record("order:create:o1", K::orderCreate, "o1");
    create.dependencies = {OutboundDependencyRecord::operation(log.operationId)};
    enqueue({log, create});
    auto engine = makeEngine();
    auto report = runTask(engine->runPass());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->sent, 2);
    EXPECT_EQ(report->ok, 2);
    EXPECT_EQ(orders->order, QStringList({"epos:log:o1", "order:create:o1"}));
    EXPECT_EQ(stored("order:create:o1").status, S::succeeded);
    EXPECT_EQ(report->passId, QString("outbound-1"));
    EXPECT_EQ(engine->lastSummary().unresolvedCount(), 0);
}

TEST_F(OutboundEngineTest, OfflinePassesSendNothingButStillEvaluateAndReport) {
    auto log = record("epos:log:o1", K::eposLogUpload, "o1", S::retryWait);
    log.nextAttemptAtMs = 1'700'000'000'000 + 10'000;
    log.backoffAttempt = 1;
    log.lastErrorCode = "transport";
    auto create = record("order:create:o1", K::orderCreate, "o1");
    create.dependencies = {OutboundDependencyRecord::operation(log.operationId)};
    enqueue({log, create});
    connectivity->online = false;
    auto engine = makeEngine();
    runTask(engine->start());
    EXPECT_TRUE(orders->order.isEmpty());
    EXPECT_EQ(stored("order:create:o1").status, S::blocked);
    EXPECT_EQ(engine->lastSummary().unresolvedCount(), 2);
    EXPECT_EQ(engine->lastDependencyGraph().nodes.size(), 2);
    const auto& nodes = engine->lastDependencyGraph().nodes;
    const auto node = *std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.id == QString("op:op-order:create:o1"); });
    ASSERT_EQ(node.blockReasons.size(), 1);
    EXPECT_EQ(node.blockReasons[0].text(), QString("waitingForEposLog(op-epos:log:o1)"));

    // Back online: the back-off is reset (the error kept) and everything goes out.
    connectivity->set(true);
    ASSERT_TRUE(waitUntil([&] { return orders->order.size() == 2; }));
    EXPECT_EQ(orders->order, QStringList({"epos:log:o1", "order:create:o1"}));
}

TEST_F(OutboundEngineTest, CyclesAndMissingDependenciesAreParkedVisibly) {
    auto a = record("order:edit:a", K::orderEdit, "a");
    auto b = record("order:edit:b", K::orderEdit, "b");
    a.dependencies = {OutboundDependencyRecord::operation(b.operationId)};
    b.dependencies = {OutboundDependencyRecord::operation(a.operationId)};
    auto self = record("order:delete:s", K::orderDelete, "s");
    self.dependencies = {OutboundDependencyRecord::operation(self.operationId)};
    auto waiter = record("order:delete:a", K::orderDelete, "a");
    waiter.dependencies = {OutboundDependencyRecord::operation(a.operationId)};
    // Its create was deleted from the queue: the edit must not wait for ever.
    auto orphan = record("order:edit:x", K::orderEdit, "x");
    orphan.dependencies = {OutboundDependencyRecord::operation("op-gone")};
    enqueue({a, b, self, waiter, orphan});
    auto engine = makeEngine();
    auto report = runTask(engine->runPass());
    for (const char* key : {"order:edit:a", "order:edit:b", "order:delete:s"}) {
        const auto op = stored(key);
        EXPECT_EQ(op.status, S::failedPermanent) << key;
        EXPECT_EQ(op.lastErrorCode, QString("dependency_cycle")) << key;
    }
    EXPECT_EQ(stored("order:edit:x").status, S::failedPermanent);
    EXPECT_EQ(stored("order:edit:x").lastErrorCode, QString("dangling_source"));
    EXPECT_EQ(stored("order:delete:a").status, S::blocked) << "waits on a parked operation, not parked itself";
    EXPECT_EQ(report->considered, 1) << "the follow-up run's evaluation: the parked orphan has left the schedulable set";
    EXPECT_EQ(report->blocked, 1);
    EXPECT_EQ(report->sent, 0);
    EXPECT_TRUE(orders->order.isEmpty());
}

TEST_F(OutboundEngineTest, TheDeadlineTimerIsCappedAndAStaleDeadlineArmsNothing) {
    auto far = record("order:create:o1", K::orderCreate, "o1", S::retryWait);
    far.nextAttemptAtMs = 1'700'000'000'000 + 2 * 3600 * 1000;
    enqueue({far});
    orders->gate = std::make_shared<async::Completer<void>>();
    orders->gate->complete();
    auto engine = makeEngine();
    // Two hours ahead counts as stale: it is due and sent at once.
    auto report = runTask(engine->runPass());
    EXPECT_EQ(report->sent, 1);

    auto near = record("order:create:o2", K::orderCreate, "o2", S::retryWait);
    near.nextAttemptAtMs = 1'700'000'000'000 + 600'000;
    auto blocked = record("order:edit:o3", K::orderEdit, "o3", S::retryWait);
    blocked.nextAttemptAtMs = 1'700'000'000'000 + 2 * 3600 * 1000;
    blocked.dependencies = {OutboundDependencyRecord::operation(near.operationId)};
    enqueue({near, blocked});
    runTask(engine->runPass());
    EXPECT_EQ(engine->deadlineDelay(), std::chrono::milliseconds(600'000));
    EXPECT_EQ(stored("order:edit:o3").nextAttemptAtUtc, outboundInstantFromMs(1'700'000'000'000 + 2 * 3600 * 1000))
        << "blocked keeps its next attempt";
}

TEST_F(OutboundEngineTest, AStaleLeaseFromAnEndedProcessIsReleasedAndTheOrderSentOnce) {
    auto held = record("order:create:o1", K::orderCreate, "o1", S::running);
    held.leaseOwner = "outbound-7";
    held.leaseUntilMs = 1'700'000'000'000 + 1000;
    held.attemptCount = 2;
    enqueue({held});
    auto engine = makeEngine();
    // The lease still runs: nothing is released or sent.
    EXPECT_EQ(runTask(engine->runPass())->sent, 0);
    EXPECT_EQ(stored("order:create:o1").status, S::running);
    clock->advance(std::chrono::milliseconds(1000));
    auto report = runTask(engine->runPass());
    EXPECT_EQ(report->ok, 1);
    const auto op = stored("order:create:o1");
    EXPECT_EQ(op.status, S::succeeded);
    EXPECT_EQ(op.attemptCount, 3) << "the cut-short send counts as one attempt";
    EXPECT_EQ(orders->sends["order:create:o1"], 1);
}

TEST_F(OutboundEngineTest, AnEngineDestroyedMidSendLeavesItsLeaseToTheNextEngine) {
    enqueue({record("order:create:o1", K::orderCreate, "o1")});
    orders->gate = std::make_shared<async::Completer<void>>();
    auto first = makeEngine();
    auto stuck = first->runPass();  // held inside the send for good, like a killed process
    ASSERT_TRUE(waitUntil([&] { return orders->sends["order:create:o1"] == 1; }));
    EXPECT_EQ(stored("order:create:o1").status, S::running);
    engines.clear();  // no disposal: the process is gone

    auto secondParts = openParts();
    auto second = makeEngine(secondParts);
    orders->gate.reset();
    clock->advance(std::chrono::seconds(239));
    EXPECT_EQ(runTask(second->runPass())->sent, 0) << "the lease is still valid";
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(runTask(second->runPass())->ok, 1);
    EXPECT_EQ(orders->sends["order:create:o1"], 2) << "sent again with the same key";
    EXPECT_EQ(stored("order:create:o1").status, S::succeeded);
    first.reset();
}

TEST_F(OutboundEngineTest, TwoEnginesOnOneFileSendEachOperationOnce) {
    OutboundRecords records;
    for (int i = 0; i < 6; ++i) records.push_back(record(QString("order:create:o%1").arg(i), K::orderCreate, QString("o%1").arg(i)));
    records.push_back(record("customer:create:c", K::customerCreate, "c"));
    enqueue(records);
    auto secondParts = openParts();
    auto one = makeEngine(main);
    auto two = makeEngine(secondParts);
    auto a = one->runPass();
    auto b = two->runPass();
    const auto ra = runTask(std::move(a));
    const auto rb = runTask(std::move(b));
    EXPECT_EQ(ra->ok + rb->ok, 7);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(orders->sends[QString("order:create:o%1").arg(i)], 1) << i;
    EXPECT_EQ(customers->sends["customer:create:c"], 1);
}

TEST_F(OutboundEngineTest, DisposingDuringASendStopsTheLanesAndPutsInFlightWorkBack) {
    enqueue({record("order:create:o1", K::orderCreate, "o1", S::pending, 1'699'999'000'000),
             record("order:create:o2", K::orderCreate, "o2", S::pending, 1'699'999'000'001)});
    orders->gate = std::make_shared<async::Completer<void>>();
    auto engine = makeEngine();
    auto running = engine->runPass();
    ASSERT_TRUE(waitUntil([&] { return orders->sends["order:create:o1"] == 1; }));
    auto disposing = engine->dispose();
    orders->gate->complete();
    runTask(std::move(disposing));
    runTask(std::move(running));
    EXPECT_EQ(orders->sends["order:create:o2"], 0) << "the lane stopped before its next operation";
    EXPECT_EQ(stored("order:create:o1").status, S::succeeded);
    EXPECT_EQ(stored("order:create:o2").status, S::pending);
    EXPECT_FALSE(runTask(engine->runPass()));
    engine->wake("heartbeat");
}

TEST_F(OutboundEngineTest, DisposeReleasesLeasesWithOneMoreAttempt) {
    auto held = record("order:create:o1", K::orderCreate, "o1", S::running);
    held.leaseOwner = "outbound-3";
    held.leaseUntilMs = 1'700'000'000'000 + 200'000;
    enqueue({held});
    auto engine = makeEngine();
    runTask(engine->dispose());
    const auto op = stored("order:create:o1");
    EXPECT_EQ(op.status, S::pending);
    EXPECT_EQ(op.attemptCount, 1);
    EXPECT_FALSE(op.leaseOwner);
}

// Instances on one data folder: a start takes back at once the leases of an instance whose
// lock is gone, and neither a start nor a dispose touches the lease of one still running.
TEST_F(OutboundEngineTest, LeasesOfEndedInstancesAreTakenBackAtStartAndThoseOfLiveOnesKept) {
    auto mine = std::make_shared<InstanceIdentity>(tempPath());
    auto beside = std::make_shared<InstanceIdentity>(tempPath());
    QString endedId;
    {
        InstanceIdentity gone(tempPath());
        endedId = gone.id();
    }
    const qint64 leaseEnd = 1'700'000'000'000 + 200'000;
    auto leased = [&](const char* key, const char* entity, const QString& owner) {
        auto r = record(key, K::orderCreate, entity, S::running);
        r.leaseOwner = owner;
        r.leaseUntilMs = leaseEnd;
        return r;
    };
    const QString besideOwner = InstanceLeaseOwners(beside).ownerFor(QStringLiteral("outbound-1"));
    enqueue({leased("order:create:o1", "o1", endedId + ":outbound-4"), leased("order:create:o2", "o2", besideOwner),
             leased("order:create:o3", "o3", QStringLiteral("outbound-9"))});
    auto engine = std::make_shared<OutboundSyncEngine>(
        clock, [this] { return company; }, connectivity, customers, orders, OutboundSyncEngine::OrderRemoteDeletion{}, imports, products, main.queue,
        OutboundRetryPolicy([] { return 0.5; }), OutboundEngineSettings{}, std::make_shared<InstanceLeaseOwners>(mine));
    engines.push_back(engine);
    runTask(engine->start());
    EXPECT_EQ(orders->sends["order:create:o1"], 1) << "sent on the first pass, long before its lease ran out";
    EXPECT_EQ(stored("order:create:o1").status, S::succeeded);
    EXPECT_EQ(stored("order:create:o1").attemptCount, 1);
    for (const char* key : {"order:create:o2", "order:create:o3"}) {
        EXPECT_EQ(stored(key).status, S::running) << key;
        EXPECT_EQ(orders->sends[key], 0) << key;
    }
    runTask(engine->dispose());
    EXPECT_EQ(stored("order:create:o2").leaseOwner, besideOwner) << "the live instance may still be sending it";
    EXPECT_EQ(stored("order:create:o3").status, S::running) << "an owner of no instance runs its lease out";

    const InstanceLeaseOwners owners(mine);
    EXPECT_FALSE(owners.hasEnded(besideOwner));
    EXPECT_FALSE(owners.hasEnded(owners.ownerFor(QStringLiteral("outbound-2"))));
    EXPECT_FALSE(owners.hasEnded(QStringLiteral("../../etc:outbound-1")));
    beside.reset();
    EXPECT_TRUE(owners.hasEnded(besideOwner)) << "an instance that closed has ended too";
}

TEST_F(OutboundEngineTest, WakesDuringAPassCoalesceIntoOneFollowUpPass) {
    enqueue({record("order:create:o1", K::orderCreate, "o1")});
    orders->gate = std::make_shared<async::Completer<void>>();
    auto engine = makeEngine();
    int summaries = 0;
    auto sub = engine->summary([&](const OutboundQueueSummary&) { ++summaries; });
    EXPECT_EQ(summaries, 1) << "the current summary first";
    engine->wake("before start");
    auto starting = engine->start();
    ASSERT_TRUE(waitUntil([&] { return orders->sends["order:create:o1"] == 1; }));
    for (int i = 0; i < 10; ++i) engine->wake("manual retry");
    orders->gate->complete();
    runTask(std::move(starting));
    ASSERT_TRUE(waitUntil([&] { return summaries == 3; }));
    pumpEvents(std::chrono::milliseconds(100));
    EXPECT_EQ(summaries, 3) << "the first pass and exactly one coalesced pass";
}

TEST_F(OutboundEngineTest, RetentionRunsAtMostEverySixHours) {
    auto old = record("order:create:old", K::orderCreate, "old", S::succeeded, 1'000);
    old.completedAtMs = 1'000;
    enqueue({old});
    auto engine = makeEngine();
    runTask(engine->runPass());
    EXPECT_FALSE(runTask(main.queue->byDeduplicationKey("order:create:old")));
    auto later = record("order:create:later", K::orderCreate, "later", S::succeeded, 2'000);
    enqueue({later});
    clock->advance(std::chrono::hours(5));
    runTask(engine->runPass());
    EXPECT_TRUE(runTask(main.queue->byDeduplicationKey("order:create:later")));
    clock->advance(std::chrono::hours(1));
    runTask(engine->runPass());
    EXPECT_FALSE(runTask(main.queue->byDeduplicationKey("order:create:later")));
}

TEST_F(OutboundEngineTest, ManualCommandsRespectLeasesKindsDependentsAndConflicts) {
    auto running = record("order:create:o1", K::orderCreate, "o1", S::running);
    running.leaseOwner = "outbound-1";
    running.leaseUntilMs = 1'700'000'000'000 + 100'000;
    auto edit = record("order:edit:o2", K::orderEdit, "o2", S::failedPermanent);
    auto del = record("order:delete:o2", K::orderDelete, "o2", S::blocked);
    del.dependencies = {OutboundDependencyRecord::operation(edit.operationId)};
    auto customer = record("customer:create:c1", K::customerCreate, "c1", S::retryWait);
    customer.lastErrorCode = "503";
    auto parked = record("customer:create:c2", K::customerCreate, "c2", S::failedPermanent);
    parked.lastErrorCode = "phone";
    enqueue({running, edit, del, customer, parked});
    auto engine = makeEngine();

    runTask(engine->retry(running.operationId));
    EXPECT_EQ(stored("order:create:o1").status, S::running) << "in flight under a valid lease";
    runTask(engine->cancel(running.operationId));
    EXPECT_EQ(stored("order:create:o1").status, S::running) << "an order create is never cancelled";
    runTask(engine->cancel(edit.operationId));
    EXPECT_EQ(stored("order:edit:o2").status, S::failedPermanent) << "a deletion waits on it";
    runTask(engine->cancel(del.operationId));
    EXPECT_EQ(stored("order:delete:o2").status, S::cancelled);
    runTask(engine->cancel(edit.operationId));
    EXPECT_EQ(stored("order:edit:o2").status, S::cancelled);

    runTask(engine->resolveCustomerConflict(customer.operationId, CustomerConflictResolution::retryUnchanged));
    EXPECT_EQ(customers->resolved, 0) << "only a refused create is a conflict";
    runTask(engine->resolveCustomerConflict(parked.operationId, CustomerConflictResolution::retryUnchanged));
    EXPECT_EQ(customers->resolved, 1);
    runTask(engine->resolveProductConflict(customer.operationId, ProductConflictResolution::retryUnchanged));
    EXPECT_EQ(products->resolved, 0);

    clock->advance(std::chrono::seconds(100));
    runTask(engine->retry(running.operationId));
    const auto retried = stored("order:create:o1");
    EXPECT_EQ(retried.status, S::pending) << "the lease ran out";
    EXPECT_FALSE(retried.leaseOwner);
}

TEST_F(OutboundEngineTest, WorkOfAnotherCompanyIsNeverSent) {
    auto mine = record("order:create:o1", K::orderCreate, "o1");
    auto theirs = record("order:create:o2", K::orderCreate, "o2");
    theirs.companyId = "c2";
    enqueue({mine, theirs});
    auto engine = makeEngine();
    runTask(engine->runPass());
    EXPECT_EQ(orders->sends["order:create:o1"], 1);
    EXPECT_EQ(orders->sends["order:create:o2"], 0);

    // The company changes while the pass runs: a claimed operation goes back unsent.
    enqueue({record("order:create:o3", K::orderCreate, "o3"), record("order:create:o4", K::orderCreate, "o4")});
    orders->gate = std::make_shared<async::Completer<void>>();
    auto passing = engine->runPass();
    ASSERT_TRUE(waitUntil([&] { return orders->sends["order:create:o3"] == 1; }));
    company = "c2";
    orders->gate->complete();
    runTask(std::move(passing));
    EXPECT_EQ(orders->sends["order:create:o4"], 0);
    EXPECT_EQ(stored("order:create:o4").status, S::pending);
    EXPECT_FALSE(stored("order:create:o4").leaseOwner);
}

TEST_F(OutboundEngineTest, ProductsGoOutInBatchesPerShopAndLocalDuplicatesAreHeldBack) {
    OutboundRecords records;
    for (int i = 0; i < 250; ++i) {
        auto r = record(QString("product:create:p%1").arg(i, 3, 10, QChar('0')), K::productCreate, QString("p%1").arg(i, 3, 10, QChar('0')),
                        S::pending, 1'699'999'000'000 + i);
        r.shopId = "s1";
        records.push_back(r);
    }
    auto other = record("product:create:q", K::productCreate, "q");
    other.shopId = "s2";
    auto dupA = record("product:create:d1", K::productCreate, "d1");
    auto dupB = record("product:create:d2", K::productCreate, "d2");
    dupA.shopId = dupB.shopId = "s2";
    records << other << dupA << dupB;
    enqueue(records);
    products->identities["d1"] = {"SKU", "BAR"};
    products->identities["d2"] = {"SKU", "BAR"};
    auto engine = makeEngine();
    auto report = runTask(engine->runPass());
    ASSERT_EQ(products->requests.size(), 4);
    EXPECT_EQ(products->requests[0].size(), 100);
    EXPECT_EQ(products->requests[0].front(), QString("p000"));
    EXPECT_EQ(products->requests[1].size(), 100);
    EXPECT_EQ(products->requests[2].size(), 50);
    EXPECT_EQ(products->requests[3], QStringList({"q"}));
    EXPECT_EQ(report->ok, 251);
    EXPECT_EQ(report->parked, 0) << "held-back duplicates move no counter";
    EXPECT_EQ(stored("product:create:d1").lastErrorCode, QString("local_duplicate_sku_barcode"));
    EXPECT_TRUE(stored("product:create:d2").isProductConflict());
}

}  // namespace
}  // namespace tovix::test
