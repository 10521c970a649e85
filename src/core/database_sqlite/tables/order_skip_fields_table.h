/*
 * Maps the single row that extends an order, with a struct for the values and a table type that
 * ties each member to its column. The primary key is also the foreign key to orders, so an order
 * has at most one row here, and the row goes when its order is deleted.
 */
#pragma once

// An order's skip instructions. Each has_ flag says whether its list is present (an empty list
// is 1 with no value rows); the entries are rows of order_skip_field_values.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderSkipFieldsTableData {
    QString orderId;
    // Null is stored apart from false here and in finishedDraft, so a reader that needs a plain
    // bool must decide what null means.
    std::optional<bool> deletedCustomer;
    std::optional<bool> finishedDraft;
    // The six flags have no initialiser: a row declared without braces holds indeterminate values,
    // while `OrderSkipFieldsTableData{}` starts them at false, matching the column default 0.
    bool hasMeasurementValue;
    bool hasPrice;
    bool hasArchive;
    bool hasSellerAccessToShop;
    bool hasDeletedUser;
    bool hasDeletedCompanyPaymentType;
    bool operator==(const OrderSkipFieldsTableData&) const = default;
};
TOVIX_VALUE(OrderSkipFieldsTableData, orderId, deletedCustomer, finishedDraft, hasMeasurementValue, hasPrice, hasArchive, hasSellerAccessToShop, hasDeletedUser, hasDeletedCompanyPaymentType)

struct OrderSkipFieldsTable : sql::Table<OrderSkipFieldsTable, OrderSkipFieldsTableData> {
    static constexpr const char* kName = "order_skip_fields";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey().references("orders", "id", sql::FkAction::Cascade),
        sql::col<&Row::deletedCustomer>("deleted_customer"),
        sql::col<&Row::finishedDraft>("finished_draft"),
        sql::col<&Row::hasMeasurementValue>("has_measurement_value").withDefault("0"),
        sql::col<&Row::hasPrice>("has_price").withDefault("0"),
        sql::col<&Row::hasArchive>("has_archive").withDefault("0"),
        sql::col<&Row::hasSellerAccessToShop>("has_seller_access_to_shop").withDefault("0"),
        sql::col<&Row::hasDeletedUser>("has_deleted_user").withDefault("0"),
        sql::col<&Row::hasDeletedCompanyPaymentType>("has_deleted_company_payment_type").withDefault("0"));
};
TOVIX_TABLE_EXTERN(OrderSkipFieldsTable);

}  // namespace tovix
