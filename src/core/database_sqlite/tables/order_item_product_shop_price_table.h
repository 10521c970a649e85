#pragma once

// Prices per shop of a line's product copy.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemProductShopPriceTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    std::optional<double> promoPrice;
    bool operator==(const OrderItemProductShopPriceTableData&) const = default;
};
TOVIX_VALUE(OrderItemProductShopPriceTableData, orderId, itemId, shopId, retailPrice, retailCurrency, supplyCurrency, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice, fromSupplyPrice, promoPrice)

struct OrderItemProductShopPriceTable : sql::Table<OrderItemProductShopPriceTable, OrderItemProductShopPriceTableData> {
    static constexpr const char* kName = "order_item_product_shop_prices";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::shopId>("shop_id").primaryKey(2),
        sql::col<&Row::retailPrice>("retail_price"),
        sql::col<&Row::retailCurrency>("retail_currency"),
        sql::col<&Row::supplyCurrency>("supply_currency"),
        sql::col<&Row::minSupplyPrice>("min_supply_price"),
        sql::col<&Row::maxSupplyPrice>("max_supply_price"),
        sql::col<&Row::supplyPrice>("supply_price"),
        sql::col<&Row::wholesalePrice>("wholesale_price"),
        sql::col<&Row::minPrice>("min_price"),
        sql::col<&Row::maxPrice>("max_price"),
        sql::col<&Row::fromSupplyPrice>("from_supply_price"),
        sql::col<&Row::promoPrice>("promo_price"));
};

}  // namespace tovix
