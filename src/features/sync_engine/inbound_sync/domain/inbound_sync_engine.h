#pragma once

// The one object that downloads server data into the local store, in passes planned from the
// registry and run level by level through the runner of each resource's write policy.

#include "core/async/completer.h"
#include "core/async/subscription.h"
#include "features/sync_engine/inbound_sync/domain/resource_runner.h"
#include "features/sync_engine/inbound_sync/domain/sync_planning.h"
#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <QCoroTask>

#include <memory>

class QTimer;

namespace tovix::sync {

class SyncMetadataRepository;
class SyncPermissionRepository;
class SyncConnectivity;
class LegacyLocalStorageMigrationAdapter;
class SyncSemaphore;

struct InboundSyncEngineDeps {
    std::shared_ptr<const SyncClock> clock;
    std::shared_ptr<SyncConnectivity> connectivity;
    std::shared_ptr<const SyncResourceGraph> graph;
    std::shared_ptr<LegacyLocalStorageMigrationAdapter> migration;  // may be empty
    std::shared_ptr<SyncMetadataRepository> cursors;
    std::shared_ptr<SyncPermissionRepository> permissions;
    std::function<SyncLimits()> readLimits;
    std::map<SyncWritePolicy, std::shared_ptr<ResourceRunner>> runners;
    std::chrono::milliseconds period{15000};
};

class InboundSyncEngine : public std::enable_shared_from_this<InboundSyncEngine> {
public:
    explicit InboundSyncEngine(InboundSyncEngineDeps deps);
    ~InboundSyncEngine();

    QCoro::Task<void> start();
    QCoro::Task<bool> readInitialSyncCompleted();
    QCoro::Task<SyncPassReport> runPeriodicPass();
    QCoro::Task<SyncPassReport> runInitialSync(bool force = false);
    QCoro::Task<InboundSyncResult> runResource(SyncResource resource, bool force = false);
    // Stops the engine. The cursors are cleared only when the session really ended (sign-out
    // or an uncurable 401), never when the program merely exits.
    QCoro::Task<void> dispose(bool sessionEnded = false);

    [[nodiscard]] Subscription onPass(std::function<void(const SyncPassReport&)> fn) { return passes_.subscribe(std::move(fn)); }
    [[nodiscard]] Subscription onProgress(std::function<void(const InboundSyncProgress&)> fn) { return progress_.subscribe(std::move(fn)); }
    InboundSyncProgress currentProgress() const { return current_; }
    std::optional<SyncPassReport> lastReport() const { return lastReport_; }
    bool isDisposed() const { return disposed_; }

private:
    struct StageRun {
        bool awaitingServer = false;
        qint64 rows = 0;
        qint64 rowsTotal = 0;
        bool buildFollows = false;
        int buildParts = 0;
        int buildPartsTotal = 0;
        bool copyingLog = false;
    };
    using Pending = std::shared_ptr<async::Completer<SyncPassReport>>;

    QCoro::Task<void> doStart();
    // The machine is online again or the service answers again.
    void serviceAnswersAgain();
    QCoro::Task<void> refreshRuntimeState();
    QCoro::Task<SyncPermissionSnapshot> readPermissions();
    QCoro::Task<bool> readFlagInsidePass();
    void guard(std::function<QCoro::Task<SyncPassReport>()> action);
    QCoro::Task<SyncPassReport> runPass(SyncPhase phase, bool force, std::optional<QSet<SyncResource>> filter);
    Pending startPass(SyncPhase phase, bool force, std::optional<QSet<SyncResource>> filter);
    QCoro::Task<SyncPassReport> chainPass(Pending running, bool force, std::optional<QSet<SyncResource>> filter);
    QCoro::Task<SyncPassReport> guardedPass(SyncPhase phase, bool force, std::optional<QSet<SyncResource>> filter);
    QCoro::Task<SyncPassReport> executePass(bool force, std::optional<QSet<SyncResource>> filter, SyncPhase phase);
    QCoro::Task<void> runLevel(QList<SyncResource> level, CursorMap* cursors, QString passId, SyncPermissionSnapshot permissions,
                               QSet<SyncResource> planned, ResultMap* results, SyncCancellationToken token);
    // A resource's result when it is not run at all: gated out by the permissions, or blocked by
    // what it depends on; none when it is to run.
    std::optional<InboundSyncResult> settledWithoutRun(const SyncResourceDescriptor& d, const SyncPermissionSnapshot& permissions,
                                                       const CursorMap& cursors, const ResultMap& results, const QSet<SyncResource>& planned) const;
    QCoro::Task<InboundSyncResult> runResourceGuarded(SyncResource resource, QString passId, SyncCancellationToken token);
    QCoro::Task<void> chainBootstrapDelta(SyncResource resource, QSet<SyncResource> planned, ResultMap* results, QString passId,
                                          SyncCancellationToken token);
    QCoro::Task<InboundSyncResult> withLocks(const SyncResourceDescriptor& d, std::function<QCoro::Task<InboundSyncResult>()> action);
    QCoro::Task<InboundSyncResult> runSingleResource(SyncResource resource, bool force);
    std::shared_ptr<SyncSemaphore> lockFor(SyncResource r);
    std::shared_ptr<ResourceRunner> runnerFor(const SyncResourceDescriptor& d) const;
    SyncRunContext contextFor(const QString& passId, const SyncCancellationToken& token, std::optional<SyncResource> stageResource,
                              std::shared_ptr<StageRun> stage);
    void enterStage(SyncResource r, const std::shared_ptr<StageRun>& run);
    void leaveStage(SyncResource r, const std::shared_ptr<StageRun>& run);
    void reportAwaitingServer(SyncResource r, const std::shared_ptr<StageRun>& run, bool value);
    void reportRows(SyncResource r, const std::shared_ptr<StageRun>& run, qint64 done, qint64 total);
    void reportBuild(SyncResource r, const std::shared_ptr<StageRun>& run, int done, int total);
    void reportLogCopy(SyncResource r, const std::shared_ptr<StageRun>& run);
    InboundSyncProgress withStage(InboundSyncProgress p) const;
    void publishProgress(const InboundSyncProgress& p);
    SyncPassReport emptyReport(SyncPhase phase) const;

