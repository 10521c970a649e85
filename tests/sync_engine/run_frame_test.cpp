/*
 * Exercises the frame around a single resource run and what a success, skip, failure or timeout
 * leaves in the stored cursor. A test puts a coroutine into runner->scripts for a resource, or
 * holds the resource so its attempt cannot end, then calls run and reads the cursor back. Other
 * tests cover the mapping of errors to failure reasons, the one-time move of old cursors out of
 * local storage, and the clearing of stale in-progress markers when the engine starts.
 */
#include "sync_fakes.h"

#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"

namespace tovix::sync::test {
namespace {

using R = SyncResource;

class RunFrameTest : public EngineTest {
protected:
    // Returns a copy, so a test can shorten the timeout without touching the graph's own
    // descriptor.
    SyncResourceDescriptor descriptor(R r) { return graph->descriptorOf(r); }
    SyncRunContext context() {
        SyncRunContext c;
        c.passId = QStringLiteral("pass-7");
        return c;
    }
};

TEST_F(RunFrameTest, CursorsAreStoredUnderTheirKeysAndReadBackExactly) {
    InboundSyncCursor c;
    c.resource = R::productsDelta;
    // The 678 ms are there to catch a format that drops milliseconds, since the cursor read back
    // must equal the one written.
    c.lastSuccessfulWatermarkUtc = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    c.lastSuccessfulRowId = QStringLiteral("row-9");
    c.consecutiveFailures = 2;
    c.lastSkipReason = SyncSkipReason::noPermission;
    runTask(cursors->write(c));
    tovix::test::RawDb raw(dbPath());
    // Raw SQL shows the stored text itself, not the repository's conversion of it. The key is the
    // resource name behind the prefix sqlite., and the time is written in UTC with milliseconds.
    EXPECT_EQ(raw.one("SELECT last_successful_watermark_utc FROM sync_metadata WHERE resource = 'sqlite.productsDelta'"),
              "2024-01-02T03:04:05.678Z");
    EXPECT_EQ(runTask(cursors->read(R::productsDelta)), c);
    // A row under the bare legacy key and an unreadable watermark.
    raw.exec("INSERT INTO sync_metadata (resource, consecutive_failures) VALUES ('productsDelta', 5)");
    raw.exec("INSERT INTO sync_metadata (resource, last_successful_watermark_utc, consecutive_failures) VALUES ('company', 'soon', 0)");
    const auto all = runTask(cursors->readAll());
    // The prefixed row wins over the bare one: 2 failures and not 5.
    EXPECT_EQ(all.at(R::productsDelta).consecutiveFailures, 2);
    // The company row exists only under its bare key and is still read. Its unreadable watermark
    // becomes an absent one and does not make the whole read fail.
    EXPECT_FALSE(all.at(R::company).lastSuccessfulWatermarkUtc.has_value());
    // A resource without a row reads as a default cursor, not as an error.
    EXPECT_EQ(runTask(cursors->read(R::brands)).consecutiveFailures, 0);
}

TEST_F(RunFrameTest, AMissingPreconditionIsASkipThatCountsNoFailureAndKeepsTheAttemptTime) {
    InboundSyncCursor before;
    before.resource = R::orderPrefix;
    before.lastAttemptAt = clock->now.addSecs(-100);
    before.consecutiveFailures = 1;
    runTask(cursors->write(before));
    runner->scripts[R::orderPrefix] = [](const SyncResourceDescriptor&, const SyncRunContext&, QDateTime) -> QCoro::Task<ResourceRunOutcome> {
        throw InboundSyncPreconditionException(R::orderPrefix, QStringLiteral("deviceId is not known yet"));
        // This is not reached, but the co_return makes the lambda a coroutine. The exception is
        // therefore kept in the task and appears where the task is awaited, not at the call.
        co_return ResourceRunOutcome{};
    };
    const auto result = runTask(runner->run(descriptor(R::orderPrefix), context()));
    EXPECT_TRUE(result.isSkipped());
    EXPECT_EQ(result.reason, SyncSkipReason::prerequisiteMissing);
    EXPECT_EQ(runner->count(R::orderPrefix), 1) << "not retried";
    const auto after = cursor(R::orderPrefix);
    // The attempt time stays 100 s back, so the skip does not count as an attempt. The failure
    // count is neither raised nor reset, and the skip reason is what the run adds.
    EXPECT_EQ(after.lastAttemptAt, before.lastAttemptAt);
    EXPECT_EQ(after.consecutiveFailures, 1);
    EXPECT_EQ(after.lastSkipReason, SyncSkipReason::prerequisiteMissing);
    // A marker left behind would make the resource look as if it were still running until the
    // check at engine start found it stale.
    EXPECT_FALSE(after.inProgressWatermarkUtc.has_value());
}

TEST_F(RunFrameTest, ASuccessMovesTheWatermarkSeedsTheCompanionOnceAndWithoutOneKeepsTheOld) {
    const QDateTime snapshot = clock->now.addSecs(-3600);
    runner->scripts[R::customersBootstrap] = [snapshot](const SyncResourceDescriptor&, const SyncRunContext&, QDateTime) -> QCoro::Task<ResourceRunOutcome> {
        ResourceRunOutcome out;
        out.watermark = snapshot;
        // The snapshot is an hour old, so the delta has to start from the snapshot's time.
        // Starting from the time of the run would miss the changes made during that hour.
        out.seeds[R::customersDelta] = snapshot;
        co_return out;
    };
    // The delta's cursor is stored without a watermark, because only such a cursor takes the seed.
    InboundSyncCursor seeded;
    seeded.resource = R::customersDelta;
    const QDateTime own = clock->now.addSecs(-60);
    runTask(cursors->write(seeded));
    const auto r = runTask(runner->run(descriptor(R::customersBootstrap), context()));
    EXPECT_TRUE(r.isSuccess());
    EXPECT_EQ(cursor(R::customersBootstrap).lastSuccessfulWatermarkUtc, snapshot);
    EXPECT_EQ(cursor(R::customersDelta).lastSuccessfulWatermarkUtc, snapshot);
    // A delta that has its own watermark is not seeded over.
    auto withOwn = cursor(R::customersDelta);
    withOwn.lastSuccessfulWatermarkUtc = own;
    runTask(cursors->write(withOwn));
    // The runner is called directly, past the scheduler, so the bootstrap runs again although it
    // has already succeeded.
    runTask(runner->run(descriptor(R::customersBootstrap), context()));
    // The delta's own watermark is 60 s old and the seed 3600 s old. Seeding over it would send
    // the delta back over changes it already has.
    EXPECT_EQ(cursor(R::customersDelta).lastSuccessfulWatermarkUtc, own);

    runner->scripts[R::brands] = [](const SyncResourceDescriptor&, const SyncRunContext&, QDateTime) -> QCoro::Task<ResourceRunOutcome> {
        // The outcome names no watermark. The run still succeeds, and the stored watermark is
        // kept, not cleared.
        co_return ResourceRunOutcome{};
    };
    InboundSyncCursor old;
    old.resource = R::brands;
    old.lastSuccessfulWatermarkUtc = own;
    runTask(cursors->write(old));
    runTask(runner->run(descriptor(R::brands), context()));
    EXPECT_EQ(cursor(R::brands).lastSuccessfulWatermarkUtc, own);
}

TEST_F(RunFrameTest, APaginationCeilingOfTheOrdersDeltaSendsTheOrdersBootstrapBackToAFullLoad) {
    // Both resources start with a watermark, so that the clearing checked below can be seen.
    for (auto r : {R::ordersBootstrap, R::ordersDelta}) {
        InboundSyncCursor c;
        c.resource = r;
        c.lastSuccessfulWatermarkUtc = clock->now.addSecs(-10);
        runTask(cursors->write(c));
    }
    runner->scripts[R::ordersDelta] = [](const SyncResourceDescriptor&, const SyncRunContext&, QDateTime) -> QCoro::Task<ResourceRunOutcome> {
        throw InboundSyncPaginationCeilingException(R::ordersDelta, 200, 20000);
        co_return ResourceRunOutcome{};
    };
    const auto r = runTask(runner->run(descriptor(R::ordersDelta), context()));
    EXPECT_TRUE(r.isFailure());
    EXPECT_EQ(r.attempts, 1) << "a ceiling is not retried";
    EXPECT_FALSE(cursor(R::ordersDelta).lastSuccessfulWatermarkUtc.has_value());
    // Clearing the delta alone would not be enough: a one-shot resource that has succeeded is left
    // out of every plan, so the bootstrap has to lose its watermark before it can load in full
    // again.
    EXPECT_FALSE(cursor(R::ordersBootstrap).lastSuccessfulWatermarkUtc.has_value());
}

TEST_F(RunFrameTest, ATimedOutAttemptIsNotRetriedAndBlocksTheResourceUntilItEnds) {
    auto d = descriptor(R::customersBootstrap);
    // One second keeps the test short. The held attempt cannot finish, so the limit is sure to run
    // out.
    d.timeout = Seconds(1);
    runner->hold(R::customersBootstrap);
    const auto first = runTask(runner->run(d, context()));
    EXPECT_TRUE(first.isFailure());
    // The first attempt is still alive beneath the timeout, so a retry would put a second one
    // beside it on the same resource.
    EXPECT_EQ(first.attempts, 1);
    EXPECT_EQ(classifyError(first.error), InboundSyncFailureReason::ofKind(InboundSyncFailureKind::timeout));
    const auto second = runTask(runner->run(d, context()));
    EXPECT_TRUE(second.isBlocked());
    // The resource is blocked by itself, not by a dependency, and this is reported as
    // stillRunning.
    EXPECT_EQ(second.blockedBy, R::customersBootstrap);
    EXPECT_EQ(classifyResult(&second, &displayNameKeyOf), InboundSyncFailureReason::ofKind(InboundSyncFailureKind::stillRunning));
    // The abandoned attempt is ended on dispose: its token is cancelled and it is awaited.
    runner->release();
    runTask(runner->cancelAbandonedAttempts());
    // Each poll starts a new run, so what must get through is a fresh run and not the abandoned
    // one.
    tovix::test::waitUntil([&] { return !runTask(runner->run(d, context())).isBlocked(); });
}

// The runner's last owner lets go while an attempt is under way: the run still ends on the
// runner's own state (its clock and cursors), which the attempt's end comes back to.
TEST_F(RunFrameTest, ARunEndsWhenTheLastOwnerOfItsRunnerLetsGoDuringAnAttempt) {
    runner->hold(R::brands);
    // The gate is copied out first, because after runner.reset() the test can no longer reach it
    // through the runner but still has to open it.
    const auto gate = runner->gate;
    const std::weak_ptr<ScriptedRunner> held = runner;
    std::optional<InboundSyncResult> result;
    // The lambda captures nothing and takes the task as a parameter. Parameters live in the
    // coroutine's frame, whereas captures would belong to the temporary lambda object, which is
    // gone after this statement while the coroutine is still suspended.
    auto awaiting = [](QCoro::Task<InboundSyncResult> run, std::optional<InboundSyncResult>& out) -> QCoro::Task<void> {
        out = co_await std::move(run);
    }(runner->run(descriptor(R::brands), context()), result);
    // The owner may let go only once the attempt has begun. Before that the test would cover a
    // different case.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return runner->count(R::brands) == 1; }));
    runner.reset();
    EXPECT_FALSE(held.expired()) << "the run holds its runner";
    gate->complete();
    ASSERT_TRUE(tovix::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->isSuccess());
    EXPECT_TRUE(cursor(R::brands).lastSuccessfulWatermarkUtc.has_value());
    EXPECT_TRUE(tovix::test::waitUntil([&] { return held.expired(); })) << "and lets it go at its end";
}

TEST_F(RunFrameTest, ProgressKeepsAnAttemptAliveThatWouldOtherwiseTimeOut) {
    auto d = descriptor(R::productsBootstrap);
    d.timeout = Seconds(1);
    runner->scripts[R::productsBootstrap] = [](const SyncResourceDescriptor&, const SyncRunContext& c, QDateTime start) -> QCoro::Task<ResourceRunOutcome> {
        // Six waits of 400 ms make about 2.4 s, well over the limit of 1 s, but the gap between
        // two progress calls is only about 0.4 s. The limit therefore counts from the last
        // progress, not from the start.
        for (int i = 0; i < 6; ++i) {
            co_await async::delay(std::chrono::milliseconds(400));
            c.onProgress();
        }
        ResourceRunOutcome out;
        out.watermark = start;
        co_return out;
    };
    EXPECT_TRUE(runTask(runner->run(d, context())).isSuccess());
}

TEST(FailureClassification, ErrorsAndTransportFailuresMapToTheReasonsShown) {
    using K = InboundSyncFailureKind;
    using F = InboundSyncTransportFailure;
    // Taking the exception by value with auto keeps its concrete type, so the stored exception is
    // the real class and not one sliced to a base.
    auto of = [](auto e) { return classifyError(std::make_exception_ptr(e)); };
    // For cache chunks the status decides: 404 is a refusal that keeps its code, 503 is a server
    // error, and no status at all means that no answer came.
    EXPECT_EQ(of(InboundSyncCacheChunkGoneException(R::productsBootstrap, QStringLiteral("u"), 404)), InboundSyncFailureReason::rejected(404));
    EXPECT_EQ(of(InboundSyncCacheChunkException(R::productsBootstrap, QStringLiteral("u"), 503)), InboundSyncFailureReason::serverError(503));
    EXPECT_EQ(of(InboundSyncCacheChunkException(R::productsBootstrap, QStringLiteral("u"), std::nullopt)), InboundSyncFailureReason::ofKind(K::noResponse));
    EXPECT_EQ(of(InboundSyncCacheChunkFormatException(R::productsBootstrap, std::nullopt)), InboundSyncFailureReason::ofKind(K::badData));
    EXPECT_EQ(of(InboundSyncTransportException(F::unauthorized)), InboundSyncFailureReason::ofKind(K::unauthorized));
    EXPECT_EQ(of(InboundSyncTransportException(F::server, 502)), InboundSyncFailureReason::serverError(502));
    EXPECT_EQ(of(InboundSyncTransportException(F::certificate)), InboundSyncFailureReason::ofKind(K::internal));
    EXPECT_EQ(of(InboundSyncWriteException(R::productsDelta)), InboundSyncFailureReason::ofKind(K::localWrite));
    EXPECT_EQ(of(InboundSyncCacheEmptyException(R::productsBootstrap)), InboundSyncFailureReason::ofKind(K::internal));
    // An exception that is not one of the sync's own types ends up as internal.
    EXPECT_EQ(of(std::runtime_error("x")), InboundSyncFailureReason::ofKind(K::internal));

    net::RequestOptions request;
    // This covers the step before classification, from an HTTP error to the transport exception.
    // Statuses 401 and 429 have failures of their own, while 404 is a plain rejection that keeps
    // its code.
    auto withStatus = [&](int status) {
        net::HttpResponse response;
        response.statusCode = status;
        return toInboundSyncTransportException(net::HttpError(net::HttpErrorType::BadResponse, request, response));
    };
    EXPECT_EQ(withStatus(401).failure, F::unauthorized);
    EXPECT_EQ(withStatus(429).failure, F::rateLimited);
    EXPECT_EQ(withStatus(404).failure, F::rejected);
    EXPECT_EQ(withStatus(404).statusCode, 404);
    EXPECT_EQ(withStatus(503).statusCode, 503);
    EXPECT_EQ(toInboundSyncTransportException(net::HttpError(net::HttpErrorType::ConnectionError, request)).failure, F::noResponse);
    EXPECT_EQ(toInboundSyncTransportException(net::HttpError(net::HttpErrorType::ReceiveTimeout, request)).failure, F::timeout);
}

class LegacyMigrationTest : public EngineTest {};

TEST_F(LegacyMigrationTest, OldCursorsMoveOnceSeedTheBootstrapsAndKeepExistingWatermarks) {
    // The three dates cover three cases: a readable one, an unreadable one, and one whose delta
    // already has a newer watermark.
    auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{
        {QStringLiteral("lastUpdateDateProduct"), QStringLiteral("2023-05-01 10:00:00")},
        {QStringLiteral("lastUpdateDateOrder"), QStringLiteral("not a date")},
        {QStringLiteral("lastUpdateDateCustomer"), QStringLiteral("2023-06-01 08:00:00")},
        {QStringLiteral("initialDownload"), QStringLiteral("true")},
        {QStringLiteral("serverUtcTimeDifference"), QStringLiteral("30")},
    });
    auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
    auto storage = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
    InboundSyncCursor customers;
    customers.resource = R::customersDelta;
    customers.lastSuccessfulWatermarkUtc = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    runTask(cursors->write(customers));

