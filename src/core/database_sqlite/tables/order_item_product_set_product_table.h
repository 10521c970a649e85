/*
 * Stores the components of a kit sold on an order line, one row per component product with its
 * quantity. A product can stand only once under a line, so its quantity belongs in
 * measurement_value and not in repeated rows.
 */
#pragma once

// Kit components of a line's product copy.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderItemProductSetProductTableData {
    QString orderId;
    QString itemId;
    // The component's product, not the kit's; the product id of the copy itself is in
    // order_item_products.
    std::optional<QString> productId;
    std::optional<double> measurementValue;
    std::optional<QString> imageUrl;
    bool operator==(const OrderItemProductSetProductTableData&) const = default;
};
TOVIX_VALUE(OrderItemProductSetProductTableData, orderId, itemId, productId, measurementValue, imageUrl)

struct OrderItemProductSetProductTable : sql::Table<OrderItemProductSetProductTable, OrderItemProductSetProductTableData> {
    static constexpr const char* kName = "order_item_product_set_products";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::productId>("product_id").primaryKey(2),
        sql::col<&Row::measurementValue>("measurement_value"),
        sql::col<&Row::imageUrl>("image_url"));
};
TOVIX_TABLE_EXTERN(OrderItemProductSetProductTable);

}  // namespace tovix
