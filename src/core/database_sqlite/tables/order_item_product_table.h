/*
 * Stores the product sold on an order line as a row of its own, with names, prices and unit as
 * they were on that line. It shares the line's key, so a line has at most one copy. Deletes run
 * down a chain: removing an order removes its order_items, then these rows, then their custom
 * fields, as long as SQLite's foreign keys are switched on.
 */
#pragma once

// The copy of the product a line sold, as it was on the line; the measurement unit is laid out
// over six columns. It goes with its line through the composite foreign key.

#include "core/database_sqlite/table.h"

#include <array>

namespace tovix {

struct OrderItemProductTableData {
    QString orderId;
    QString itemId;
    // A plain column without a foreign key, so the copy does not depend on a product row being
    // present.
    std::optional<QString> productId;
    std::optional<QString> name;
    std::optional<QString> baseName;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    std::optional<QString> categoryName;
    std::optional<QString> brandName;
    std::optional<QString> categoryId;
    std::optional<QString> brandId;
    std::optional<QString> mainImageUrl;
    std::optional<QString> mainImage;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<QString> productTypeId;
    std::optional<bool> freePrice;
    std::optional<double> amount;
    // A 64-bit integer, unlike the other ids of this row, which are text.
    std::optional<qint64> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<bool> isMarked;
    // Start of the flattened unit. Its six fields are independently optional, so the database
    // itself does not force them to be filled or left empty together.
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    std::optional<QString> measurementUnitCompanyId;
    std::optional<QString> measurementUnitShortName;
    // Kept as text although it sounds like a number, so convert it before any arithmetic.
    std::optional<QString> measurementUnitPrecision;
    std::optional<bool> measurementUnitIsDefault;
    // Compares field by field and takes doubles exactly: a price computed as 0.1 + 0.2 is not
    // equal to one stored as 0.3.
    bool operator==(const OrderItemProductTableData&) const = default;
};
TOVIX_VALUE(OrderItemProductTableData, orderId, itemId, productId, name, baseName, barcode, sku, categoryName, brandName, categoryId, brandId, mainImageUrl, mainImage, retailPrice, supplyPrice, productTypeId, freePrice, amount, giftCardId, giftCardUseType, status, isMarked, measurementUnitId, measurementUnitName, measurementUnitCompanyId, measurementUnitShortName, measurementUnitPrecision, measurementUnitIsDefault)

struct OrderItemProductTable : sql::Table<OrderItemProductTable, OrderItemProductTableData> {
    static constexpr const char* kName = "order_item_products";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::productId>("product_id"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::baseName>("base_name"),
        sql::col<&Row::barcode>("barcode"),
        sql::col<&Row::sku>("sku"),
        sql::col<&Row::categoryName>("category_name"),
        sql::col<&Row::brandName>("brand_name"),
        sql::col<&Row::categoryId>("category_id"),
        sql::col<&Row::brandId>("brand_id"),
        sql::col<&Row::mainImageUrl>("main_image_url"),
        sql::col<&Row::mainImage>("main_image"),
        sql::col<&Row::retailPrice>("retail_price"),
        sql::col<&Row::supplyPrice>("supply_price"),
        sql::col<&Row::productTypeId>("product_type_id"),
        sql::col<&Row::freePrice>("free_price"),
        sql::col<&Row::amount>("amount"),
        sql::col<&Row::giftCardId>("gift_card_id"),
        sql::col<&Row::giftCardUseType>("gift_card_use_type"),
        sql::col<&Row::status>("status"),
        sql::col<&Row::isMarked>("is_marked"),
        sql::col<&Row::measurementUnitId>("measurement_unit_id"),
        sql::col<&Row::measurementUnitName>("measurement_unit_name"),
        sql::col<&Row::measurementUnitCompanyId>("measurement_unit_company_id"),
        sql::col<&Row::measurementUnitShortName>("measurement_unit_short_name"),
        sql::col<&Row::measurementUnitPrecision>("measurement_unit_precision"),
        sql::col<&Row::measurementUnitIsDefault>("measurement_unit_is_default"));
    // Makes the line the parent: order_items needs the row (order_id, item_id) before the copy is
    // inserted. Replacing a line with SQLite's REPLACE counts as a delete and also removes its
    // copy through the cascade. The pair works as a target because it is the primary key of
    // order_items.
    static constexpr std::array kConstraints{
        sql::TableConstraint{"foreign key (order_id, item_id) references order_items (order_id, item_id) on delete cascade", "order_items", sql::FkAction::Cascade}};
};
TOVIX_TABLE_EXTERN(OrderItemProductTable);

}  // namespace tovix