    LegacyLocalStorageMigrationAdapter migration(cursors, storage);
    runTask(migration.migrate());
    // The old stamps carry no time zone and are read as local time. Building the expected value
    // the same way lets the test pass in any zone.
    const QDateTime local = QDateTime(QDate(2023, 5, 1), QTime(10, 0)).toUTC();
    EXPECT_EQ(cursor(R::productsDelta).lastSuccessfulWatermarkUtc, local);
    EXPECT_EQ(cursor(R::productsBootstrap).lastSuccessfulWatermarkUtc, local);
    // An unreadable date is dropped, which leaves both order resources without a watermark, as if
    // nothing had been downloaded.
    EXPECT_FALSE(cursor(R::ordersDelta).lastSuccessfulWatermarkUtc.has_value());
    EXPECT_FALSE(cursor(R::ordersBootstrap).lastSuccessfulWatermarkUtc.has_value());
    // The bootstrap is seeded with the watermark the delta keeps, 2024-01-01, and not with the
    // older 2023-06-01 from local storage.
    EXPECT_EQ(cursor(R::customersBootstrap).lastSuccessfulWatermarkUtc, customers.lastSuccessfulWatermarkUtc);
    EXPECT_TRUE(runTask(cursors->readInitialSyncCompleted()));
    EXPECT_EQ(runTask(cursors->readServerUtcOffsetSeconds()), 30);

