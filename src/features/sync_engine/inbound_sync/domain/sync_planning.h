#pragma once

// The dependency graph of the registry, the scheduler that plans a pass in levels, and the
// blocker test made when a planned resource is about to start.

#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <memory>

namespace tovix::sync {

struct SyncPlan {
    QList<QList<SyncResource>> levels;
    std::map<SyncResource, SyncSkipReason> skipped;
    QSet<SyncResource> notDue;
    QList<SyncResource> resources() const;
    QString toString() const;
};

class SyncResourceGraph {
public:
    // Throws SyncGraphException on a duplicate, a self edge, an unregistered target or a cycle.
    explicit SyncResourceGraph(QList<SyncResourceDescriptor> descriptors);

    const SyncResourceDescriptor& descriptorOf(SyncResource r) const;
    bool contains(SyncResource r) const { return index_.contains(r); }
    const QList<SyncResourceDescriptor>& descriptors() const { return descriptors_; }
    QList<SyncResource> topologicalOrder() const { return order_; }
    QList<QList<SyncResource>> buildLevels(const QSet<SyncResource>& resources) const;
    QSet<SyncResource> deltasPagedByPosition() const;

private:
    QList<SyncResource> edgesOf(const SyncResourceDescriptor& d) const;

    QList<SyncResourceDescriptor> descriptors_;
    QHash<SyncResource, int> index_;
    QList<SyncResource> order_;
};

// The stored cursor of a resource, or null when it has none yet.
const InboundSyncCursor* cursorOf(const CursorMap& cursors, SyncResource r);

Seconds backoffFor(qint64 consecutiveFailures);
bool isGatedOut(const SyncResourceDescriptor& d, const SyncPermissionSnapshot& permissions);

class SyncScheduler {
public:
    SyncScheduler(std::shared_ptr<const SyncResourceGraph> graph, std::shared_ptr<const SyncClock> clock)
        : graph_(std::move(graph)), clock_(std::move(clock)) {}

    SyncPlan plan(bool force, bool initialSyncCompleted, const CursorMap& cursors, const std::optional<QSet<SyncResource>>& filter,
                  const SyncPermissionSnapshot& permissions, SyncPhase phase) const;

private:
    bool isDue(const SyncResourceDescriptor& d, const InboundSyncCursor* cursor, bool force, bool initialSyncCompleted, SyncPhase phase) const;

    std::shared_ptr<const SyncResourceGraph> graph_;
    std::shared_ptr<const SyncClock> clock_;
};

class SyncDependencyEvaluator {
public:
    explicit SyncDependencyEvaluator(std::shared_ptr<const SyncClock> clock) : clock_(std::move(clock)) {}
    std::optional<SyncResource> findBlocker(const SyncResourceDescriptor& d, const CursorMap& cursors, const ResultMap& results,
                                            const QSet<SyncResource>& planned) const;

private:
    std::shared_ptr<const SyncClock> clock_;
};

}  // namespace tovix::sync
