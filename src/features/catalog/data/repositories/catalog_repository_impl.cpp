/*
 * Serves the catalogue from local data. Calls go to one of two clients, the snapshots that come
 * back pass through the mappers, and domain entities go out as a stream or a task. The statistics
 * figures, the product page and the reference lists follow the same short path, while exports go
 * slice by slice through a thread pool before they reach the caller's sink. Read errors travel to
 * whoever awaits the task, except in the currency and scales checks, which answer with a default.
 * The default bodies of two CatalogRepository methods stand here as well.
 */
#include "features/catalog/data/repositories/catalog_repository_impl.h"

#include "core/async/async.h"
#include "core/local_source/local_storage.h"
#include "features/catalog/data/mappers/catalog_mappers.h"
#include "features/main_page/main_repository.h"
#include "features/shared/gcc_workarounds.h"

namespace tovix::catalog {

namespace {

// Keeps the order and the number of the rows: one entity per row, nothing filtered out, and an
// empty list for empty input. The mapper is a plain function pointer, so both template types are
// deduced from it and the rows together.
template <class Entity, class Snapshot>
QList<Entity> mappedList(const QList<Snapshot>& rows, Entity (*map)(const Snapshot&)) {
    QList<Entity> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(map(r));
    return out;
}

}  // namespace

// Both clients are used without a null check by the methods below and must be set. The storage may
// be null, which getScalableProducts allows for.
CatalogRepositoryImpl::CatalogRepositoryImpl(std::shared_ptr<CatalogProductsDbClient> products, std::shared_ptr<CatalogDbClient> db,
                                             std::shared_ptr<LocalStorage> storage)
    : products_(std::move(products)), db_(std::move(db)), storage_(std::move(storage)) {}

// The storage pointer is copied out first, and the stores are passed to both clients as an lvalue.
// Moving them into one client could leave the other with emptied pointers.
std::shared_ptr<CatalogRepositoryImpl> CatalogRepositoryImpl::create(CatalogStores stores) {
    auto storage = stores.storage;
    return std::make_shared<CatalogRepositoryImpl>(std::make_shared<CatalogProductsDbClient>(stores),
                                                   std::make_shared<CatalogDbClient>(stores), std::move(storage));
}

Stream<UserEntity> CatalogRepositoryImpl::listenUserSelf() {
    return products_->listenUserSelf().map([](const UserSnapshot& user) { return main_page::userEntityOf(user); });
}

Stream<CatalogPermissions> CatalogRepositoryImpl::getUserPermissions() {
    return db_->getUserPermissions().map([](const PermissionsBySlug& p) { return catalogPermissionsOf(p); });
}

Stream<bool> CatalogRepositoryImpl::watchAllowNegativeBalance() { return db_->watchAllowNegativeBalance(); }

// The set of strings from the client is dropped, and what remains is a bare signal. Each emission
// is true, so listeners should react to the event and not to its value.
Stream<bool> CatalogRepositoryImpl::watchProducts() {
    return products_->watchProducts().map([](const QSet<QString>&) { return true; });
}

Stream<bool> CatalogRepositoryImpl::watchScalesIntegration() { return db_->watchApplications(); }

Stream<bool> CatalogRepositoryImpl::watchCatalogChanges() {
    return products_->watchCatalogChanges().map([](const QSet<QString>&) { return true; });
}

Stream<ProductSyncStatuses> CatalogRepositoryImpl::watchProductSyncStatuses() { return products_->watchProductSyncStatuses(); }

// A product that is not there is emitted as an empty optional instead of being skipped, so a
// listener hears about it. The lambda spells out its return type because its two returns, nullopt
// and an entity, would not deduce to one type.
Stream<std::optional<ProductSyncRecordEntity>> CatalogRepositoryImpl::watchProductSyncRecord(QString productId) {
    return products_->watchProduct(std::move(productId)).map([](const std::optional<ProductSnapshot>& p) -> std::optional<ProductSyncRecordEntity> {
        if (!p) return std::nullopt;
        return ProductSyncRecordMapper::toSyncRecordEntity(p->product);
    });
}

// A missing user is no error: the caller gets a default entity whose currentCashboxId is assigned
// an empty string. A failed read still throws.
QCoro::Task<UserEntity> CatalogRepositoryImpl::getUserSelf() {
    auto reading = db_->getUserSelf();
    const std::optional<UserSnapshot> user = co_await std::move(reading);
    if (!user) {
        UserEntity empty;
        empty.currentCashboxId = QString();
        co_return empty;
    }
    co_return main_page::userEntityOf(*user);
}

// Falls back to the default currency on any failure. Its rate is 0, which effectiveRate reads as
// 1, so amounts converted with it stay unchanged. The await has to stay inside the try block,
// because an error of the read surfaces there.
QCoro::Task<CompanyCurrencyEntity> CatalogRepositoryImpl::getCompanyCurrency() {
    try {
        auto reading = db_->getCompanyCurrency();
        const auto snapshot = co_await std::move(reading);
        co_return companyCurrencyOf(snapshot);
    } catch (...) {
        co_return CompanyCurrencyEntity{};
    }
}

QCoro::Task<CatalogProductsPageEntity> CatalogRepositoryImpl::getProductsPage(CatalogSearchFilter filter) {
    // Read before the filter is moved into the client; afterwards filter.limit could no longer be
    // relied on. The mapper needs the same limit that the page was read with.
    const int limit = filter.limit;
    auto reading = products_->getProductsPage(std::move(filter));
    const ProductCatalogPageSnapshot page = co_await std::move(reading);
    co_return ProductCatalogPageMapper::toEntity(page, limit);
}

QCoro::Task<CatalogStatistics> CatalogRepositoryImpl::getStatistics(CatalogSearchFilter filter) {
    auto reading = products_->getStatistics(std::move(filter));
    const ProductCatalogStatistics figures = co_await std::move(reading);
    co_return ProductCatalogStatisticsMapper::toCatalogStatistics(figures);
}

// An empty result means that there are no kept figures, which differs from figures that are all
// zero. A caller can then turn to getStatistics.
QCoro::Task<std::optional<CatalogStatistics>> CatalogRepositoryImpl::getKeptStatistics(CatalogSearchFilter filter) {
    auto reading = products_->getKeptStatistics(std::move(filter));
    const std::optional<ProductCatalogStatistics> figures = co_await std::move(reading);
    if (!figures) co_return std::nullopt;
    co_return ProductCatalogStatisticsMapper::toCatalogStatistics(*figures);
}

// Gathers the slices of downloadTableSlices into one list, in the order in which the sink receives
// them: slices of 500 and 200 products give a list of 700. If the read fails, the await throws and
// the part gathered so far is dropped.
QCoro::Task<QList<CatalogExportProductEntity>> CatalogRepositoryImpl::downloadTable(CatalogSearchFilter filter) {
    // A failed read is passed on: an export of nothing would look like a finished one.
    auto records = std::make_shared<QList<CatalogExportProductEntity>>();
    auto reading = downloadTableSlices(std::move(filter), [records](QList<CatalogExportProductEntity> slice) -> QCoro::Task<void> {
        records->append(std::move(slice));
        co_return;
    });
    co_await std::move(reading);
    co_return QList<CatalogExportProductEntity>(std::move(*records));
}

namespace {

// Mapped on a pool thread: the store reads the next slice meanwhile, and the UI thread stays free.
QCoro::Task<void> handOnMapped(std::shared_ptr<const ProductExportSlice> slice, CatalogRepository::ExportSliceSink onSlice) {
    // The slice moves into the pool job, which keeps the records alive until the mapping ends. It
    // is const and shared, so the job only reads it.
    auto mapping = async::runInPool([slice = std::move(slice)] { return CatalogExportProductMapper::toCatalogExportProductEntities(*slice); });
    QList<CatalogExportProductEntity> mapped = co_await std::move(mapping);
    // Awaiting the sink makes this task end only when the sink is done with the slice, and an
    // error from the sink reaches the reader the same way.
    auto handing = onSlice(std::move(mapped));
    co_await std::move(handing);
}

}  // namespace

// The sink is captured by copy and copied again for each slice, because it is called many times
// and a move would leave it empty after the first. handOnMapped takes its arguments by value, so
// its coroutine does not depend on the lambda that started it.
QCoro::Task<void> CatalogRepositoryImpl::downloadTableSlices(CatalogSearchFilter filter, ExportSliceSink onSlice) {
    auto reading = products_->streamProducts(std::move(filter), [onSlice](std::shared_ptr<const ProductExportSlice> slice) {
        return handOnMapped(std::move(slice), onSlice);
    });
    co_await std::move(reading);
}

// The default for repositories that read everything at once.
QCoro::Task<std::optional<CatalogStatistics>> CatalogRepository::getKeptStatistics(CatalogSearchFilter) { co_return std::nullopt; }

// Hands over the whole table as a single slice, and does not call the sink when there are no
// products. It relies on downloadTable, while CatalogRepositoryImpl builds downloadTable on its
// own downloadTableSlices. A repository that did the latter without overriding this method would
// recurse without end.
QCoro::Task<void> CatalogRepository::downloadTableSlices(CatalogSearchFilter filter, ExportSliceSink onSlice) {
    auto reading = downloadTable(std::move(filter));
    QList<CatalogExportProductEntity> all = co_await std::move(reading);
    if (all.isEmpty()) co_return;
    auto handing = onSlice(std::move(all));
    co_await std::move(handing);
}

QCoro::Task<std::optional<CatalogProductDetailsEntity>> CatalogRepositoryImpl::getProductDetails(QString productId) {
    auto reading = products_->getProduct(std::move(productId));
    const std::optional<ProductSnapshot> product = co_await std::move(reading);
    if (!product) co_return std::nullopt;
    co_return CatalogProductDetailsMapper::toDetailsEntity(*product);
}

QCoro::Task<QList<ScalableProductEntity>> CatalogRepositoryImpl::getScalableProducts() {
    auto reading = products_->getScalableProducts();
    const QList<ProductSnapshot> products = co_await std::move(reading);
    // Looked up once, after the products have arrived, so all of them are priced for the same
    // shop. Without a storage there is no current shop, and the price choice goes on to its next
    // fallback.
    const std::optional<QString> shop = storage_ ? storage_->currentShopId() : std::nullopt;
    QList<ScalableProductEntity> out;
    out.reserve(products.size());
    for (const auto& p : products) out.push_back(toScalableProduct(p, shop));
    co_return out;
}

// Only a stored application with status 1 counts as installed. A missing record, another status or
// a failed read all give false.
QCoro::Task<bool> CatalogRepositoryImpl::isScalesInstalled() {
    try {
        auto reading = db_->getScalesApplication();
        const auto app = co_await std::move(reading);
        co_return app && app->appCompanyStatus == 1;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<QList<BrandEntity>> CatalogRepositoryImpl::getBrands() {
    auto reading = db_->getBrands();
    const auto rows = co_await std::move(reading);
    co_return mappedList(rows, &brandEntityOf);
}

QCoro::Task<QList<CatalogCategoryEntity>> CatalogRepositoryImpl::getCategories() {
    auto reading = db_->getCategories();
    const auto rows = co_await std::move(reading);
    co_return mappedList(rows, &categoryEntityOf);
}

QCoro::Task<QList<CatalogSupplierEntity>> CatalogRepositoryImpl::getSuppliers() {
    auto reading = db_->getSuppliers();
    const auto rows = co_await std::move(reading);
    co_return mappedList(rows, &supplierEntityOf);
}

QCoro::Task<QList<CustomFieldEntity>> CatalogRepositoryImpl::getCustomFields() {
    auto reading = db_->getCustomFields();
    const auto rows = co_await std::move(reading);
    co_return mappedList(rows, &customFieldEntityOf);
}

QCoro::Task<QList<SkuEntity>> CatalogRepositoryImpl::getProductSkus() {
    auto reading = db_->getProductSkus();
    const QStringList skus = co_await std::move(reading);
    QList<SkuEntity> out;
    out.reserve(skus.size());
    // The SKU text serves as both the value and its display name.
    for (const auto& sku : skus) out.push_back({sku, sku});
    co_return out;
}

QCoro::Task<QList<MeasurmentUnitEntity>> CatalogRepositoryImpl::getMeasurmentUnits() {
    auto reading = db_->getMeasurmentUnits();
    const auto rows = co_await std::move(reading);
    co_return mappedList(rows, &measurementUnitEntityOf);
}

// No stored row gives an empty optional, so the caller can tell "never saved" from a saved layout.
// A malformed column text makes decodeTableColumns throw, and that error leaves through the task.
QCoro::Task<std::optional<CatalogTableSettingsEntity>> CatalogRepositoryImpl::getTableSettings(QString companyId, QString shopId) {
    auto reading = db_->readTableSettings(std::move(companyId), std::move(shopId));
    const auto row = co_await std::move(reading);
    if (!row) co_return std::nullopt;
    co_return CatalogTableSettingsEntity{decodeTableColumns(row->columnsJson), row->showByShops};
}

// The counterpart of getTableSettings: the columns are encoded to text before the write starts,
// and showByShops is passed beside them. The same company and shop ids have to be used for reading
// the layout back.
QCoro::Task<void> CatalogRepositoryImpl::saveTableSettings(CatalogTableSettingsEntity settings, QString companyId, QString shopId) {
    auto writing = db_->writeTableSettings(encodeTableColumns(settings.columns), std::move(companyId), std::move(shopId), settings.showByShops);
    co_await std::move(writing);
}

}  // namespace tovix::catalog