    // Once only: a later change of the old keys moves nothing.
    runTask(cursors->clear());
    // The cursors have just been cleared, so it is not their presence that stops the second
    // migration.
    runTask(migration.migrate());
    EXPECT_FALSE(cursor(R::productsDelta).lastSuccessfulWatermarkUtc.has_value());
}

TEST_F(EngineTest, StaleInProgressMarkersAreClearedAtStart) {
    InboundSyncCursor old, fresh;
    old.resource = R::company;
    old.inProgressWatermarkUtc = clock->now;
    // Age is measured from lastStartedAt. The two resources lie on either side of the limit: after
    // 31 minutes the marker is cleared, after 29 it stays.
    old.lastStartedAt = clock->now.addSecs(-31 * 60);
    fresh.resource = R::shops;
    fresh.inProgressWatermarkUtc = clock->now;
    fresh.lastStartedAt = clock->now.addSecs(-29 * 60);
    runTask(cursors->write(old));
    runTask(cursors->write(fresh));
    // The engine is made after the writes, because the stale markers are looked for at its start.
    makeEngine();
    EXPECT_FALSE(cursor(R::company).inProgressWatermarkUtc.has_value());
    EXPECT_EQ(cursor(R::company).lastError, QStringLiteral("the run was killed mid-flight; its in-progress marker went stale"));
    EXPECT_TRUE(cursor(R::shops).inProgressWatermarkUtc.has_value());
}

}  // namespace
}  // namespace tovix::sync::test
