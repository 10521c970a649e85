/*
 * Stores the promotions attached to a shop price of a product copy, keyed by order, line, shop and
 * promotion. The covered shops are rows of order_item_product_promo_shops, which repeat the same
 * four key columns and add one of their own.
 */
#pragma once

// Promotions of a shop price of a line's product copy.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemProductPromoTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    std::optional<QString> externalId;
    std::optional<QString> name;
    // Read together with discountType: the number alone does not say how it is to be applied.
    std::optional<double> discountValue;
    std::optional<QString> discountType;
    bool operator==(const OrderItemProductPromoTableData&) const = default;
};
TOVIX_VALUE(OrderItemProductPromoTableData, orderId, itemId, shopId, promoId, externalId, name, discountValue, discountType)

struct OrderItemProductPromoTable : sql::Table<OrderItemProductPromoTable, OrderItemProductPromoTableData> {
    static constexpr const char* kName = "order_item_product_promos";
    // The shop is in the key, so promotion P1 on the prices of S1 and S2 is two rows, each with
    // its own discount.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::shopId>("shop_id").primaryKey(2),
        sql::col<&Row::promoId>("promo_id").primaryKey(3),
        sql::col<&Row::externalId>("external_id"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::discountValue>("discount_value"),
        sql::col<&Row::discountType>("discount_type"));
};
TOVIX_TABLE_EXTERN(OrderItemProductPromoTable);

}  // namespace tovix
