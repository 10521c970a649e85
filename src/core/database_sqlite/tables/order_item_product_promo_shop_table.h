/*
 * Lists the shops that a promotion of a product copy covers, one row per covered shop. Every
 * column is in the primary key, so a covered shop is recorded once per promotion and price.
 */
#pragma once

// The shops a promotion of a line's product copy covers.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemProductPromoShopTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    std::optional<QString> promoId;
    // The covered shop, where shopId is the shop whose price carries the promotion. Promotion P1
    // on the price of S1, covering S1 and S2, gives two rows with shop_id S1 and promo_shop_id S1
    // and S2.
    QString promoShopId;
    bool operator==(const OrderItemProductPromoShopTableData&) const = default;
};
TOVIX_VALUE(OrderItemProductPromoShopTableData, orderId, itemId, shopId, promoId, promoShopId)

struct OrderItemProductPromoShopTable : sql::Table<OrderItemProductPromoShopTable, OrderItemProductPromoShopTableData> {
    static constexpr const char* kName = "order_item_product_promo_shops";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::shopId>("shop_id").primaryKey(2),
        sql::col<&Row::promoId>("promo_id").primaryKey(3),
        sql::col<&Row::promoShopId>("promo_shop_id").primaryKey(4));
};
TOVIX_TABLE_EXTERN(OrderItemProductPromoShopTable);

}  // namespace tovix
