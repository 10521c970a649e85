/*
 * Maps four tables that hang from products by product_id, so the product row goes in first and
 * deleting it clears its rows in all four. Three of them put their own key columns in front of a
 * figure list shared through stock_price_columns.h; the supplier table spells out every column.
 * Because NULL key parts do not conflict, repeating an insert for a NULL shop adds a second row,
 * so a writer that refreshes such figures has to delete the old rows first.
 */
#pragma once

// What a product has per shop: stock figures, prices, prices in further currencies and stock per
// supplier. `shop_id` is part of every key and may be NULL; such rows never collide.

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/stock_price_columns.h"

namespace tovix {

// One row per product and shop. Every field but the product id may be absent, and an absent figure
// is NULL, not 0: reading it with value_or(0) makes an unknown stock look like an empty one.
struct ProductShopStockTableData {
    QString productId;
    // To find rows without a shop, SQL needs IS NULL or IS with the parameter; shop_id = NULL
    // matches nothing. In C++ two absent shop ids do compare equal, so operator== can call two
    // rows the same that the key keeps apart.
    std::optional<QString> shopId;
    std::optional<double> smallLeftMeasurementValue;
    // Three states: absent, false and true. Testing the optional itself only tells whether a value
    // is there, so a stored false would pass; compare the value or use value_or.
    std::optional<bool> hasTrigger;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalMinSupplyPrice;
    std::optional<double> totalMaxSupplyPrice;
    std::optional<double> totalSupplySum;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalActiveMinSupplyPrice;
    std::optional<double> totalActiveMaxSupplyPrice;
    std::optional<double> totalActiveSupplySum;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    std::optional<double> totalTransferedMeasurementValue;  // spelled as the server spells it
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
    // Doubles are compared exactly: a figure computed as 0.1 + 0.2 makes the row differ from one
    // that holds 0.3.
    bool operator==(const ProductShopStockTableData&) const = default;
};
// A new figure has to be added to the struct, to this list and to the columns, which for this
// table come from shopStockFigures.
TOVIX_VALUE(ProductShopStockTableData, productId, shopId, smallLeftMeasurementValue, hasTrigger, totalMeasurementValue, totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum, totalInactiveMeasurementValue, totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue, totalInTransferMeasurementValue, totalInTransferSupplySum, totalWrittenOffMeasurementValue, importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)

struct ProductShopStockTable : sql::Table<ProductShopStockTable, ProductShopStockTableData> {
    static constexpr const char* kName = "product_shop_stocks";
    // The key columns are joined in front of the shared figures at compile time. Only the key is
    // written here, so a change to shopStockFigures changes this table's columns as well.
    static constexpr auto kColumns = std::tuple_cat(
        std::make_tuple(
            sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
            sql::col<&Row::shopId>("shop_id").primaryKey()),
        sql::shopStockFigures<Row>());
};
TOVIX_TABLE_EXTERN(ProductShopStockTable);

// Keyed like the stock row, by product and shop, but independent of it: neither table refers to
// the other, so a shop can have prices without stock figures and the reverse.
struct ProductShopPriceTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<QString> retailCurrency;
    // Held apart from retailCurrency, so the two may differ within a row; compare them before
    // setting a supply price against a retail one.
    std::optional<QString> supplyCurrency;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> fromSupplyPrice;
    std::optional<double> promoPrice;
    bool operator==(const ProductShopPriceTableData&) const = default;
};
TOVIX_VALUE(ProductShopPriceTableData, productId, shopId, retailPrice, retailCurrency, supplyCurrency, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice, fromSupplyPrice, promoPrice)

struct ProductShopPriceTable : sql::Table<ProductShopPriceTable, ProductShopPriceTableData> {
    static constexpr const char* kName = "product_shop_prices";
    static constexpr auto kColumns = std::tuple_cat(
        std::make_tuple(
            sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
            sql::col<&Row::shopId>("shop_id").primaryKey()),
        sql::shopPriceFigures<Row>());
};
TOVIX_TABLE_EXTERN(ProductShopPriceTable);

// One row per product, shop and currency: (p1, s1, USD) and (p1, s1, EUR) stand together, while a
// second (p1, s1, USD) conflicts. An absent currency lifts that check just as an absent shop does.
struct ProductCurrencyPriceTableData {
    QString productId;
    std::optional<QString> shopId;
    std::optional<QString> currency;
    std::optional<double> retailPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> supplyPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool operator==(const ProductCurrencyPriceTableData&) const = default;
};
TOVIX_VALUE(ProductCurrencyPriceTableData, productId, shopId, currency, retailPrice, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice)

struct ProductCurrencyPriceTable : sql::Table<ProductCurrencyPriceTable, ProductCurrencyPriceTableData> {
    static constexpr const char* kName = "product_currency_prices";
    static constexpr auto kColumns = std::tuple_cat(
        std::make_tuple(
            sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
            sql::col<&Row::shopId>("shop_id").primaryKey(),
            sql::col<&Row::currency>("currency").primaryKey()),
        sql::currencyPriceFigures<Row>());
};
TOVIX_TABLE_EXTERN(ProductCurrencyPriceTable);

// One row per product, supplier and shop, with the supplier before the shop in the field order,
// which matters when a row is built by position: both are optional strings, so a swap compiles.
// Either may be absent, and then repeated rows do not conflict.
struct ProductSupplierStockTableData {
    QString productId;
    std::optional<QString> supplierId;
    std::optional<QString> shopId;
    std::optional<double> measurementValue;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
    bool operator==(const ProductSupplierStockTableData&) const = default;
};
TOVIX_VALUE(ProductSupplierStockTableData, productId, supplierId, shopId, measurementValue, minSupplyPrice, maxSupplyPrice, retailPrice, wholesalePrice)

struct ProductSupplierStockTable : sql::Table<ProductSupplierStockTable, ProductSupplierStockTableData> {
    static constexpr const char* kName = "product_supplier_stocks";
    // Spelled out in full, so changes to the shared figure lists do not reach this table. The
    // supplier id has no foreign key: deleting a row of product_suppliers leaves the stock rows
    // for that supplier.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::supplierId>("supplier_id").primaryKey(),
        sql::col<&Row::shopId>("shop_id").primaryKey(),
        sql::col<&Row::measurementValue>("measurement_value"),
        sql::col<&Row::minSupplyPrice>("min_supply_price"),
        sql::col<&Row::maxSupplyPrice>("max_supply_price"),
        sql::col<&Row::retailPrice>("retail_price"),
        sql::col<&Row::wholesalePrice>("wholesale_price"));
};
TOVIX_TABLE_EXTERN(ProductSupplierStockTable);

}  // namespace tovix
