#pragma once

// Queue records to operation values and back, as the intents and senders store them: times as
// epoch milliseconds in UTC, dependencies kind for kind.

#include "core/database_sqlite/models/outbound_operation_record.h"
#include "features/sync_engine/domain/models/outbound_operation.h"

namespace tovix::outbound_mapping {

OutboundOperationRecord toRecord(const OutboundOperation& operation);
// None for a record without a status.
std::optional<OutboundOperation> toOperation(const OutboundOperationRecord& record);
QList<OutboundOperation> toOperations(const QList<OutboundOperationRecord>& records);

OutboundDependencyRecord toRecord(const OutboundDependency& dependency);
OutboundDependency toDependency(const OutboundDependencyRecord& record);

qint64 toMs(const QDateTime& t);
QDateTime fromMs(qint64 ms);

}  // namespace tovix::outbound_mapping
