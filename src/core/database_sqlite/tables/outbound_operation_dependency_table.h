#pragma once

// What a queued operation waits for: an entity confirmed on the server or another operation's
// success. The rows go with their operation, also when a replace rewrites it.

#include "core/database_sqlite/models/outbound_dependency_type.h"
#include "core/database_sqlite/table.h"

namespace tovix {

struct OutboundOperationDependencyTableData {
    QString operationKey;
    QString dependencyKey;
    OutboundDependencyType type = OutboundDependencyType::entity;
    std::optional<OutboundEntityType> entityType;
    std::optional<QString> entityId;
    std::optional<QString> operationId;
    bool operator==(const OutboundOperationDependencyTableData&) const = default;
};
TOVIX_VALUE(OutboundOperationDependencyTableData, operationKey, dependencyKey, type, entityType, entityId, operationId)

namespace outbound_detail {
template <class Row>
constexpr auto dependencyColumns(const char* operationTable) {
    return std::make_tuple(
        sql::col<&Row::operationKey>("operation_key").primaryKey(0).references(operationTable, "deduplication_key", sql::FkAction::Cascade),
        sql::col<&Row::dependencyKey>("dependency_key").primaryKey(1),
        sql::col<&Row::type>("type"),
        sql::col<&Row::entityType>("entity_type"),
        sql::col<&Row::entityId>("entity_id"),
        sql::col<&Row::operationId>("operation_id"));
}
}  // namespace outbound_detail

struct OutboundOperationDependencyTable : sql::Table<OutboundOperationDependencyTable, OutboundOperationDependencyTableData> {
    static constexpr const char* kName = "outbound_operation_dependencies";
    static constexpr auto kColumns = outbound_detail::dependencyColumns<Row>("outbound_operations");
};
TOVIX_TABLE_EXTERN(OutboundOperationDependencyTable);

}  // namespace tovix
