#pragma once

// The outbound queue as the engine and the enqueue side see it: immutable operation values that
// change only through copyWith, what they wait for, the outcome of a send, and what a pass reports.

#include "core/database_sqlite/models/outbound_dependency_type.h"
#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/database_sqlite/models/outbound_failure_class.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "core/database_sqlite/models/outbound_operation_status.h"
#include "core/services/outbound_retention_policy.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <variant>

namespace tovix {

// Queue instants are UTC; the store keeps epoch milliseconds.
inline QDateTime outboundInstantFromMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }
inline qint64 outboundMsOf(const QDateTime& instant) { return instant.toMSecsSinceEpoch(); }

// ---- kinds, statuses, classes ----

enum class OutboundLane { products,
                          entities,
                          transactions };

// The lane that sends operations of this kind.
constexpr OutboundLane laneOf(OutboundOperationKind kind) {
    switch (kind) {
    case OutboundOperationKind::productCreate: return OutboundLane::products;
    case OutboundOperationKind::orderCreate:
    case OutboundOperationKind::orderEdit:
    case OutboundOperationKind::orderDelete: return OutboundLane::transactions;
    case OutboundOperationKind::customerCreate:
    case OutboundOperationKind::eposLogUpload:
    case OutboundOperationKind::productImportAccept: return OutboundLane::entities;
    }
    return OutboundLane::entities;
}

constexpr bool isSchedulable(OutboundOperationStatus s) {
    return s == OutboundOperationStatus::pending || s == OutboundOperationStatus::blocked || s == OutboundOperationStatus::retryWait;
}

constexpr bool isUnresolved(OutboundOperationStatus s) {
    return isSchedulable(s) || s == OutboundOperationStatus::running || s == OutboundOperationStatus::failedPermanent;
}

QString outboundKindName(OutboundOperationKind kind);
QString outboundStatusName(OutboundOperationStatus status);
QString outboundFailureClassName(OutboundFailureClass failureClass);
QString outboundEntityTypeName(OutboundEntityType type);


// "OutboundEntityType.product", "OutboundRetentionPolicy.keepUnresolved".
QString outboundEntityTypeText(OutboundEntityType type);
QString outboundRetentionPolicyText(OutboundRetentionPolicy policy);

// ---- dependencies ----

struct EntityExistsDependency {
    OutboundEntityType entityType = OutboundEntityType::product;
    QString entityId;
    // "entity:product:<id>" / "entity:customer:<id>".
    QString key() const;
    bool operator==(const EntityExistsDependency&) const = default;
};

struct OperationSucceededDependency {
    QString operationId;
    bool operator==(const OperationSucceededDependency&) const = default;
};

// What must hold before an operation may be sent. Variants of different kinds are never equal.
class OutboundDependency {
public:
    using Value = std::variant<EntityExistsDependency, OperationSucceededDependency>;

    OutboundDependency(EntityExistsDependency v) : value_(std::move(v)) {}
    OutboundDependency(OperationSucceededDependency v) : value_(std::move(v)) {}
    static OutboundDependency entity(OutboundEntityType type, QString id) { return EntityExistsDependency{type, std::move(id)}; }
    static OutboundDependency operation(QString operationId) { return OperationSucceededDependency{std::move(operationId)}; }

    const Value& value() const { return value_; }
    const EntityExistsDependency* asEntity() const { return std::get_if<EntityExistsDependency>(&value_); }
    const OperationSucceededDependency* asOperation() const { return std::get_if<OperationSucceededDependency>(&value_); }

    // "entity:<type>:<id>" or "operation:<id>": also the stored dependency key.
    QString text() const;
    std::size_t hash() const;

    bool operator==(const OutboundDependency&) const = default;

private:
    Value value_;
};

inline size_t qHash(const OutboundDependency& d, size_t seed = 0) { return d.hash() ^ seed; }

// ---- flags ----

struct OutboundFlags {
    // Set on order creates only; absent counts as true when the order is sent.
    std::optional<bool> skipOfd;
    bool operator==(const OutboundFlags&) const = default;
};

// ---- errors and results ----

struct OutboundError {
    OutboundFailureClass failureClass = OutboundFailureClass::terminal;
    QString code;
    QString message;
    // A JSON object with the failure's details; kept as text in lastErrorData.
    std::optional<Json> data;
    // The wait the server asked for (retry-after of a 429).
    std::optional<std::chrono::milliseconds> retryAfter;

    // A terminal refusal with no data.
    static OutboundError invariantViolation(QString code, QString message);
    // "OutboundError(<code>, <class>): <message>".
    QString text() const;
    bool operator==(const OutboundError&) const = default;
};

struct OutboundSucceeded {
    bool operator==(const OutboundSucceeded&) const = default;
};

struct OutboundFailed {
    OutboundError error;
    bool operator==(const OutboundFailed&) const = default;
};

// The outcome of one send; senders never throw to the engine.
class OutboundResult {
public:
    OutboundResult() = default;
    OutboundResult(OutboundSucceeded v) : value_(v) {}
    OutboundResult(OutboundFailed v) : value_(std::move(v)) {}
    OutboundResult(OutboundError e) : value_(OutboundFailed{std::move(e)}) {}
    static OutboundResult succeeded() { return OutboundSucceeded{}; }
    static OutboundResult failed(OutboundError e) { return OutboundFailed{std::move(e)}; }

