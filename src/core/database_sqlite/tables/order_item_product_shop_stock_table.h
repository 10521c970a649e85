/*
 * Stores the stock figures of a product copy per shop, one row for each order, line and shop. The
 * key is declared here, while the figure columns come from a shared helper. The totals are plain
 * stored values: nothing in this table derives one from another or checks that they add up.
 */
#pragma once

// Stock figures per shop of a line's product copy. Like the other copy lists without a foreign
// key, its rows go when the order store rewrites the order.

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/stock_price_columns.h"

namespace tovix {

struct OrderItemProductShopStockTableData {
    QString orderId;
    QString itemId;
    // NULL is possible here, and rows with a NULL shop do not collide in the key, so the key alone
    // does not limit a line to one such row.
    std::optional<QString> shopId;
    // An empty optional means the figure is not known, which differs from zero: in the comparison
    // below, an absent value and 0.0 are unequal.
    std::optional<double> smallLeftMeasurementValue;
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
    std::optional<double> totalTransferedMeasurementValue;
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
    bool operator==(const OrderItemProductShopStockTableData&) const = default;
};
// Names the struct's fields once more, so a field added to or removed from the struct has to be
// changed here too.
TOVIX_VALUE(OrderItemProductShopStockTableData, orderId, itemId, shopId, smallLeftMeasurementValue, hasTrigger, totalMeasurementValue, totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum, totalInactiveMeasurementValue, totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue, totalInTransferMeasurementValue, totalInTransferSupplySum, totalWrittenOffMeasurementValue, importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)

struct OrderItemProductShopStockTable : sql::Table<OrderItemProductShopStockTable, OrderItemProductShopStockTableData> {
    static constexpr const char* kName = "order_item_product_shop_stocks";
    // The key starts with order_id, so SQLite can use the key's index to find or delete the rows
    // of one order without scanning the table.
    static constexpr auto kColumns = std::tuple_cat(
        std::make_tuple(
            sql::col<&Row::orderId>("order_id").primaryKey(0),
            sql::col<&Row::itemId>("item_id").primaryKey(1),
            sql::col<&Row::shopId>("shop_id").primaryKey(2)),
        sql::shopStockFigures<Row>());
};
TOVIX_TABLE_EXTERN(OrderItemProductShopStockTable);

}  // namespace tovix
