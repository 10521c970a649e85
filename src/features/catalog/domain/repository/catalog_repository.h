#pragma once

// The one data side of the catalogue page: everything comes from the local store.

#include "core/database_sqlite/stream.h"
#include "features/catalog/domain/entities/catalog_entities.h"
#include "features/catalog/domain/entities/catalog_export_entities.h"
#include "features/catalog/domain/entities/catalog_product_details_entity.h"
#include "features/catalog/domain/entities/catalog_product_entity.h"
#include "features/scales/domain/shtrih_scales_repository.h"
#include "shared/domain/entities/user_entity.h"

#include <QCoroTask>
#include <QHash>

#include <functional>
#include <optional>

namespace tovix {
enum class OutboundEntityStatus;
}

namespace tovix::catalog {

using ProductSyncStatuses = QHash<QString, OutboundEntityStatus>;

class CatalogRepository {
public:
    virtual ~CatalogRepository() = default;

    virtual Stream<UserEntity> listenUserSelf() = 0;
    virtual Stream<CatalogPermissions> getUserPermissions() = 0;
    virtual Stream<bool> watchAllowNegativeBalance() = 0;
    // One notice after every write to products, product barcodes or product shop stocks.
    virtual Stream<bool> watchProducts() = 0;
    // One notice at once and one after every change of the installed applications.
    virtual Stream<bool> watchScalesIntegration() = 0;
    // One notice after every write to the products, its child tables or the shops.
    virtual Stream<bool> watchCatalogChanges() = 0;
    // Only changes after the subscription began; an equal map is not passed on.
    virtual Stream<ProductSyncStatuses> watchProductSyncStatuses() = 0;
    virtual Stream<std::optional<ProductSyncRecordEntity>> watchProductSyncRecord(QString productId) = 0;

    virtual QCoro::Task<UserEntity> getUserSelf() = 0;
    // Never fails: the empty currency when nothing is stored or the read fails.
    virtual QCoro::Task<CompanyCurrencyEntity> getCompanyCurrency() = 0;

    virtual QCoro::Task<CatalogProductsPageEntity> getProductsPage(CatalogSearchFilter filter) = 0;
    virtual QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) = 0;
    // The same figures where the store keeps them ready (no search, no filter), read in well
    // under a millisecond; none where only `getStatistics` can count them. By default none.
    virtual QCoro::Task<std::optional<CatalogStatistics>> getKeptStatistics(CatalogSearchFilter filter);
    virtual QCoro::Task<QList<CatalogExportProductEntity>> downloadTable(CatalogSearchFilter filter) = 0;
    // The same records in the same order, handed to `onSlice` a slice at a time as they are read;
    // each hand-over is awaited before the next. A failed read is thrown. By default one slice
    // of everything `downloadTable` reads.
    using ExportSliceSink = std::function<QCoro::Task<void>(QList<CatalogExportProductEntity>)>;
    virtual QCoro::Task<void> downloadTableSlices(CatalogSearchFilter filter, ExportSliceSink onSlice);
    virtual QCoro::Task<std::optional<CatalogProductDetailsEntity>> getProductDetails(QString productId) = 0;
    virtual QCoro::Task<QList<ScalableProductEntity>> getScalableProducts() = 0;
    // Never fails: false when the record is missing or unreadable.
    virtual QCoro::Task<bool> isScalesInstalled() = 0;

    virtual QCoro::Task<QList<BrandEntity>> getBrands() = 0;
    virtual QCoro::Task<QList<CatalogCategoryEntity>> getCategories() = 0;
    virtual QCoro::Task<QList<CatalogSupplierEntity>> getSuppliers() = 0;
    virtual QCoro::Task<QList<CustomFieldEntity>> getCustomFields() = 0;
    virtual QCoro::Task<QList<SkuEntity>> getProductSkus() = 0;
    virtual QCoro::Task<QList<MeasurmentUnitEntity>> getMeasurmentUnits() = 0;

    virtual QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString companyId, QString shopId) = 0;
    virtual QCoro::Task<void> saveTableSettings(CatalogTableSettingsEntity settings, QString companyId, QString shopId) = 0;
};

// The label-scale upload; the catalogue reads the hash and the count of the last upload.
using scales::ShtrihScalesRepository;

// The same for the same products in any order; changes with a PLU, code, name or price.
QString scalesSnapshotHashOf(const QList<ScalableProductEntity>& products);

}  // namespace tovix::catalog
