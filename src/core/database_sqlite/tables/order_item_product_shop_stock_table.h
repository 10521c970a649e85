#pragma once

// Stock figures per shop of a line's product copy. Like the other copy lists without a foreign
// key, its rows go when the order store rewrites the order.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemProductShopStockTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> shopId;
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
TOVIX_VALUE(OrderItemProductShopStockTableData, orderId, itemId, shopId, smallLeftMeasurementValue, hasTrigger, totalMeasurementValue, totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum, totalInactiveMeasurementValue, totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue, totalInTransferMeasurementValue, totalInTransferSupplySum, totalWrittenOffMeasurementValue, importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)

struct OrderItemProductShopStockTable : sql::Table<OrderItemProductShopStockTable, OrderItemProductShopStockTableData> {
    static constexpr const char* kName = "order_item_product_shop_stocks";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::shopId>("shop_id").primaryKey(2),
        sql::col<&Row::smallLeftMeasurementValue>("small_left_measurement_value"),
        sql::col<&Row::hasTrigger>("has_trigger"),
        sql::col<&Row::totalMeasurementValue>("total_measurement_value"),
        sql::col<&Row::totalMinSupplyPrice>("total_min_supply_price"),
        sql::col<&Row::totalMaxSupplyPrice>("total_max_supply_price"),
        sql::col<&Row::totalSupplySum>("total_supply_sum"),
        sql::col<&Row::totalActiveMeasurementValue>("total_active_measurement_value"),
        sql::col<&Row::totalActiveMinSupplyPrice>("total_active_min_supply_price"),
        sql::col<&Row::totalActiveMaxSupplyPrice>("total_active_max_supply_price"),
        sql::col<&Row::totalActiveSupplySum>("total_active_supply_sum"),
        sql::col<&Row::totalInactiveMeasurementValue>("total_inactive_measurement_value"),
        sql::col<&Row::totalInactiveSupplySum>("total_inactive_supply_sum"),
        sql::col<&Row::totalSoldMeasurementValue>("total_sold_measurement_value"),
        sql::col<&Row::totalImportedMeasurementValue>("total_imported_measurement_value"),
        sql::col<&Row::totalTransferArrivedMeasurementValue>("total_transfer_arrived_measurement_value"),
        sql::col<&Row::totalTransferedMeasurementValue>("total_transfered_measurement_value"),
        sql::col<&Row::totalInTransferMeasurementValue>("total_in_transfer_measurement_value"),
        sql::col<&Row::totalInTransferSupplySum>("total_in_transfer_supply_sum"),
        sql::col<&Row::totalWrittenOffMeasurementValue>("total_written_off_measurement_value"),
        sql::col<&Row::importStartedMeasurementValue>("import_started_measurement_value"),
        sql::col<&Row::isSmallLeft>("is_small_left"),
        sql::col<&Row::totalRetailSum>("total_retail_sum"),
        sql::col<&Row::totalActiveRetailSum>("total_active_retail_sum"),
        sql::col<&Row::totalInactiveRetailSum>("total_inactive_retail_sum"));
};

}  // namespace tovix
