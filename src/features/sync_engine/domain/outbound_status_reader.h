/*
 * Declares the values and interfaces through which the app learns how far each entity has come in
 * the outbound queue. Snapshots are plain comparable values, so a listener can keep a copy or
 * compare two of them. Consumers depend on the abstract OutboundStatusSnapshots, while the owner
 * of OutboundStatusReader calls start() and dispose().
 */
#pragma once

// Per-entity sync statuses built from the unresolved queue: one immutable snapshot, rebuilt on
// every queue change and published to listeners.

#include "core/shared_ui/status/outbound_entity_status.h"
#include "core/async/subscription.h"
#include "features/sync_engine/domain/models/outbound_operation.h"
#include "features/sync_engine/domain/repositories/outbound_queue_repository.h"
#include "features/sync_engine/domain/sync_support.h"
#include "shared/domain/models/outbound_entity_status.h"

#include <QHash>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace tovix {

QString outboundEntityStatusName(OutboundEntityStatus status);
inline bool needsAttention(OutboundEntityStatus s) { return isSyncError(s); }

// The kind is part of the key, so an order and a product with the same id keep separate statuses.
struct OutboundEntityKey {
    QString entityId;
    OutboundEntityKind kind = OutboundEntityKind::order;
    bool operator==(const OutboundEntityKey&) const = default;
    bool operator<(const OutboundEntityKey& o) const { return std::tie(kind, entityId) < std::tie(o.kind, o.entityId); }
};

using OutboundEntityStatuses = std::map<OutboundEntityKey, OutboundEntityStatus>;

OutboundEntityStatus outboundStatusOfOperation(const OutboundOperation& op);
OutboundEntityStatuses outboundStatusesByEntityId(const QList<OutboundOperation>& operations);
std::map<OutboundEntityKey, QString> outboundRefusalCodesByEntityId(const QList<OutboundOperation>& operations);

// beingSent is included in onItsWay, so adding up all four fields would count those records twice.
struct OutboundStatusCounts {
    int beingSent = 0;
    int needsAttention = 0;
    int onItsWay = 0;
    int synced = 0;
    bool operator==(const OutboundStatusCounts&) const = default;
};

// A row as its own table describes it. The recorded status counts only when the snapshot has no
// entry for the entity.
struct OutboundStatusRecord {
    std::optional<QString> entityId;
    OutboundEntityStatus recorded = OutboundEntityStatus::notQueued;
};

// A default-constructed snapshot has no takenAt_ and empty maps, which marks the time before the
// first successful load. The methods only read, so one snapshot can serve many views.
class OutboundStatusSnapshot {
public:
    OutboundStatusSnapshot() = default;
    OutboundStatusSnapshot(std::optional<QDateTime> takenAt, OutboundEntityStatuses statuses, OutboundEntityStatuses creations,
                           std::map<OutboundEntityKey, QString> refusals)
        : takenAt_(std::move(takenAt)), statuses_(std::move(statuses)), creations_(std::move(creations)), refusals_(std::move(refusals)) {}

    const std::optional<QDateTime>& takenAtUtc() const { return takenAt_; }
    OutboundEntityStatus of(const std::optional<QString>& entityId, OutboundEntityKind kind = OutboundEntityKind::order,
                            OutboundEntityStatus fallback = OutboundEntityStatus::notQueued) const;
    // Ignores edits and deletes, unlike of(), which reports the highest-ranked status over all
    // unresolved operations of the order.
    OutboundEntityStatus createOf(const std::optional<QString>& orderId, OutboundEntityStatus fallback = OutboundEntityStatus::notQueued) const;
    QHash<QString, OutboundEntityStatus> statusesOf() const;
    std::optional<QString> refusalCodeOf(const std::optional<QString>& productId) const;
    OutboundStatusCounts count(const QList<OutboundStatusRecord>& records, OutboundEntityKind kind = OutboundEntityKind::order) const;
    // Every entity's status and every product refusal, for views that keep their own copy.
    const OutboundEntityStatuses& statuses() const { return statuses_; }
    const std::map<OutboundEntityKey, QString>& refusals() const { return refusals_; }
    bool operator==(const OutboundStatusSnapshot&) const = default;

private:
    std::optional<QDateTime> takenAt_;
    OutboundEntityStatuses statuses_;
    // Built from the same load as statuses_, but without order edits and deletes.
    OutboundEntityStatuses creations_;
    // Holds codes for entities of any kind, of which refusalCodeOf() looks up products only.
    std::map<OutboundEntityKey, QString> refusals_;
};

// What feature code reads.
class OutboundStatusSnapshots {
public:
    virtual ~OutboundStatusSnapshots() = default;
    virtual const OutboundStatusSnapshot& read() const = 0;
    // The current snapshot at once, then every published one.
    [[nodiscard]] virtual Subscription snapshots(std::function<void(const OutboundStatusSnapshot&)> fn) = 0;
};

// Must be owned by a shared_ptr: the change callback and refresh() reach the object through
// weak_from_this(), and without an owner queue changes would rebuild nothing.
class OutboundStatusReader : public OutboundStatusSnapshots, public std::enable_shared_from_this<OutboundStatusReader> {
public:
    OutboundStatusReader(std::shared_ptr<OutboundQueueRepository> queue, std::shared_ptr<SyncClock> clock, std::function<QString()> companyId);

    QCoro::Task<void> start();
    // Rebuilds now; concurrent calls fold into one more rebuild.
    QCoro::Task<void> refresh();
    // The reference points at a member that each rebuild overwrites, so copy the snapshot if it
    // must stay the same across an await.
    const OutboundStatusSnapshot& read() const override { return current_; }
    Subscription snapshots(std::function<void(const OutboundStatusSnapshot&)> fn) override;
    void dispose();

private:
    QCoro::Task<void> rebuild();

    std::shared_ptr<OutboundQueueRepository> queue_;
    std::shared_ptr<SyncClock> clock_;
    // Asked again at each rebuild, so a change of company shows in the next snapshot. An unset
    // provider counts as an empty id.
    std::function<QString()> companyId_;
    Listeners<OutboundStatusSnapshot> listeners_;
    std::optional<Subscription> changes_;
    OutboundStatusSnapshot current_;
    bool started_ = false;
    bool disposed_ = false;
    bool rebuilding_ = false;
    // Set by a refresh() that finds a rebuild running, and read by that rebuild's loop.
    bool rebuildRequested_ = false;
};

}  // namespace tovix
