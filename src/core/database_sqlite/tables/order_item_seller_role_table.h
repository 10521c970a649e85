/*
 * Stores the role texts of a line's sellers as key-only rows, one per distinct role.
 */
#pragma once

// The role texts of each seller of a line.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemSellerRoleTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> sellerId;
    // In the key, so a seller can hold several roles on one line: seller E1 with roles X and Y has
    // two rows, while a second X for E1 collides.
    QString role;
    bool operator==(const OrderItemSellerRoleTableData&) const = default;
};
TOVIX_VALUE(OrderItemSellerRoleTableData, orderId, itemId, sellerId, role)

struct OrderItemSellerRoleTable : sql::Table<OrderItemSellerRoleTable, OrderItemSellerRoleTableData> {
    static constexpr const char* kName = "order_item_seller_roles";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::sellerId>("seller_id").primaryKey(2),
        sql::col<&Row::role>("role").primaryKey(3));
};
TOVIX_TABLE_EXTERN(OrderItemSellerRoleTable);

}  // namespace tovix
