/*
 * Maps three tables that hang from products by product_id: the product row has to exist before its
 * links, and deleting it clears all three. The ancestor rows refer to the product, not to the
 * category link, so removing a single link leaves its ancestors behind unless the writer deletes
 * them as well. Names are stored beside the ids because the category or supplier they belong to
 * may have no row to join.
 */
#pragma once

// The categories a product is filed in (with each category's ancestor ids) and its suppliers.
// Category and supplier ids carry no foreign key: a link may name a row not stored here.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ProductCategoryLinkTableData {
    QString productId;
    // Part of the key although it may be NULL. SQLite treats NULLs in such a key as distinct, so
    // inserting (p1, NULL) twice leaves two rows, while a second (p1, c1) conflicts with the
    // first.
    std::optional<QString> categoryId;
    std::optional<QString> name;
    std::optional<QString> parentId;
    std::optional<qint64> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<qint64> deletedAt;
    bool operator==(const ProductCategoryLinkTableData&) const = default;
};
TOVIX_VALUE(ProductCategoryLinkTableData, productId, categoryId, name, parentId, productCount, companyId, isOpen, levelNumber, fromParent, superParentId, deletedAt)

struct ProductCategoryLinkTable : sql::Table<ProductCategoryLinkTable, ProductCategoryLinkTableData> {
    static constexpr const char* kName = "product_category_link";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::categoryId>("category_id").primaryKey(),
        sql::col<&Row::name>("name"),
        sql::col<&Row::parentId>("parent_id"),
        sql::col<&Row::productCount>("product_count"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::isOpen>("is_open"),
        sql::col<&Row::levelNumber>("level_number"),
        sql::col<&Row::fromParent>("from_parent"),
        sql::col<&Row::superParentId>("super_parent_id"),
        sql::col<&Row::deletedAt>("deleted_at"));
};
TOVIX_TABLE_EXTERN(ProductCategoryLinkTable);

// One row per ancestor, all three fields forming the key. A product p1 filed in c1, whose
// ancestors are a1 and a2, has one category link and two rows here: (p1, c1, a1) and (p1, c1, a2).
// With an absent category id the key no longer stops repeats.
struct ProductCategoryParentIdTableData {
    QString productId;
    std::optional<QString> categoryId;
    QString parentId;
    bool operator==(const ProductCategoryParentIdTableData&) const = default;
};
TOVIX_VALUE(ProductCategoryParentIdTableData, productId, categoryId, parentId)

struct ProductCategoryParentIdTable : sql::Table<ProductCategoryParentIdTable, ProductCategoryParentIdTableData> {
    static constexpr const char* kName = "product_category_parent_ids";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::categoryId>("category_id").primaryKey(),
        sql::col<&Row::parentId>("parent_id").primaryKey());
};
TOVIX_TABLE_EXTERN(ProductCategoryParentIdTable);

// Both key parts are required here, unlike in the two category tables, so a product can hold a
// given supplier only once.
struct ProductSupplierTableData {
    QString productId;
    QString supplierId;
    std::optional<QString> companyId;
    std::optional<QString> name;
    bool operator==(const ProductSupplierTableData&) const = default;
};
TOVIX_VALUE(ProductSupplierTableData, productId, supplierId, companyId, name)

struct ProductSupplierTable : sql::Table<ProductSupplierTable, ProductSupplierTableData> {
    static constexpr const char* kName = "product_suppliers";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::productId>("product_id").primaryKey().references("products", "id", sql::FkAction::Cascade),
        sql::col<&Row::supplierId>("supplier_id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::name>("name"));
};
TOVIX_TABLE_EXTERN(ProductSupplierTable);

}  // namespace tovix
