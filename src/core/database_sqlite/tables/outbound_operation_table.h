/*
 * Maps the queue's rows and defines their columns once, as a template over the row type, so that a
 * second table can share the same layout. The deduplication key is the primary key, so queuing the
 * same intent again meets the existing row instead of adding another. Dependency rows point at
 * that key and go when the operation goes. Retry, lease and error state live in the same row as
 * the intent, so one update can change them together.
 */
#pragma once

// The durable outbound queue: one row per intent owed to the server, keyed by its
// deduplication key. Times are epoch milliseconds (UTC), enums their names.

#include "core/database_sqlite/models/outbound_failure_class.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "core/database_sqlite/models/outbound_operation_status.h"
#include "core/database_sqlite/table.h"

namespace tovix {

struct OutboundOperationTableData {
    QString deduplicationKey;
    // Not the key and not declared unique here; dependency rows reference the operation by
    // deduplicationKey.
    QString operationId;
    QString companyId;
    std::optional<QString> shopId;
    std::optional<QString> userId;
    std::optional<QString> deviceId;
    // The initialiser only gives a fresh struct a defined value. The column has no default, so an
    // insert must supply the kind. Since enums are stored by name, renaming an enumerator leaves
    // existing rows with a name the code no longer knows.
    OutboundOperationKind kind = OutboundOperationKind::productCreate;
    QString entityId;
    std::optional<QString> historyRootId;
    qint64 sequence = 0;
    qint64 sourceRevision = 0;
    std::optional<OutboundOperationStatus> status;
    // Kept apart from backoffAttempt, so one counter can be reset without touching the other.
    qint64 attemptCount = 0;
    qint64 backoffAttempt = 0;
    // Null compares as unknown in SQL: `next_attempt_at_ms <= now` does not select a row holding
    // null, so a query for due work has to handle null explicitly. The same holds for
    // leaseUntilMs.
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
    std::optional<bool> skipOfd;
    bool operator==(const OutboundOperationTableData&) const = default;
};
TOVIX_VALUE(OutboundOperationTableData, deduplicationKey, operationId, companyId, shopId, userId, deviceId, kind, entityId, historyRootId,
            sequence, sourceRevision, status, attemptCount, backoffAttempt, nextAttemptAtMs, leaseOwner, leaseUntilMs, correlationId,
            lastErrorCode, lastErrorMessage, lastErrorData, lastFailureClass, createdAtMs, updatedAtMs, completedAtMs, onlineFailureSinceMs,
            skipOfd)

namespace outbound_detail {
// The operation columns, shared with the goods-receipt twin table (the mirror copies rows
// between the two by column name).
template <class Row>
constexpr auto operationColumns() {
    // Works for any Row that has members of these names, so a column added here stops the twin
    // from compiling until its struct has the member too. Defaults are SQL text, which is why a
    // string default carries its own single quotes inside the C++ string.
    return std::make_tuple(
        sql::col<&Row::deduplicationKey>("deduplication_key").primaryKey(),
        sql::col<&Row::operationId>("operation_id").withDefault("''"),
        sql::col<&Row::companyId>("company_id").withDefault("''"),
        sql::col<&Row::shopId>("shop_id"),
        sql::col<&Row::userId>("user_id"),
        sql::col<&Row::deviceId>("device_id"),
        sql::col<&Row::kind>("kind"),
        sql::col<&Row::entityId>("entity_id").withDefault("''"),
        sql::col<&Row::historyRootId>("history_root_id"),
        sql::col<&Row::sequence>("sequence").withDefault("0"),
        sql::col<&Row::sourceRevision>("source_revision").withDefault("0"),
        sql::col<&Row::status>("status"),
        sql::col<&Row::attemptCount>("attempt_count").withDefault("0"),
        sql::col<&Row::backoffAttempt>("backoff_attempt").withDefault("0"),
        sql::col<&Row::nextAttemptAtMs>("next_attempt_at_ms"),
        sql::col<&Row::leaseOwner>("lease_owner"),
        sql::col<&Row::leaseUntilMs>("lease_until_ms"),
        sql::col<&Row::correlationId>("correlation_id"),
        sql::col<&Row::lastErrorCode>("last_error_code"),
        sql::col<&Row::lastErrorMessage>("last_error_message"),
        sql::col<&Row::lastErrorData>("last_error_data"),
        sql::col<&Row::lastFailureClass>("last_failure_class"),
        sql::col<&Row::createdAtMs>("created_at_ms").withDefault("0"),
        sql::col<&Row::updatedAtMs>("updated_at_ms").withDefault("0"),
        sql::col<&Row::completedAtMs>("completed_at_ms"),
        sql::col<&Row::onlineFailureSinceMs>("online_failure_since_ms"),
        sql::col<&Row::skipOfd>("skip_ofd"));
}
}  // namespace outbound_detail

struct OutboundOperationTable : sql::Table<OutboundOperationTable, OutboundOperationTableData> {
    static constexpr const char* kName = "outbound_operations";
    static constexpr auto kColumns = outbound_detail::operationColumns<Row>();
};
TOVIX_TABLE_EXTERN(OutboundOperationTable);

}  // namespace tovix
