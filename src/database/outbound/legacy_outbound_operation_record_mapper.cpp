#include "database/outbound/legacy_outbound_operation_record_mapper.h"

#include "core/services/logging/network_log_sanitizer.h"
#include "database/mappers/deep_copy.h"

namespace tovix::legacy::LegacyOutboundOperationRecordMapper {

std::optional<OutboundOperationKind> knownKind(const IsarOutboundOperation& operation) {
    return schema_detail::enumFromStoredName<OutboundOperationKind>(operation.kind);
}

std::optional<QList<OutboundDependencyRecord>> typedDependencies(const IsarOutboundOperation& operation) {
    QList<OutboundDependencyRecord> out;
    out.reserve(operation.dependencies.size());
    for (const IsarOutboundDependency& edge : operation.dependencies) {
        const auto type = edge.type ? schema_detail::enumFromStoredName<OutboundDependencyType>(*edge.type) : std::nullopt;
        if (!type) return std::nullopt;
        std::optional<OutboundEntityType> entityType;
        if (edge.entityType) {
            entityType = schema_detail::enumFromStoredName<OutboundEntityType>(*edge.entityType);
            if (!entityType) return std::nullopt;
        }
        try {
            out.push_back(OutboundDependencyRecord::fromColumns(*type, entityType, edge.entityId, edge.operationId));
        } catch (const FormatException&) {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<OutboundOperationRecord> toSqliteRecord(const IsarOutboundOperation& operation) {
    const auto kind = knownKind(operation);
    if (!kind) return std::nullopt;
    auto dependencies = typedDependencies(operation);
    if (!dependencies) return std::nullopt;
    OutboundOperationRecord record;
    copyDeep(record, operation);
    record.kind = *kind;
    record.dependencies = std::move(*dependencies);
    record.status = operation.status;
    record.lastFailureClass = operation.lastFailureClass
                                  ? schema_detail::enumFromStoredName<OutboundFailureClass>(*operation.lastFailureClass)
                                  : std::nullopt;
    record.flags = OutboundFlagsRecord{operation.flags ? operation.flags->skipOfd : std::nullopt};
    return record;
}

}  // namespace tovix::legacy::LegacyOutboundOperationRecordMapper
