#include "sync_fakes.h"

namespace tovix::sync::test {
namespace {

using R = SyncResource;

void expectAStillTotalAndAGrowingCount(const QList<InboundSyncProgress>& published, int total) {
    int done = 0;
    for (const auto& p : published) {
        EXPECT_EQ(p.totalRequests, total);
        EXPECT_GE(p.completedRequests, done) << "the count never goes back";
        EXPECT_LE(p.completedRequests, p.totalRequests);
        done = p.completedRequests;
    }
}

TEST_F(EngineTest, AFirstLoadRunsTheRequiredResourcesInDependencyOrderChainsTheDeltasAndWritesTheFlag) {
    makeEngine();
    const auto report = runTask(engine->runInitialSync(false));

    EXPECT_TRUE(report.initialSyncCompleted);
    EXPECT_TRUE(runTask(engine->readInitialSyncCompleted()));
    EXPECT_TRUE(report.failures().isEmpty());
    // Dependencies first: the company waits for the server time, the shops for the company.
    const auto& calls = runner->calls;
    EXPECT_LT(calls.indexOf(R::serverUtcTime), calls.indexOf(R::company));
    EXPECT_LT(calls.indexOf(R::company), calls.indexOf(R::shops));
    EXPECT_LT(calls.indexOf(R::users), calls.indexOf(R::cashBoxes));
    // Every bootstrap that succeeded ran its delta in the same pass; nothing periodic-only ran.
    for (auto delta : {R::productsDelta, R::ordersDelta, R::customersDelta}) {
        ASSERT_NE(resultOf(report, delta), nullptr) << resourceName(delta).toStdString();
        EXPECT_TRUE(resultOf(report, delta)->isSuccess());
    }
    EXPECT_EQ(resultOf(report, R::clientDebts), nullptr);
    EXPECT_EQ(resultOf(report, R::loyaltyProgram), nullptr);

    const auto last = engine->currentProgress();
    EXPECT_TRUE(last.isCompleted);
    EXPECT_FALSE(last.failureReason.has_value());
    int required = 0;
    for (const auto& d : graph->descriptors()) required += d.requiredForInitialFlow ? 1 : 0;
    // The chained deltas are counted from the pass's start: the total a user watches stays put
    // and the count only grows, up to it.
    EXPECT_EQ(last.totalRequests, required + 3);
    EXPECT_EQ(last.completedRequests, last.totalRequests);
    expectAStillTotalAndAGrowingCount(published, required + 3);
}

TEST_F(EngineTest, ABootstrapThatFailsOrBringsNoWatermarkStillLeavesTheTotalStill) {
    int required = 0;
    for (const auto& d : graph->descriptors()) required += d.requiredForInitialFlow ? 1 : 0;
    runner->failAlways(R::productsBootstrap);
    makeEngine();
    runTask(engine->runInitialSync(false));
    EXPECT_EQ(runner->count(R::productsDelta), 0);
    expectAStillTotalAndAGrowingCount(published, required + 3);

    // The retry plans what failed and what it blocked; what is counted is what can run.
    published.clear();
    runner->scripts.erase(R::productsBootstrap);
    const auto retry = runTask(engine->runInitialSync(true));
    EXPECT_TRUE(retry.initialSyncCompleted);
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(published.back().completedRequests, published.back().totalRequests);
    expectAStillTotalAndAGrowingCount(published, published.front().totalRequests);
}

TEST_F(EngineTest, ARequiredFailureStopsTheLaterLevelsAndIsNamedInTheProgress) {
    runner->failAlways(R::company, QString(5000, QLatin1Char('x')));
    makeEngine();
    const auto report = runTask(engine->runInitialSync(false));

    EXPECT_FALSE(report.initialSyncCompleted);
    EXPECT_FALSE(runTask(engine->readInitialSyncCompleted()));
    ASSERT_NE(resultOf(report, R::company), nullptr);
    EXPECT_TRUE(resultOf(report, R::company)->isFailure());
    EXPECT_EQ(resultOf(report, R::company)->attempts, 3);
    EXPECT_EQ(runner->count(R::company), 3);
    EXPECT_EQ(resultOf(report, R::shops), nullptr) << "the next level is not run";

    const auto c = cursor(R::company);
    EXPECT_EQ(c.consecutiveFailures, 1) << "one failed run, whatever the attempts";
    EXPECT_EQ(c.lastError->size(), 1000);
    EXPECT_FALSE(c.inProgressWatermarkUtc.has_value());

    const auto p = engine->currentProgress();
    EXPECT_EQ(p.currentRequest, QStringLiteral("SYNC_OP_COMPANY"));
    EXPECT_EQ(p.errorMessage, QStringLiteral("SYNC_OP_COMPANY"));
    EXPECT_EQ(p.currentRequestUrl, QStringLiteral("/v1/company"));
    EXPECT_EQ(p.retryAttempts, 3);
    EXPECT_EQ(p.errorDetails->size(), 1000);
    EXPECT_EQ(p.failureReason, InboundSyncFailureReason::ofKind(InboundSyncFailureKind::internal));
    EXPECT_FALSE(p.isCompleted);

    // A second failed run counts one more.
    runTask(engine->runInitialSync(true));
    EXPECT_EQ(cursor(R::company).consecutiveFailures, 2);
}

TEST_F(EngineTest, AForcedRetryRunsWhatFailedWithItsDependantsAndThenCompletes) {
    runner->failAlways(R::productsBootstrap);
    makeEngine();
    auto first = runTask(engine->runInitialSync(false));
    EXPECT_TRUE(resultOf(first, R::productsBootstrap)->isFailure());
    EXPECT_FALSE(first.initialSyncCompleted);

    runner->scripts.erase(R::productsBootstrap);
    runner->calls.clear();
    auto retry = runTask(engine->runInitialSync(true));
    EXPECT_TRUE(retry.initialSyncCompleted);
    EXPECT_EQ(runner->count(R::productsBootstrap), 1);
    EXPECT_EQ(runner->count(R::productsDelta), 1) << "the delta follows its bootstrap";
    EXPECT_EQ(runner->count(R::company), 0) << "what succeeded is not run again";
}

// The orders' delta runs after the orders' bootstrap, unplanned: its failure still leaves the first
// load unfinished, named in the progress with its retry, and what mends it (a retry, or the next
// start) reads that delta alone, not the bootstrap again.
TEST_F(EngineTest, ADeltaFailingAfterItsBootstrapLeavesTheFirstLoadUnfinishedUntilItIsRead) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "the next start" : "a retry");
        if (engine) runTask(engine->dispose(true));  // a new session: nothing read yet
        runner->scripts.clear();
        runner->failAlways(R::ordersDelta, QStringLiteral("HTTP 503"));
        makeEngine();
        const auto report = runTask(engine->runInitialSync(false));
        EXPECT_TRUE(resultOf(report, R::ordersBootstrap)->isSuccess());
        ASSERT_NE(resultOf(report, R::ordersDelta), nullptr);
        EXPECT_TRUE(resultOf(report, R::ordersDelta)->isFailure());
        EXPECT_FALSE(report.initialSyncCompleted);
        EXPECT_FALSE(runTask(engine->readInitialSyncCompleted()));
        const auto failed = engine->currentProgress();
        EXPECT_FALSE(failed.isCompleted);
        EXPECT_TRUE(failed.failureReason.has_value());
        EXPECT_EQ(failed.errorMessage, QStringLiteral("SYNC_OP_ORDERS_DELTA"));
        EXPECT_EQ(failed.currentRequestUrl, QStringLiteral("/v3/order-search"));
        EXPECT_EQ(failed.retryAttempts, 3);

