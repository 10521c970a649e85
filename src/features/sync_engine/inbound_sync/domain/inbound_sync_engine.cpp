/*
 * Keeps local data in step with the server by running sync passes: a pass asks the scheduler for a
 * plan, runs its levels one after another through the registered runners, and ends in a report and
 * a progress update. The timer, a regained connection and callers all go through runPass, which
 * lets one pass run at a time and has later callers join it or queue behind it. On-demand runs go
 * beside the passes and meet them in the locks of withLocks. Progress is kept in current_ and
 * changed by first-load passes alone, while cursors, permissions and limits are read again between
 * levels. start prepares the stored metadata before the timer runs, and dispose cancels, waits and
 * then closes the notifications.
 */
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include "core/async/async.h"
#include "core/debugging/log.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/sync_semaphore.h"

#include <QTimer>

#include <algorithm>

#include <set>
#include <utility>

namespace tovix::sync {

namespace {

const QString kLog = QStringLiteral("InboundSyncEngine: ");

// Doubles as the test for a bootstrap that has a follow-up: nullopt means the resource chains
// nothing. A pair added here needs its delta in isFollowUp too, or a failure of that delta would
// not hold back the end of a first load.
std::optional<SyncResource> deltaOf(SyncResource bootstrap) {
    switch (bootstrap) {
    case SyncResource::productsBootstrap: return SyncResource::productsDelta;
    case SyncResource::ordersBootstrap: return SyncResource::ordersDelta;
    case SyncResource::customersBootstrap: return SyncResource::customersDelta;
    default: return std::nullopt;
    }
}

bool isFollowUp(SyncResource r) {
    return r == SyncResource::productsDelta || r == SyncResource::ordersDelta || r == SyncResource::customersDelta;
}

// The delta a planned bootstrap may chain, counted in the pass's total from its start so that
// the total a user watches stays put; nullopt when the delta is planned or settled already.
std::optional<SyncResource> countedFollowUp(SyncResource bootstrap, const QSet<SyncResource>& planned, const ResultMap& results,
                                            const SyncResourceGraph& graph) {
    const auto delta = deltaOf(bootstrap);
    // The answer changes while a pass runs: as soon as the delta has an entry in results, this
    // gives nullopt. Callers that settle the count therefore have to ask before they store the
    // delta's result.
    if (!delta || !planned.contains(bootstrap) || planned.contains(*delta) || results.count(*delta) || !graph.contains(*delta)) return std::nullopt;
    return delta;
}

// The pointer leads into the map itself, so it must not outlive the map or the entry. Null means
// the pass has no result for the resource, which callers treat differently from a skipped or
// blocked one.
const InboundSyncResult* resultOf(const ResultMap& results, SyncResource r) {
    auto it = results.find(r);
    return it == results.end() ? nullptr : &it->second;
}

// The deltas a first load still owes: their required bootstrap has succeeded (and so is not run
// again), but they never have, since the one run after it failed. The first load runs them on
// their own, so a retry or the next start mends what the failed run left out.
QList<SyncResource> owedDeltas(const SyncResourceGraph& graph, const CursorMap& cursors, const QSet<SyncResource>& planned,
                               const std::optional<QSet<SyncResource>>& filter) {
    QList<SyncResource> out;
    for (const auto& d : graph.descriptors()) {
        const auto delta = deltaOf(d.resource);
        // A planned bootstrap chains its delta itself, and a planned delta runs in its own level;
        // taking either here would run the delta twice.
        if (!d.requiredForInitialFlow || !delta || !graph.contains(*delta) || planned.contains(d.resource) || planned.contains(*delta)) continue;
        if (filter && !filter->contains(*delta)) continue;
        const auto bootstrap = cursors.find(d.resource);
        const auto own = cursors.find(*delta);
        if (bootstrap == cursors.end() || !bootstrap->second.lastSuccessfulWatermarkUtc) continue;
        // A delta with no cursor, or with one that shows no failure, is not owed. Example:
        // bootstrap with a watermark, delta with 2 failures and no watermark gives an owed delta;
        // the same delta with 0 failures does not.
        if (own == cursors.end() || own->second.lastSuccessfulWatermarkUtc || own->second.consecutiveFailures <= 0) continue;
        out.push_back(*delta);
    }
    return out;
}

// A first load is not done while a delta run after its bootstrap failed: what it brings is missing.
bool aFollowUpFailed(const ResultMap& results) {
    return std::any_of(results.begin(), results.end(), [](const auto& entry) { return isFollowUp(entry.first) && entry.second.isFailure(); });
}

// The service gave no answer of its own: it is out, overloaded or unreachable.
bool failedWithTheService(const InboundSyncResult& result) {
    if (!result.error) return false;
    try {
        // Rethrowing is the way to get at the type inside an exception_ptr. Any other exception,
        // and a transport failure of another kind, falls through to false and so counts as the
        // resource's own failure.
        std::rethrow_exception(result.error);
    } catch (const InboundSyncTransportException& e) {
        using F = InboundSyncTransportFailure;
        return e.failure == F::server || e.failure == F::noResponse || e.failure == F::timeout;
    } catch (...) {
    }
    return false;
}

bool anySuccess(const ResultMap& results) {
    return std::any_of(results.begin(), results.end(), [](const auto& e) { return e.second.isSuccess(); });
}

// The failing periodic resource to ask the server with: one that needs no other first, then the
// one tried longest ago; none that failed when read again on an answer of the service.
std::optional<SyncResource> probeOf(const CursorMap& cursors, const std::optional<QSet<SyncResource>>& filter, const SyncResourceGraph& graph,
                                    const QSet<SyncResource>& failedWhenReadAgain) {
    std::optional<SyncResource> out;
    std::pair<bool, QDateTime> best;
    for (const auto& [r, c] : cursors) {
        if (c.consecutiveFailures <= 0 || failedWhenReadAgain.contains(r) || (filter && !filter->contains(r)) || !graph.contains(r)) continue;
        const auto& d = graph.descriptorOf(r);
        if (!d.cadence) continue;
        // Pairs are weighed left to right and false sorts before true, so a resource without
        // dependencies wins whatever its time. Example: (false, 10:05) beats (true, 09:00), while
        // between (false, 10:05) and (false, 09:50) the one from 09:50 is picked.
        const std::pair<bool, QDateTime> key{!d.dependsOn.isEmpty(), c.lastAttemptAt.value_or(QDateTime())};
        if (!out || key.first < best.first || (key.first == best.first && key.second < best.second)) {
            out = r;
            best = key;
        }
    }
    return out;
}

// Runs a task without waiting for it.
template <class F>
void launch(F fn) {
    // The callable is handed over as a parameter, which puts it in the coroutine frame; its
    // captures then live until the task ends. A coroutine that captured it would read from a
    // closure destroyed at the first suspension. Exceptions end here without a trace, so a task
    // whose failure matters has to log it or pass it on itself.
    [](F f) -> QCoro::Task<void> {
        try {
            auto running = f();
            co_await std::move(running);
        } catch (...) {
        }
    }(std::move(fn));
}

}  // namespace

// Up to 4 resources may be inside their runners at once, and 1 of the exclusive kind. The later
// members read deps_, not the moved-from parameter, and members are initialised in the order of
// their declaration, so deps_ has to be declared ahead of them.
InboundSyncEngine::InboundSyncEngine(InboundSyncEngineDeps deps)
    : deps_(std::move(deps)),
      evaluator_(deps_.clock),
      scheduler_(deps_.graph, deps_.clock),
      concurrency_(std::make_shared<SyncSemaphore>(4)),
      exclusive_(std::make_shared<SyncSemaphore>(1)) {}

InboundSyncEngine::~InboundSyncEngine() = default;

// Start-up runs once, however many callers ask: the first one stores the completer before
// launching, and the others wait on the same one. A failed migration or hydration does not leave
// them waiting, as doStart logs it and goes on.
QCoro::Task<void> InboundSyncEngine::start() {
    if (disposed_) co_return;
    if (!started_) {
        auto started = std::make_shared<async::Completer<void>>();
        started_ = started;
        auto self = shared_from_this();
        launch([self, started]() -> QCoro::Task<void> {
            auto starting = self->doStart();
            co_await std::move(starting);
            started->complete();
        });
    }
    auto started = started_;
    co_await started->wait();
}

QCoro::Task<void> InboundSyncEngine::doStart() {
    try {
        // Migration comes before anything else touches the cursors, so the lock reset and the
        // reads below work on migrated metadata. If it fails, start-up goes on with what is
        // stored.
        if (deps_.migration) {
            auto migrating = deps_.migration->migrate();
            co_await std::move(migrating);
        }
    } catch (...) {
        Log::e(kLog + QStringLiteral("legacy metadata migration failed"), LogError(std::current_exception()));
    }
    try {
        // Locks count as stale after 1800 seconds, that is 30 minutes. This happens before the
        // timer exists, so the first timed pass does not meet locks left behind by a run that
        // ended early.
        auto resetting = deps_.cursors->resetStaleLocks(Seconds(1800));
        co_await std::move(resetting);
        auto refreshing = refreshRuntimeState();
        co_await std::move(refreshing);
    } catch (...) {
        Log::e(kLog + QStringLiteral("start-up hydration failed"), LogError(std::current_exception()));
    }
    // The engine may have been disposed of during the awaits above. Going on would create a timer
    // and a connectivity watch after dispose had already stopped and released them.
    if (disposed_) co_return;
    // The timer and the watch are members of the engine, so a strong pointer in their callbacks
    // would form a cycle and keep it alive for good. Each callback takes a strong one just for the
    // work it starts.
    std::weak_ptr<InboundSyncEngine> weak = weak_from_this();
    if (deps_.connectivity) {
        connectivityWatch_ = deps_.connectivity->onChange([weak](bool online) {
            auto self = weak.lock();
            if (!online || !self || self->disposed_) return;
            self->serviceAnswersAgain();
        });
    }
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [weak] {
        auto self = weak.lock();
        if (!self || self->disposed_) return;
        self->guard([self] { return self->runPeriodicPass(); });
    });
    // The first timed pass comes one full period after start-up, not at once.
    timer_->start(deps_.period);
}

