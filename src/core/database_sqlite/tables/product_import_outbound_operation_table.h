#pragma once

// The copy of every goods-receipt acceptance operation, from which the queue is repaired at
// each open. Same columns as outbound_operations, so rows copy across by name.

#include "core/database_sqlite/tables/outbound_operation_table.h"

namespace tovix {

struct ProductImportOutboundOperationTableData : OutboundOperationTableData {
    bool operator==(const ProductImportOutboundOperationTableData&) const = default;
};
TOVIX_VALUE_EXTENDS(ProductImportOutboundOperationTableData, OutboundOperationTableData)

struct ProductImportOutboundOperationTable : sql::Table<ProductImportOutboundOperationTable, ProductImportOutboundOperationTableData> {
    static constexpr const char* kName = "product_import_outbound_operations";
    static constexpr auto kColumns = outbound_detail::operationColumns<Row>();
};
TOVIX_TABLE_EXTERN(ProductImportOutboundOperationTable);

}  // namespace tovix
