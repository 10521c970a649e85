// The statements, companions and row forms of these tables, compiled once for the program.

#include "core/database_sqlite/tables/catalog_category_tables.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"
#include "core/database_sqlite/tables/price_tag_template_table.h"

namespace tovix {

TOVIX_TABLE_INSTANTIATE(CatalogCategoryTable);
TOVIX_TABLE_INSTANTIATE(CatalogCategoryParentIdTable);
TOVIX_TABLE_INSTANTIATE(BrandTable);
TOVIX_TABLE_INSTANTIATE(MeasurementUnitTable);
TOVIX_TABLE_INSTANTIATE(SupplierTable);
TOVIX_TABLE_INSTANTIATE(SupplierPhoneNumberTable);
TOVIX_TABLE_INSTANTIATE(ProductCharacteristicTable);
TOVIX_TABLE_INSTANTIATE(CatalogTableSettingsTable);
TOVIX_TABLE_INSTANTIATE(PriceTagTemplateTable);

}  // namespace tovix
