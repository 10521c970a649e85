// The statements, companions and row forms of these tables, compiled once for the program.

#include "core/database_sqlite/tables/product_detail_tables.h"
#include "core/database_sqlite/tables/product_link_tables.h"
#include "core/database_sqlite/tables/product_settings_tables.h"
#include "core/database_sqlite/tables/product_stock_hold_table.h"
#include "core/database_sqlite/tables/product_stock_price_tables.h"
#include "core/database_sqlite/tables/product_tables.h"

namespace tovix {

// The shown headers declare these tables with TOVIX_TABLE_EXTERN, and each such declaration is
// paired with one line here. A table added to one of those headers needs its line too, in one
// source file only, so that its code is compiled once and shared by the files that include the
// header.
TOVIX_TABLE_INSTANTIATE(ProductCustomFieldTable);
TOVIX_TABLE_INSTANTIATE(ProductStockHoldTable);
TOVIX_TABLE_INSTANTIATE(ProductAttributeTable);
TOVIX_TABLE_INSTANTIATE(ProductPromoTable);
TOVIX_TABLE_INSTANTIATE(ProductPromoShopTable);
TOVIX_TABLE_INSTANTIATE(ProductSetProductTable);
TOVIX_TABLE_INSTANTIATE(ProductCategoryLinkTable);
TOVIX_TABLE_INSTANTIATE(ProductCategoryParentIdTable);
TOVIX_TABLE_INSTANTIATE(ProductSupplierTable);
TOVIX_TABLE_INSTANTIATE(ProductSettingsTable);
TOVIX_TABLE_INSTANTIATE(ProductSettingDiscountTable);
TOVIX_TABLE_INSTANTIATE(ProductShopStockTable);
TOVIX_TABLE_INSTANTIATE(ProductShopPriceTable);
TOVIX_TABLE_INSTANTIATE(ProductCurrencyPriceTable);
TOVIX_TABLE_INSTANTIATE(ProductSupplierStockTable);
// The order of these lines carries no foreign-key meaning: child tables such as
// ProductCategoryLinkTable stand above the products table they refer to.
TOVIX_TABLE_INSTANTIATE(ProductTable);
TOVIX_TABLE_INSTANTIATE(ProductBarcodeTable);

}  // namespace tovix
