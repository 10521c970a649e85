/*
 * Maps the customer_list_columns table, which keeps one visibility flag for each column name of a
 * company.
 */
#pragma once

// The customers page's table columns per company; rowid order is the column order.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CustomerListColumnTableData {
    QString companyId;
    QString columnName;
    bool isVisible;
    bool operator==(const CustomerListColumnTableData&) const = default;
};
TOVIX_VALUE(CustomerListColumnTableData, companyId, columnName, isVisible)

struct CustomerListColumnTable : sql::Table<CustomerListColumnTable, CustomerListColumnTableData> {
    static constexpr const char* kName = "customer_list_columns";
    // To show or hide a column, update its row in place. INSERT OR REPLACE gives the row a new
    // rowid, normally the highest, which moves the column to the end. Reads need ORDER BY rowid.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::companyId>("company_id").primaryKey(0),
        sql::col<&Row::columnName>("column_name").primaryKey(1),
        sql::col<&Row::isVisible>("is_visible"));
};
TOVIX_TABLE_EXTERN(CustomerListColumnTable);

}  // namespace tovix
