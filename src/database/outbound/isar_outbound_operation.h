#pragma once

// The outbound queue of earlier releases: one object per queued operation, keyed by its
// deduplication key. Nothing queues here any more; the start-up move drains it into SQLite.
// The kind and the failure class stay plain texts, so a name this release does not know is
// read and written back unchanged.

#include "core/database_sqlite/models/outbound_operation_status.h"
#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarOutboundDependency {
    std::optional<QString> entityId;
    std::optional<QString> entityType;
    std::optional<QString> operationId;
    std::optional<QString> type;
    bool operator==(const IsarOutboundDependency&) const = default;
};
TOVIX_LEGACY_VALUE(IsarOutboundDependency, entityId, entityType, operationId, type)

struct IsarOutboundFlags {
    std::optional<bool> skipOfd;
    bool operator==(const IsarOutboundFlags&) const = default;
};
TOVIX_LEGACY_VALUE(IsarOutboundFlags, skipOfd)

struct IsarOutboundOperation {
    qint64 attemptCount = 0;
    qint64 backoffAttempt = 0;
    QString companyId;
    std::optional<qint64> completedAtMs;
    std::optional<QString> correlationId;
    qint64 createdAtMs = 0;
    QString deduplicationKey;
    QList<IsarOutboundDependency> dependencies;
    std::optional<QString> deviceId;
    QString entityId;
    std::optional<IsarOutboundFlags> flags;
    std::optional<QString> historyRootId;
    QString kind;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorData;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastFailureClass;
    std::optional<QString> leaseOwner;
    std::optional<qint64> leaseUntilMs;
    std::optional<qint64> nextAttemptAtMs;
    std::optional<qint64> onlineFailureSinceMs;
    QString operationId;
    qint64 sequence = 0;
    std::optional<QString> shopId;
    qint64 sourceRevision = 0;
    std::optional<OutboundOperationStatus> status;
    qint64 updatedAtMs = 0;
    std::optional<QString> userId;

    qint64 isarId() const { return fastHash(deduplicationKey); }
    bool operator==(const IsarOutboundOperation&) const = default;
};
TOVIX_LEGACY_VALUE(IsarOutboundOperation, attemptCount, backoffAttempt, companyId, completedAtMs, correlationId, createdAtMs,
                   deduplicationKey, dependencies, deviceId, entityId, flags, historyRootId, kind, lastErrorCode, lastErrorData,
                   lastErrorMessage, lastFailureClass, leaseOwner, leaseUntilMs, nextAttemptAtMs, onlineFailureSinceMs, operationId,
                   sequence, shopId, sourceRevision, status, updatedAtMs, userId)

namespace IsarOutboundOperationQueryFilter {
inline LegacyFilter statusEqualTo(OutboundOperationStatus status) {
    return LegacyFilter::equalTo("status", schema_detail::enumStoredName(status));
}
// Pending, running, blocked, waiting for a retry or failed for good: still owed to the server.
LegacyFilter unsent();
}  // namespace IsarOutboundOperationQueryFilter

inline LegacyCollection<IsarOutboundOperation> isarOutboundOperations(LegacyObjectStore& store) {
    return LegacyCollection<IsarOutboundOperation>(store);
}

}  // namespace tovix::legacy

TOVIX_VALUE_EXTERN(tovix::legacy::IsarOutboundOperation);
