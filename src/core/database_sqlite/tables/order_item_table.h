/*
 * Stores the lines of an order, keyed by order and line id, with the amounts, discounts and return
 * state of each line. Rows belong to orders through a cascading foreign key and are in turn the
 * parent of order_item_products. The order therefore has to be written first, then its lines, then
 * their product copies.
 */
#pragma once

// One row per order line. has_marking_codes says whether the line carries a marking-code list,
// even an empty one; the codes are rows of order_item_marking_codes.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemTableData {
    QString orderId;
    // Unique only within its order: the key is the pair, so other tables have to match on both
    // order_id and item_id to reach one line.
    QString itemId;
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<double> totalPrice;
    std::optional<double> price;
    std::optional<double> salePrice;
    std::optional<double> roundingPrice;
    // The discount is stored as a unit with amount, percent and value side by side. Nothing here
    // keeps these in step, so code that changes one has to take care of the others.
    std::optional<QString> discountUnit;
    std::optional<double> discountAmount;
    std::optional<double> discountPercent;
    std::optional<double> discountValue;
    std::optional<double> measurementValue;
    // A quantity kept apart from measurementValue and from the isReturned flag; no constraint ties
    // the three together.
    std::optional<double> returnedMeasurementValue;
    std::optional<QString> measurementType;
    // Holds a line's position explicitly, since SQL promises no row order without an ORDER BY.
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    std::optional<bool> usedWholesalePrice;
    std::optional<qint64> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    // Tells an empty list from no list, which the code rows cannot do. A line with codes A and B
    // has 1 and two rows, one with an empty list has 1 and no rows, and one without a list has 0
    // and no rows. The field has no initialiser, so a row declared without braces holds an
    // indeterminate value until it is assigned.
    bool hasMarkingCodes;
    bool operator==(const OrderItemTableData&) const = default;
};
// Repeats the field list of the struct; a new field needs an entry here and a column in kColumns
// as well.
TOVIX_VALUE(OrderItemTableData, orderId, itemId, productId, productTypeId, productVariantId, name, sku, barcode, retailPrice, supplyPrice, totalPrice, price, salePrice, roundingPrice, discountUnit, discountAmount, discountPercent, discountValue, measurementValue, returnedMeasurementValue, measurementType, sequenceNumber, isReturned, hasManualDiscount, promoId, usedWholesalePrice, returnDaysWithDiscount, freePrice, hasMarkingCodes)

struct OrderItemTable : sql::Table<OrderItemTable, OrderItemTableData> {
    static constexpr const char* kName = "order_items";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0).references("orders", "id", sql::FkAction::Cascade),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::productId>("product_id"),
        sql::col<&Row::productTypeId>("product_type_id"),
        sql::col<&Row::productVariantId>("product_variant_id"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::sku>("sku"),
        sql::col<&Row::barcode>("barcode"),
        sql::col<&Row::retailPrice>("retail_price"),
        sql::col<&Row::supplyPrice>("supply_price"),
        sql::col<&Row::totalPrice>("total_price"),
        sql::col<&Row::price>("price"),
        sql::col<&Row::salePrice>("sale_price"),
        sql::col<&Row::roundingPrice>("rounding_price"),
        sql::col<&Row::discountUnit>("discount_unit"),
        sql::col<&Row::discountAmount>("discount_amount"),
        sql::col<&Row::discountPercent>("discount_percent"),
        sql::col<&Row::discountValue>("discount_value"),
        sql::col<&Row::measurementValue>("measurement_value"),
        sql::col<&Row::returnedMeasurementValue>("returned_measurement_value"),
        sql::col<&Row::measurementType>("measurement_type"),
        sql::col<&Row::sequenceNumber>("sequence_number"),
        sql::col<&Row::isReturned>("is_returned"),
        sql::col<&Row::hasManualDiscount>("has_manual_discount"),
        sql::col<&Row::promoId>("promo_id"),
        sql::col<&Row::usedWholesalePrice>("used_wholesale_price"),
        sql::col<&Row::returnDaysWithDiscount>("return_days_with_discount"),
        sql::col<&Row::freePrice>("free_price"),
        sql::col<&Row::hasMarkingCodes>("has_marking_codes").withDefault("0"));
};
TOVIX_TABLE_EXTERN(OrderItemTable);

}  // namespace tovix
