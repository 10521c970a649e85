/*
 * Maps the customer_groups table, which links a customer to a group at most once and drops the
 * link with the customer row.
 */
#pragma once

// Group and tag memberships, with the group's name and type copied into each.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CustomerGroupTableData {
    QString customerId;
    QString groupId;
    // Being a copy, it does not follow a change of the group: a rename has to update every row
    // with that group_id.
    std::optional<QString> name;
    std::optional<QString> groupType;
    bool operator==(const CustomerGroupTableData&) const = default;
};
TOVIX_VALUE(CustomerGroupTableData, customerId, groupId, name, groupType)

struct CustomerGroupTable : sql::Table<CustomerGroupTable, CustomerGroupTableData> {
    static constexpr const char* kName = "customer_groups";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::customerId>("customer_id").primaryKey(0).references("customers", "id", sql::FkAction::Cascade),
        sql::col<&Row::groupId>("group_id").primaryKey(1),
        sql::col<&Row::name>("name"),
        sql::col<&Row::groupType>("group_type"));
};
TOVIX_TABLE_EXTERN(CustomerGroupTable);

}  // namespace tovix
