/*
 * Maps a set stored as rows: every field belongs to the key, so the presence of a row is the whole
 * message. There is no flag to update; a column is hidden by adding its row and shown again by
 * deleting it.
 */
#pragma once

// Optional columns of the goods-receipt lines table that a shop has hidden.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ProductImportHiddenColumnTableData {
    QString companyId;
    QString shopId;
    QString columnName;
    bool operator==(const ProductImportHiddenColumnTableData&) const = default;
};
TOVIX_VALUE(ProductImportHiddenColumnTableData, companyId, shopId, columnName)

struct ProductImportHiddenColumnTable : sql::Table<ProductImportHiddenColumnTable, ProductImportHiddenColumnTableData> {
    static constexpr const char* kName = "product_import_hidden_columns";
    // The numbers give the key order (company_id, shop_id, column_name), so one name can be hidden
    // in two shops separately, and the key's index finds a shop's names by its first two parts.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::companyId>("company_id").primaryKey(0),
        sql::col<&Row::shopId>("shop_id").primaryKey(1),
        sql::col<&Row::columnName>("column_name").primaryKey(2));
};
TOVIX_TABLE_EXTERN(ProductImportHiddenColumnTable);
using ProductImportHiddenColumnTableCompanion = sql::Companion<ProductImportHiddenColumnTable>;

}  // namespace tovix
