/*
 * Registers the catalogue DAOs as lazy views into the one shared database, then hooks the queue
 * check into ProductDao. Each handle points at a DAO but shares ownership of the database.
 */
#include "app/di/catalogue_module.h"

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"

namespace tovix::app {

namespace {

// The DAO the database holds; the handle keeps the database object alive.
template <class Dao>
di::Factory<Dao> heldBy(Dao& (*of)(TovixSqliteDatabase&)) {
    return [of](di::Container& c) {
        auto db = c.get<TovixSqliteDatabase>();
        Dao& dao = of(*db);
        // The aliasing constructor makes the handle point at dao while owning db. Moving db moves
        // only the pointer, so the reference taken before stays valid.
        return std::shared_ptr<Dao>(std::move(db), &dao);
    };
}

}  // namespace

void registerRootCatalogue(di::Container& c) {
    c.lazy<ProductDao>(heldBy(&productDaoOf));
    c.lazy<ProductSearchDao>(heldBy(&productSearchDaoOf));
    c.lazy<CatalogCategoryDao>(heldBy(&catalogCategoryDaoOf));
    c.lazy<SupplierDao>(heldBy(&supplierDaoOf));
    c.lazy<BrandDao>(heldBy(&brandDaoOf));
    c.lazy<MeasurementUnitDao>(heldBy(&measurementUnitDaoOf));
    c.lazy<ProductCharacteristicDao>(heldBy(&productCharacteristicDaoOf));
    c.lazy<ProductSettingsDao>(heldBy(&productSettingsDaoOf));
    c.lazy<PriceTagTemplateDao>(heldBy(&priceTagTemplateDaoOf));
    c.lazy<CatalogTableSettingsDao>(heldBy(&catalogTableSettingsDaoOf));
    c.eager<ProductMergePolicy>([](di::Container& c) {
        // The policy object is empty; this side effect is the real work, which is why the
        // registration is eager and not lazy.
        c.get<ProductDao>()->setPendingMutationsAmong(&queuedProductWorkAmong);
        return std::make_shared<ProductMergePolicy>();
    });
}

}  // namespace tovix::app
