/*
 * Stores the custom-field values of a product copy, one row per field id, along with the field's
 * names. Rows hang from order_item_products by order and line, so the copy has to be written
 * before its custom fields.
 */
#pragma once

// Custom-field values of a line's product copy; they go with the copy through the foreign key.

#include "core/database_sqlite/table.h"

#include <array>

namespace tovix {

struct OrderItemProductCustomFieldTableData {
    QString orderId;
    QString itemId;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldName;
    // Outside the key, like the display name: only the field id tells two rows of one copy apart.
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
    bool operator==(const OrderItemProductCustomFieldTableData&) const = default;
};
TOVIX_VALUE(OrderItemProductCustomFieldTableData, orderId, itemId, customFieldId, customFieldName, customFieldSystemName, customFieldValue, fromParent)

struct OrderItemProductCustomFieldTable : sql::Table<OrderItemProductCustomFieldTable, OrderItemProductCustomFieldTableData> {
    static constexpr const char* kName = "order_item_product_custom_fields";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::itemId>("item_id").primaryKey(1),
        sql::col<&Row::customFieldId>("custom_field_id").primaryKey(2),
        sql::col<&Row::customFieldName>("custom_field_name"),
        sql::col<&Row::customFieldSystemName>("custom_field_system_name"),
        sql::col<&Row::customFieldValue>("custom_field_value"),
        sql::col<&Row::fromParent>("from_parent"));
    // Stated on the table because the reference spans two columns; order_id alone is not unique in
    // order_item_products. The SQL text and the two values after it describe the same reference,
    // so change them together.
    static constexpr std::array kConstraints{
        sql::TableConstraint{"foreign key (order_id, item_id) references order_item_products (order_id, item_id) on delete cascade", "order_item_products", sql::FkAction::Cascade}};
};
TOVIX_TABLE_EXTERN(OrderItemProductCustomFieldTable);

}  // namespace tovix
