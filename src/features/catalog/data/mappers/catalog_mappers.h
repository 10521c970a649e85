#pragma once

// From the local store's records to the catalogue's entities.

#include "core/database_sqlite/daos/product_export_rows.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/models/catalog_category_snapshot.h"
#include "core/database_sqlite/models/catalogue_reference_snapshots.h"
#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "features/catalog/domain/repository/catalog_repository.h"
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"

namespace tovix::catalog {

struct ProductSnapshotCatalogMapper {
    static CatalogProductEntity toCatalogProduct(const ProductSnapshot& snapshot);
};

struct CatalogProductDetailsMapper {
    static CatalogProductDetailsEntity toDetailsEntity(const ProductSnapshot& snapshot);
};

PriceTagProductEntity toPriceTagProduct(const CatalogProductEntity& product);

struct CatalogExportProductMapper {
    // The product's unit name is the name of its stored unit, none without one. `shopIds` are the
    // slice's shop ids as texts, by place.
    static CatalogExportProductEntity toCatalogExportProductEntity(const ProductExportSlice& slice, const ProductExportSlice::Product& product,
                                                                   const QList<std::optional<QString>>& shopIds);
    // Every product of the slice, in order.
    static QList<CatalogExportProductEntity> toCatalogExportProductEntities(const ProductExportSlice& slice);
};

// The retail price a label scale shows: the current shop's row, else the first row, else the
// product's own price.
std::optional<double> resolveScaleRetailPrice(const ProductSnapshot& snapshot, const std::optional<QString>& currentShopId);
ScalableProductEntity toScalableProduct(const ProductSnapshot& snapshot, const std::optional<QString>& currentShopId);

struct ProductSyncRecordMapper {
    static ProductSyncRecordEntity toSyncRecordEntity(const ProductTableData& row);
};

struct ProductCatalogStatisticsMapper {
    static CatalogStatistics toCatalogStatistics(const ProductCatalogStatistics& figures);
};

struct ProductCatalogPageMapper {
    static CatalogProductsPageEntity toEntity(const ProductCatalogPageSnapshot& page, int limit);
};

// The currency of the first stored rate; the empty currency without one.
CompanyCurrencyEntity companyCurrencyOf(const std::optional<CompanyCurrencySnapshot>& snapshot);

BrandEntity brandEntityOf(const BrandSnapshot& s);
CatalogCategoryEntity categoryEntityOf(const CatalogCategorySnapshot& s);
CatalogSupplierEntity supplierEntityOf(const SupplierSnapshot& s);
CustomFieldEntity customFieldEntityOf(const ProductCharacteristicSnapshot& s);
MeasurmentUnitEntity measurementUnitEntityOf(const MeasurementUnitSnapshot& s);

// The stored column layout: a JSON array of {"type", "shop_id", "is_selected"}. Reading throws
// on a text that is no array, an element that is no object or one without a string "type";
// an unknown kind drops its element.
QString encodeTableColumns(const QList<CatalogTableColumnSettingEntity>& columns);
QList<CatalogTableColumnSettingEntity> decodeTableColumns(const QString& json);

CatalogPermissions catalogPermissionsOf(const PermissionsBySlug& permissions);

}  // namespace tovix::catalog
