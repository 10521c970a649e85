/*
 * Maps a chain of two tables: product_settings hangs from company, and product_setting_discounts
 * hangs from product_settings rather than from company directly. Rows therefore go in from the top
 * down, and a company with discounts but no settings row cannot be stored while foreign keys are
 * enforced. Deleting the company clears both levels.
 */
#pragma once

// The company's discount limits and its quick discounts. A settings row needs its company row;
// deleting either parent takes the children with it.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ProductSettingsTableData {
    QString companyId;
    // These initialisers act in C++ only; the columns declare no SQL default, so an insert has to
    // supply each value.
    bool discountLimitEnabled = false;
    double productDiscountLimit = 0;
    bool freePriceLimit = false;
    bool noDiscountBelowCost = false;
    bool operator==(const ProductSettingsTableData&) const = default;
};
TOVIX_VALUE(ProductSettingsTableData, companyId, discountLimitEnabled, productDiscountLimit, freePriceLimit, noDiscountBelowCost)

struct ProductSettingsTable : sql::Table<ProductSettingsTable, ProductSettingsTableData> {
    static constexpr const char* kName = "product_settings";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::companyId>("company_id").primaryKey().references("company", "id", sql::FkAction::Cascade),
        sql::col<&Row::discountLimitEnabled>("discount_limit_enabled"),
        sql::col<&Row::productDiscountLimit>("product_discount_limit"),
        sql::col<&Row::freePriceLimit>("free_price_limit"),
        sql::col<&Row::noDiscountBelowCost>("no_discount_below_cost"));
};
TOVIX_TABLE_EXTERN(ProductSettingsTable);

// The same discount id may serve two companies: (c1, d7) and (c2, d7) stand side by side, but a
// second (c1, d7) conflicts. ProductSettingsTableMapper keeps duplicates from the response, so
// code that inserts its snapshot has to expect that conflict.
struct ProductSettingDiscountTableData {
    QString id;
    QString companyId;
    double value = 0;
    // Not unique: the mapper gives 0 to each discount without a sequence, so sorting by this alone
    // leaves ties in no fixed order.
    qint64 sequence = 0;
    bool operator==(const ProductSettingDiscountTableData&) const = default;
};
TOVIX_VALUE(ProductSettingDiscountTableData, id, companyId, value, sequence)

struct ProductSettingDiscountTable : sql::Table<ProductSettingDiscountTable, ProductSettingDiscountTableData> {
    static constexpr const char* kName = "product_setting_discounts";
    // Keyed (company_id, id) although id comes first.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(1),
        sql::col<&Row::companyId>("company_id").primaryKey(0).references("product_settings", "company_id", sql::FkAction::Cascade),
        sql::col<&Row::value>("value"),
        sql::col<&Row::sequence>("sequence"));
};
TOVIX_TABLE_EXTERN(ProductSettingDiscountTable);

}  // namespace tovix
