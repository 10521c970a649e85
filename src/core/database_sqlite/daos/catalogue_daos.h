/*
 * Gathers the catalogue DAOs into one struct and offers a short accessor for each. All accessors
 * go through catalogueDaosOf, which looks for an existing holder among the database object's
 * children and creates one if there is none. They therefore share one set of DAOs per database,
 * and the thread rule stated for catalogueDaosOf holds for them too.
 */
#pragma once

// The catalogue store's DAOs: created once per database on first use and owned by it (they go
// with the database object).

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_table_settings_dao.h"
#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/price_tag_template_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_settings_dao.h"

namespace tovix {

// A new DAO needs a member, an entry in the initializer list and, to match the others, an accessor
// below. Members are built in the order of their declarations, whatever the order of the list, so
// keep the two alike.
struct CatalogueDaos {
    explicit CatalogueDaos(TovixSqliteDatabase& db)
        : product(db),
          productSearch(db),
          catalogCategory(db),
          supplier(db),
          brand(db),
          measurementUnit(db),
          productCharacteristic(db),
          productSettings(db),
          priceTagTemplate(db),
          catalogTableSettings(db) {}
    ProductDao product;
    ProductSearchDao productSearch;
    CatalogCategoryDao catalogCategory;
    SupplierDao supplier;
    BrandDao brand;
    MeasurementUnitDao measurementUnit;
    ProductCharacteristicDao productCharacteristic;
    ProductSettingsDao productSettings;
    PriceTagTemplateDao priceTagTemplate;
    CatalogTableSettingsDao catalogTableSettings;
};

// Call from the thread that owns the database object.
CatalogueDaos& catalogueDaosOf(TovixSqliteDatabase& db);
// The returned reference points into the holder, so it must not be kept beyond the life of the
// database object.
inline ProductDao& productDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).product; }
inline ProductSearchDao& productSearchDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).productSearch; }
inline CatalogCategoryDao& catalogCategoryDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).catalogCategory; }
inline SupplierDao& supplierDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).supplier; }
inline BrandDao& brandDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).brand; }
inline MeasurementUnitDao& measurementUnitDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).measurementUnit; }
inline ProductCharacteristicDao& productCharacteristicDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).productCharacteristic; }
inline ProductSettingsDao& productSettingsDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).productSettings; }
inline PriceTagTemplateDao& priceTagTemplateDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).priceTagTemplate; }
inline CatalogTableSettingsDao& catalogTableSettingsDaoOf(TovixSqliteDatabase& db) { return catalogueDaosOf(db).catalogTableSettings; }

}  // namespace tovix
