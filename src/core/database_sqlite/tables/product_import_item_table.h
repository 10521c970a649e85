/*
 * Maps a receipt line to a row that carries its own product name, sku, barcode and unit, so a line
 * can be shown without a join to products. Its one foreign key is import_id: the document has to
 * be stored before its lines, and deleting it deletes them. Deleting a product leaves the lines in
 * place.
 */
#pragma once

// Lines of goods-receipt documents, at most one per product and document. product_id has no
// foreign key: it can name a product created offline and later re-pointed.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ProductImportItemTableData {
    QString id;
    QString importId;
    QString productId;
    // Has no initialiser, so build a row with braces; a plain local row would hold an
    // indeterminate number here.
    double measurementValue;
    // An absent price is NULL and differs from a price of 0, both in SQL and in operator==.
    std::optional<double> supplyPrice;
    std::optional<double> retailPrice;
    std::optional<QString> supplierId;
    QString productName;
    QString searchTextLower;
    QString sku;
    QString barcode;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    bool operator==(const ProductImportItemTableData&) const = default;
};
TOVIX_VALUE(ProductImportItemTableData, id, importId, productId, measurementValue, supplyPrice, retailPrice, supplierId, productName, searchTextLower, sku, barcode, measurementUnitId, measurementUnitName)

struct ProductImportItemTable : sql::Table<ProductImportItemTable, ProductImportItemTableData> {
    static constexpr const char* kName = "product_import_items";
    // The key is id alone, so the rule of one line per product and document is not expressed in
    // this list.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::importId>("import_id").references("product_imports", "id", sql::FkAction::Cascade),
        sql::col<&Row::productId>("product_id"),
        sql::col<&Row::measurementValue>("measurement_value"),
        sql::col<&Row::supplyPrice>("supply_price"),
        sql::col<&Row::retailPrice>("retail_price"),
        sql::col<&Row::supplierId>("supplier_id"),
        sql::col<&Row::productName>("product_name"),
        sql::col<&Row::searchTextLower>("search_text_lower").withDefault("''"),
        sql::col<&Row::sku>("sku"),
        sql::col<&Row::barcode>("barcode"),
        sql::col<&Row::measurementUnitId>("measurement_unit_id"),
        sql::col<&Row::measurementUnitName>("measurement_unit_name"));
};
TOVIX_TABLE_EXTERN(ProductImportItemTable);
using ProductImportItemTableCompanion = sql::Companion<ProductImportItemTable>;

}  // namespace tovix