        runner->scripts.clear();
        runner->calls.clear();
        published.clear();
        if (restart) {
            runTask(engine->dispose(false));
            makeEngine();
        }
        const auto mended = runTask(engine->runInitialSync(!restart));
        EXPECT_TRUE(mended.initialSyncCompleted);
        EXPECT_TRUE(runTask(engine->readInitialSyncCompleted()));
        EXPECT_EQ(runner->count(R::ordersDelta), 1);
        EXPECT_EQ(runner->count(R::ordersBootstrap), 0) << "the bootstrap that succeeded is not read again";
        const auto done = engine->currentProgress();
        EXPECT_TRUE(done.isCompleted);
        EXPECT_FALSE(done.failureReason.has_value());
        EXPECT_EQ(done.completedRequests, done.totalRequests);
        expectAStillTotalAndAGrowingCount(published, published.front().totalRequests);
    }
}

// An outage (every run fails) backs each resource off for minutes. The first pass in which the
// server answers reads again whatever failed meanwhile, also in a session started during the
// outage, so no failure outlives it; a resource failing on its own keeps its backoff.
TEST_F(EngineTest, TheFirstAnswerAfterAnOutageReadsAgainWhatFailedMeanwhile) {
    makeEngine();
    ASSERT_TRUE(runTask(engine->runInitialSync(false)).initialSyncCompleted);
    const auto failing = [&] {
        QList<SyncResource> out;
        for (const auto& [r, c] : runTask(cursors->readAll())) {
            if (c.consecutiveFailures > 0) out << r;
        }
        return out;
    };
    for (const bool restart : {false, true}) {
        for (const auto& d : graph->descriptors()) runner->failAlways(d.resource, QStringLiteral("HTTP 503"));
        for (int pass = 0; pass < 4; ++pass) {
            clock->now = clock->now.addDays(1);  // everything due
            runTask(engine->runPeriodicPass());
        }
        ASSERT_GT(cursor(R::userSelf).consecutiveFailures, 3);
        if (restart) {
            runTask(engine->dispose(false));
            makeEngine();
        }
        runner->scripts.clear();
        runner->calls.clear();
        clock->now = clock->now.addSecs(20);  // within every backoff and cadence
        runTask(engine->runPeriodicPass());
        EXPECT_TRUE(failing().isEmpty()) << (restart ? "after a restart: " : "") << failing().size() << " still failing";
        EXPECT_EQ(runner->count(R::userSelf), 1);
    }

    runner->failAlways(R::clientDebts);
    clock->now = clock->now.addDays(1);
    runTask(engine->runPeriodicPass());
    ASSERT_EQ(failing(), QList<SyncResource>{R::clientDebts});
    runner->calls.clear();
    for (int pass = 0; pass < 3; ++pass) {
        clock->now = clock->now.addSecs(61);  // the product and order deltas are due, and answer
        runTask(engine->runPeriodicPass());
    }
    EXPECT_GT(runner->count(R::productsDelta), 0);
    EXPECT_EQ(runner->count(R::clientDebts), 0) << "its own failure waits out its backoff";
}

