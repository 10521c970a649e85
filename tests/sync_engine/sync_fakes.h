/*
 * Replaces the engine's surroundings with objects a test controls, while the resource graph, the
 * cursor repository and the database stay real. The engine fixture builds them in SetUp, and
 * makeEngine() wires them together and starts the engine. The engine then sends every write policy
 * to one scripted runner, which records each attempt and either plays the test's script or
 * succeeds. Tests steer a pass by changing the public fields of the fakes and read the outcome
 * from the cursors, the pass report and the published progress.
 */
#pragma once

// Fakes of the engine's collaborators: a settable clock, connectivity, permissions, and a
// runner whose attempts a test scripts per resource, under the real run frame.

#include "core/async/async.h"
#include "core/async/completer.h"
#include "core/network/http/http_types.h"
#include "core/database/database_fixture.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "coro_test.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/domain/resource_runner.h"

#include <QTimeZone>

#include <algorithm>

namespace tovix::sync::test {

using tovix::test::runTask;

// Time stands still until a test assigns a new value, so anything that depends on elapsed time
// changes only when the test moves the clock.
class FakeClock : public SyncClock {
public:
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    QDateTime nowUtc() const override { return now; }
};

// The caller's handle is the only owner of a callback; this class keeps weak pointers. Dropping
// the handle therefore ends the watch without an unsubscribe call.
class FakeConnectivity : public SyncConnectivity {
public:
    bool online = true;
    bool isOnline() const override { return online; }
    std::shared_ptr<void> onChange(std::function<void(bool)> fn) override {
        auto watch = std::make_shared<std::function<void(bool)>>(std::move(fn));
        watches.push_back(watch);
        return watch;
    }
    // The machine online again, or the service answering again, to every watch still held.
    void answersAgain() {
        // Entries whose handle is gone stay in the list and are skipped. The flag `online` is not
        // touched here, so a test that had set it to false must set it back itself.
        for (const auto& w : watches) {
            if (auto fn = w.lock()) (*fn)(true);
        }
    }
    QList<std::weak_ptr<std::function<void(bool)>>> watches;
};

// Starts as unloaded permissions, so a test that needs access must assign a snapshot first.
class FakePermissions : public SyncPermissionRepository {
public:
    SyncPermissionSnapshot snapshot = SyncPermissionSnapshot::unloaded();
    bool fail = false;
    QCoro::Task<SyncPermissionSnapshot> readSnapshot() override {
        // Thrown inside a coroutine, so the error reaches the engine when it awaits the read, as a
        // failing store would deliver it.
        if (fail) throw std::runtime_error("permission store is broken");
        co_return SyncPermissionSnapshot(snapshot);
    }
};

// Attempts: by default every resource succeeds with the pass start as its watermark.
class ScriptedRunner : public BaseResourceRunner {
public:
    using Script = std::function<QCoro::Task<ResourceRunOutcome>(const SyncResourceDescriptor&, const SyncRunContext&, QDateTime)>;

    // The wait function returns zero for every attempt, so retries made by the base class cost no
    // test time.
    ScriptedRunner(std::shared_ptr<SyncMetadataRepository> cursors, std::shared_ptr<const SyncClock> clock)
        : BaseResourceRunner(std::move(cursors), std::move(clock), [](int) { return std::chrono::milliseconds(0); }) {}

    // The descriptor and the context are taken by value: they live in this coroutine's frame, and
    // the script's references to them stay valid while it is awaited.
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor, QDateTime passStart) override {
        // Recorded before the script runs, so failed, held and cancelled attempts are listed as
        // well.
        calls.push_back(d.resource);
        if (auto it = scripts.find(d.resource); it != scripts.end()) {
            // The copy keeps the script's captures alive during the await. Without it, a test that
            // replaced the script of a running resource would destroy the lambda the suspended
            // coroutine still uses.
            auto script = it->second;
            auto running = script(d, c, passStart);
            ResourceRunOutcome out = co_await std::move(running);
            co_return out;
        }
        ResourceRunOutcome out;
        out.watermark = passStart;
        co_return out;
    }