void InboundSyncEngine::serviceAnswersAgain() {
    // What failed meanwhile is read again now, not after its backoff. A pass running now may have
    // read some of it before the answer came: another pass follows it.
    retryFailedOnAnswer_ = true;
    // Two flags with different lives: this one is taken by the next periodic pass, while
    // retryFailedOnAnswer_ stays set until a pass has ended with an answer. A pass that is already
    // past that point sees this flag at its end and leaves the other one armed.
    serviceAnswered_ = true;
    // Copied now, because running_ may be reset or belong to a later pass by the time the task
    // goes on. Calling runPeriodicPass without the wait would just join the running pass and add
    // no new one.
    auto running = running_;
    auto self = shared_from_this();
    guard([self, running]() -> QCoro::Task<SyncPassReport> {
        if (running) {
            try {
                co_await running->wait();
            } catch (...) {
            }
        }
        auto passing = self->runPeriodicPass();
        SyncPassReport report = co_await std::move(passing);
        co_return report;
    });
}

// Waits for start-up first, so the flag is read after the migration. A failed read gives false,
// which means a first load is still taken to be open.
QCoro::Task<bool> InboundSyncEngine::readInitialSyncCompleted() {
    try {
        auto starting = start();
        co_await std::move(starting);
        auto reading = deps_.cursors->readInitialSyncCompleted();
        const bool value = co_await std::move(reading);
        co_return value;
    } catch (...) {
        Log::e(kLog + QStringLiteral("reading the first-load flag failed"), LogError(std::current_exception()));
    }
    co_return false;
}

// Each value is replaced only when its read succeeds; on a failure, or when no offset is stored,
// the previous one stays in use. Contexts copy both values, so a change reaches the runs that
// start afterwards and not those under way.
QCoro::Task<void> InboundSyncEngine::refreshRuntimeState() {
    try {
        if (deps_.readLimits) limits_ = deps_.readLimits();
    } catch (...) {
        Log::e(kLog + QStringLiteral("reading limits failed — keeping the previous ones"), LogError(std::current_exception()));
    }
    try {
        auto reading = deps_.cursors->readServerUtcOffsetSeconds();
        const auto offset = co_await std::move(reading);
        if (offset) serverOffset_ = Seconds(*offset);
    } catch (...) {
        Log::e(kLog + QStringLiteral("reading the server clock offset failed"), LogError(std::current_exception()));
    }
}

// A failed read does not end the pass: the snapshot of failedClosedPermissions() stands in, and
// isGatedOut then decides by that one until the next read between levels.
QCoro::Task<SyncPermissionSnapshot> InboundSyncEngine::readPermissions() {
    try {
        auto reading = deps_.permissions->readSnapshot();
        SyncPermissionSnapshot s = co_await std::move(reading);
        co_return s;
    } catch (...) {
        Log::e(kLog + QStringLiteral("reading permissions failed — failing closed"), LogError(std::current_exception()));
    }
    co_return failedClosedPermissions();
}

// Unlike readInitialSyncCompleted, this does not go through start(), so a pass gets its flag
// without waiting for start-up.
QCoro::Task<bool> InboundSyncEngine::readFlagInsidePass() {
    try {
        auto reading = deps_.cursors->readInitialSyncCompleted();
        const bool value = co_await std::move(reading);
        co_return value;
    } catch (...) {
        Log::e(kLog + QStringLiteral("reading the first-load flag inside a pass failed"), LogError(std::current_exception()));
    }
    co_return false;
}

// For work nobody waits for. launch would drop an exception silently, so it is caught and logged
// here, and the captured self keeps the engine alive until the action has ended.
void InboundSyncEngine::guard(std::function<QCoro::Task<SyncPassReport>()> action) {
    auto self = shared_from_this();
    launch([self, action]() -> QCoro::Task<void> {
        try {
            auto running = action();
            co_await std::move(running);
        } catch (...) {
            Log::e(kLog + QStringLiteral("background pass failed"), LogError(std::current_exception()));
        }
    });
}

// Stands for a call that has no finished pass to report: one made after dispose with no earlier
// report, or a pass that threw and has no results to show.
SyncPassReport InboundSyncEngine::emptyReport(SyncPhase phase) const {
    SyncPassReport r;
    r.passId = QStringLiteral("pass-0");
    r.phase = phase;
    return r;
}

QCoro::Task<SyncPassReport> InboundSyncEngine::runPeriodicPass() { return runPass(SyncPhase::periodic, false, std::nullopt); }

QCoro::Task<SyncPassReport> InboundSyncEngine::runInitialSync(bool force) {
    std::optional<QSet<SyncResource>> filter;
    // A forced run is a retry and is narrowed to what the last report left open. Without force the
    // filter stays nullopt, which means no restriction; an empty set would instead restrict the
    // run to nothing.
    if (force) filter = resourcesToRetry();
    return runPass(SyncPhase::initial, force, filter);
}

