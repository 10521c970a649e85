/*
 * Maps the customer_phone_numbers table, which holds any number of phones per customer and loses
 * them with the customer row.
 */
#pragma once

// A customer's phone numbers.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CustomerPhoneNumberTableData {
    QString customerId;
    QString phoneNumber;
    bool operator==(const CustomerPhoneNumberTableData&) const = default;
};
TOVIX_VALUE(CustomerPhoneNumberTableData, customerId, phoneNumber)

struct CustomerPhoneNumberTable : sql::Table<CustomerPhoneNumberTable, CustomerPhoneNumberTableData> {
    static constexpr const char* kName = "customer_phone_numbers";
    // The number is compared as exact text, so the same phone written with and without spaces
    // makes two rows for one customer.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::customerId>("customer_id").primaryKey(0).references("customers", "id", sql::FkAction::Cascade),
        sql::col<&Row::phoneNumber>("phone_number").primaryKey(1));
};
TOVIX_TABLE_EXTERN(CustomerPhoneNumberTable);

}  // namespace tovix
