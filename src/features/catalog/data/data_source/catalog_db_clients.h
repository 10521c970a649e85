#pragma once

// The catalogue's two local data sources: the product queries (pages, figures, export slices,
// scalable products, change streams) and the user, currency, permission and reference reads.

#include "core/database_sqlite/daos/product_export_rows.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/models/catalog_category_snapshot.h"
#include "core/database_sqlite/models/catalogue_reference_snapshots.h"
#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"
#include "features/catalog/domain/repository/catalog_repository.h"
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"

#include <functional>
#include <memory>

namespace tovix {
class LocalStorage;
class OutboundStatusSnapshots;
class TovixSqliteDatabase;
}  // namespace tovix

namespace tovix::catalog {

struct CatalogStores {
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<LocalStorage> storage;
    // The outbound status reader; none while the outbound engine is not running.
    std::shared_ptr<OutboundStatusSnapshots> outbound;
};

// Export slices hold this many products per store read.
inline constexpr int kExportSliceSize = 500;

class CatalogProductsDbClient {
public:
    explicit CatalogProductsDbClient(CatalogStores stores);

    QCoro::Task<ProductCatalogPageSnapshot> getProductsPage(CatalogSearchFilter filter);
    QCoro::Task<ProductCatalogStatistics> getStatistics(CatalogSearchFilter filter);
    QCoro::Task<std::optional<ProductCatalogStatistics>> getKeptStatistics(CatalogSearchFilter filter);
    // Every matching product in query order, as much of it as a sheet row shows: the ids first,
    // then slices of 500 handed to `onSlice` as they are read, the next one read while a slice is
    // handed on (each hand-over awaited before the next). Failures are thrown.
    QCoro::Task<void> streamProducts(CatalogSearchFilter filter, std::function<QCoro::Task<void>(std::shared_ptr<const ProductExportSlice>)> onSlice);
    QCoro::Task<std::optional<ProductSnapshot>> getProduct(QString productId);
    QCoro::Task<QList<ProductSnapshot>> getScalableProducts();

    Stream<std::optional<ProductSnapshot>> watchProduct(QString productId);
    Stream<QSet<QString>> watchCatalogChanges();
    Stream<QSet<QString>> watchProducts();
    Stream<ProductSyncStatuses> watchProductSyncStatuses();
    Stream<UserSnapshot> listenUserSelf();

    // Pure pieces of the query, public for the tests and the benchmark.
    static ProductCatalogQuery toQuery(const CatalogSearchFilter& filter, QStringList localShopIds, std::optional<QString> currentShopId,
                                       std::optional<ProductCatalogSyncFilter> syncFilter);
    static ProductCatalogStatisticsQuery toStatisticsQuery(const CatalogSearchFilter& filter, QStringList localShopIds,
                                                           std::optional<QString> currentShopId,
                                                           std::optional<ProductCatalogSyncFilter> syncFilter);
    static std::pair<ProductCatalogOrder, bool> orderOf(const CatalogTableSorting& sorting);
    static std::optional<bool> freePriceConditionOf(ShowFreePrice choice);
    static bool belongsToSyncStatuses(OutboundEntityStatus status, const QList<CatalogSyncStatus>& chosen);
    // None when nothing is chosen; else every product of the status snapshot with its match.
    static std::optional<ProductCatalogSyncFilter> syncFilterOf(const QList<CatalogSyncStatus>& chosen, const ProductSyncStatuses& statuses);

private:
    QCoro::Task<QStringList> localShopIds();
    std::optional<QString> currentShopId() const;
    std::optional<ProductCatalogSyncFilter> syncFilterFor(const QList<CatalogSyncStatus>& chosen) const;

    CatalogStores s_;
};

class CatalogDbClient {
public:
    explicit CatalogDbClient(CatalogStores stores);

    QCoro::Task<std::optional<CompanyCurrencySnapshot>> getCompanyCurrency();
    QCoro::Task<std::optional<UserSnapshot>> getUserSelf();
    Stream<PermissionsBySlug> getUserPermissions();
    Stream<bool> watchAllowNegativeBalance();
    Stream<bool> watchApplications();
    QCoro::Task<std::optional<ApplicationTableData>> getScalesApplication();

    QCoro::Task<QList<BrandSnapshot>> getBrands();
    QCoro::Task<QList<CatalogCategorySnapshot>> getCategories();
    QCoro::Task<QList<SupplierSnapshot>> getSuppliers();
    QCoro::Task<QList<ProductCharacteristicSnapshot>> getCustomFields();
    QCoro::Task<QStringList> getProductSkus();
    QCoro::Task<QList<MeasurementUnitSnapshot>> getMeasurmentUnits();

    QCoro::Task<std::optional<CatalogTableSettingsTableData>> readTableSettings(QString companyId, QString shopId);
    QCoro::Task<void> writeTableSettings(QString columnsJson, QString companyId, QString shopId, bool showByShops);

private:
    CatalogStores s_;
};

}  // namespace tovix::catalog
