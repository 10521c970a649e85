/*
 * Maps the user as copied into an order, at most one per order because order_id alone is the key.
 */
#pragma once

// The user (cashier) copy an order carries.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderUserTableData {
    QString orderId;
    // A plain value without a foreign key, so the copy survives removal of the user. The orders
    // row has its own user_id, and nothing in the schema keeps the two equal; write them together.
    std::optional<QString> userId;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    bool operator==(const OrderUserTableData&) const = default;
};
TOVIX_VALUE(OrderUserTableData, orderId, userId, name, firstName, lastName, phoneNumber)

struct OrderUserTable : sql::Table<OrderUserTable, OrderUserTableData> {
    static constexpr const char* kName = "order_users";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey().references("orders", "id", sql::FkAction::Cascade),
        sql::col<&Row::userId>("user_id"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::firstName>("first_name"),
        sql::col<&Row::lastName>("last_name"),
        sql::col<&Row::phoneNumber>("phone_number"));
};
TOVIX_TABLE_EXTERN(OrderUserTable);

}  // namespace tovix