// The service comes back while a pass still runs: what that pass read in the outage, before the
// answer came, is read again at once, whether the outage was known before the pass (it armed
// the engine) or only from the service's answer again during it; no failure waits out its backoff.
TEST_F(EngineTest, WhatAPassReadInTheOutageBeforeTheServiceAnsweredIsReadAgainAtOnce) {
    for (const bool knownBefore : {true, false}) {
        SCOPED_TRACE(knownBefore ? "outage known before the pass" : "outage learnt from the answer");
        runner->scripts.clear();
        runner->calls.clear();
        if (engine) runTask(engine->dispose(true));
        makeEngine();
        ASSERT_TRUE(runTask(engine->runInitialSync(false)).initialSyncCompleted);
        for (const auto& d : graph->descriptors()) runner->failAlways(d.resource, QStringLiteral("HTTP 503"));
        if (knownBefore) {
            clock->now = clock->now.addDays(1);
            runTask(engine->runPeriodicPass());
        }
        // The last run of the pass is still on its way when the service answers again.
        runner->hold(R::deletedProductsReconcile);
        runner->calls.clear();
        clock->now = clock->now.addDays(1);  // everything due
        auto pass = engine->runPeriodicPass();
        tovix::test::waitUntil([&] { return runner->count(R::deletedProductsReconcile) == 1; });
        const QList<SyncResource> failedBefore = failingNow();
        ASSERT_TRUE(failedBefore.contains(R::customersDelta));
        ASSERT_TRUE(failedBefore.contains(R::productSettings));
        auto held = runner->scripts[R::deletedProductsReconcile];
        runner->scripts.clear();
        runner->scripts[R::deletedProductsReconcile] = held;
        runner->calls.clear();
        if (!knownBefore) connectivity->answersAgain();
        runner->release();
        runTask(std::move(pass));
        tovix::test::waitUntil([&] { return failingNow().isEmpty(); });
        runTask(engine->runPeriodicPass());  // whatever followed has ended
        EXPECT_TRUE(failingNow().isEmpty());
        for (auto r : failedBefore) {
            if (r == R::deletedProductsReconcile) continue;  // the run that answered
            EXPECT_EQ(runner->count(r), 1) << resourceName(r).toStdString() << " is read again once";
        }
    }
}

