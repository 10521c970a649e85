#pragma once

// A legacy queued operation as the SQLite queue's record. An object of a kind this release
// does not know, or with an edge it cannot type, gives no record: the caller leaves it where it
// is.

#include "core/database_sqlite/models/outbound_operation_record.h"
#include "database/outbound/isar_outbound_operation.h"

namespace tovix::legacy::LegacyOutboundOperationRecordMapper {

std::optional<OutboundOperationKind> knownKind(const IsarOutboundOperation& operation);
// Empty for an object without dependencies; none when any edge cannot be typed.
std::optional<QList<OutboundDependencyRecord>> typedDependencies(const IsarOutboundOperation& operation);
// Every field as stored: lease, attempts and times pass through unchanged.
std::optional<OutboundOperationRecord> toSqliteRecord(const IsarOutboundOperation& operation);

}  // namespace tovix::legacy::LegacyOutboundOperationRecordMapper
