/*
 * Converts operations to queue records and back, field by field, with separate conversions for
 * times and dependencies. Both directions must stay in step: a field added to only one of them
 * would be lost on the way through the queue. Reading is stricter than writing, since a record
 * without a status yields no operation and a dependency with an empty id throws.
 */
#include "features/sync_engine/data/mappers/outbound_record_mapping.h"

#include "core/services/logging/network_log_sanitizer.h"

namespace tovix::outbound_mapping {

namespace {
// An absent time stays absent in both directions. Writing 0 instead would turn "no lease" or "not
// completed" into a moment in 1970.
std::optional<qint64> toMs(const std::optional<QDateTime>& t) {
    if (!t) return std::nullopt;
    return t->toMSecsSinceEpoch();
}
std::optional<QDateTime> fromMs(const std::optional<qint64>& ms) {
    if (!ms) return std::nullopt;
    // The explicit UTC spec keeps the result from being expressed in the machine's local time
    // zone.
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}
}  // namespace

qint64 toMs(const QDateTime& t) { return t.toMSecsSinceEpoch(); }
QDateTime fromMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

OutboundDependencyRecord toRecord(const OutboundDependency& dependency) {
    if (const auto* e = dependency.asEntity()) return OutboundDependencyRecord::entity(e->entityType, e->entityId);
    // Relies on a dependency being one of two kinds: what is not an entity must be an operation,
    // so the pointer is used without a check.
    return OutboundDependencyRecord::operation(dependency.asOperation()->operationId);
}

// A damaged dependency fails the whole read: an operation must never run without what it waits for.
OutboundDependency toDependency(const OutboundDependencyRecord& record) {
    // Nothing in this code catches these exceptions, so a single empty dependency id also makes
    // toOperations() throw and return none of the other records.
    if (const auto* e = record.asEntity()) {
        if (e->entityId.isEmpty()) throw FormatException(QStringLiteral("Invalid entity dependency"));
        return OutboundDependency::entity(e->entityType, e->entityId);
    }
    const auto* o = record.asOperation();
    if (o->operationId.isEmpty()) throw FormatException(QStringLiteral("Missing operation dependency id"));
    return OutboundDependency::operation(o->operationId);
}

OutboundOperationRecord toRecord(const OutboundOperation& op) {
    OutboundOperationRecord r;
    r.operationId = op.operationId;
    r.deduplicationKey = op.deduplicationKey;
    r.companyId = op.companyId;
    r.shopId = op.shopId;
    r.userId = op.userId;
    r.deviceId = op.deviceId;
    r.kind = op.kind;
    r.entityId = op.entityId;
    r.historyRootId = op.historyRootId;
    r.sequence = op.sequence;
    r.sourceRevision = op.sourceRevision;
    for (const auto& d : op.dependencies) r.dependencies.push_back(toRecord(d));
    // The record's status is optional but the operation's is not, so a record written here has one
    // and can be read back.
    r.status = op.status;
    r.attemptCount = op.attemptCount;
    r.backoffAttempt = op.backoffAttempt;
    r.nextAttemptAtMs = toMs(op.nextAttemptAtUtc);
    r.leaseOwner = op.leaseOwner;
    r.leaseUntilMs = toMs(op.leaseUntilUtc);
    r.correlationId = op.correlationId;
    r.lastErrorCode = op.lastErrorCode;
    r.lastErrorMessage = op.lastErrorMessage;
    r.lastErrorData = op.lastErrorData;
    r.lastFailureClass = op.lastFailureClass;
    r.createdAtMs = toMs(op.createdAtUtc);
    r.updatedAtMs = toMs(op.updatedAtUtc);
    r.completedAtMs = toMs(op.completedAtUtc);
    r.onlineFailureSinceMs = toMs(op.onlineFailureSinceUtc);
    r.flags.skipOfd = op.flags.skipOfd;
    return r;
}

std::optional<OutboundOperation> toOperation(const OutboundOperationRecord& r) {
    // Checked before the dependencies are converted, so a record without a status is skipped even
    // when one of its dependencies is damaged.
    if (!r.status) return std::nullopt;
    OutboundOperation op;
    op.operationId = r.operationId;
    op.deduplicationKey = r.deduplicationKey;
    op.companyId = r.companyId;
    op.shopId = r.shopId;
    op.userId = r.userId;
    op.deviceId = r.deviceId;
    op.kind = r.kind;
    op.entityId = r.entityId;
    op.historyRootId = r.historyRootId;
    op.sequence = r.sequence;
    op.sourceRevision = r.sourceRevision;
    for (const auto& d : r.dependencies) op.dependencies.push_back(toDependency(d));
    op.status = *r.status;
    op.attemptCount = r.attemptCount;
    op.backoffAttempt = r.backoffAttempt;
    op.nextAttemptAtUtc = fromMs(r.nextAttemptAtMs);
    op.leaseOwner = r.leaseOwner;
    op.leaseUntilUtc = fromMs(r.leaseUntilMs);
    op.correlationId = r.correlationId;
    op.lastErrorCode = r.lastErrorCode;
    op.lastErrorMessage = r.lastErrorMessage;
    op.lastErrorData = r.lastErrorData;
    op.lastFailureClass = r.lastFailureClass;
    op.createdAtUtc = fromMs(r.createdAtMs);
    op.updatedAtUtc = fromMs(r.updatedAtMs);
    op.completedAtUtc = fromMs(r.completedAtMs);
    op.onlineFailureSinceUtc = fromMs(r.onlineFailureSinceMs);
    op.flags.skipOfd = r.flags.skipOfd;
    return op;
}

// Records without a status are left out, so the result can be shorter than the input: three
// records of which one lacks a status give two operations. Positions in the two lists need not
// match, while the order is kept.
QList<OutboundOperation> toOperations(const QList<OutboundOperationRecord>& records) {
    QList<OutboundOperation> out;
    for (const auto& r : records) {
        if (auto op = toOperation(r)) out.push_back(std::move(*op));
    }
    return out;
}

}  // namespace tovix::outbound_mapping
