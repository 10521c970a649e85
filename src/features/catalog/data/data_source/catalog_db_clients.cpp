/*
 * Answers the catalogue's reads from the local database and stores its table settings. A
 * CatalogSearchFilter is translated into a DAO query by static helpers, joined with the local shop
 * ids, the current shop and a filter built from the outbound sync statuses; pages, statistics and
 * the export all take this path. The watch methods hand on DAO streams or wrap another source in a
 * Stream. The database handle is required, whereas storage and the outbound reader may be null and
 * then give an absent value, an empty set or a silent stream.
 */
#include "features/catalog/data/data_source/catalog_db_clients.h"

#include "core/async/slices_ahead.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/product_export_rows.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/logging/log.h"
#include "core/local_source/local_storage.h"
#include "features/shared/gcc_workarounds.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

namespace tovix::catalog {

namespace {

// The switch has no default case, so a compiler can warn about a tab added without a mapping. The
// return after it serves only a value outside the enum and applies no stock condition.
ProductStockCondition stockConditionOfTab(ProductQuantityTab tab) {
    switch (tab) {
    case ProductQuantityTab::all: return ProductStockCondition::any;
    case ProductQuantityTab::active: return ProductStockCondition::active;
    case ProductQuantityTab::noneActive: return ProductStockCondition::inactive;
    case ProductQuantityTab::smallReminded: return ProductStockCondition::smallLeft;
    case ProductQuantityTab::zero: return ProductStockCondition::zeroActive;
    case ProductQuantityTab::negative: return ProductStockCondition::negativeActive;
    }
    return ProductStockCondition::any;
}

// The result is engaged in both cases: no filter gives a default range, not nullopt. Code that
// receives it must look at the bounds, not at the optional, to learn whether a price limit was
// chosen.
std::optional<ProductPriceRange> catalogRangeOf(const std::optional<PriceFilter>& filter) {
    if (!filter) return ProductPriceRange{};
    return ProductPriceRange{filter->minPrice, filter->maxPrice};
}

}  // namespace

CatalogProductsDbClient::CatalogProductsDbClient(CatalogStores stores) : s_(std::move(stores)) {}

// The second member of the pair is true for descending order. For example, the quantity column
// with desc gives {quantity, true}, and with any other sort except none it gives {quantity,
// false}.
std::pair<ProductCatalogOrder, bool> CatalogProductsDbClient::orderOf(const CatalogTableSorting& sorting) {
    using C = CatalogTableColumnTypes;
    using O = ProductCatalogOrder;
    const std::pair<O, bool> newestFirst{O::createdAt, true};
    // Tested before the column, so a column type left over in the sorting has no effect once the
    // sort is none.
    if (sorting.sort == CatalogTableSort::none) return newestFirst;
    const bool desc = sorting.sort == CatalogTableSort::desc;
    switch (sorting.columnType) {
    case C::name: return {O::name, desc};
    case C::articule: return {O::sku, desc};
    case C::barcode: return {O::barcode, desc};
    case C::brand: return {O::brandName, desc};
    case C::description: return {O::description, desc};
    case C::quantity: return {O::quantity, desc};
    // The USD columns share the order of their plain counterparts; no separate order exists for
    // them here.
    case C::supplyPrice:
    case C::supplyPriceUSD: return {O::supplyPrice, desc};
    case C::retailPrice:
    case C::retailPriceUSD: return {O::retailPrice, desc};
    case C::wholesalePrice: return {O::wholesalePrice, desc};
    case C::discountPrice: return {O::promoPrice, desc};
    case C::suppliers: return {O::supplierNames, desc};
    case C::category: return {O::categoryNames, desc};
    // These columns have no order of their own. They fall back to newest first and ignore the
    // chosen direction: photo ascending still gives {createdAt, true}.
    case C::photo:
    case C::plu:
    case C::shopsInRetail:
    case C::shopsInSupply: return newestFirst;
    }
    return newestFirst;
}

// Three outcomes, not two: nullopt sets no condition, while false is a condition in its own right
// and asks for products without a free price.
std::optional<bool> CatalogProductsDbClient::freePriceConditionOf(ShowFreePrice choice) {
    switch (choice) {
    case ShowFreePrice::on: return true;
    case ShowFreePrice::off: return false;
    case ShowFreePrice::all: return std::nullopt;
    }
    return std::nullopt;
}

// A status that belongs to no group matches nothing, whichever groups are chosen.
bool CatalogProductsDbClient::belongsToSyncStatuses(OutboundEntityStatus status, const QList<CatalogSyncStatus>& chosen) {
    const auto group = syncGroupOf(status);
    return group && chosen.contains(*group);
}

std::optional<ProductCatalogSyncFilter> CatalogProductsDbClient::syncFilterOf(const QList<CatalogSyncStatus>& chosen,
                                                                              const ProductSyncStatuses& statuses) {
    // No chosen status means no filter at all. An engaged filter with an empty list would be
    // something else: it still restricts the query.
    if (chosen.isEmpty()) return std::nullopt;
    ProductCatalogSyncFilter filter;
    filter.matchesByProductId.reserve(statuses.size());
    // Every product with a status is listed, the non-matching ones too, each with its verdict.
    // With only synced chosen, a product of another group is entered as {id, false} rather than
    // left out.
    for (auto it = statuses.constBegin(); it != statuses.constEnd(); ++it) {
        filter.matchesByProductId.push_back(ProductSyncMatch{it.key(), belongsToSyncStatuses(it.value(), chosen)});
    }
    // The list covers only products that have an outbound status. This flag carries the choice of
    // synced separately, for products the list cannot speak for.
    filter.matchesConfirmedCreatedHere = chosen.contains(CatalogSyncStatus::synced);
    return filter;
}

// Pure translation without any reading: what depends on the database or the storage comes in as
// arguments. That makes it usable inside a database task, as getProductsPage does.
ProductCatalogQuery CatalogProductsDbClient::toQuery(const CatalogSearchFilter& f, QStringList localShopIds,
                                                     std::optional<QString> currentShopId,
                                                     std::optional<ProductCatalogSyncFilter> syncFilter) {
    ProductCatalogQuery q;
    q.search = f.query.value_or(QString());
    // Stock is taken over the shops passed in, which are all local ones. The shops chosen in the
    // filter go only into priceShopIds.
    q.stockShopIds = std::move(localShopIds);
    q.currentShopId = std::move(currentShopId);
    q.priceShopIds = optionKeys(f.shopIds);
    q.supplyPrice = catalogRangeOf(f.supplyPriceFilter);
    q.retailPrice = catalogRangeOf(f.retailPriceFilter);
    q.wholesalePrice = catalogRangeOf(f.wholesalePriceFilter);
    q.brandIds = optionKeys(f.brands);
    q.categoryIds = optionKeys(f.categories);
    q.supplierIds = optionKeys(f.suppliers);
    q.skuIds = optionKeys(f.skus);
    q.measurementUnitIds = optionKeys(f.mesurmentUnitIds);
    q.showFreePrice = freePriceConditionOf(f.showFreePrice);
    q.syncFilter = std::move(syncFilter);
    q.stockCondition = stockConditionOfTab(f.productQuantityTab);
    q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
    q.scalableOnly = f.isScalable;
    const auto [order, descending] = orderOf(f.sort);
    q.order = order;
    q.descending = descending;
    return q;
}

// Close to toQuery, but the quantity tab, the sorting and the scalable flag of the filter are not
// carried over, so the statistics do not vary with them. A condition added to toQuery usually has
// to be considered here as well.
ProductCatalogStatisticsQuery CatalogProductsDbClient::toStatisticsQuery(const CatalogSearchFilter& f, QStringList localShopIds,
                                                                         std::optional<QString> currentShopId,
                                                                         std::optional<ProductCatalogSyncFilter> syncFilter) {
    ProductCatalogStatisticsQuery q;
    q.search = f.query.value_or(QString());
    q.priceShopIds = optionKeys(f.shopIds);
    // Has to come before localShopIds is moved from below. With local shops {S1, S2} and S2
    // chosen, tabShopIds is {S2}; with none chosen it is {S1, S2}, while valueShopIds stays empty.
    q.tabShopIds = q.priceShopIds.isEmpty() ? localShopIds : q.priceShopIds;
    q.valueShopIds = q.priceShopIds;
    q.stockShopIds = std::move(localShopIds);
    q.supplyPrice = catalogRangeOf(f.supplyPriceFilter);
    q.retailPrice = catalogRangeOf(f.retailPriceFilter);
    q.wholesalePrice = catalogRangeOf(f.wholesalePriceFilter);
    q.brandIds = optionKeys(f.brands);
    q.categoryIds = optionKeys(f.categories);
    q.supplierIds = optionKeys(f.suppliers);
    q.skuIds = optionKeys(f.skus);
    q.measurementUnitIds = optionKeys(f.mesurmentUnitIds);
    q.showFreePrice = freePriceConditionOf(f.showFreePrice);
    q.syncFilter = std::move(syncFilter);
    q.currentShopId = std::move(currentShopId);
    q.supplyFromCurrencyPrice = false;
    q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
    return q;
}

QCoro::Task<QStringList> CatalogProductsDbClient::localShopIds() {
    auto reading = s_.db->shopDao().getIds();
    co_return co_await std::move(reading);
}

// A missing storage, a missing id and an empty id all become nullopt, so the queries know a single
// form of "no current shop".
std::optional<QString> CatalogProductsDbClient::currentShopId() const {
    if (!s_.storage) return std::nullopt;
    auto id = s_.storage->currentShopId();
    if (id && id->isEmpty()) return std::nullopt;
    return id;
}

std::optional<ProductCatalogSyncFilter> CatalogProductsDbClient::syncFilterFor(const QList<CatalogSyncStatus>& chosen) const {
    // Leaves before the outbound snapshot is read, which spares that work for the usual filter
    // without a sync status.
    if (chosen.isEmpty()) return std::nullopt;
    // Without an outbound reader the statuses are empty, yet the filter is still built, so a
    // chosen status keeps its effect on the query.
    const ProductSyncStatuses statuses = s_.outbound ? s_.outbound->read().statusesOf() : ProductSyncStatuses{};
    return syncFilterOf(chosen, statuses);
}

// The current shop and the sync filter are evaluated in the capture list, before the task is
// handed to the database; only the shops and the page are read inside it. The captures are copies,
// so the task shares no state with this client.
QCoro::Task<ProductCatalogPageSnapshot> CatalogProductsDbClient::getProductsPage(CatalogSearchFilter filter) {
    // The shops are read in the page's own task: between two tasks the database thread would
    // take up the search index's catch-up after a write, and the page would wait for it.
    auto body = [filter, current = currentShopId(), sync = syncFilterFor(filter.syncStatuses)](sql::Session& s) {
        return ProductSearchDao::catalogPage(s, toQuery(filter, ShopDao::getIds(s), current, sync), filter.limit, filter.page);
    };
    auto page = s_.db->run(std::move(body));
    co_return co_await std::move(page);
}

// Unlike the page, this reads the shops in a step of its own before the figures. The sync filter
// is built after that wait, so it reflects the outbound statuses at that moment.
QCoro::Task<ProductCatalogStatistics> CatalogProductsDbClient::getStatistics(CatalogSearchFilter filter) {
    auto reading = localShopIds();
    QStringList shops = co_await std::move(reading);
    ProductCatalogStatisticsQuery q = toStatisticsQuery(filter, std::move(shops), currentShopId(), syncFilterFor(filter.syncStatuses));
    auto figures = productSearchDaoOf(*s_.db).readCatalogStatistics(std::move(q));
    co_return co_await std::move(figures);
}

QCoro::Task<std::optional<ProductCatalogStatistics>> CatalogProductsDbClient::getKeptStatistics(CatalogSearchFilter filter) {
    // A chosen sync status always takes the statement.
    if (!filter.syncStatuses.isEmpty()) co_return std::nullopt;
    // From here on no sync status is chosen, which is why the query can be built with nullopt as
    // its sync filter. An empty result leaves it to the caller to ask getStatistics for the
    // figures.
    auto reading = localShopIds();
    QStringList shops = co_await std::move(reading);
    ProductCatalogStatisticsQuery q = toStatisticsQuery(filter, std::move(shops), currentShopId(), std::nullopt);
    auto figures = productSearchDaoOf(*s_.db).readKeptCatalogStatistics(std::move(q));
    co_return co_await std::move(figures);
}

// Works in two stages: one search yields the ordered keys of all matching products, then the rows
// are read slice by slice along those keys. The task completes only after the slices have been
// handed on, and an exception from a read or from onSlice reaches the caller.
QCoro::Task<void> CatalogProductsDbClient::streamProducts(CatalogSearchFilter filter,
                                                          std::function<QCoro::Task<void>(std::shared_ptr<const ProductExportSlice>)> onSlice) {
    auto reading = localShopIds();
    QStringList shops = co_await std::move(reading);
    ProductCatalogQuery q = toQuery(filter, std::move(shops), currentShopId(), syncFilterFor(filter.syncStatuses));
    auto keysReading = productSearchDaoOf(*s_.db).searchCatalogExportKeys(std::move(q));
    const ProductExportKeys keys = co_await std::move(keysReading);
    // The next slice is read while this one is handed on; its keys are ordered here, off the
    // database thread, which is the export's slowest stage.
    const std::shared_ptr<TovixSqliteDatabase> db = s_.db;
    // keys is captured by reference and lives in this coroutine's frame, so readSlice must not be
    // used after streamProducts ends; awaiting the streaming below ensures that. The request is
    // computed in the capture list, the rows are read inside the transaction.
    const auto readSlice = [db, &keys](qsizetype at) {
        auto body = [request = ProductExportRows::request(keys, at, kExportSliceSize)](sql::Session& s) {
            return std::make_shared<const ProductExportSlice>(ProductExportRows::read(s, request));
        };
        return db->transaction(std::move(body));
    };
    auto hand = [&onSlice](std::shared_ptr<const ProductExportSlice> read) -> QCoro::Task<void> {
        // A slice without products is skipped, so onSlice always receives at least one.
        if (read->products.empty()) co_return;
        auto handing = onSlice(std::move(read));
        co_await std::move(handing);
    };
    auto streaming = async::readSlicesAhead<std::shared_ptr<const ProductExportSlice>>(keys.ids.size(), kExportSliceSize, readSlice, std::move(hand));
    // This wait also keeps keys and onSlice alive, as both lambdas refer to them in this frame.
    co_await std::move(streaming);
}

QCoro::Task<std::optional<ProductSnapshot>> CatalogProductsDbClient::getProduct(QString productId) {
    auto reading = productDaoOf(*s_.db).get(std::move(productId));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<ProductSnapshot>> CatalogProductsDbClient::getScalableProducts() {
    try {
        auto reading = localShopIds();
        QStringList shops = co_await std::move(reading);
        // All other fields keep their defaults, so apart from the scalable flag the filter sets no
        // choice of its own.
        CatalogSearchFilter scalable;
        scalable.isScalable = true;
        ProductCatalogQuery q = toQuery(scalable, std::move(shops), currentShopId(), std::nullopt);
        auto searching = productSearchDaoOf(*s_.db).searchCatalog(std::move(q));
        co_return co_await std::move(searching);
    } catch (const std::exception& e) {
        // The error is logged and thrown on, so a caller can tell a failed read from an empty
        // list.
        Log::e(QStringLiteral("scalable products error"), LogError(e));
        throw;
    }
}

Stream<std::optional<ProductSnapshot>> CatalogProductsDbClient::watchProduct(QString productId) {
    return productDaoOf(*s_.db).watch(std::move(productId));
}

Stream<QSet<QString>> CatalogProductsDbClient::watchCatalogChanges() { return productSearchDaoOf(*s_.db).watchCatalogChanges(); }

Stream<QSet<QString>> CatalogProductsDbClient::watchProducts() { return productDaoOf(*s_.db).watchChanges(); }

// Delivers the statuses only when they differ from the last ones seen. The first snapshot serves
// as the baseline and is not delivered: for the snapshots {A: x}, {A: x}, {A: y} a listener hears
// only the third. It has to read the starting state by other means.
Stream<ProductSyncStatuses> CatalogProductsDbClient::watchProductSyncStatuses() {
    // The stream holds the reader itself instead of this, so it can be listened to after the
    // client is gone.
    std::shared_ptr<OutboundStatusSnapshots> outbound = s_.outbound;
    return Stream<ProductSyncStatuses>([outbound](StreamHandlers<ProductSyncStatuses> h) {
        if (!outbound) return Subscription();
        struct Seen {
            bool first = true;
            ProductSyncStatuses last;
        };
        // Shared ownership is needed because the callback goes on using this memory after the
        // function that creates it has returned.
        auto seen = std::make_shared<Seen>();
        auto onValue = std::move(h.onValue);
        return outbound->snapshots([seen, onValue](const OutboundStatusSnapshot& snapshot) {
            ProductSyncStatuses statuses = snapshot.statusesOf();
            // An entry without a product id is dropped before the comparison, so a change in it
            // alone does not wake the listener.
            statuses.remove(QString());
            if (seen->first) {
                seen->first = false;
                seen->last = std::move(statuses);
                return;
            }
            if (statuses == seen->last) return;
            seen->last = statuses;
            if (onValue) onValue(statuses);
        });
    });
}

// The user id is read once, at the call. A stream obtained before another user signs in keeps
// watching the earlier id.
Stream<UserSnapshot> CatalogProductsDbClient::listenUserSelf() {
    const QString userId = s_.storage ? s_.storage->userId() : QString();
    return s_.db->userDao().watch(userId);
}

CatalogDbClient::CatalogDbClient(CatalogStores stores) : s_(std::move(stores)) {}

QCoro::Task<std::optional<CompanyCurrencySnapshot>> CatalogDbClient::getCompanyCurrency() {
    auto reading = s_.db->companyCurrencyDao().find();
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<UserSnapshot>> CatalogDbClient::getUserSelf() {
    auto reading = s_.db->userDao().find(s_.storage ? s_.storage->userId() : QString());
    co_return co_await std::move(reading);
}

// Each emission converts the whole permissions tree anew, so listeners receive a complete map and
// not a difference.
Stream<PermissionsBySlug> CatalogDbClient::getUserPermissions() {
    return s_.db->userPermissionsDao().watch().map(
        [](const UserPermissionsSnapshot& tree) { return UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree); });
}

// As with the sync statuses, the lambda holds the storage and not this. Without a storage the
// subscription is empty and no value ever arrives.
Stream<bool> CatalogDbClient::watchAllowNegativeBalance() {
    std::shared_ptr<LocalStorage> storage = s_.storage;
    return Stream<bool>([storage](StreamHandlers<bool> h) {
        if (!storage) return Subscription();
        auto onValue = std::move(h.onValue);
        return storage->watchAllowNegativeBalance([onValue](bool v) {
            if (onValue) onValue(v);
        });
    });
}

// The value is always true and carries no data: the rows are dropped, and an emission only says
// that the applications should be read again.
Stream<bool> CatalogDbClient::watchApplications() {
    return s_.db->applicationDao().watchAll().map([](const QList<ApplicationTableData>&) { return true; });
}

QCoro::Task<std::optional<ApplicationTableData>> CatalogDbClient::getScalesApplication() {
    auto reading = s_.db->applicationDao().get();
    co_return co_await std::move(reading);
}

// This and the list readers below pass one DAO result through unchanged. They catch nothing, so a
// failed read surfaces as an exception and not as an empty list.
QCoro::Task<QList<BrandSnapshot>> CatalogDbClient::getBrands() {
    auto reading = brandDaoOf(*s_.db).getAll();
    co_return co_await std::move(reading);
}

QCoro::Task<QList<CatalogCategorySnapshot>> CatalogDbClient::getCategories() {
    auto reading = catalogCategoryDaoOf(*s_.db).getAll();
    co_return co_await std::move(reading);
}

QCoro::Task<QList<SupplierSnapshot>> CatalogDbClient::getSuppliers() {
    auto reading = supplierDaoOf(*s_.db).getAll();
    co_return co_await std::move(reading);
}

QCoro::Task<QList<ProductCharacteristicSnapshot>> CatalogDbClient::getCustomFields() {
    auto reading = productCharacteristicDaoOf(*s_.db).getAll();
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> CatalogDbClient::getProductSkus() {
    auto reading = productDaoOf(*s_.db).getDistinctSkus();
    co_return co_await std::move(reading);
}

QCoro::Task<QList<MeasurementUnitSnapshot>> CatalogDbClient::getMeasurmentUnits() {
    auto reading = measurementUnitDaoOf(*s_.db).getAll();
    co_return co_await std::move(reading);
}

// Settings are looked up by company and shop together, so each pair can have its own table layout.
QCoro::Task<std::optional<CatalogTableSettingsTableData>> CatalogDbClient::readTableSettings(QString companyId, QString shopId) {
    auto reading = catalogTableSettingsDaoOf(*s_.db).read(std::move(companyId), std::move(shopId));
    co_return co_await std::move(reading);
}

// The three strings share one type, so a swapped order would compile unnoticed: columns first,
// then company, then shop. The row is stamped with the machine's local time at the call.
QCoro::Task<void> CatalogDbClient::writeTableSettings(QString columnsJson, QString companyId, QString shopId, bool showByShops) {
    auto writing = catalogTableSettingsDaoOf(*s_.db).write(std::move(columnsJson), std::move(companyId), std::move(shopId), showByShops,
                                                           QDateTime::currentDateTime());
    co_await std::move(writing);
}

}  // namespace tovix::catalog
