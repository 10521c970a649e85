/*
 * Stores the marking codes of an order line as rows keyed by order, line and code, each with an
 * optional returning order. Since returned_by_order_id is outside the key, a code has one row
 * whether or not it was returned.
 */
#pragma once

// A line's marking codes with the order that returned each, NULL while not returned.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemMarkingCodeInfoTableData {
    QString orderId;
    QString itemId;
    // Part of the key although optional: SQLite counts NULLs in a key as distinct, so a line can
    // hold several rows without a code.
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;
    bool operator==(const OrderItemMarkingCodeInfoTableData&) const = default;
};
TOVIX_VALUE(OrderItemMarkingCodeInfoTableData, orderId, itemId, markingCode, returnedByOrderId)

struct OrderItemMarkingCodeInfoTable : sql::Table<OrderItemMarkingCodeInfoTable, OrderItemMarkingCodeInfoTableData> {
    static constexpr const char* kName = "order_item_marking_code_infos";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::markingCode>("marking_code").primaryKey(2),
        sql::col<&Row::returnedByOrderId>("returned_by_order_id"));
};
TOVIX_TABLE_EXTERN(OrderItemMarkingCodeInfoTable);

}  // namespace tovix
