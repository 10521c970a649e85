/*
 * Stores price figures of a line's product copy per shop and currency. The four key columns are
 * declared here and the figure columns come from a helper, joined into one column list for the
 * table base.
 */
#pragma once

// A shop price of a line's product copy in further currencies; shop_id is that shop price's shop.

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/stock_price_columns.h"

namespace tovix {

struct OrderItemProductCurrencyPriceTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
    // Last part of the key, so one shop can have a row for each of several currencies. Shop S1
    // with USD and EUR gives two rows, while a second USD row for S1 collides with the first.
    std::optional<QString> currency;
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const OrderItemProductCurrencyPriceTableData&) const = default;
};
TOVIX_VALUE(OrderItemProductCurrencyPriceTableData, orderId, itemId, shopId, currency, retailPrice, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice)

struct OrderItemProductCurrencyPriceTable : sql::Table<OrderItemProductCurrencyPriceTable, OrderItemProductCurrencyPriceTableData> {
    static constexpr const char* kName = "order_item_product_currency_prices";
    // The helper is a template on Row, so the struct's price fields have to keep the names and
    // types it expects.
    static constexpr auto kColumns = std::tuple_cat(
        std::make_tuple(
            sql::col<&Row::orderId>("order_id").primaryKey(0),
            sql::col<&Row::itemId>("item_id").primaryKey(1),
            sql::col<&Row::shopId>("shop_id").primaryKey(2),
            sql::col<&Row::currency>("currency").primaryKey(3)),
        sql::currencyPriceFigures<Row>());
};
TOVIX_TABLE_EXTERN(OrderItemProductCurrencyPriceTable);

}  // namespace tovix
