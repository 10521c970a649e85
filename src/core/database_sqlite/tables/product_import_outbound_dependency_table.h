#pragma once

// The dependency rows of the goods-receipt operation copies; they point at the twin operation
// table only.

#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"

namespace tovix {

struct ProductImportOutboundDependencyTableData : OutboundOperationDependencyTableData {
    bool operator==(const ProductImportOutboundDependencyTableData&) const = default;
};
TOVIX_VALUE_EXTENDS(ProductImportOutboundDependencyTableData, OutboundOperationDependencyTableData)

struct ProductImportOutboundDependencyTable : sql::Table<ProductImportOutboundDependencyTable, ProductImportOutboundDependencyTableData> {
    static constexpr const char* kName = "product_import_outbound_dependencies";
    static constexpr auto kColumns = outbound_detail::dependencyColumns<Row>("product_import_outbound_operations");
};
TOVIX_TABLE_EXTERN(ProductImportOutboundDependencyTable);

}  // namespace tovix
