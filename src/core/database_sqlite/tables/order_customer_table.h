/*
 * Maps the order_customers table. Its order_id is both the key and the link to the order, so an
 * order has at most one customer copy.
 */
#pragma once

// The customer copy an order carries; a row exists exactly when the order has one.

#include "core/database_sqlite/table.h"

namespace tovix {

// A row whose other columns are all NULL still says that the order has a customer.
struct OrderCustomerTableData {
    QString orderId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<double> balance;
    bool operator==(const OrderCustomerTableData&) const = default;
};
TOVIX_VALUE(OrderCustomerTableData, orderId, firstName, lastName, name, customerType, balance)

struct OrderCustomerTable : sql::Table<OrderCustomerTable, OrderCustomerTableData> {
    // order_customer_phone_numbers references this table, so store this row before its phones.
    // Deleting an order removes this row, which in turn removes the phones.
    static constexpr const char* kName = "order_customers";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey().references("orders", "id", sql::FkAction::Cascade),
        sql::col<&Row::firstName>("first_name"),
        sql::col<&Row::lastName>("last_name"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::customerType>("customer_type"),
        sql::col<&Row::balance>("balance"));
};
TOVIX_TABLE_EXTERN(OrderCustomerTable);

}  // namespace tovix
