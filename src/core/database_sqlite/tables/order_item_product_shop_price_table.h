/*
 * Stores the prices of a product copy per shop, with one row for each order, line and shop. The
 * key columns are written out here and the price columns come from a shared helper, and the two
 * parts are joined into one column list.
 */
#pragma once

// Prices per shop of a line's product copy.

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/stock_price_columns.h"

namespace tovix {

struct OrderItemProductShopPriceTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    // Retail and supply prices have separate currencies, so figures from the two groups cannot be
    // compared or subtracted without looking at both currency fields.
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
    // A price added to the struct reaches the database only through a column in this tuple, and
    // the price columns of the tuple are made in sql::shopPriceFigures.
    static constexpr auto kColumns = std::tuple_cat(
        std::make_tuple(
            sql::col<&Row::orderId>("order_id").primaryKey(0),
            sql::col<&Row::itemId>("item_id").primaryKey(1),
            sql::col<&Row::shopId>("shop_id").primaryKey(2)),
        sql::shopPriceFigures<Row>());
};
TOVIX_TABLE_EXTERN(OrderItemProductShopPriceTable);

}  // namespace tovix
