/*
 * Builds three constexpr tuples of column descriptions for tables that share the same figures.
 * Each function is a template over the row struct and takes the member pointers from it, so one
 * list serves several row types as long as their fields bear the same names. A table can join the
 * result to its own key columns with std::tuple_cat. None of the columns is a key or has a default
 * here, and a change to a list reaches every table built from it.
 */
#pragma once

// The stock and price figures a product carries per shop (and per currency). The catalogue's
// tables and the order lines' copies of them declare these columns alike, after their own keys.

#include "core/database_sqlite/table.h"

#include <tuple>

namespace tovix::sql {

// Gives 24 columns. Row has to be a complete type with all the named members when this is
// instantiated; a missing one stops the build instead of leaving a column out. The return type is
// deduced, so the body must stay visible in the header to those who call it.
template <class Row>
constexpr auto shopStockFigures() {
    return std::make_tuple(
        col<&Row::smallLeftMeasurementValue>("small_left_measurement_value"),
        col<&Row::hasTrigger>("has_trigger"),
        col<&Row::totalMeasurementValue>("total_measurement_value"),
        col<&Row::totalMinSupplyPrice>("total_min_supply_price"),
        col<&Row::totalMaxSupplyPrice>("total_max_supply_price"),
        col<&Row::totalSupplySum>("total_supply_sum"),
        col<&Row::totalActiveMeasurementValue>("total_active_measurement_value"),
        col<&Row::totalActiveMinSupplyPrice>("total_active_min_supply_price"),
        col<&Row::totalActiveMaxSupplyPrice>("total_active_max_supply_price"),
        col<&Row::totalActiveSupplySum>("total_active_supply_sum"),
        col<&Row::totalInactiveMeasurementValue>("total_inactive_measurement_value"),
        col<&Row::totalInactiveSupplySum>("total_inactive_supply_sum"),
        col<&Row::totalSoldMeasurementValue>("total_sold_measurement_value"),
        col<&Row::totalImportedMeasurementValue>("total_imported_measurement_value"),
        col<&Row::totalTransferArrivedMeasurementValue>("total_transfer_arrived_measurement_value"),
        col<&Row::totalTransferedMeasurementValue>("total_transfered_measurement_value"),
        col<&Row::totalInTransferMeasurementValue>("total_in_transfer_measurement_value"),
        col<&Row::totalInTransferSupplySum>("total_in_transfer_supply_sum"),
        col<&Row::totalWrittenOffMeasurementValue>("total_written_off_measurement_value"),
        col<&Row::importStartedMeasurementValue>("import_started_measurement_value"),
        col<&Row::isSmallLeft>("is_small_left"),
        col<&Row::totalRetailSum>("total_retail_sum"),
        col<&Row::totalActiveRetailSum>("total_active_retail_sum"),
        col<&Row::totalInactiveRetailSum>("total_inactive_retail_sum"));
}

// Gives 11 columns, with the two currencies stored beside the prices, so a row can say for itself
// what its amounts are in.
template <class Row>
constexpr auto shopPriceFigures() {
    return std::make_tuple(
        col<&Row::retailPrice>("retail_price"),
        col<&Row::retailCurrency>("retail_currency"),
        col<&Row::supplyCurrency>("supply_currency"),
        col<&Row::minSupplyPrice>("min_supply_price"),
        col<&Row::maxSupplyPrice>("max_supply_price"),
        col<&Row::supplyPrice>("supply_price"),
        col<&Row::wholesalePrice>("wholesale_price"),
        col<&Row::minPrice>("min_price"),
        col<&Row::maxPrice>("max_price"),
        col<&Row::fromSupplyPrice>("from_supply_price"),
        col<&Row::promoPrice>("promo_price"));
}

// The seven prices of shopPriceFigures without its two currencies, from_supply_price and
// promo_price (11 - 4 = 7). The names repeat those of the longer list, so one table cannot take
// both tuples: its column names would clash.
template <class Row>
constexpr auto currencyPriceFigures() {
    return std::make_tuple(
        col<&Row::retailPrice>("retail_price"),
        col<&Row::minSupplyPrice>("min_supply_price"),
        col<&Row::maxSupplyPrice>("max_supply_price"),
        col<&Row::supplyPrice>("supply_price"),
        col<&Row::wholesalePrice>("wholesale_price"),
        col<&Row::minPrice>("min_price"),
        col<&Row::maxPrice>("max_price"));
}

}  // namespace tovix::sql
