/*
 * Keeps a line's marking codes as bare key rows: all three columns form the primary key, so a row
 * holds nothing to update and is only inserted or deleted.
 */
#pragma once

// The distinct marking codes of a line.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemMarkingCodeTableData {
    QString orderId;
    QString itemId;
    // Required here. With codes A, A and B on one line, the key admits two rows, A and B.
    QString markingCode;
    bool operator==(const OrderItemMarkingCodeTableData&) const = default;
};
TOVIX_VALUE(OrderItemMarkingCodeTableData, orderId, itemId, markingCode)

struct OrderItemMarkingCodeTable : sql::Table<OrderItemMarkingCodeTable, OrderItemMarkingCodeTableData> {
    static constexpr const char* kName = "order_item_marking_codes";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::markingCode>("marking_code").primaryKey(2));
};
TOVIX_TABLE_EXTERN(OrderItemMarkingCodeTable);

}  // namespace tovix