    void failAlways(SyncResource r, QString text = QStringLiteral("boom")) {
        scripts[r] = [text](const SyncResourceDescriptor&, const SyncRunContext&, QDateTime) -> QCoro::Task<ResourceRunOutcome> {
            throw std::runtime_error(text.toStdString());
            // Never reached, but it makes the lambda a coroutine, so the exception is stored in
            // the task instead of leaving the call itself.
            co_return ResourceRunOutcome{};
        };
    }
    // Holds the attempt until release() (or the token's cancellation at release).
    void hold(SyncResource r) {
        // There is one gate member, and release() opens the latest one. The script keeps its own
        // pointer, so a later hold() does not pull the gate away from an attempt already waiting.
        gate = std::make_shared<async::Completer<void>>();
        auto g = gate;
        scripts[r] = [g](const SyncResourceDescriptor&, const SyncRunContext& c, QDateTime start) -> QCoro::Task<ResourceRunOutcome> {
            co_await g->wait();
            // Cancelling does not wake a held attempt; the token is looked at only after the gate
            // opens. An attempt cancelled meanwhile then ends as cancelled, not as a success with
            // a watermark.
            c.cancellationToken.throwIfCancelled();
            ResourceRunOutcome out;
            out.watermark = start;
            co_return out;
        };
    }
    void release() {
        if (gate) gate->complete();
    }
    // Counts attempts, not passes: a resource that failed once and was retried counts twice.
    int count(SyncResource r) const { return int(std::count(calls.begin(), calls.end(), r)); }

    std::map<SyncResource, Script> scripts;
    QList<SyncResource> calls;
    std::shared_ptr<async::Completer<void>> gate;
};

// Each test gets a fresh database and fresh fakes, but no engine until it calls makeEngine(), so
// it can prepare cursors, permissions and scripts first.
class EngineTest : public tovix::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = openDb();
        dao = std::make_shared<SyncMetadataDao>(*db);
        clock = std::make_shared<FakeClock>();
        cursors = std::make_shared<SyncMetadataRepository>(dao, clock);
        connectivity = std::make_shared<FakeConnectivity>();
        permissions = std::make_shared<FakePermissions>();
        graph = std::make_shared<const SyncResourceGraph>(InboundSyncResourceRegistry::build());
        runner = std::make_shared<ScriptedRunner>(cursors, clock);
    }
    // The engine is disposed of while the database is still open, and the objects that use the
    // database are released before it is closed. Closing it earlier would leave them working on a
    // closed database.
    void TearDown() override {
        if (engine && !engine->isDisposed()) runTask(engine->dispose(false));
        engine.reset();
        runner.reset();
        cursors.reset();
        dao.reset();
        closeDb(db);
        DatabaseTest::TearDown();
    }
    // `watching`: the connectivity the engine follows, the fake one when none is given.
    std::shared_ptr<InboundSyncEngine> makeEngine(std::shared_ptr<SyncConnectivity> watching = nullptr) {
        InboundSyncEngineDeps d;
        d.clock = clock;
        d.connectivity = watching ? watching : connectivity;
        d.graph = graph;
        d.cursors = cursors;
        d.permissions = permissions;
        d.readLimits = [] { return SyncLimits{}; };
        // The same runner serves all four policies, so its call list shows the order of attempts
        // across the whole pass.
        for (auto p : {SyncWritePolicy::snapshot, SyncWritePolicy::bootstrap, SyncWritePolicy::delta, SyncWritePolicy::reconcile}) d.runners[p] = runner;
        d.period = std::chrono::hours(1);
        engine = std::make_shared<InboundSyncEngine>(d);
        // Subscribed before start(), so progress published during the start is collected too. The
        // subscription is kept in a member to last beyond this call.
        progress = engine->onProgress([this](const InboundSyncProgress& p) { published.push_back(p); });
        runTask(engine->start());
        return engine;
    }
    InboundSyncCursor cursor(SyncResource r) { return runTask(cursors->read(r)); }
    // The resources whose stored cursor has at least one failure since its last success, read from
    // the database and not from the engine's memory.
    QList<SyncResource> failingNow() {
        QList<SyncResource> out;
        for (const auto& [r, c] : runTask(cursors->readAll())) {
            if (c.consecutiveFailures > 0) out << r;
        }
        return out;
    }
    // Gives nullptr when the pass has no result for the resource. Otherwise the pointer leads into
    // the report, so the report must outlive it.
    const InboundSyncResult* resultOf(const SyncPassReport& report, SyncResource r) {
        auto it = report.results.find(r);
        return it == report.results.end() ? nullptr : &it->second;
    }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<SyncMetadataDao> dao;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<SyncMetadataRepository> cursors;
    std::shared_ptr<FakeConnectivity> connectivity;
    std::shared_ptr<FakePermissions> permissions;
    std::shared_ptr<const SyncResourceGraph> graph;
    std::shared_ptr<ScriptedRunner> runner;
    std::shared_ptr<InboundSyncEngine> engine;
    Subscription progress;
    QList<InboundSyncProgress> published;
};

}  // namespace tovix::sync::test