    // Outcome of a pass.
    QCoro::Task<bool> finishInitialSync(ResultMap results, CursorMap cursors, SyncPermissionSnapshot permissions);
    bool isRequiredSatisfied(const SyncResourceDescriptor& d, const InboundSyncResult* result, const CursorMap& cursors,
                             const SyncPermissionSnapshot& permissions) const;
    std::optional<std::pair<SyncResource, QString>> firstUnfinishedRequired(const ResultMap& results, const CursorMap& cursors,
                                                                            const SyncPermissionSnapshot& permissions) const;
    SyncResource rootCauseOf(SyncResource r, const ResultMap& results) const;
    InboundSyncProgress progressFor(const SyncPassReport& report, const QSet<SyncResource>& planned, int count, const CursorMap& cursors,
                                    const SyncPermissionSnapshot& permissions) const;
    InboundSyncProgress errorProgress(int count, SyncResource r, int attempts, const QString& message, InboundSyncFailureReason reason) const;
    InboundSyncFailureReason reasonFor(const InboundSyncResult* result, const ResultMap& results, const CursorMap& cursors) const;
    std::optional<QSet<SyncResource>> resourcesToRetry() const;
    // Keeps failedWhenReadAgain_ after a level: a failure when read again on an answer is kept,
    // any other run ends it.
    void noteReadAgain(const ResultMap& results, const QSet<SyncResource>& readAgain);

public:
    // For the first-load view and the tests.
    static bool hasRequiredFailure(const SyncResourceGraph& graph, const ResultMap& results);

private:
    InboundSyncEngineDeps deps_;
    SyncDependencyEvaluator evaluator_;
    SyncScheduler scheduler_;
    std::shared_ptr<SyncSemaphore> concurrency_;
    std::shared_ptr<SyncSemaphore> exclusive_;
    std::map<SyncResource, std::shared_ptr<SyncSemaphore>> resourceLocks_;
    Listeners<InboundSyncProgress> progress_;
    Listeners<SyncPassReport> passes_;
    std::map<SyncResource, std::shared_ptr<async::Completer<InboundSyncResult>>> onDemand_;
    QList<SyncCancellationToken> tokens_;
    QList<std::pair<SyncResource, std::shared_ptr<StageRun>>> stages_;
    std::unique_ptr<QTimer> timer_;
    std::shared_ptr<void> connectivityWatch_;
    std::shared_ptr<async::Completer<void>> started_;
    Pending running_;
    std::optional<SyncPhase> runningPhase_;
    std::optional<SyncPassReport> lastReport_;
    InboundSyncProgress current_;
    SyncLimits limits_;
    Seconds serverOffset_{0};
    int runCounter_ = 0;
    // Armed at the start and by a pass whose every run failed; the next pass with an answer
    // reads again whatever is failing.
    bool retryFailedOnAnswer_ = true;
    // The service answered again since the last periodic pass began; one that is running stays
    // armed for the pass that follows.
    bool serviceAnswered_ = false;
    // Failed when last read again on an answer of the service: failing on its own, it waits out
    // its backoff rather than being read on every answer (the service's own failures during an
    // outage, its probes' included, mark nothing).
    QSet<SyncResource> failedWhenReadAgain_;
    bool disposed_ = false;
    bool publishing_ = false;
    // First loads asked for while another pass runs: they wait for it, and meanwhile the step
    // that pass is on is what they show.
    int waitingFirstLoads_ = 0;
    bool closed_ = false;
};

}  // namespace tovix::sync