// The answer again arrives between passes: the failing resources are read at once, without
// waiting for the next tick. One failing on its own is read again on the first answer only:
// later answers leave it to its backoff.
TEST_F(EngineTest, TheServiceAnsweringAgainReadsWhatFailedAtOnceButNotOnEveryAnswer) {
    makeEngine();
    ASSERT_TRUE(runTask(engine->runInitialSync(false)).initialSyncCompleted);
    int passes = 0;
    auto counting = engine->onPass([&](const SyncPassReport&) { ++passes; });
    for (const auto& d : graph->descriptors()) runner->failAlways(d.resource, QStringLiteral("HTTP 503"));
    for (int pass = 0; pass < 3; ++pass) {
        clock->now = clock->now.addDays(1);
        runTask(engine->runPeriodicPass());
    }
    ASSERT_GT(failingNow().size(), 10);
    // The outage goes on: each pass asks one failing resource whether the service answers.
    for (int pass = 0; pass < 12; ++pass) {
        clock->now = clock->now.addSecs(15);
        runTask(engine->runPeriodicPass());
    }
    runner->scripts.clear();
    runner->calls.clear();
    clock->now = clock->now.addSecs(5);  // within every backoff; the engine's own tick is an hour away
    connectivity->answersAgain();
    tovix::test::waitUntil([&] { return failingNow().isEmpty(); });
    // The failures clear before the pass that read them ends: the next pass must be a new one.
    runTask(engine->runPeriodicPass());

    runner->failAlways(R::clientDebts);
    clock->now = clock->now.addDays(1);
    runTask(engine->runPeriodicPass());
    ASSERT_EQ(failingNow(), QList<SyncResource>{R::clientDebts});
    runner->calls.clear();
    for (int answer = 0; answer < 3; ++answer) {
        const int before = passes;
        clock->now = clock->now.addSecs(5);
        connectivity->answersAgain();
        tovix::test::waitUntil([&] { return passes > before; });
    }
    EXPECT_EQ(runner->count(R::clientDebts), graph->descriptorOf(R::clientDebts).maxRetries + 1)
        << "read again on the first answer, then left to its backoff";
}

