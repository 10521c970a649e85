#pragma once

// Phone numbers of an order's customer copy; they go with the customer row, not the order.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderCustomerPhoneNumberTableData {
    QString orderId;
    QString phoneNumber;
    bool operator==(const OrderCustomerPhoneNumberTableData&) const = default;
};
TOVIX_VALUE(OrderCustomerPhoneNumberTableData, orderId, phoneNumber)

struct OrderCustomerPhoneNumberTable : sql::Table<OrderCustomerPhoneNumberTable, OrderCustomerPhoneNumberTableData> {
    static constexpr const char* kName = "order_customer_phone_numbers";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0).references("order_customers", "order_id", sql::FkAction::Cascade),
        sql::col<&Row::phoneNumber>("phone_number").primaryKey(1));
};
TOVIX_TABLE_EXTERN(OrderCustomerPhoneNumberTable);

}  // namespace tovix
