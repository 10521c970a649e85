/*
 * Builds the settings row and its discount rows under one company id, so each discount names the
 * settings row it needs as parent.
 */
#include "core/database_sqlite/tables/product_settings_table_mapper.h"

#include "core/database_sqlite/sql_errors.h"

namespace tovix {

ProductSettingsSnapshot ProductSettingsTableMapper::toSnapshot(const ProductSettingResponse& response, const QString& companyId) {
    if (companyId.isEmpty()) throw StateError("product settings have no company id");
    ProductSettingsSnapshot out;
    // Values are matched by position, not by name: swapping the last two flags would still
    // compile.
    out.settings = ProductSettingsTableData{companyId, response.discountLimitEnabled, response.productDiscountLimit,
                                            response.freePriceLimit, response.noDiscountBelowCost};
    for (const auto& d : response.discounts) {
        // This tests presence, not size: a discount of 0 is kept.
        if (!d.id || !d.value) continue;
        out.discounts.push_back(ProductSettingDiscountTableData{*d.id, companyId, *d.value, d.sequence.value_or(0)});
    }
    return out;
}

}  // namespace tovix