// In an outage of the retail service something else still answers (the till's own fiscal
// service, say): what is read again on that answer fails with the service, which marks none of
// it as failing on its own, so the service's real answer later reads all of it at once.
TEST_F(EngineTest, ReadsAgainThatFailWithTheServiceLeaveNothingToWaitOutItsBackoff) {
    makeEngine();
    ASSERT_TRUE(runTask(engine->runInitialSync(false)).initialSyncCompleted);
    for (const auto& d : graph->descriptors()) {
        if (d.resource == R::serverUtcTime) continue;
        runner->scripts[d.resource] = [](const SyncResourceDescriptor&, const SyncRunContext&, QDateTime) -> QCoro::Task<ResourceRunOutcome> {
            throw InboundSyncTransportException(InboundSyncTransportFailure::server, 503);
            co_return ResourceRunOutcome{};
        };
    }
    clock->now = clock->now.addDays(1);  // everything due
    runTask(engine->runPeriodicPass());
    // The outage goes on, within the backoffs of what failed.
    for (int pass = 0; pass < 4; ++pass) {
        clock->now = clock->now.addSecs(15);
        runTask(engine->runPeriodicPass());
    }
    const QList<SyncResource> failed = failingNow();
    ASSERT_GT(failed.size(), 10);

    runner->scripts.clear();
    runner->calls.clear();
    clock->now = clock->now.addSecs(5);  // within every backoff; the engine's own tick is an hour away
    connectivity->answersAgain();
    tovix::test::waitUntil([&] { return failingNow().isEmpty(); });
    EXPECT_TRUE(failingNow().isEmpty()) << failingNow().size() << " still failing after the service answered";
    for (auto r : failed) EXPECT_GE(runner->count(r), 1) << resourceName(r).toStdString() << " is read again at once";
}

TEST_F(EngineTest, OfflineThePassReportsOfflineWithoutTouchingCursorsButAForcedPassRuns) {
    connectivity->online = false;
    makeEngine();
    const auto report = runTask(engine->runInitialSync(false));
    EXPECT_TRUE(report.offline);
    EXPECT_TRUE(runner->calls.isEmpty());
    EXPECT_TRUE(runTask(cursors->readAll()).empty());
    const auto p = engine->currentProgress();
    EXPECT_EQ(p.errorMessage, QStringLiteral("NO_INTERNET_CONNECTION"));
    EXPECT_EQ(p.failureReason, InboundSyncFailureReason::ofKind(InboundSyncFailureKind::offline));
    EXPECT_TRUE(p.currentRequest.isEmpty());

    const auto forced = runTask(engine->runInitialSync(true));
    EXPECT_FALSE(forced.offline);
    EXPECT_FALSE(runner->calls.isEmpty());
}

TEST_F(EngineTest, RequestsDuringAPassShareItAndAnInitialRequestWaitsForAPeriodicPass) {
    makeEngine();
    runTask(engine->runInitialSync(false));  // everything has succeeded once
    clock->now = clock->now.addSecs(4000);   // the company and others are due again
    runner->hold(R::serverUtcTime);

    QList<InboundSyncProgress> seen;
    auto watching = engine->onProgress([&](const InboundSyncProgress& p) { seen.push_back(p); });
    auto periodic = engine->runPeriodicPass();
    auto again = engine->runPeriodicPass();
    EXPECT_TRUE(seen.isEmpty()) << "a periodic pass publishes nothing of its own";
    auto initial = engine->runInitialSync(false);
    tovix::test::waitUntil([&] { return runner->count(R::serverUtcTime) == 2; });
    // The waiting first load names the step it waits on, with counters of its own still at 0.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.back().currentRequest, displayNameKeyOf(R::serverUtcTime));
    EXPECT_EQ(seen.back().totalRequests, 0);
    EXPECT_EQ(seen.back().completedRequests, 0);
    runner->release();
    const auto a = runTask(std::move(periodic));
    const auto b = runTask(std::move(again));
    const auto c = runTask(std::move(initial));
    EXPECT_EQ(a.passId, b.passId);
    EXPECT_EQ(a.phase, SyncPhase::periodic);
    EXPECT_EQ(c.phase, SyncPhase::initial);
    EXPECT_NE(c.passId, a.passId);
    EXPECT_TRUE(seen.back().isCompleted) << "then its own pass, to its end";
}