// Three ways to an answer: with nothing running a new pass starts; a periodic call joins whatever
// runs; an initial call joins a running initial pass but queues behind a periodic one, whose
// report could not complete the first load. A caller that joins gets the report of that pass, and
// its own force and filter have no effect.
QCoro::Task<SyncPassReport> InboundSyncEngine::runPass(SyncPhase phase, bool force, std::optional<QSet<SyncResource>> filter) {
    if (disposed_) co_return lastReport_ ? SyncPassReport(*lastReport_) : emptyReport(phase);
    if (!running_) {
        auto pending = startPass(phase, force, filter);
        SyncPassReport report = co_await pending->wait();
        co_return report;
    }
    auto running = running_;
    if (phase != SyncPhase::initial || runningPhase_ == SyncPhase::initial) {
        SyncPassReport report = co_await running->wait();
        co_return report;
    }
    auto chaining = chainPass(running, force, filter);
    SyncPassReport report = co_await std::move(chaining);
    co_return report;
}

InboundSyncEngine::Pending InboundSyncEngine::startPass(SyncPhase phase, bool force, std::optional<QSet<SyncResource>> filter) {
    auto pending = std::make_shared<async::Completer<SyncPassReport>>();
    // Set before the launch, because the task runs at once up to its first suspension and may even
    // finish there. The same is why the local pending is returned: running_ can be empty again by
    // then.
    running_ = pending;
    runningPhase_ = phase;
    auto self = shared_from_this();
    launch([self, pending, phase, force, filter]() -> QCoro::Task<void> {
        auto passing = self->guardedPass(phase, force, filter);
        SyncPassReport report = co_await std::move(passing);
        if (self->running_ == pending) {
            // Cleared before complete() wakes the waiters. chainPass goes straight back into
            // runPass, and would find the finished pass still registered if the order were
            // reversed.
            self->running_.reset();
            self->runningPhase_.reset();
        }
        pending->complete(report);
    });
    return pending;
}

QCoro::Task<SyncPassReport> InboundSyncEngine::chainPass(Pending running, bool force, std::optional<QSet<SyncResource>> filter) {
    // While this count is above zero, publishProgress names the step of the periodic pass being
    // waited on. The call below sends that at once, so a watcher need not wait for the next change
    // of stage.
    ++waitingFirstLoads_;
    publishProgress(current_);
    try {
        co_await running->wait();
    } catch (...) {
        Log::e(kLog + QStringLiteral("the pass this one waited for failed"), LogError(std::current_exception()));
    }
    --waitingFirstLoads_;
    if (disposed_) co_return lastReport_ ? SyncPassReport(*lastReport_) : emptyReport(SyncPhase::initial);
    // Goes through runPass again, not startPass, since another pass may have begun by now. With
    // two first loads waiting, the one that wakes first starts the pass and the second joins it.
    auto again = runPass(SyncPhase::initial, force, filter);
    SyncPassReport report = co_await std::move(again);
    co_return report;
}

