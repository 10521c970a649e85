/*
 * Turns the resource descriptors into an ordered, validated graph and decides which resources a
 * pass runs, skips or leaves for later. The graph is built and checked once in its constructor;
 * the scheduler then filters its descriptors by phase, permission and due time and asks it to
 * group what is left into levels. The evaluator is the later test: given the cursors and the
 * results gathered so far, it names the prerequisite that still holds a resource back. Times come
 * from the injected clock.
 */
#include "features/sync_engine/inbound_sync/domain/sync_planning.h"

#include <algorithm>

namespace tovix::sync {

namespace {

// The lists sorted here are filled from a QSet, whose iteration order is not fixed. Sorting by
// enum value makes levels and error texts the same on every run.
void sortByDeclaration(QList<SyncResource>& list) {
    std::sort(list.begin(), list.end(), [](SyncResource a, SyncResource b) { return int(a) < int(b); });
}

QString joinNames(const QList<SyncResource>& list) {
    QStringList names;
    for (auto r : list) names << resourceName(r);
    return names.join(QStringLiteral(", "));
}

}  // namespace

// The pointer leads into the map itself, so it is usable only while that entry exists.
const InboundSyncCursor* cursorOf(const CursorMap& cursors, SyncResource r) {
    auto it = cursors.find(r);
    return it == cursors.end() ? nullptr : &it->second;
}

QList<SyncResource> SyncPlan::resources() const {
    QList<SyncResource> out;
    for (const auto& level : levels) out += level;
    return out;
}

QString SyncPlan::toString() const {
    QStringList ls;
    for (const auto& level : levels) ls << QStringLiteral("[") + joinNames(level) + QStringLiteral("]");
    return QStringLiteral("SyncPlan(levels: [%1], skipped: %2, notDue: %3)").arg(ls.join(QStringLiteral(", "))).arg(skipped.size()).arg(notDue.size());
}

SyncResourceGraph::SyncResourceGraph(QList<SyncResourceDescriptor> descriptors) : descriptors_(std::move(descriptors)) {
    // The index is filled completely before edges are checked, so a descriptor may name a target
    // that is declared further down the list.
    for (int i = 0; i < descriptors_.size(); ++i) {
        const auto r = descriptors_[i].resource;
        if (index_.contains(r)) throw SyncGraphException(QStringLiteral("duplicate descriptor for ") + resourceName(r));
        index_.insert(r, i);
    }
    for (const auto& d : descriptors_) {
        auto check = [&](SyncResource target, const char* via) {
            if (target == d.resource) {
                throw SyncGraphException(resourceName(d.resource) + QStringLiteral(" declares a self edge via ") + QLatin1String(via));
            }
            if (!index_.contains(target)) {
                throw SyncGraphException(resourceName(d.resource) + QStringLiteral(" declares ") + QLatin1String(via) +
                                         QStringLiteral(" on unregistered ") + resourceName(target));
            }
        };
        for (const auto& dep : d.dependsOn) check(dep.resource, "dependsOn");
        for (auto a : d.after) check(a, "after");
    }
    // Layering the whole set is also the cycle test, since buildLevels throws when it gets stuck.
    // It reads index_ and descriptors_, so both must be ready by now.
    QSet<SyncResource> all;
    for (const auto& d : descriptors_) all.insert(d.resource);
    for (const auto& level : buildLevels(all)) order_ += level;
}

const SyncResourceDescriptor& SyncResourceGraph::descriptorOf(SyncResource r) const {
    auto it = index_.constFind(r);
    if (it == index_.constEnd()) throw SyncGraphException(QStringLiteral("no descriptor registered for ") + resourceName(r));
    return descriptors_[*it];
}

QList<SyncResource> SyncResourceGraph::edgesOf(const SyncResourceDescriptor& d) const {
    QList<SyncResource> out;
    for (const auto& dep : d.dependsOn) out.push_back(dep.resource);
    out += d.after;
    return out;
}

// Peels the set in rounds: each round takes the resources with no edge into what remains. If B
// depends on A and C comes after both, the result is [A], [B], [C]. An edge to a resource outside
// the given set counts as met, so a partial set can still be layered.
QList<QList<SyncResource>> SyncResourceGraph::buildLevels(const QSet<SyncResource>& resources) const {
    QSet<SyncResource> remaining;
    for (auto r : resources) {
        if (contains(r)) remaining.insert(r);
    }
    QList<QList<SyncResource>> levels;
    while (!remaining.isEmpty()) {
        QList<SyncResource> ready;
        for (auto r : remaining) {
            const auto edges = edgesOf(descriptorOf(r));
            if (std::none_of(edges.begin(), edges.end(), [&](SyncResource e) { return remaining.contains(e); })) ready.push_back(r);
        }
        // Every remaining resource waits for another one, so a cycle exists. The names listed may
        // include resources that merely depend on the cycle.
        if (ready.isEmpty()) {
            QList<SyncResource> rest(remaining.begin(), remaining.end());
            sortByDeclaration(rest);
            throw SyncGraphException(QStringLiteral("cycle detected among ") + joinNames(rest));
        }
        sortByDeclaration(ready);
        // Removal waits until the round is collected; otherwise a resource could join the same
        // level as the one it must follow.
        for (auto r : ready) remaining.remove(r);
        levels.push_back(ready);
    }
    return levels;
}

// Goes by the keysetPagination flag alone and does not test what kind of resource carries it.
QSet<SyncResource> SyncResourceGraph::deltasPagedByPosition() const {
    QSet<SyncResource> out;
    for (const auto& d : descriptors_) {
        if (d.keysetPagination) out.insert(d.resource);
    }
    return out;
}

// Fibonacci steps of 30 seconds with a ceiling of 900: failures 1 to 7 give 30, 60, 90, 150, 240,
// 390 and 630, and from 8 on (30 * 34 = 1020) the result is 900. Returning inside the loop also
// keeps a large count from overflowing the sum.
Seconds backoffFor(qint64 n) {
    if (n < 1) return Seconds(0);
    qint64 a = 1, b = 1;  // the sequence 1, 2, 3, 5, ...: drop the first 1
    for (qint64 i = 1; i < n; ++i) {
        const qint64 next = a + b;
        a = b;
        b = next;
        if (30 * b >= 900) return Seconds(900);
    }
    const qint64 term = n == 1 ? 1 : b;
    return Seconds(std::min<qint64>(30 * term, 900));
}

// A resource without a gate is let through, and so is every resource while the permissions are not
// loaded yet.
bool isGatedOut(const SyncResourceDescriptor& d, const SyncPermissionSnapshot& permissions) {
    return d.permission && permissions.loaded && !d.permission(permissions);
}

bool SyncScheduler::isDue(const SyncResourceDescriptor& d, const InboundSyncCursor* cursor, bool force, bool initialSyncCompleted,
                          SyncPhase phase) const {
    // These tests come before force, so a forced pass does not repeat a one-shot that already has
    // a watermark. Outside the initial phase a one-shot also waits until the initial sync is
    // complete.
    if (d.oneShot) {
        if (cursor && cursor->lastSuccessfulWatermarkUtc) return false;
        if (phase != SyncPhase::initial && !initialSyncCompleted) return false;
    }
    if (force || phase == SyncPhase::initial) return true;
    if (!cursor || !cursor->lastAttemptAt) return true;
    // The longer wait wins: with a cadence of 60 seconds and 3 failures the backoff of 90 applies,
    // counted from the last attempt and not from the last success.
    const Seconds interval = std::max(d.cadence.value_or(Seconds(0)), backoffFor(cursor->consecutiveFailures));
    return clock_->nowUtc() >= cursor->lastAttemptAt->toUTC().addSecs(interval.count());
}

SyncPlan SyncScheduler::plan(bool force, bool initialSyncCompleted, const CursorMap& cursors, const std::optional<QSet<SyncResource>>& filter,
                             const SyncPermissionSnapshot& permissions, SyncPhase phase) const {
    QSet<SyncResource> candidates;
    for (const auto& d : graph_->descriptors()) {
        const bool phaseOk = phase == SyncPhase::initial ? d.requiredForInitialFlow : d.cadence.has_value();
        if (!phaseOk) continue;
        if (filter && !filter->contains(d.resource)) continue;
        candidates.insert(d.resource);
    }
    SyncPlan plan;
    if (candidates.isEmpty()) return plan;
    QList<SyncResource> eligible;
    // Walking in topological order means a prerequisite's skip is already recorded when its
    // dependents are tested, so a missing permission spreads down the whole chain. Only dependsOn
    // spreads it; an after edge just orders. A prerequisite that is filtered out or not due does
    // not cause a skip.
    for (auto r : graph_->topologicalOrder()) {
        if (!candidates.contains(r)) continue;
        const auto& d = graph_->descriptorOf(r);
        if (isGatedOut(d, permissions)) {
            plan.skipped[r] = SyncSkipReason::noPermission;
            continue;
        }
        const bool missing = std::any_of(d.dependsOn.begin(), d.dependsOn.end(), [&](const SyncDependency& dep) { return plan.skipped.count(dep.resource) > 0; });
        if (missing) {
            plan.skipped[r] = SyncSkipReason::prerequisiteMissing;
            continue;
        }
        eligible.push_back(r);
    }
    QSet<SyncResource> due;
    for (auto r : eligible) {
        if (isDue(graph_->descriptorOf(r), cursorOf(cursors, r), force, initialSyncCompleted, phase)) {
            due.insert(r);
        } else {
            plan.notDue.insert(r);
        }
    }
    plan.levels = graph_->buildLevels(due);
    return plan;
}

std::optional<SyncResource> SyncDependencyEvaluator::findBlocker(const SyncResourceDescriptor& d, const CursorMap& cursors,
                                                                 const ResultMap& results, const QSet<SyncResource>& planned) const {
    for (const auto& dep : d.dependsOn) {
        const auto* cursor = cursorOf(cursors, dep.resource);
        const bool everSucceeded = cursor && cursor->lastSuccessfulWatermarkUtc;
        bool satisfied = false;
        // A prerequisite in this pass is judged by its result first, and a success without a
        // watermark is not enough. Failing that, maxAge refuses even if an earlier run is recent,
        // while other freshness values accept an earlier success.
        if (planned.contains(dep.resource)) {
            auto it = results.find(dep.resource);
            if (it != results.end() && it->second.isSuccess() && it->second.watermark) {
                satisfied = true;
            } else if (dep.freshness == DependencyFreshness::maxAge) {
                satisfied = false;
            } else {
                satisfied = everSucceeded;
            }
        } else if (dep.freshness == DependencyFreshness::everSucceeded) {
            satisfied = everSucceeded;
        } else if (dep.freshness == DependencyFreshness::maxAge) {
            // Measured on the engine's clock, so that tests can move time.
            satisfied = cursor && cursor->lastFinishedAt && dep.maxAge &&
                        cursor->lastFinishedAt->toUTC().msecsTo(clock_->nowUtc()) <= qint64(dep.maxAge->count()) * 1000;
        }
        // Reports the first unmet prerequisite in declaration order. One that is not planned and
        // has neither of the two freshness values handled above stays unmet.
        if (!satisfied) return dep.resource;
    }
    return std::nullopt;
}

}  // namespace tovix::sync
