#pragma once

// The company's discount limits with its quick discounts, as the product settings store keeps
// and hands them out.

#include "core/database_sqlite/tables/product_settings_tables.h"

#include <QList>

namespace tovix {

struct ProductSettingsSnapshot {
    ProductSettingsTableData settings;
    QList<ProductSettingDiscountTableData> discounts;
    bool operator==(const ProductSettingsSnapshot&) const = default;
};
TOVIX_VALUE(ProductSettingsSnapshot, settings, discounts)

}  // namespace tovix
