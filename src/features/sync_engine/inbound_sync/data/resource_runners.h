/*
 * Declares four resource runners that share one contract: execute gets a descriptor, a run
 * context, the resource's cursor and the start of the pass, and its task yields a
 * ResourceRunOutcome. Each constructor hands the cursor repository, the clock and the retry delay
 * to BaseResourceRunner and keeps its remaining collaborators itself. The persistence coordinator
 * is held by all four runners, while the cache source belongs to the bootstrap runner alone.
 */
#pragma once

// The runners of the four write policies.

#include "features/sync_engine/inbound_sync/domain/resource_runner.h"

namespace tovix::sync {

// Forward declarations are enough here because the runners only store and move shared_ptr to these
// classes. Code that calls into them needs their full headers.
class InboundSyncPersistenceCoordinator;
class InboundSyncLocalDataSource;
class InboundCacheDataSource;

// The only runner here without a handle on the local data source; beyond what the base holds, it
// has just the coordinator.
class SnapshotResourceRunner : public BaseResourceRunner {
public:
    SnapshotResourceRunner(std::shared_ptr<SyncMetadataRepository> cursors, std::shared_ptr<const SyncClock> clock,
                           std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator, RetryDelay delay = defaultRetryDelay)
        : BaseResourceRunner(std::move(cursors), std::move(clock), std::move(delay)), coordinator_(std::move(coordinator)) {}
    // The arguments are taken by value because a coroutine may suspend and resume after the
    // caller's variables are gone; references would then dangle. The task itself holds only a bare
    // this, so the runner must outlive every task it has started.
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor, QDateTime passStart) override;

private:
    std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator_;
};

class DeltaResourceRunner : public BaseResourceRunner {
public:
    DeltaResourceRunner(std::shared_ptr<SyncMetadataRepository> cursors, std::shared_ptr<const SyncClock> clock,
                        std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator, std::shared_ptr<InboundSyncLocalDataSource> local,
                        RetryDelay delay = defaultRetryDelay)
        : BaseResourceRunner(std::move(cursors), std::move(clock), std::move(delay)), coordinator_(std::move(coordinator)), local_(std::move(local)) {}
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor, QDateTime passStart) override;

    // Both helpers are static and see nothing but their arguments, so they can be called without
    // building a runner. nextWatermarkFor may return an empty optional, and callers have to handle
    // that case.
    static int limitFor(SyncResource r, const SyncLimits& limits);
    static std::optional<QDateTime> nextWatermarkFor(const SyncResourceDescriptor& d, const InboundSyncCursor& cursor, const QDateTime& passStart,
                                                     const std::optional<QDateTime>& latestSeen);

private:
    QCoro::Task<ResourceRunOutcome> executePages(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor, QDateTime passStart,
                                                 int pagesPerWrite);
    // Unlike executePages this takes no passStart, so that instant cannot influence its result.
    // The cursor it receives carries a last row id as well as the watermarks.
    QCoro::Task<ResourceRunOutcome> executeByPosition(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor);

    std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator_;
    std::shared_ptr<InboundSyncLocalDataSource> local_;
};

class ReconcileResourceRunner : public BaseResourceRunner {
public:
    ReconcileResourceRunner(std::shared_ptr<SyncMetadataRepository> cursors, std::shared_ptr<const SyncClock> clock,
                            std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator, std::shared_ptr<InboundSyncLocalDataSource> local,
                            RetryDelay delay = defaultRetryDelay)
        : BaseResourceRunner(std::move(cursors), std::move(clock), std::move(delay)), coordinator_(std::move(coordinator)), local_(std::move(local)) {}
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor, QDateTime passStart) override;

private:
    std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator_;
    std::shared_ptr<InboundSyncLocalDataSource> local_;
};

class BootstrapResourceRunner : public BaseResourceRunner {
public:
    // The set of resources is moved in and owned by the runner, so changes the creator makes to
    // its own set afterwards have no effect here.
    BootstrapResourceRunner(std::shared_ptr<SyncMetadataRepository> cursors, std::shared_ptr<const SyncClock> clock,
                            std::shared_ptr<InboundCacheDataSource> cache, std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator,
                            std::shared_ptr<InboundSyncLocalDataSource> local, QSet<SyncResource> deltasPagedByPosition,
                            RetryDelay delay = defaultRetryDelay)
        : BaseResourceRunner(std::move(cursors), std::move(clock), std::move(delay)),
          cache_(std::move(cache)),
          coordinator_(std::move(coordinator)),
          local_(std::move(local)),
          byPosition_(std::move(deltasPagedByPosition)) {}
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor d, SyncRunContext c, InboundSyncCursor cursor, QDateTime passStart) override;

private:
    // Neither helper receives the cursor that execute was given. recoverFromMissingCache also
    // takes a bare SyncResource instead of a descriptor.
    QCoro::Task<ResourceRunOutcome> load(SyncResourceDescriptor d, SyncRunContext c, QDateTime passStart);
    QCoro::Task<ResourceRunOutcome> recoverFromMissingCache(SyncResource bootstrap, SyncRunContext c, QDateTime passStart);

    std::shared_ptr<InboundCacheDataSource> cache_;
    std::shared_ptr<InboundSyncPersistenceCoordinator> coordinator_;
    std::shared_ptr<InboundSyncLocalDataSource> local_;
    QSet<SyncResource> byPosition_;
};

}  // namespace tovix::sync
