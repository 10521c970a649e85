#pragma once

// The entries of an order's skip lists, one row per distinct entry of each present list.

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/models/order_records.h"

namespace tovix {

struct OrderSkipFieldValueTableData {
    QString orderId;
    OrderSkipFieldList field;
    QString value;
    bool operator==(const OrderSkipFieldValueTableData&) const = default;
};
TOVIX_VALUE(OrderSkipFieldValueTableData, orderId, field, value)

struct OrderSkipFieldValueTable : sql::Table<OrderSkipFieldValueTable, OrderSkipFieldValueTableData> {
    static constexpr const char* kName = "order_skip_field_values";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0).references("order_skip_fields", "order_id", sql::FkAction::Cascade),
        sql::col<&Row::field>("field").primaryKey(1),
        sql::col<&Row::value>("value").primaryKey(2));
};
TOVIX_TABLE_EXTERN(OrderSkipFieldValueTable);

}  // namespace tovix
