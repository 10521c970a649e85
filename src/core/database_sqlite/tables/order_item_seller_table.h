#pragma once

// Sellers credited with a line. No foreign key: the order store deletes these rows by order id
// before it rewrites an order. A NULL seller_id never collides with another.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemSellerTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> sellerRowId;
    std::optional<QString> sellerId;
    std::optional<QString> sellerName;
    std::optional<QString> sellerFirstName;
    std::optional<QString> sellerLastName;
    std::optional<QString> sellerPhoneNumber;
    bool operator==(const OrderItemSellerTableData&) const = default;
};
TOVIX_VALUE(OrderItemSellerTableData, orderId, itemId, sellerRowId, sellerId, sellerName, sellerFirstName, sellerLastName, sellerPhoneNumber)

struct OrderItemSellerTable : sql::Table<OrderItemSellerTable, OrderItemSellerTableData> {
    static constexpr const char* kName = "order_item_sellers";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::sellerRowId>("seller_row_id"),
        sql::col<&Row::sellerId>("seller_id").primaryKey(2),
        sql::col<&Row::sellerName>("seller_name"),
        sql::col<&Row::sellerFirstName>("seller_first_name"),
        sql::col<&Row::sellerLastName>("seller_last_name"),
        sql::col<&Row::sellerPhoneNumber>("seller_phone_number"));
};
TOVIX_TABLE_EXTERN(OrderItemSellerTable);

}  // namespace tovix