// The outer net of a pass: what escapes executePass becomes an empty report and a progress with an
// internal failure, so the completer in startPass still completes and no caller is left waiting.
QCoro::Task<SyncPassReport> InboundSyncEngine::guardedPass(SyncPhase phase, bool force, std::optional<QSet<SyncResource>> filter) {
    std::exception_ptr failure;
    try {
        auto executing = executePass(force, filter, phase);
        SyncPassReport report = co_await std::move(executing);
        co_return report;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(kLog + QStringLiteral("the pass itself failed"), LogError(failure));
    SyncPassReport report = emptyReport(phase);
    // An empty report has an effect later: resourcesToRetry finds no result for any required
    // resource, so a forced retry takes all of them and what depends on them.
    lastReport_ = report;
    auto p = current_.clearedFailure();
    p.isCompleted = false;
    p.errorDetails = errorText(failure);
    p.failureReason = InboundSyncFailureReason::ofKind(InboundSyncFailureKind::internal);
    p.currentRequest.clear();
    p.isAwaitingServer = false;
    p.clearCurrentWork();
    publishProgress(p);
    if (!closed_) passes_.notify(report);
    co_return report;
}

// The work of a single pass, in a fixed order: connectivity, stored state, plan, levels, owed
// deltas, outcome, report. Cancellation ends it early but still with a report of what was reached;
// any other exception goes up to guardedPass.
QCoro::Task<SyncPassReport> InboundSyncEngine::executePass(bool force, std::optional<QSet<SyncResource>> filter, SyncPhase phase) {
    ++runCounter_;
    const QString passId = QStringLiteral("pass-%1").arg(runCounter_);
    // From here until the next pass begins, this decides whether changes of progress reach
    // current_. A periodic pass switches it off, so its counts do not overwrite what the last
    // first load showed.
    publishing_ = phase == SyncPhase::initial;

    // force goes past the connectivity check, so a retry asked for by a user tries the server even
    // when the device is thought to be offline. The offline report holds no results, and no cursor
    // is touched.
    if (!force && deps_.connectivity && !deps_.connectivity->isOnline()) {
        SyncPassReport report;
        report.passId = passId;
        report.phase = phase;
        report.offline = true;
        lastReport_ = report;
        auto p = current_.clearedFailure();
        p.isCompleted = false;
        p.errorMessage = QStringLiteral("NO_INTERNET_CONNECTION");
        p.failureReason = InboundSyncFailureReason::ofKind(InboundSyncFailureKind::offline);
        p.retryAttempts = 0;
        p.currentRequest.clear();
        p.isAwaitingServer = false;
        p.clearCurrentWork();
        publishProgress(p);
        if (!closed_) passes_.notify(report);
        co_return report;
    }

    CursorMap cursors = co_await deps_.cursors->readAll();
    SyncPermissionSnapshot permissions = co_await readPermissions();
    co_await refreshRuntimeState();
    const bool flag = co_await readFlagInsidePass();

    // After an outage (or at the start of a session, when something failed before) the first
    // answer of the server ends every backoff: what failed meanwhile is read again in the same
    // pass, so its failure does not outlive the outage by minutes.
    const bool periodic = phase == SyncPhase::periodic && !force;
    const bool afterOutage = periodic && retryFailedOnAnswer_;
    // Told that the service answers again: the one asked is read again on that answer.
    const bool answeredBefore = periodic && std::exchange(serviceAnswered_, false);
    SyncPlan plan = scheduler_.plan(force, flag, cursors, filter, permissions, phase);
    // Read out of turn because the service answered again (the one asked after it was told so,
    // then every one failing): one that fails there fails on its own.
    QSet<SyncResource> readAgain;
    if (afterOutage) {
        // While everything failed waits out its backoff, one failed resource asks whether the
        // server answers again, beside whatever is due.
        const auto due = plan.resources();
        // A probe that is already due needs no second plan, since it asks the server anyway.
        if (const auto probe = probeOf(cursors, filter, *deps_.graph, failedWhenReadAgain_); probe && !due.contains(*probe)) {
            QSet<SyncResource> asked(due.begin(), due.end());
            asked.insert(*probe);
            if (answeredBefore) readAgain.insert(*probe);
            auto skipped = plan.skipped;
            // Planned again with force, which is what gets the probe past its backoff; the filter
            // holds the forced plan to the due resources and the probe. The skips of the first
            // plan are added back so that the report still names them, and emplace keeps the newer
            // reason where both plans have one.
            plan = scheduler_.plan(true, flag, cursors, asked, permissions, phase);
            for (const auto& [r, reason] : skipped) plan.skipped.emplace(r, reason);
        }
    }
    QSet<SyncResource> planned;
    for (auto r : plan.resources()) planned.insert(r);
    ResultMap results;
    // These entries are not final: a resource that runs after all has its entry overwritten by its
    // real result. A delta listed here is also not counted as a follow-up, as countedFollowUp
    // finds it in results.
    for (const auto& [r, reason] : plan.skipped) results.emplace(r, InboundSyncResult::skipped(r, reason));
    // Example: two bootstraps are planned, neither delta is planned or settled, and a third delta
    // is owed. That makes 2 planned + 2 follow-ups + 1 owed = 5 requests.
    int requests = int(planned.size());
    for (auto r : planned) requests += countedFollowUp(r, planned, results, *deps_.graph) ? 1 : 0;
    const QList<SyncResource> owed = phase == SyncPhase::initial ? owedDeltas(*deps_.graph, cursors, planned, filter) : QList<SyncResource>{};
    requests += int(owed.size());

    {
        auto p = current_.clearedFailure();
        p.totalRequests = requests;
        p.completedRequests = 0;
        p.isCompleted = false;
        p.retryAttempts = 0;
        p.currentRequest.clear();
        p.isAwaitingServer = false;
        p.clearCurrentWork();
        publishProgress(p);
    }

    SyncCancellationToken token;
    // Registered so that dispose can reach it. The exceptions below are caught and kept, so the
    // token leaves the list on every path before a failure is thrown on.
    tokens_.push_back(token);
    bool stopped = false;
    std::exception_ptr failure;
    try {
        QList<QList<QList<SyncResource>>> waves{plan.levels};
        // Walked by index with size() read anew each time, because the body may append a further
        // wave. The append comes after the inner loop has ended, so the levels being walked are
        // not moved under it.
        for (qsizetype wave = 0; wave < waves.size() && !stopped; ++wave) {
            for (const auto& level : waves[wave]) {
                token.throwIfCancelled();
                auto running = runLevel(level, &cursors, passId, permissions, planned, &results, token);
                co_await std::move(running);
                noteReadAgain(results, readAgain);
                // On a first load the remaining levels are given up once a required resource has
                // failed. Resources that did not get their turn have no result, and
                // resourcesToRetry picks the required ones among them up for that reason.
                if (phase == SyncPhase::initial && hasRequiredFailure(*deps_.graph, results)) {
                    stopped = true;
                    break;
                }
                // The runs of this level may have changed the stored cursors, and the next level's
                // blockers are judged by them. Permissions are read again too, so one withdrawn
                // during a long pass takes effect at the next level.
                const CursorMap fresh = co_await deps_.cursors->readAll();
                for (const auto& [r, c] : fresh) cursors[r] = c;
                permissions = co_await readPermissions();
                co_await refreshRuntimeState();
            }
            // The server answers (an answer in this pass, or one that came while it ran): what
            // failed meanwhile is read now, also what this pass read before the answer came, each
            // once a pass.
            if (stopped || !periodic || !retryFailedOnAnswer_ || !anySuccess(results)) continue;
            QSet<SyncResource> failing;
            for (const auto& [r, c] : cursors) {
                if (c.consecutiveFailures <= 0 || readAgain.contains(r) || failedWhenReadAgain_.contains(r) || (filter && !filter->contains(r))) continue;
                failing.insert(r);
            }
            const SyncPlan again = failing.isEmpty() ? SyncPlan{} : scheduler_.plan(true, flag, cursors, failing, permissions, phase);
            if (again.levels.isEmpty()) continue;
            Log::i(kLog + QStringLiteral("pass ") + passId + QStringLiteral(": the server answers again; ") + QString::number(again.resources().size()) +
                   QStringLiteral(" resource(s) that failed meanwhile are read now"));
            // Marked before they run, which is what bounds the loop: a resource that fails again
            // is left out of the next selection, so waves cannot go on being added for the same
            // failures.
            readAgain |= failing;
            for (auto r : again.resources()) planned.insert(r);
            // emplace leaves existing entries alone, so a real result from an earlier level is not
            // replaced by a skip.
            for (const auto& [r, reason] : again.skipped) results.emplace(r, InboundSyncResult::skipped(r, reason));
            waves.push_back(again.levels);
        }
        // Runs after the levels and one delta at a time. The list is empty except on a first load,
        // and a stop caused by a failed required resource or by cancellation leaves the deltas
        // owed for the next one.
        for (auto delta : owed) {
            if (stopped) break;
            token.throwIfCancelled();
            const CursorMap fresh = co_await deps_.cursors->readAll();
            for (const auto& [r, c] : fresh) cursors[r] = c;
            // A delta that lost its permission or is blocked still counts as completed, because it
            // was part of the total from the start.
            if (auto settled = settledWithoutRun(deps_.graph->descriptorOf(delta), permissions, cursors, results, planned)) {
                results[delta] = *settled;
                auto p = current_;
                p.completedRequests += 1;
                publishProgress(p);
                continue;
            }
            auto running = runResourceGuarded(delta, passId, token);
            results[delta] = co_await std::move(running);
        }
    } catch (const SyncCancelledException&) {
        Log::i(kLog + QStringLiteral("pass ") + passId + QStringLiteral(" cancelled"));
        stopped = true;
    } catch (...) {
        failure = std::current_exception();
    }
    tokens_.removeAll(token);
    if (failure) std::rethrow_exception(failure);

    if (phase == SyncPhase::periodic && !stopped) {
        // Failures with no answer at all: the server is out, and its first answer ends the backoffs.
        // An answer that came while this pass ran leaves it armed for the pass that follows.
        const bool answered = anySuccess(results);
        const bool failed = std::any_of(results.begin(), results.end(), [](const auto& e) { return e.second.isFailure(); });
        // One success is enough to disarm: if A succeeds and B fails, the server is reachable and
        // B waits out its own backoff. If everything failed, the flag is armed. With neither a
        // success nor a failure, say when all was skipped, it stays as it was.
        if (!serviceAnswered_ && answered) retryFailedOnAnswer_ = false;
        else if (failed) retryFailedOnAnswer_ = true;
    }
    bool completed = false;
    // finishInitialSync writes the stored flag, so every condition that speaks against a finished
    // first load has to be tested before the call.
    if (phase == SyncPhase::initial && !stopped && !aFollowUpFailed(results)) completed = co_await finishInitialSync(results, cursors, permissions);

    SyncPassReport report;
    report.passId = passId;
    report.phase = phase;
    report.results = results;
    report.initialSyncCompleted = completed;
    lastReport_ = report;
    publishProgress(progressFor(report, planned, requests, cursors, permissions));
    if (!closed_) passes_.notify(report);
    co_return report;
}

// Keeps the list of resources that failed although the service answered; they are left out of
// probes and extra waves. A success clears the entry, and so does a failure in a regular turn,
// which makes the resource eligible again after the next outage. Skipped and blocked results
// change nothing. It runs after each level over all results so far, so going over the same entry
// twice has to give the same outcome.
void InboundSyncEngine::noteReadAgain(const ResultMap& results, const QSet<SyncResource>& readAgain) {
    for (const auto& [r, result] : results) {
        if (result.isSuccess() || (result.isFailure() && !readAgain.contains(r))) failedWhenReadAgain_.remove(r);
        // Read again on an answer of something else (the till's own fiscal service, say) while
        // the service is still out: failing with the service is not failing on its own.
        else if (result.isFailure() && !failedWithTheService(result)) failedWhenReadAgain_.insert(r);
    }
}

bool InboundSyncEngine::hasRequiredFailure(const SyncResourceGraph& graph, const ResultMap& results) {
    for (const auto& [r, result] : results) {
        if (result.isFailure() && graph.contains(r) && graph.descriptorOf(r).requiredForInitialFlow) return true;
    }
    return false;
}

// Lists and tokens come by value, since a coroutine must own what it uses after a suspension. The
// two pointers lead into the frame of executePass, which stays alive because it awaits this task.
QCoro::Task<void> InboundSyncEngine::runLevel(QList<SyncResource> level, CursorMap* cursors, QString passId, SyncPermissionSnapshot permissions,
                                              QSet<SyncResource> planned, ResultMap* results, SyncCancellationToken token) {
    QList<SyncResource> runnable;
    for (auto r : level) {
        // The whole level is sorted into settled and runnable before anything starts, so the
        // decision does not depend on how fast a neighbour in the same level finishes.
        if (const auto settled = settledWithoutRun(deps_.graph->descriptorOf(r), permissions, *cursors, *results, planned)) {
            (*results)[r] = *settled;
            auto p = current_;
            // A bootstrap that does not run takes its counted delta with it. Example: a total of 4
            // with one such bootstrap settled moves completed by 2, not 1; otherwise the count
            // would stop at 3.
            p.completedRequests += countedFollowUp(r, planned, *results, *deps_.graph) ? 2 : 1;
            publishProgress(p);
        } else {
            runnable.push_back(r);
        }
    }
    auto self = shared_from_this();
    std::vector<QCoro::Task<void>> running;
    for (auto r : runnable) {
        // The tasks begin as they are created and so overlap, with withLocks limiting how many
        // reach a runner. Everything is passed as a parameter because the lambda object is gone
        // after this statement, and captures would go with it.
        running.push_back([](std::shared_ptr<InboundSyncEngine> self, SyncResource r, QSet<SyncResource> planned, QString passId,
                             ResultMap* results, SyncCancellationToken token) -> QCoro::Task<void> {
            auto guarded = self->runResourceGuarded(r, passId, token);
            InboundSyncResult result = co_await std::move(guarded);
            (*results)[r] = result;
            // The delta belongs to the same task as its bootstrap, so the next level starts after
            // both are through.
            auto chaining = self->chainBootstrapDelta(r, planned, results, passId, token);
            co_await std::move(chaining);
        }(self, r, planned, passId, results, token));
    }
    std::exception_ptr first;
    // Every task is awaited even after one has thrown. They write through results into the
    // caller's frame, so leaving early would let the rest write into a frame that is being
    // unwound. The first exception is passed on, later ones are dropped.
    for (auto& task : running) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

// nullopt means the resource has to run. Permission is asked first, so a resource that is both
// gated out and blocked is reported as skipped, which isRequiredSatisfied accepts, and not as
// blocked.
std::optional<InboundSyncResult> InboundSyncEngine::settledWithoutRun(const SyncResourceDescriptor& d, const SyncPermissionSnapshot& permissions,
                                                                      const CursorMap& cursors, const ResultMap& results,
                                                                      const QSet<SyncResource>& planned) const {
    if (isGatedOut(d, permissions)) return InboundSyncResult::skipped(d.resource, SyncSkipReason::noPermission);
    if (auto blocker = evaluator_.findBlocker(d, cursors, results, planned)) return InboundSyncResult::blocked(d.resource, *blocker);
    return std::nullopt;
}

// Turns whatever a runner throws into a failure result, so one resource does not end the pass for
// the others. Cancellation is the exception: it passes through and stops the pass, without
// counting the resource as completed.
QCoro::Task<InboundSyncResult> InboundSyncEngine::runResourceGuarded(SyncResource resource, QString passId, SyncCancellationToken token) {
    const auto& d = deps_.graph->descriptorOf(resource);
    auto stage = std::make_shared<StageRun>();
    std::optional<InboundSyncResult> result;
    std::exception_ptr escaped;
    try {
        auto self = shared_from_this();
        const SyncResourceDescriptor descriptor = d;
        auto locked = withLocks(d, [self, descriptor, passId, token, stage]() -> QCoro::Task<InboundSyncResult> {
            // Entered inside the locks, so a resource still queueing for a permit is not shown as
            // the current step.
            self->enterStage(descriptor.resource, stage);
            std::exception_ptr failure;
            std::optional<InboundSyncResult> out;
            try {
                auto runner = self->runnerFor(descriptor);
                auto running = runner->run(descriptor, self->contextFor(passId, token, descriptor.resource, stage));
                out = co_await std::move(running);
            } catch (...) {
                failure = std::current_exception();
            }
            // Reached on success and failure alike, which is why the exception is held back for a
            // moment. Without it a failed resource would stay on display as current work.
            self->leaveStage(descriptor.resource, stage);
            if (failure) std::rethrow_exception(failure);
            InboundSyncResult copy = *out;
            co_return copy;
        });
        result = co_await std::move(locked);
    } catch (const SyncCancelledException&) {
        throw;
    } catch (...) {
        escaped = std::current_exception();
    }
    if (escaped) {
        Log::e(kLog + resourceName(resource) + QStringLiteral(" threw outside its runner"), LogError(escaped));
        result = InboundSyncResult::failure(resource, errorText(escaped), 1, escaped);
    }
    if (result->isFailure()) {
        Log::e(kLog + resourceName(resource) + QStringLiteral(" failed after %1 attempt(s) — ").arg(result->attempts) + result->message);
    }
    // Copied, raised and published with no suspension in between, so resources running side by
    // side do not lose each other's count. The stage has been left by now, so withStage shows
    // another one still running or nothing.
    auto p = current_;
    p.completedRequests += 1;
    publishProgress(withStage(p));
    InboundSyncResult copy = *result;
    co_return copy;
}

QCoro::Task<void> InboundSyncEngine::chainBootstrapDelta(SyncResource resource, QSet<SyncResource> planned, ResultMap* results, QString passId,
                                                         SyncCancellationToken token) {
    // Asked before the delta's result is stored, since that entry would turn the answer into
    // nullopt.
    const auto counted = countedFollowUp(resource, planned, *results, *deps_.graph);
    const auto it = results->find(resource);
    // Success alone is not enough: without a watermark from the bootstrap the delta is not
    // started.
    const bool chains = it != results->end() && it->second.isSuccess() && it->second.watermark;
    const auto delta = deltaOf(resource);
    if (!chains || !delta || !deps_.graph->contains(*delta) || results->count(*delta)) {
        if (counted) {
            // Counted from the start but not run: settled, so the count still reaches the total.
            auto p = current_;
            p.completedRequests += 1;
            publishProgress(p);
        }
        co_return;
    }
    // Not part of the opening total, so the total grows by one here to match the one
    // runResourceGuarded adds to the completed count.
    if (!counted) {
        auto p = current_;
        p.totalRequests += 1;
        publishProgress(p);
    }
    auto running = runResourceGuarded(*delta, passId, token);
    InboundSyncResult result = co_await std::move(running);
    (*results)[*delta] = result;
}

// Made at first use and kept, so passes and on-demand runs of a resource share the same lock.
// Handing out a shared pointer keeps it alive for whoever waits on it.
std::shared_ptr<SyncSemaphore> InboundSyncEngine::lockFor(SyncResource r) {
    auto& lock = resourceLocks_[r];
    if (!lock) lock = std::make_shared<SyncSemaphore>(1);
    return lock;
}

// Taken from the outside in: the resource's own lock, then the exclusive one if the descriptor
// asks for it, then one of the 4 shared permits. The common order rules out two runs waiting on
// each other. With the permit last, an exclusive resource waiting for another does not use up one
// of the 4.
QCoro::Task<InboundSyncResult> InboundSyncEngine::withLocks(const SyncResourceDescriptor& d, std::function<QCoro::Task<InboundSyncResult>()> action) {
    auto own = lockFor(d.resource);
    auto exclusive = d.exclusive ? exclusive_ : nullptr;
    auto concurrency = concurrency_;
    std::function<QCoro::Task<InboundSyncResult>()> inner = [concurrency, action] { return concurrency->withPermit<InboundSyncResult>(action); };
    std::function<QCoro::Task<InboundSyncResult>()> middle = inner;
    if (exclusive) middle = [exclusive, inner] { return exclusive->withPermit<InboundSyncResult>(inner); };
    auto locked = own->withPermit<InboundSyncResult>(middle);
    InboundSyncResult out = co_await std::move(locked);
    co_return out;
}

std::shared_ptr<ResourceRunner> InboundSyncEngine::runnerFor(const SyncResourceDescriptor& d) const {
    auto it = deps_.runners.find(d.writePolicy);
    if (it == deps_.runners.end() || !it->second) {
        // Indexed by the numeric value of the policy, so order and length have to follow the
        // SyncWritePolicy enum. The exception becomes a failure result of the one resource in the
        // callers.
        static const char* const names[] = {"snapshot", "bootstrap", "delta", "reconcile"};
        throw std::logic_error((QStringLiteral("no runner registered for SyncWritePolicy.") + QLatin1String(names[int(d.writePolicy)]) +
                                QStringLiteral(" (") + resourceName(d.resource) + QStringLiteral(")"))
                                   .toStdString());
    }
    return it->second;
}

SyncRunContext InboundSyncEngine::contextFor(const QString& passId, const SyncCancellationToken& token, std::optional<SyncResource> stageResource,
                                             std::shared_ptr<StageRun> stage) {
    SyncRunContext c;
    c.passId = passId;
    c.limits = limits_;
    c.cancellationToken = token;
    c.serverUtcOffset = serverOffset_;
    // On-demand runs pass no stage, so they get no callbacks and leave the progress alone. For the
    // others the engine is held weakly, as a context may outlive it, and the stage strongly, as
    // its address tells one run from another.
    if (stageResource && stage) {
        std::weak_ptr<InboundSyncEngine> weak = weak_from_this();
        const auto r = *stageResource;
        c.onAwaitingServer = [weak, r, stage](bool value) {
            if (auto self = weak.lock()) self->reportAwaitingServer(r, stage, value);
        };
        c.onRows = [weak, r, stage](qint64 done, qint64 total) {
            if (auto self = weak.lock()) self->reportRows(r, stage, done, total);
        };
        c.onBuild = [weak, r, stage](int done, int total) {
            if (auto self = weak.lock()) self->reportBuild(r, stage, done, total);
        };
        c.onLogCopy = [weak, r, stage] {
            if (auto self = weak.lock()) self->reportLogCopy(r, stage);
        };
    }
    return c;
}

// One entry per resource: a new run takes the place of an old one, whose late reports then match
// nothing.
void InboundSyncEngine::enterStage(SyncResource r, const std::shared_ptr<StageRun>& run) {
    for (auto it = stages_.begin(); it != stages_.end(); ++it) {
        if (it->first == r) {
            it->second = run;
            publishProgress(withStage(current_));
            return;
        }
    }
    stages_.push_back({r, run});
    publishProgress(withStage(current_));
}

void InboundSyncEngine::leaveStage(SyncResource r, const std::shared_ptr<StageRun>& run) {
    for (auto it = stages_.begin(); it != stages_.end(); ++it) {
        // The run is compared as well as the resource, so an older run that ends late cannot
        // remove the entry of its successor. Nothing is published here; runResourceGuarded does
        // that together with the count.
        if (it->first == r && it->second == run) {
            stages_.erase(it);
            return;
        }
    }
}

void InboundSyncEngine::reportAwaitingServer(SyncResource r, const std::shared_ptr<StageRun>& run, bool value) {
    for (auto& [res, active] : stages_) {
        // Both have to match, as in the other report methods: a callback that arrives after its
        // run has left or was replaced is dropped.
        if (res == r && active == run) {
            run->awaitingServer = value;
            publishProgress(withStage(current_));
            return;
        }
    }
}

void InboundSyncEngine::reportRows(SyncResource r, const std::shared_ptr<StageRun>& run, qint64 done, qint64 total) {
    for (auto& [res, active] : stages_) {
        if (res == r && active == run) {
            // Unchanged numbers are not published again, unless a build or a log copy was showing.
            // Then even equal rows mean a change of phase, and the build counters have to be
            // reset.
            if (run->rows == done && run->rowsTotal == total && run->buildPartsTotal == 0 && !run->copyingLog) return;
            run->rows = done;
            run->rowsTotal = total;
            run->copyingLog = false;
            // Rows after a build: the next attempt's, whose build is still to come.
            run->buildParts = 0;
            run->buildPartsTotal = 0;
            publishProgress(withStage(current_));
            return;
        }
    }
}

void InboundSyncEngine::reportBuild(SyncResource r, const std::shared_ptr<StageRun>& run, int done, int total) {
    for (auto& [res, active] : stages_) {
        if (res == r && active == run) {
            // A part told late (posted before the one that ended the build) does not go back.
            const int parts = total == run->buildPartsTotal ? std::max(done, run->buildParts) : done;
            if (run->buildFollows && run->buildParts == parts && run->buildPartsTotal == total && !run->copyingLog) return;
            run->copyingLog = false;
            // Stays set when reportRows resets the counters, so a further attempt is shown as
            // having a build ahead of it.
            run->buildFollows = true;
            run->buildParts = parts;
            run->buildPartsTotal = total;
            publishProgress(withStage(current_));
            return;
        }
    }
}

void InboundSyncEngine::reportLogCopy(SyncResource r, const std::shared_ptr<StageRun>& run) {
    for (auto& [res, active] : stages_) {
        if (res == r && active == run) {
            // Repeated calls publish once. The mark is taken back by the next report of rows or
            // build parts.
            if (run->copyingLog) return;
            run->copyingLog = true;
            publishProgress(withStage(current_));
            return;
        }
    }
}

// Fills the part of a progress that describes current work and leaves the request counts alone.
// With several stages active it shows the first one that waits for the server, otherwise the one
// at the front of the list.
InboundSyncProgress InboundSyncEngine::withStage(InboundSyncProgress p) const {
    p.clearCurrentWork();
    if (stages_.isEmpty()) {
        p.currentRequest.clear();
        p.isAwaitingServer = false;
        return p;
    }
    auto pick = stages_.front();
    for (const auto& s : stages_) {
        if (s.second->awaitingServer) {
            pick = s;
            break;
        }
    }
    p.currentRequest = displayNameKeyOf(pick.first);
    p.isAwaitingServer = pick.second->awaitingServer;
    p.currentRows = pick.second->rows;
    p.currentRowsTotal = pick.second->rowsTotal;
    p.currentBuildFollows = pick.second->buildFollows;
    p.currentBuildParts = pick.second->buildParts;
    p.currentBuildPartsTotal = pick.second->buildPartsTotal;
    p.isCopyingLog = pick.second->copyingLog;
    return p;
}

// With publishing off, p is dropped and current_ keeps the state of the last first load. Callers
// can therefore report without asking which kind of pass is running.
void InboundSyncEngine::publishProgress(const InboundSyncProgress& p) {
    if (!publishing_) {
        // A first load waiting for this pass names the step it waits on: a step that has not
        // answered yet still has a name. Its own counters start with its own pass.
        if (waitingFirstLoads_ > 0 && !closed_) progress_.notify(withStage(InboundSyncProgress{}));
        return;
    }
    current_ = p;
    if (!closed_) progress_.notify(p);
}

// Calls for a resource that is already running on demand share its result, and the force flag of
// the later call has no effect. A pass running the same resource is not joined: the two take turns
// through the resource's own lock.
QCoro::Task<InboundSyncResult> InboundSyncEngine::runResource(SyncResource resource, bool force) {
    if (disposed_) co_return InboundSyncResult::skipped(resource, SyncSkipReason::prerequisiteMissing);
    if (auto it = onDemand_.find(resource); it != onDemand_.end()) {
        auto pending = it->second;
        InboundSyncResult out = co_await pending->wait();
        co_return out;
    }
    auto pending = std::make_shared<async::Completer<InboundSyncResult>>();
    onDemand_[resource] = pending;
    auto self = shared_from_this();
    launch([self, pending, resource, force]() -> QCoro::Task<void> {
        auto running = self->runSingleResource(resource, force);
        InboundSyncResult out = co_await std::move(running);
        // Removed before complete() wakes the waiters, so one that asks again at once gets a new
        // run and not the finished one.
        if (auto it = self->onDemand_.find(resource); it != self->onDemand_.end() && it->second == pending) self->onDemand_.erase(it);
        pending->complete(out);
    });
    InboundSyncResult out = co_await pending->wait();
    co_return out;
}

QCoro::Task<InboundSyncResult> InboundSyncEngine::runSingleResource(SyncResource resource, bool force) {
    if (!deps_.graph->contains(resource)) co_return InboundSyncResult::skipped(resource, SyncSkipReason::prerequisiteMissing);
    // A copy, because the descriptor is used across several suspensions and inside the locked
    // action.
    const SyncResourceDescriptor d = deps_.graph->descriptorOf(resource);
    const SyncPermissionSnapshot permissions = co_await readPermissions();
    if (isGatedOut(d, permissions)) co_return InboundSyncResult::skipped(resource, SyncSkipReason::noPermission);
    // A resource blocked by itself means no other resource is in the way: here the device is
    // offline, further down the run was cancelled. rootCauseOf and reasonFor check for this form
    // and look for no further blocker.
    if (!force && deps_.connectivity && !deps_.connectivity->isOnline()) co_return InboundSyncResult::blocked(resource, resource);
    co_await refreshRuntimeState();
    SyncCancellationToken token;
    tokens_.push_back(token);
    // dispose may have run during the awaits above, when this token was not yet in the list it
    // cancels.
    if (disposed_) token.cancel();
    ++runCounter_;
    const QString id = QStringLiteral("on-demand-%1").arg(runCounter_);
    std::optional<InboundSyncResult> result;
    try {
        auto self = shared_from_this();
        auto locked = withLocks(d, [self, d, id, token]() -> QCoro::Task<InboundSyncResult> {
            auto runner = self->runnerFor(d);
            auto running = runner->run(d, self->contextFor(id, token, std::nullopt, nullptr));
            InboundSyncResult out = co_await std::move(running);
            co_return out;
        });
        result = co_await std::move(locked);
    } catch (const SyncCancelledException&) {
        result = InboundSyncResult::blocked(resource, resource);
    } catch (...) {
        Log::e(kLog + QStringLiteral("on-demand ") + resourceName(resource) + QStringLiteral(" failed"), LogError(std::current_exception()));
        result = InboundSyncResult::failure(resource, errorText(std::current_exception()), 1, std::current_exception());
    }
    tokens_.removeAll(token);
    // Alone it cannot tell an outage from its own failure: the next answered pass reads it again.
    if (result->isFailure()) retryFailedOnAnswer_ = true;
    InboundSyncResult copy = *result;
    co_return copy;
}

// The order matters: refuse new work, stop the triggers, cancel, wait, clear the metadata, and
// close the notifications last. A second call returns at once and does not wait for the first.
QCoro::Task<void> InboundSyncEngine::dispose(bool sessionEnded) {
    if (disposed_) co_return;
    disposed_ = true;
    if (timer_) timer_->stop();
    connectivityWatch_.reset();
    for (const auto& t : tokens_) t.cancel();

    auto allDone = std::make_shared<async::Completer<void>>();
    // The limit on the wait below; cancelled once the passes end first, so that no timer and no
    // waiting frame outlive the engine.
    const async::CancelToken waited;
    auto self = shared_from_this();
    // Taken as copies, because runs that end during the wait reset running_ and erase from
    // onDemand_, which would break a loop over the member itself.
    auto started = started_;
    auto running = running_;
    auto onDemand = onDemand_;
    launch([self, allDone, started, running, onDemand]() -> QCoro::Task<void> {
        try {
            if (started) co_await started->wait();
        } catch (...) {
        }
        try {
            if (running) co_await running->wait();
        } catch (...) {
        }
        for (const auto& [r, pending] : onDemand) {
            try {
                co_await pending->wait();
            } catch (...) {
            }
        }
        std::set<ResourceRunner*> seen;
        for (const auto& [policy, runner] : self->deps_.runners) {
            // One runner may serve several policies; the set of addresses has it asked once.
            if (!runner || !seen.insert(runner.get()).second) continue;
            try {
                auto cancelling = runner->cancelAbandonedAttempts();
                co_await std::move(cancelling);
            } catch (...) {
            }
        }
        allDone->complete();
    });
    // Whichever task ends first releases the wait. After five seconds dispose goes on even if a
    // run has not ended; the captured self keeps the engine alive until that run is through.
    launch([allDone, waited]() -> QCoro::Task<void> {
        auto limit = async::delay(std::chrono::seconds(5), waited);
        if (co_await std::move(limit)) allDone->complete();
    });
    co_await allDone->wait();
    waited.cancel();

    // Done after the wait, so runs that ended within it cannot write cursors again behind the
    // clearing.
    if (sessionEnded) {
        try {
            auto clearing = deps_.cursors->clear();
            co_await std::move(clearing);
        } catch (...) {
            Log::e(kLog + QStringLiteral("clearing metadata on dispose failed"), LogError(std::current_exception()));
        }
    }
    // Set last, so passes that end during the wait still deliver their reports and progress.
    closed_ = true;
}

// ---- outcome of a pass ----

bool InboundSyncEngine::isRequiredSatisfied(const SyncResourceDescriptor& d, const InboundSyncResult* result, const CursorMap& cursors,
                                            const SyncPermissionSnapshot& permissions) const {
    // A result from this pass decides alone: a failure counts as open even when an older watermark
    // exists, and so does a skip for any reason other than a lacking permission. The cursor is
    // asked just for resources with no result.
    if (result) return result->isSuccess() || (result->isSkipped() && result->reason == SyncSkipReason::noPermission);
    if (isGatedOut(d, permissions)) return true;
    const auto* c = cursorOf(cursors, d.resource);
    return c && c->lastSuccessfulWatermarkUtc;
}

// The flag is written after every required resource has been found satisfied, and one open
// resource is enough to return false. If the write throws, the pass fails as a whole and does not
// report a completed first load.
QCoro::Task<bool> InboundSyncEngine::finishInitialSync(ResultMap results, CursorMap cursors, SyncPermissionSnapshot permissions) {
    for (const auto& d : deps_.graph->descriptors()) {
        if (!d.requiredForInitialFlow) continue;
        if (!isRequiredSatisfied(d, resultOf(results, d.resource), cursors, permissions)) co_return false;
    }
    auto writing = deps_.cursors->writeInitialSyncCompleted();
    co_await std::move(writing);
    co_return true;
}

// Goes by the order of the descriptors and stops at the first open resource. The text tells apart
// the cases not run, failed, blocked and skipped, and is used when no failure can be found behind
// it.
std::optional<std::pair<SyncResource, QString>> InboundSyncEngine::firstUnfinishedRequired(const ResultMap& results, const CursorMap& cursors,
                                                                                           const SyncPermissionSnapshot& permissions) const {
    for (const auto& d : deps_.graph->descriptors()) {
        if (!d.requiredForInitialFlow) continue;
        const auto* result = resultOf(results, d.resource);
        if (isRequiredSatisfied(d, result, cursors, permissions)) continue;
        QString text;
        if (!result) {
            text = QStringLiteral("was not run in this pass");
        } else if (result->isFailure()) {
            text = result->message;
        } else if (result->isBlocked()) {
            text = QStringLiteral("blocked by ") + resourceName(result->blockedBy);
        } else {
            text = QStringLiteral("skipped: ") + skipReasonName(result->reason);
        }
        return std::make_pair(d.resource, text);
    }
    return std::nullopt;
}

// Follows blockedBy as long as the blocker itself failed or is blocked. Example: A blocked by B, B
// blocked by C, C failed gives C; if C has no result, it gives B. The visited set ends a circle of
// blockers.
SyncResource InboundSyncEngine::rootCauseOf(SyncResource r, const ResultMap& results) const {
    QSet<SyncResource> visited;
    SyncResource current = r;
    while (true) {
        if (visited.contains(current)) return current;
        visited.insert(current);
        const auto* result = resultOf(results, current);
        if (!result || !result->isBlocked() || result->blockedBy == current) return current;
        const auto* blocker = resultOf(results, result->blockedBy);
        if (!blocker || !(blocker->isFailure() || blocker->isBlocked())) return current;
        current = result->blockedBy;
    }
}

InboundSyncFailureReason InboundSyncEngine::reasonFor(const InboundSyncResult* result, const ResultMap& results, const CursorMap& cursors) const {
    if (result && result->isBlocked() && result->blockedBy != result->resource) {
        const auto* blocker = resultOf(results, result->blockedBy);
        const auto* cursor = cursorOf(cursors, result->blockedBy);
        // The blocker has succeeded at some time and still blocks, so what it brought is too old,
        // not missing. A resource blocked by itself does not get here.
        if ((blocker && blocker->isSuccess()) || (cursor && cursor->lastSuccessfulWatermarkUtc)) {
            return InboundSyncFailureReason::stale(displayNameKeyOf(result->blockedBy));
        }
    }
    auto reason = classifyResult(result, [](SyncResource r) { return displayNameKeyOf(r); });
    const bool offline = deps_.connectivity && !deps_.connectivity->isOnline();
    // Connectivity is asked now, not when the request failed. Just a missing answer or a timeout
    // is put down to being offline; other kinds keep their reason, as they say more.
    if (offline && (reason.isKind(InboundSyncFailureKind::noResponse) || reason.isKind(InboundSyncFailureKind::timeout))) {
        return InboundSyncFailureReason::ofKind(InboundSyncFailureKind::offline);
    }
    return reason;
}

// Starts from current_, so the completed count stays where the pass stopped. errorMessage carries
// the display key of the resource, and the text of the failure goes to errorDetails.
InboundSyncProgress InboundSyncEngine::errorProgress(int count, SyncResource r, int attempts, const QString& message,
                                                     InboundSyncFailureReason reason) const {
    const auto& d = deps_.graph->descriptorOf(r);
    auto p = current_;
    p.totalRequests = count;
    p.failureReason = reason;
    p.isAwaitingServer = false;
    p.clearCurrentWork();
    p.currentRequest = d.displayNameKey;
    p.currentRequestUrl = d.endpoint;
    p.errorMessage = d.displayNameKey;
    p.errorDetails = message;
    p.retryAttempts = attempts;
    return p;
}

InboundSyncProgress InboundSyncEngine::progressFor(const SyncPassReport& report, const QSet<SyncResource>& planned, int count,
                                                   const CursorMap& cursors, const SyncPermissionSnapshot& permissions) const {
    // Dependency order names the failure nearest the root when several resources failed. Failures
    // are looked for before unfinished resources, as they are the more direct cause.
    for (auto r : deps_.graph->topologicalOrder()) {
        // A delta run after its bootstrap is not planned, but its failure is the pass's as well.
        if (!planned.contains(r) && !isFollowUp(r)) continue;
        const auto* result = resultOf(report.results, r);
        // The empty maps do no harm: a failed result is not blocked, so reasonFor does not consult
        // them.
        if (result && result->isFailure()) return errorProgress(count, r, result->attempts, result->message, reasonFor(result, {}, {}));
    }
    if (report.phase == SyncPhase::initial && !report.initialSyncCompleted) {
        if (const auto unfinished = firstUnfinishedRequired(report.results, cursors, permissions)) {
            const SyncResource root = rootCauseOf(unfinished->first, report.results);
            const auto* rootResult = resultOf(report.results, root);
            const bool rootFailed = rootResult && rootResult->isFailure();
            // If the chain ends in a failure, its message and attempts are shown. Otherwise the
            // text of the unfinished resource is used, with 0 attempts.
            const QString message = rootFailed ? rootResult->message : unfinished->second;
            const int attempts = rootFailed ? rootResult->attempts : 0;
            return errorProgress(count, root, attempts, message, reasonFor(rootResult, report.results, cursors));
        }
    }
    auto p = current_.clearedFailure();
    p.totalRequests = count;
    // Set to the full count, so the display ends full even if single steps were not counted.
    // isCompleted still follows the report, so a full count alone does not mean a finished first
    // load.
    p.completedRequests = count;
    p.isCompleted = report.initialSyncCompleted;
    p.currentRequest.clear();
    p.isAwaitingServer = false;
    p.clearCurrentWork();
    return p;
}

// nullopt stands for no restriction, and is given when there is no earlier report or nothing in it
// is open. Besides failed and blocked resources it takes the required ones without a result, which
// an early stop leaves behind.
std::optional<QSet<SyncResource>> InboundSyncEngine::resourcesToRetry() const {
    if (!lastReport_) return std::nullopt;
    QSet<SyncResource> set;
    for (const auto& [r, result] : lastReport_->results) {
        if (result.isFailure() || result.isBlocked()) set.insert(r);
    }
    for (const auto& d : deps_.graph->descriptors()) {
        if (d.requiredForInitialFlow && !lastReport_->results.count(d.resource)) set.insert(d.resource);
    }
    if (set.isEmpty()) return std::nullopt;
    // Adds whatever depends on the set, repeating until a round adds nothing, since descriptors
    // need not come in dependency order. Example: listed as C, B, A, with C on B, B on A and A
    // failed: round one adds B, round two C, round three ends it.
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& d : deps_.graph->descriptors()) {
            if (set.contains(d.resource)) continue;
            for (const auto& dep : d.dependsOn) {
                if (set.contains(dep.resource)) {
                    set.insert(d.resource);
                    grew = true;
                    break;
                }
            }
        }
    }
    return set;
}

}  // namespace tovix::sync