    bool isSuccess() const { return std::holds_alternative<OutboundSucceeded>(value_); }
    // Only on a failure.
    const OutboundError* error() const {
        const auto* f = std::get_if<OutboundFailed>(&value_);
        return f ? &f->error : nullptr;
    }
    bool operator==(const OutboundResult&) const = default;

private:
    std::variant<OutboundSucceeded, OutboundFailed> value_;
};

// ---- the operation ----

struct OutboundOperation;

// The named arguments of OutboundOperation::copyWith. A value not given keeps the current one;
// only the clear flags remove values, and they win over a value given with them.
struct OutboundOperationChanges {
    std::optional<QString> entityId;
    std::optional<qint64> sourceRevision;
    std::optional<QList<OutboundDependency>> dependencies;
    std::optional<OutboundOperationStatus> status;
    std::optional<qint64> attemptCount;
    std::optional<qint64> backoffAttempt;
    std::optional<QDateTime> nextAttemptAtUtc;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastErrorData;
    std::optional<OutboundFailureClass> lastFailureClass;
    std::optional<QDateTime> updatedAtUtc;
    std::optional<QDateTime> completedAtUtc;
    std::optional<QDateTime> onlineFailureSinceUtc;
    bool clearNextAttempt = false;
    bool clearLease = false;
    bool clearCorrelationId = false;
    bool clearError = false;
    bool clearErrorData = false;
    bool clearOnlineFailureSince = false;
};

// One queued piece of work. Compared by identity only (no value equality).
struct OutboundOperation {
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
    QList<OutboundDependency> dependencies;
    OutboundOperationStatus status = OutboundOperationStatus::pending;
    qint64 attemptCount = 0;
    qint64 backoffAttempt = 0;
    std::optional<QDateTime> nextAttemptAtUtc;
    std::optional<QString> leaseOwner;
    std::optional<QDateTime> leaseUntilUtc;
    std::optional<QString> correlationId;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastErrorData;
    std::optional<OutboundFailureClass> lastFailureClass;
    QDateTime createdAtUtc;
    QDateTime updatedAtUtc;
    std::optional<QDateTime> completedAtUtc;
    std::optional<QDateTime> onlineFailureSinceUtc;
    OutboundFlags flags;

    OutboundOperation copyWith(const OutboundOperationChanges& changes) const;

    OutboundEntityKind entityKind() const { return tovix::entityKind(kind); }
    OutboundLane lane() const { return laneOf(kind); }
    bool isUnresolved() const { return tovix::isUnresolved(status); }
    bool isTerminal() const { return tovix::isTerminal(status); }
    // The lease runs strictly past now.
    bool hasLease(const QDateTime& now) const;
    // A failedPermanent product create refused over its SKU and barcode ("135", "152",
    // "local_duplicate_sku_barcode").
    bool isProductConflict() const;
    // 20 attempts or more, or failing while online for 30 minutes or more.
    bool needsAttention(const QDateTime& now) const;

    // "OutboundOperation(<kind>, <id>, <status>, entity=<entityId>)".
    QString text() const;
};

namespace OutboundProductConflict {
inline bool isProductConflict(const OutboundOperation& op) { return op.isProductConflict(); }
}  // namespace OutboundProductConflict

// ---- notices ----

// The shift of an order, from the order's detail.
struct OutboundOrderShift {
    std::optional<QString> shopId;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    bool operator==(const OutboundOrderShift&) const = default;
};

// An order was refused because its shift is closed on the server.
struct OutboundHistoryClosedNotice {
    OutboundOrderShift shift;
    bool operator==(const OutboundHistoryClosedNotice&) const = default;
};

// An order reached the server before its customer.
struct OutboundInvariantViolationNotice {
    bool operator==(const OutboundInvariantViolationNotice&) const = default;
};

using OutboundEngineNotice = std::variant<OutboundHistoryClosedNotice, OutboundInvariantViolationNotice>;

// ---- reports ----

struct OutboundPassReport {
    QString passId;
    QDateTime startedAtUtc;
    QDateTime finishedAtUtc;
    int considered = 0;
    int sent = 0;
    int ok = 0;
    int retry = 0;
    int parked = 0;
    int blocked = 0;
    std::map<OutboundOperationKind, int> unresolvedByKind;
    std::map<OutboundOperationStatus, int> unresolvedByStatus;
    std::optional<qint64> oldestAgeSeconds;
    int needsAttentionCount = 0;

    std::chrono::milliseconds duration() const;
    // "OutboundPassReport(<id>: considered=.. sent=.. ok=.. retry=.. parked=.. blocked=.. in <ms>ms)".
    QString text() const;
};

struct OutboundQueueSummary {
    std::map<OutboundOperationStatus, int> unresolvedByStatus;
    int needsAttentionCount = 0;
    std::optional<qint64> oldestAgeSeconds;

    static OutboundQueueSummary fromReport(const OutboundPassReport& report);
    int unresolvedCount() const;
    bool operator==(const OutboundQueueSummary&) const = default;
};

// The thresholds of the needs-attention rule.
inline constexpr qint64 kOutboundAttentionAttempts = 20;
inline constexpr std::chrono::milliseconds kOutboundAttentionOnlineFailure{30 * 60 * 1000};

}  // namespace tovix
