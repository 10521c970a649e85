/*
 * Gives queue values their text form, derives changed copies of an operation, and answers
 * questions about its state from its own fields and a given instant. Dependency texts double as
 * lookup keys, so their format matters beyond logging. The pass report and the queue summary at
 * the end only condense numbers that were counted elsewhere.
 */
#include "features/sync_engine/domain/models/outbound_operation.h"

#include <QHashFunctions>

namespace tovix {

namespace {

template <class E>
QString nameOf(E value) {
    const std::string_view n = enumName(value);
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

}  // namespace

QString outboundKindName(OutboundOperationKind kind) { return nameOf(kind); }
QString outboundStatusName(OutboundOperationStatus status) { return nameOf(status); }
QString outboundFailureClassName(OutboundFailureClass failureClass) { return nameOf(failureClass); }
QString outboundEntityTypeName(OutboundEntityType type) { return nameOf(type); }

QString outboundEntityTypeText(OutboundEntityType type) { return QStringLiteral("OutboundEntityType.") + nameOf(type); }

QString outboundRetentionPolicyText(OutboundRetentionPolicy policy) {
    switch (policy) {
    case OutboundRetentionPolicy::keepUnresolved: return QStringLiteral("OutboundRetentionPolicy.keepUnresolved");
    case OutboundRetentionPolicy::keepUnresolvedAndDrafts: return QStringLiteral("OutboundRetentionPolicy.keepUnresolvedAndDrafts");
    // Leaves the switch for the return below it, so every path returns a text; an enumerator added
    // without its own case would also come out as discardEverything.
    case OutboundRetentionPolicy::discardEverything: break;
    }
    return QStringLiteral("OutboundRetentionPolicy.discardEverything");
}

// The dependency evaluator looks up confirmations by this exact string, so whatever fills that map
// must build its keys the same way.
QString EntityExistsDependency::key() const {
    return QStringLiteral("entity:") + outboundEntityTypeName(entityType) + QLatin1Char(':') + entityId;
}

QString OutboundDependency::text() const {
    if (const auto* e = asEntity()) return e->key();
    // The variant has just two alternatives, so a value that is not an entity is an operation and
    // the pointer is used without a check.
    return QStringLiteral("operation:") + asOperation()->operationId;
}

// The tags 1 and 2 keep an entity and an operation with the same id apart, matching equality,
// which never holds across the two kinds.
std::size_t OutboundDependency::hash() const {
    if (const auto* e = asEntity()) return qHashMulti(0, 1, int(e->entityType), e->entityId);
    return qHashMulti(0, 2, asOperation()->operationId);
}

OutboundError OutboundError::invariantViolation(QString code, QString message) {
    return OutboundError{OutboundFailureClass::terminal, std::move(code), std::move(message), std::nullopt, std::nullopt};
}

QString OutboundError::text() const {
    return QStringLiteral("OutboundError(") + code + QStringLiteral(", ") + outboundFailureClassName(failureClass) + QStringLiteral("): ") + message;
}

OutboundOperation OutboundOperation::copyWith(const OutboundOperationChanges& c) const {
    // Values are set first and cleared last, and that order is what lets a clear flag win:
    // lastErrorCode "152" given together with clearError ends up empty.
    OutboundOperation out = *this;
    if (c.entityId) out.entityId = *c.entityId;
    if (c.sourceRevision) out.sourceRevision = *c.sourceRevision;
    if (c.dependencies) out.dependencies = *c.dependencies;
    if (c.status) out.status = *c.status;
    if (c.attemptCount) out.attemptCount = *c.attemptCount;
    if (c.backoffAttempt) out.backoffAttempt = *c.backoffAttempt;
    if (c.nextAttemptAtUtc) out.nextAttemptAtUtc = c.nextAttemptAtUtc;
    if (c.lastErrorCode) out.lastErrorCode = c.lastErrorCode;
    if (c.lastErrorMessage) out.lastErrorMessage = c.lastErrorMessage;
    if (c.lastErrorData) out.lastErrorData = c.lastErrorData;
    if (c.lastFailureClass) out.lastFailureClass = c.lastFailureClass;
    if (c.updatedAtUtc) out.updatedAtUtc = *c.updatedAtUtc;
    if (c.completedAtUtc) out.completedAtUtc = c.completedAtUtc;
    if (c.onlineFailureSinceUtc) out.onlineFailureSinceUtc = c.onlineFailureSinceUtc;
    if (c.clearNextAttempt) out.nextAttemptAtUtc.reset();
    // Owner and expiry go together, so no half lease remains. The changes carry no lease values,
    // so a copy can drop a lease but never take or extend one.
    if (c.clearLease) {
        out.leaseOwner.reset();
        out.leaseUntilUtc.reset();
    }
    if (c.clearCorrelationId) out.correlationId.reset();
    if (c.clearError) {
        out.lastErrorCode.reset();
        out.lastErrorMessage.reset();
        out.lastErrorData.reset();
        out.lastFailureClass.reset();
    }
    // Drops only the details; code, message and failure class stay, unlike with clearError.
    if (c.clearErrorData) out.lastErrorData.reset();
    if (c.clearOnlineFailureSince) out.onlineFailureSinceUtc.reset();
    return out;
}

// False without a lease, and also when the lease ends exactly at now.
bool OutboundOperation::hasLease(const QDateTime& now) const { return leaseUntilUtc && *leaseUntilUtc > now; }

bool OutboundOperation::isProductConflict() const {
    // The status counts as much as the code: a create in retryWait with code "152" is not a
    // conflict. Testing lastErrorCode here also guards the dereference below.
    if (kind != OutboundOperationKind::productCreate || status != OutboundOperationStatus::failedPermanent || !lastErrorCode) return false;
    const QString& code = *lastErrorCode;
    return code == QLatin1String("135") || code == QLatin1String("152") || code == QLatin1String("local_duplicate_sku_barcode");
}

bool OutboundOperation::needsAttention(const QDateTime& now) const {
    if (attemptCount >= kOutboundAttentionAttempts) return true;
    // A failure that began at 10:00:00.000 does not count at 10:29:59.999 but does at
    // 10:30:00.000. A start later than now gives a negative span and therefore false.
    return onlineFailureSinceUtc && onlineFailureSinceUtc->msecsTo(now) >= kOutboundAttentionOnlineFailure.count();
}

QString OutboundOperation::text() const {
    return QStringLiteral("OutboundOperation(") + outboundKindName(kind) + QStringLiteral(", ") + operationId + QStringLiteral(", ") +
           outboundStatusName(status) + QStringLiteral(", entity=") + entityId + QLatin1Char(')');
}

std::chrono::milliseconds OutboundPassReport::duration() const {
    return std::chrono::milliseconds(startedAtUtc.msecsTo(finishedAtUtc));
}

QString OutboundPassReport::text() const {
    return QStringLiteral("OutboundPassReport(%1: considered=%2 sent=%3 ok=%4 retry=%5 parked=%6 blocked=%7 in %8ms)")
        .arg(passId)
        .arg(considered)
        .arg(sent)
        .arg(ok)
        .arg(retry)
        .arg(parked)
        .arg(blocked)
        .arg(qint64(duration().count()));
}

OutboundQueueSummary OutboundQueueSummary::fromReport(const OutboundPassReport& report) {
    return OutboundQueueSummary{report.unresolvedByStatus, report.needsAttentionCount, report.oldestAgeSeconds};
}

int OutboundQueueSummary::unresolvedCount() const {
    int total = 0;
    // The map may also hold resolved statuses, which are skipped: pending 2, running 1 and
    // succeeded 5 give 3.
    for (const auto& [status, count] : unresolvedByStatus)
        if (isUnresolved(status)) total += count;
    return total;
}

}  // namespace tovix
