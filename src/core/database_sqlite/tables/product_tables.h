/*
 * Maps the products table, the parent of the link, stock, price and barcode tables, and the
 * barcode table itself. The product row is split over two structs, a head and a type derived from
 * it, but forms one table row. A product is stored before its children, and deleting it cascades
 * to them. With foreign keys on, INSERT OR REPLACE over an existing product deletes the old row
 * first and would wipe those children too, so a stored product is changed by an update or upsert.
 */
#pragma once

// The device's copy of the product catalogue, one row per product, and each product's additional
// barcodes. The lower-case copies and the visibility flag are computed by the catalogue store on
// every write of a whole row; the database does not fill them.

#include "core/database_sqlite/table.h"

namespace tovix {

// The first half of the product row, not a table of its own. A field added here also goes into
// this struct's TOVIX_VALUE list and into ProductTable::kColumns.
struct ProductTableDataHead {
    QString id;
    std::optional<qint64> serverConfirmedAtMs;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> categoryId;
    std::optional<bool> isVariative;
    std::optional<QString> name;
    // SQLite's built-in lower() and LIKE fold only ASCII letters by default, so matching Ä with ä
    // needs a copy lowered beforehand. An update that changes only the name has to set this copy
    // itself, or searches keep finding the old name. The same holds for the base name, sku and
    // barcode copies.
    std::optional<QString> nameLower;
    std::optional<QString> baseName;
    std::optional<QString> baseNameLower;
    std::optional<QString> sku;
    std::optional<QString> skuLower;
    std::optional<QString> mainImageUrl;
    std::optional<QString> barcode;
    std::optional<QString> barcodeLower;
    std::optional<double> retailPrice;
    std::optional<double> supplyPrice;
    std::optional<QString> description;
    std::optional<QString> measurementType;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    std::optional<QString> measurementUnitCompanyId;
    std::optional<QString> measurementUnitShortName;
    std::optional<QString> measurementUnitPrecision;
    std::optional<bool> measurementUnitIsDefault;
    std::optional<QString> supplierId;
    std::optional<QString> productTypeId;
    // Kept as text, not as a QDateTime as in the receipts table: equality and SQL sorting work on
    // the characters, so one instant written in two formats counts as two values.
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<bool> isMarked;
    bool operator==(const ProductTableDataHead&) const = default;
};
TOVIX_VALUE(ProductTableDataHead, id, serverConfirmedAtMs, parentId, companyId, categoryId, isVariative, name, nameLower, baseName, baseNameLower, sku, skuLower, mainImageUrl, barcode, barcodeLower, retailPrice, supplyPrice, description, measurementType, measurementUnitId, measurementUnitName, measurementUnitCompanyId, measurementUnitShortName, measurementUnitPrecision, measurementUnitIsDefault, supplierId, productTypeId, createdAt, updatedAt, isMarked)

struct ProductTableData : ProductTableDataHead {
    // The fields of the head come first, as a base class. In C++20 a designated initialiser cannot
    // name base members, so code that fills both halves sets the fields by assignment or gives the
    // base its own braces. The defaulted operator== compares the head as well as the fields below.
    std::optional<QString> brandId;
    std::optional<QString> brandName;
    std::optional<bool> stocktakingIsAdded;
    std::optional<QString> variationId;
    std::optional<bool> isArchived;
    std::optional<bool> freePrice;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<QString> archivedAt;
    std::optional<QString> archivedById;
    std::optional<QString> archivedByName;
    // May be absent, which is neither true nor false. In C++, testing the optional itself is true
    // even for a stored false; in SQL, deleted = 0 skips rows where it is NULL. Filters have to
    // cover the absent case explicitly.
    std::optional<bool> deleted;
    // Required, and false both here and as the SQL default, so a row written without working out
    // the flag stays hidden rather than showing up by accident.
    bool isVisible = false;
    std::optional<bool> isScalable;
    std::optional<qint64> scaleCode;
    std::optional<qint64> scalePlu;
    std::optional<double> totalSupplyPrice;
    std::optional<double> totalRetailPrice;
    std::optional<double> totalActiveSupplyPrice;
    std::optional<double> totalActiveRetailPrice;
    std::optional<double> totalInactiveSupplyPrice;
    std::optional<double> totalInactiveRetailPrice;
    // A stored figure of the product row, not a sum this table derives from product_shop_stocks;
    // writing the shop rows through their own table does not set it.
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<bool> createdOffline;
    std::optional<QString> outboundShopId;
    // Hand-written SQL has to use the stored name; the receipts table, by contrast, names its
    // column local_revision.
    qint64 localRevision = 0;  // stored in "outbound_revision"
    std::optional<double> outboundProfitMargin;
    std::optional<bool> outboundPluGenerated;
    bool operator==(const ProductTableData&) const = default;
};
TOVIX_VALUE_EXTENDS(ProductTableData, ProductTableDataHead, brandId, brandName, stocktakingIsAdded, variationId, isArchived, freePrice, minPrice, maxPrice, archivedAt, archivedById, archivedByName, deleted, isVisible, isScalable, scaleCode, scalePlu, totalSupplyPrice, totalRetailPrice, totalActiveSupplyPrice, totalActiveRetailPrice, totalInactiveSupplyPrice, totalInactiveRetailPrice, totalMeasurementValue, totalActiveMeasurementValue, totalInactiveMeasurementValue, createdOffline, outboundShopId, localRevision, outboundProfitMargin, outboundPluGenerated)

struct ProductTable : sql::Table<ProductTable, ProductTableData> {
    static constexpr const char* kName = "products";
    // No column here has a foreign key, so parent, category, supplier and brand ids may name rows
    // that are not stored, and deleting those rows does not touch the product. Fields inherited
    // from the head are reached through Row too, but their member pointers have the type of
    // ProductTableDataHead, which matters to template code that deduces the class from the
    // pointer.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::serverConfirmedAtMs>("server_confirmed_at_ms"),
        sql::col<&Row::parentId>("parent_id"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::categoryId>("category_id"),
        sql::col<&Row::isVariative>("is_variative"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::nameLower>("name_lower"),
        sql::col<&Row::baseName>("base_name"),
        sql::col<&Row::baseNameLower>("base_name_lower"),
        sql::col<&Row::sku>("sku"),
        sql::col<&Row::skuLower>("sku_lower"),
        sql::col<&Row::mainImageUrl>("main_image_url"),
        sql::col<&Row::barcode>("barcode"),
        sql::col<&Row::barcodeLower>("barcode_lower"),
        sql::col<&Row::retailPrice>("retail_price"),
        sql::col<&Row::supplyPrice>("supply_price"),
        sql::col<&Row::description>("description"),
        sql::col<&Row::measurementType>("measurement_type"),
        sql::col<&Row::measurementUnitId>("measurement_unit_id"),
        sql::col<&Row::measurementUnitName>("measurement_unit_name"),
        sql::col<&Row::measurementUnitCompanyId>("measurement_unit_company_id"),
        sql::col<&Row::measurementUnitShortName>("measurement_unit_short_name"),
        sql::col<&Row::measurementUnitPrecision>("measurement_unit_precision"),
        sql::col<&Row::measurementUnitIsDefault>("measurement_unit_is_default"),
        sql::col<&Row::supplierId>("supplier_id"),
        sql::col<&Row::productTypeId>("product_type_id"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::updatedAt>("updated_at"),
        sql::col<&Row::isMarked>("is_marked"),
        sql::col<&Row::brandId>("brand_id"),
        sql::col<&Row::brandName>("brand_name"),
        sql::col<&Row::stocktakingIsAdded>("stocktaking_is_added"),
        sql::col<&Row::variationId>("variation_id"),
        sql::col<&Row::isArchived>("is_archived"),
        sql::col<&Row::freePrice>("free_price"),
        sql::col<&Row::minPrice>("min_price"),
        sql::col<&Row::maxPrice>("max_price"),
        sql::col<&Row::archivedAt>("archived_at"),
        sql::col<&Row::archivedById>("archived_by_id"),
        sql::col<&Row::archivedByName>("archived_by_name"),
        sql::col<&Row::deleted>("deleted"),
        sql::col<&Row::isVisible>("is_visible").withDefault("0"),
        sql::col<&Row::isScalable>("is_scalable"),
        sql::col<&Row::scaleCode>("scale_code"),
        sql::col<&Row::scalePlu>("scale_plu"),
        sql::col<&Row::totalSupplyPrice>("total_supply_price"),
        sql::col<&Row::totalRetailPrice>("total_retail_price"),
        sql::col<&Row::totalActiveSupplyPrice>("total_active_supply_price"),
        sql::col<&Row::totalActiveRetailPrice>("total_active_retail_price"),
        sql::col<&Row::totalInactiveSupplyPrice>("total_inactive_supply_price"),
        sql::col<&Row::totalInactiveRetailPrice>("total_inactive_retail_price"),
        sql::col<&Row::totalMeasurementValue>("total_measurement_value"),
        sql::col<&Row::totalActiveMeasurementValue>("total_active_measurement_value"),
        sql::col<&Row::totalInactiveMeasurementValue>("total_inactive_measurement_value"),
        sql::col<&Row::createdOffline>("created_offline"),
        sql::col<&Row::outboundShopId>("outbound_shop_id"),
        sql::col<&Row::localRevision>("outbound_revision").withDefault("0"),
        sql::col<&Row::outboundProfitMargin>("outbound_profit_margin"),
        sql::col<&Row::outboundPluGenerated>("outbound_plu_generated"));
};
TOVIX_TABLE_EXTERN(ProductTable);
using ProductTableCompanion = sql::Companion<ProductTable>;

// Holds the additional codes only; the product's own barcode is in products, so a lookup by code
// has to read both tables. The key is the pair, so two products may share a code: (p1, 460) and
// (p2, 460) are both accepted, and a scan can match more than one product.
struct ProductBarcodeTableData {
    QString productId;
    QString barcode;
    // Not part of the key. Under SQLite's default collation AB1 and ab1 are two different codes of
    // one product, yet both have the copy ab1, so a search on this column can return the same
    // product twice.
    QString barcodeLower;
    bool operator==(const ProductBarcodeTableData&) const = default;
};
TOVIX_VALUE(ProductBarcodeTableData, productId, barcode, barcodeLower)

struct ProductBarcodeTable : sql::Table<ProductBarcodeTable, ProductBarcodeTableData> {
    static constexpr const char* kName = "product_barcodes";
    // Both key parts are required, so an exact repeat of a code for one product conflicts instead
    // of adding a row.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::barcode>("barcode").primaryKey(),
        sql::col<&Row::barcodeLower>("barcode_lower"));
};
TOVIX_TABLE_EXTERN(ProductBarcodeTable);

}  // namespace tovix
