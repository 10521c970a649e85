/*
 * Declares a repository that keeps no results itself: its members are only the two clients and the
 * storage, so what it returns comes from them on each call. Streams report changes over time,
 * tasks deliver one result, and both speak in domain entities. The create method wires the three
 * members from one set of stores.
 */
#pragma once

// The catalogue's repository over the two local data clients.

#include "features/catalog/data/data_source/catalog_db_clients.h"
#include "features/catalog/domain/repository/catalog_repository.h"

#include <memory>

namespace tovix::catalog {

class CatalogRepositoryImpl final : public CatalogRepository {
public:
    // Takes shared ownership of all three; the clients must not be null, the storage may be.
    CatalogRepositoryImpl(std::shared_ptr<CatalogProductsDbClient> products, std::shared_ptr<CatalogDbClient> db,
                          std::shared_ptr<LocalStorage> storage);
    // Both clients over the same stores.
    static std::shared_ptr<CatalogRepositoryImpl> create(CatalogStores stores);

    Stream<UserEntity> listenUserSelf() override;
    // Permissions arrive as a map by slug, rebuilt in full for each emission.
    Stream<CatalogPermissions> getUserPermissions() override;
    Stream<bool> watchAllowNegativeBalance() override;
    Stream<bool> watchProducts() override;
    Stream<bool> watchScalesIntegration() override;
    Stream<bool> watchCatalogChanges() override;
    Stream<ProductSyncStatuses> watchProductSyncStatuses() override;
    Stream<std::optional<ProductSyncRecordEntity>> watchProductSyncRecord(QString productId) override;

    QCoro::Task<UserEntity> getUserSelf() override;
    QCoro::Task<CompanyCurrencyEntity> getCompanyCurrency() override;

    QCoro::Task<CatalogProductsPageEntity> getProductsPage(CatalogSearchFilter filter) override;
    QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) override;
    // Empty when the client has no kept figures for the filter; getStatistics is the call that
    // always ends in figures or an error.
    QCoro::Task<std::optional<CatalogStatistics>> getKeptStatistics(CatalogSearchFilter filter) override;
    QCoro::Task<QList<CatalogExportProductEntity>> downloadTable(CatalogSearchFilter filter) override;
    // The sink gets mapped products slice by slice. downloadTable is built on this method, so a
    // change in how slices are handed over affects both kinds of export.
    QCoro::Task<void> downloadTableSlices(CatalogSearchFilter filter, ExportSliceSink onSlice) override;
    QCoro::Task<std::optional<CatalogProductDetailsEntity>> getProductDetails(QString productId) override;
    QCoro::Task<QList<ScalableProductEntity>> getScalableProducts() override;
    QCoro::Task<bool> isScalesInstalled() override;

    QCoro::Task<QList<BrandEntity>> getBrands() override;
    QCoro::Task<QList<CatalogCategoryEntity>> getCategories() override;
    QCoro::Task<QList<CatalogSupplierEntity>> getSuppliers() override;
    QCoro::Task<QList<CustomFieldEntity>> getCustomFields() override;
    QCoro::Task<QList<SkuEntity>> getProductSkus() override;
    QCoro::Task<QList<MeasurmentUnitEntity>> getMeasurmentUnits() override;

    QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString companyId, QString shopId) override;
    QCoro::Task<void> saveTableSettings(CatalogTableSettingsEntity settings, QString companyId, QString shopId) override;

private:
    // Source of the product streams, pages, figures and export slices.
    std::shared_ptr<CatalogProductsDbClient> products_;
    // Source of permissions, currency, reference lists and table settings.
    std::shared_ptr<CatalogDbClient> db_;
    // Read only for the current shop id when products are prepared for label scales.
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace tovix::catalog