TEST_F(EngineTest, AFailedPermissionReadGatesEveryGatedResourceOutUntilAGoodRead) {
    permissions->fail = true;
    makeEngine();
    const auto report = runTask(engine->runInitialSync(false));
    for (auto gated : {R::productsBootstrap, R::ordersBootstrap, R::cashBoxes}) {
        ASSERT_NE(resultOf(report, gated), nullptr);
        EXPECT_TRUE(resultOf(report, gated)->isSkipped());
        EXPECT_EQ(resultOf(report, gated)->reason, SyncSkipReason::noPermission);
        EXPECT_EQ(runner->count(gated), 0);
    }
    EXPECT_EQ(runner->count(R::customersBootstrap), 1) << "ungated resources still run";
    EXPECT_EQ(runner->count(R::userPermissions), 1);
}

TEST_F(EngineTest, WithoutStoredPermissionsGatedResourcesRunAndAResourceWithoutPermissionDoesNotHoldTheFirstLoad) {
    makeEngine();  // first sign-in: nothing stored, the gates let everything pass
    auto first = runTask(engine->runInitialSync(false));
    EXPECT_EQ(runner->count(R::productsBootstrap), 1);
    EXPECT_TRUE(first.initialSyncCompleted);

    runTask(cursors->clear());
    permissions->snapshot = SyncPermissionSnapshot{{QStringLiteral("orders")}, false, true};
    runner->calls.clear();
    auto second = runTask(engine->runInitialSync(false));
    EXPECT_TRUE(resultOf(second, R::productsBootstrap)->isSkipped());
    EXPECT_EQ(runner->count(R::ordersBootstrap), 1);
    EXPECT_TRUE(second.initialSyncCompleted);
}

TEST_F(EngineTest, OnDemandRunsOfOneResourceShareOneResult) {
    makeEngine();
    runner->hold(R::company);
    auto a = engine->runResource(R::company);
    auto b = engine->runResource(R::company);
    tovix::test::waitUntil([&] { return runner->count(R::company) == 1; });
    runner->release();
    const auto ra = runTask(std::move(a));
    const auto rb = runTask(std::move(b));
    EXPECT_TRUE(ra.isSuccess());
    EXPECT_TRUE(rb.isSuccess());
    EXPECT_EQ(runner->count(R::company), 1);

    connectivity->online = false;
    const auto offline = runTask(engine->runResource(R::company));
    EXPECT_TRUE(offline.isBlocked());
    EXPECT_EQ(offline.blockedBy, R::company);
}

TEST_F(EngineTest, DisposingKeepsTheCursorsUnlessTheSessionReallyEnded) {
    makeEngine();
    runTask(engine->runInitialSync(false));
    runTask(engine->dispose(false));
    EXPECT_FALSE(runTask(cursors->readAll()).empty());
    EXPECT_TRUE(runTask(cursors->readInitialSyncCompleted()));
    // After dispose nothing runs.
    EXPECT_TRUE(runTask(engine->runResource(R::company)).isSkipped());

    makeEngine();
    runTask(engine->dispose(true));
    EXPECT_TRUE(runTask(cursors->readAll()).empty());
    EXPECT_FALSE(runTask(cursors->readInitialSyncCompleted()));
}

TEST_F(EngineTest, DisposeCancelsAHangingPassAndReturns) {
    makeEngine();
    runner->hold(R::serverUtcTime);
    auto pass = engine->runInitialSync(false);
    tovix::test::waitUntil([&] { return runner->count(R::serverUtcTime) == 1; });
    runner->release();  // the attempt sees its token cancelled
    runTask(engine->dispose(false));
    const auto report = runTask(std::move(pass));
    EXPECT_FALSE(report.initialSyncCompleted);
}

}  // namespace
}  // namespace tovix::sync::test
