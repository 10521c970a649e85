#pragma once

// The stored form of one queued outbound operation and of what it waits for.

#include "core/database_sqlite/models/outbound_dependency_type.h"
#include "core/database_sqlite/models/outbound_failure_class.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "core/database_sqlite/models/outbound_operation_status.h"
#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace tovix {

struct OutboundEntityDependencyRecord {
    OutboundEntityType entityType = OutboundEntityType::product;
    QString entityId;
    bool operator==(const OutboundEntityDependencyRecord&) const = default;
};
TOVIX_VALUE(OutboundEntityDependencyRecord, entityType, entityId)

struct OutboundOperationDependencyRecord {
    QString operationId;
    bool operator==(const OutboundOperationDependencyRecord&) const = default;
};
TOVIX_VALUE(OutboundOperationDependencyRecord, operationId)

// One of the two kinds of dependency: an entity confirmed by the server, or another operation.
class OutboundDependencyRecord {
public:
    using Value = std::variant<OutboundEntityDependencyRecord, OutboundOperationDependencyRecord>;

    OutboundDependencyRecord(OutboundEntityDependencyRecord v) : value_(std::move(v)) {}
    OutboundDependencyRecord(OutboundOperationDependencyRecord v) : value_(std::move(v)) {}
    static OutboundDependencyRecord entity(OutboundEntityType type, QString id) { return OutboundEntityDependencyRecord{type, std::move(id)}; }
    static OutboundDependencyRecord operation(QString operationId) { return OutboundOperationDependencyRecord{std::move(operationId)}; }

    // A stored row read back; FormatException "Invalid outbound dependency" when its columns do
    // not make one of the two kinds.
    static OutboundDependencyRecord fromColumns(OutboundDependencyType type, const std::optional<OutboundEntityType>& entityType,
                                                const std::optional<QString>& entityId, const std::optional<QString>& operationId);

    const Value& value() const { return value_; }
    const OutboundEntityDependencyRecord* asEntity() const { return std::get_if<OutboundEntityDependencyRecord>(&value_); }
    const OutboundOperationDependencyRecord* asOperation() const { return std::get_if<OutboundOperationDependencyRecord>(&value_); }

    // The dependency's identity within its operation: "entity:<type>:<id>" or "operation:<id>".
    QString key() const;
    QString text() const;
    std::size_t hash() const;

    bool operator==(const OutboundDependencyRecord&) const = default;

private:
    Value value_;
};
inline QString outboundDependencyText(const OutboundDependencyRecord& d) { return d.text(); }
inline std::size_t outboundDependencyHash(const OutboundDependencyRecord& d) { return d.hash(); }
TOVIX_TEXT_FORM(OutboundDependencyRecord, outboundDependencyText)
TOVIX_HASH(OutboundDependencyRecord, outboundDependencyHash)

struct OutboundFlagsRecord {
    std::optional<bool> skipOfd;
    bool operator==(const OutboundFlagsRecord&) const = default;
};
TOVIX_VALUE(OutboundFlagsRecord, skipOfd)

struct OutboundOperationRecord {
    QString operationId;
    QString deduplicationKey;
    QString companyId;
    std::optional<QString> shopId;
    std::optional<QString> userId;
    std::optional<QString> deviceId;
    OutboundOperationKind kind = OutboundOperationKind::productCreate;
    QString entityId;
    std::optional<QString> historyRootId;
    qint64 sequence = 0;
    qint64 sourceRevision = 0;
    QList<OutboundDependencyRecord> dependencies;
    std::optional<OutboundOperationStatus> status;
    qint64 attemptCount = 0;
    qint64 backoffAttempt = 0;
    std::optional<qint64> nextAttemptAtMs;
    std::optional<QString> leaseOwner;
    std::optional<qint64> leaseUntilMs;
    std::optional<QString> correlationId;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastErrorData;
    std::optional<OutboundFailureClass> lastFailureClass;
    qint64 createdAtMs = 0;
    qint64 updatedAtMs = 0;
    std::optional<qint64> completedAtMs;
    std::optional<qint64> onlineFailureSinceMs;
    OutboundFlagsRecord flags;
    bool operator==(const OutboundOperationRecord&) const = default;
};
TOVIX_VALUE(OutboundOperationRecord, operationId, deduplicationKey, companyId, shopId, userId, deviceId, kind, entityId, historyRootId, sequence,
            sourceRevision, dependencies, status, attemptCount, backoffAttempt, nextAttemptAtMs, leaseOwner, leaseUntilMs, correlationId,
            lastErrorCode, lastErrorMessage, lastErrorData, lastFailureClass, createdAtMs, updatedAtMs, completedAtMs, onlineFailureSinceMs,
            flags)

}  // namespace tovix
