/*
 * Derives what the user sees about each entity from the operations still in the queue. Free
 * functions map operations to statuses and refusal codes, the snapshot answers lookups and counts
 * on those maps, and the reader rebuilds the snapshot when the queue reports a change. Control
 * runs from the change callback through refresh() to rebuild(), which replaces current_ and then
 * notifies the listeners. Overlapping requests share one running loop, so rebuilds do not run side
 * by side.
 */
#include "features/sync_engine/domain/outbound_status_reader.h"

#include "core/debugging/log.h"

#include <QCoreApplication>
#include <QSet>

#include <set>

namespace tovix {

QString outboundEntityStatusName(OutboundEntityStatus status) {
    switch (status) {
    case OutboundEntityStatus::notQueued: return QStringLiteral("notQueued");
    case OutboundEntityStatus::synced: return QStringLiteral("synced");
    case OutboundEntityStatus::sending: return QStringLiteral("sending");
    case OutboundEntityStatus::blocked: return QStringLiteral("blocked");
    case OutboundEntityStatus::blockedByConflict: return QStringLiteral("blockedByConflict");
    case OutboundEntityStatus::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum, which yields an empty name.
    return {};
}

OutboundEntityStatus outboundStatusOfOperation(const OutboundOperation& op) {
    switch (op.status) {
    case OutboundOperationStatus::failedPermanent: return OutboundEntityStatus::failed;
    case OutboundOperationStatus::blocked: return OutboundEntityStatus::blocked;
    case OutboundOperationStatus::pending:
    case OutboundOperationStatus::running:
    case OutboundOperationStatus::retryWait: return OutboundEntityStatus::sending;
    case OutboundOperationStatus::succeeded:
    case OutboundOperationStatus::cancelled: return OutboundEntityStatus::synced;
    }
    return OutboundEntityStatus::notQueued;
}

namespace {

OutboundEntityKey keyOf(const OutboundOperation& op) { return {op.entityId, op.entityKind()}; }

}  // namespace

// Works in two steps: first it finds the operations that wait, directly or through others, on a
// permanently failed one, then it folds the operations of each entity into one status.
OutboundEntityStatuses outboundStatusesByEntityId(const QList<OutboundOperation>& operations) {
    QSet<QString> stuckOps;
    std::set<OutboundEntityKey> stuckEntities;
    for (const auto& op : operations) {
        if (op.status != OutboundOperationStatus::failedPermanent) continue;
        stuckOps.insert(op.operationId);
        stuckEntities.insert(keyOf(op));
    }
    auto waitsOnStuck = [&](const OutboundOperation& op) {
        for (const auto& dep : op.dependencies) {
            if (const auto* o = dep.asOperation(); o && stuckOps.contains(o->operationId)) return true;
            if (const auto* e = dep.asEntity()) {
                // Any entity type other than customer is looked up as a product.
                const auto kind = e->entityType == OutboundEntityType::customer ? OutboundEntityKind::customer : OutboundEntityKind::product;
                if (stuckEntities.count({e->entityId, kind})) return true;
            }
        }
        return false;
    };
    // Repeats until a round adds nothing, because an operation may be listed before the one it
    // waits on. If A failed, B waits on A, C waits on B and the list is C, B, A, the first round
    // marks B, the second marks C and the third ends the loop. Marked operations are skipped, so
    // dependency loops end too.
    for (bool added = true; added;) {
        added = false;
        for (const auto& op : operations) {
            if (op.status != OutboundOperationStatus::blocked || stuckOps.contains(op.operationId) || !waitsOnStuck(op)) continue;
            stuckOps.insert(op.operationId);
            stuckEntities.insert(keyOf(op));
            added = true;
        }
    }
    OutboundEntityStatuses out;
    for (const auto& op : operations) {
        const auto status = op.status == OutboundOperationStatus::blocked && stuckOps.contains(op.operationId) ? OutboundEntityStatus::blockedByConflict
                                                                                                               : outboundStatusOfOperation(op);
        auto& slot = out.try_emplace(keyOf(op), OutboundEntityStatus::notQueued).first->second;
        // The highest enum value wins when an entity has several operations, so the declaration
        // order of OutboundEntityStatus acts as a ranking. Reordering that enum changes the
        // results here.
        if (int(status) > int(slot)) slot = status;
    }
    return out;
}

// When several failed operations of one entity carry a code, the one latest in the list is kept.
// Failures without a code leave no entry.
std::map<OutboundEntityKey, QString> outboundRefusalCodesByEntityId(const QList<OutboundOperation>& operations) {
    std::map<OutboundEntityKey, QString> out;
    for (const auto& op : operations)
        if (op.status == OutboundOperationStatus::failedPermanent && op.lastErrorCode && !op.lastErrorCode->isEmpty()) out[keyOf(op)] = *op.lastErrorCode;
    return out;
}

// The fallback covers both a missing id and an entity the queue holds nothing for, so callers
// cannot tell these two apart.
OutboundEntityStatus OutboundStatusSnapshot::of(const std::optional<QString>& entityId, OutboundEntityKind kind, OutboundEntityStatus fallback) const {
    if (!entityId || entityId->isEmpty()) return fallback;
    const auto it = statuses_.find({*entityId, kind});
    return it == statuses_.end() ? fallback : it->second;
}

OutboundEntityStatus OutboundStatusSnapshot::createOf(const std::optional<QString>& orderId, OutboundEntityStatus fallback) const {
    if (!orderId || orderId->isEmpty()) return fallback;
    const auto it = creations_.find({*orderId, OutboundEntityKind::order});
    return it == creations_.end() ? fallback : it->second;
}

QHash<QString, OutboundEntityStatus> OutboundStatusSnapshot::statusesOf() const {
    QHash<QString, OutboundEntityStatus> out;
    for (const auto& [key, status] : statuses_)
        if (key.kind == OutboundEntityKind::product && !key.entityId.isEmpty()) out.insert(key.entityId, status);
    return out;
}

std::optional<QString> OutboundStatusSnapshot::refusalCodeOf(const std::optional<QString>& productId) const {
    if (!productId || productId->isEmpty()) return std::nullopt;
    const auto it = refusals_.find({*productId, OutboundEntityKind::product});
    if (it == refusals_.end()) return std::nullopt;
    return it->second;
}

OutboundStatusCounts OutboundStatusSnapshot::count(const QList<OutboundStatusRecord>& records, OutboundEntityKind kind) const {
    OutboundStatusCounts out;
    for (const auto& r : records) {
        // What the queue holds overrides what the record says. A record without an id, or one the
        // queue does not know, keeps its recorded status.
        std::optional<OutboundEntityStatus> held;
        if (r.entityId && !r.entityId->isEmpty()) {
            const auto it = statuses_.find({*r.entityId, kind});
            if (it != statuses_.end()) held = it->second;
        }
        const auto group = syncGroupOf(held.value_or(r.recorded));
        // A status that belongs to no group is left out of all the counts, so the totals may be
        // lower than the number of records.
        if (!group) continue;
        switch (*group) {
        case OutboundSyncGroup::synced: out.synced += 1; break;
        case OutboundSyncGroup::syncError: out.needsAttention += 1; break;
        case OutboundSyncGroup::notSynced:
            out.onItsWay += 1;
            // beingSent is a part of onItsWay, not an addition to it. Before the first snapshot is
            // taken takenAt_ is empty and nothing is known of the queue, so each unsynced record
            // counts as being sent.
            if (held || !takenAt_) out.beingSent += 1;
            break;
        }
    }
    return out;
}

OutboundStatusReader::OutboundStatusReader(std::shared_ptr<OutboundQueueRepository> queue, std::shared_ptr<SyncClock> clock,
                                           std::function<QString()> companyId)
    : queue_(std::move(queue)), clock_(std::move(clock)), companyId_(std::move(companyId)) {}

QCoro::Task<void> OutboundStatusReader::start() {
    if (started_ || disposed_) co_return;
    started_ = true;
    changes_ = queue_->changes(
        [this] {
            // Read once the write that changed the queue has been answered: the writer's next
            // step (a payment's) goes to the database ahead of this read, not behind it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak = weak_from_this()] {
                    if (auto self = weak.lock()) self->refresh();
                },
                Qt::QueuedConnection);
        },
        [](std::exception_ptr e) { Log::e(QStringLiteral("OutboundStatusReader: rebuilding the snapshot failed"), LogError(e)); });
    // The subscription above comes first, so a change that arrives while the first snapshot loads
    // still triggers a rebuild.
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> OutboundStatusReader::refresh() {
    if (disposed_) co_return;
    // A call during a rebuild only leaves a request and returns, so its caller resumes before the
    // new snapshot is ready.
    if (rebuilding_) {
        rebuildRequested_ = true;
        co_return;
    }
    // Holds the reader alive across the awaits below, as the queued callback drops its own
    // reference as soon as refresh() suspends.
    auto keep = weak_from_this().lock();
    rebuilding_ = true;
    do {
        // Cleared before the load, not after it: a request made while the load is under way must
        // survive to cause another round.
        rebuildRequested_ = false;
        auto building = rebuild();
        co_await std::move(building);
    } while (rebuildRequested_ && !disposed_);
    rebuilding_ = false;
}

QCoro::Task<void> OutboundStatusReader::rebuild() {
    std::exception_ptr failure;
    try {
        auto loading = queue_->loadUnresolved(companyId_ ? companyId_() : QString());
        const auto unresolved = co_await std::move(loading);
        QList<OutboundOperation> creates;
        // Edits and deletes are left out so that createOf() reports on the creation of an order
        // even while a later edit of it is stuck.
        for (const auto& op : unresolved)
            if (op.kind != OutboundOperationKind::orderEdit && op.kind != OutboundOperationKind::orderDelete) creates.push_back(op);
        OutboundStatusSnapshot next(clock_->nowUtc(), outboundStatusesByEntityId(unresolved), outboundStatusesByEntityId(creates),
                                    outboundRefusalCodesByEntityId(unresolved));
        // Replaced before the listeners run, so one that calls read() sees the snapshot it was
        // just handed. A failed load never gets here and leaves the previous snapshot in place.
        current_ = next;
        if (!disposed_) listeners_.notify(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(QStringLiteral("OutboundStatusReader: rebuilding the snapshot failed"), LogError(failure));
}

Subscription OutboundStatusReader::snapshots(std::function<void(const OutboundStatusSnapshot&)> fn) {
    // The current snapshot is delivered even after dispose(), but then an empty subscription is
    // returned.
    fn(current_);
    if (disposed_) return {};
    return listeners_.subscribe(std::move(fn));
}

// A rebuild already under way may still finish and replace current_, but it notifies nobody.
void OutboundStatusReader::dispose() {
    if (disposed_) return;
    disposed_ = true;
    changes_.reset();
    listeners_ = {};
}

}  // namespace tovix
