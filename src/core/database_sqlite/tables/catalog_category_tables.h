/*
 * Lays out the category tree in two SQLite tables, the categories themselves and the pairs that
 * link each one to what lies above it, which lets a query find a whole subtree without walking it
 * level by level. A category has to be inserted before its pairs, since they reference it.
 * Deleting a category drops the pairs in which it is the child, where foreign keys are enforced.
 */
#pragma once

// The company's category tree: one row per category and one per (category, ancestor) pair.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CatalogCategoryTableData {
    QString id;
    QString name;
    // Not a foreign key, so categories can be stored in any order, a child before its parent.
    std::optional<QString> parentId;
    std::optional<double> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    // Filling this in is an update, not a delete, so the category keeps its ancestor pairs; the
    // cascade runs only when the row itself goes.
    std::optional<qint64> deletedAt;
    bool operator==(const CatalogCategoryTableData&) const = default;
};
TOVIX_VALUE(CatalogCategoryTableData, id, name, parentId, productCount, companyId, isOpen, levelNumber, fromParent, superParentId, deletedAt)

struct CatalogCategoryTable : sql::Table<CatalogCategoryTable, CatalogCategoryTableData> {
    static constexpr const char* kName = "catalog_categories";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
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
TOVIX_TABLE_EXTERN(CatalogCategoryTable);
using CatalogCategoryTableCompanion = sql::Companion<CatalogCategoryTable>;

struct CatalogCategoryParentIdTableData {
    QString categoryId;
    QString parentId;
    bool operator==(const CatalogCategoryParentIdTableData&) const = default;
};
TOVIX_VALUE(CatalogCategoryParentIdTableData, categoryId, parentId)

struct CatalogCategoryParentIdTable : sql::Table<CatalogCategoryParentIdTable, CatalogCategoryParentIdTableData> {
    static constexpr const char* kName = "catalog_category_parent_ids";
    // With A above B above C, the pairs are (B, A), (C, B) and (C, A). Deleting B's row cascades
    // to (B, A) but leaves (C, B), because parent_id references nothing.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::categoryId>("category_id").primaryKey().references("catalog_categories", "id", sql::FkAction::Cascade),
        sql::col<&Row::parentId>("parent_id").primaryKey());
};
TOVIX_TABLE_EXTERN(CatalogCategoryParentIdTable);

}  // namespace tovix
