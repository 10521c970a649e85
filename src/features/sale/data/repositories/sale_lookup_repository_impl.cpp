/*
 * Finds catalogue products by code or text and shapes them for the sale, with the prices and stock
 * of one shop. The plain lookups return every product found, while the scan lookups by barcode
 * also apply the stock rule and attach the open order's line for the product. scanBarcode gathers
 * all it needs in one database read; the other scan methods await the products first and the order
 * after them. Storage settings decide whether additional barcodes are searched and whether
 * products without stock may be sold. Failures differ by method: barcode lookups throw
 * DbException, whereas the scale code, text search and barcode test log the error and give an
 * empty or false answer.
 */
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "features/sale/data/datasources/sale_db_client.h"

namespace tovix::sale {

namespace {

// Points into the snapshot itself, so the result may be used only while p lives and is unchanged.
// Null means the shop has no stock row, which is not the same as a row holding 0.
const ProductShopStockTableData* stockOf(const ProductSnapshot& p, const QString& shopId) {
    for (const auto& row : p.shopStocks) {
        if (row.shopId == shopId) return &row;
    }
    return nullptr;
}

// The first row of the shop wins, and the pointer is borrowed from p as in stockOf.
const ProductShopPriceTableData* priceOf(const ProductSnapshot& p, const QString& shopId) {
    for (const auto& row : p.shopPrices) {
        if (row.shopId == shopId) return &row;
    }
    return nullptr;
}

// The entity without stock, scale PLU or quantity; the callers add what their lookup gives.
SaleProductEntity baseEntity(const ProductSnapshot& p, const QString& shopId) {
    const auto& row = p.product;
    SaleProductEntity out;
    out.id = row.id;
    out.image = row.mainImageUrl;
    out.name = row.name;
    out.sku = row.sku;
    out.barcode = row.barcode;
    // Without a price row for the shop both prices stay unset instead of becoming 0.
    if (const auto* price = priceOf(p, shopId)) {
        out.wholesalePrice = price->wholesalePrice;
        out.retailPrice = price->retailPrice;
    }
    out.productTypeId = row.productTypeId;
    // The unit's precision travels with its short name; a product without a unit leaves the field
    // unset.
    if (auto unit = p.measurementUnit()) out.measurementUnit = SaleMeasurementUnitEntity{unit->shortName, unit->precision};
    out.freePrice = row.freePrice;
    out.isMarked = row.isMarked;
    out.isScalable = row.isScalable;
    QList<CustomFieldEntity> fields;
    for (const auto& f : p.customFields) fields.append(CustomFieldEntity{f.customFieldName, f.customFieldSystemName, f.customFieldId, f.customFieldValue});
    out.customFields = fields;
    return out;
}

// The part of an order line that a scan result repeats. isMarked stays unset when the line carries
// no product, so the reader can fall back to the catalogue's flag.
struct CurrentLine {
    QString productId;
    double quantity = 0;
    double price = 0;
    bool freePrice = false;
    std::optional<bool> isMarked;
};

// Gives the last order line whose product is in productIds, or nothing when the order, its detail
// or its items are missing or no line matches. With lines A x 2, B x 1, A x 3 and the ids A and B,
// the answer is A x 3; quantities are not summed. Lines without a product id are skipped.
std::optional<CurrentLine> currentLine(const std::optional<OrderSnapshot>& order, const QSet<QString>& productIds) {
    std::optional<CurrentLine> out;
    if (!order || !order->orderDetail || !order->orderDetail->orderItems) return out;
    for (const auto& line : *order->orderDetail->orderItems) {
        if (!line.productId || !productIds.contains(*line.productId)) continue;
        CurrentLine c;
        c.productId = *line.productId;
        c.quantity = line.measurementValue.value_or(0);
        c.price = line.price.value_or(0);
        c.freePrice = line.freePrice.value_or(false);
        if (line.product) c.isMarked = line.product->isMarked;
        out = c;  // a later line replaces an earlier one
    }
    return out;
}

// The products that may be sold from stock, with the order's line for them (a zero line for the
// first product when the order has none).
SaleScanResult scanResultOf(const QList<ProductSnapshot>& found, const std::optional<OrderSnapshot>& order, const QString& shopId,
                            bool allowNegative) {
    QList<SaleProductEntity> kept;
    QSet<QString> ids;
    for (const auto& p : found) {
        // The id is noted before the stock test, so a product that is sold out but already in the
        // order still finds its line. The result then has an item and no products.
        if (!p.product.id.isEmpty()) ids.insert(p.product.id);
        const auto* stock = stockOf(p, shopId);
        const double active = stock ? stock->totalActiveMeasurementValue.value_or(0) : 0;
        // With negative balance off, a stock of 0 or less drops the product, 0.5 keeps it, and a
        // missing stock row counts as 0. Service and kit types pass regardless, as their stock is
        // not counted.
        if (!allowNegative && active <= 0 && !isUncountedProductType(p.product.productTypeId)) continue;
        auto entity = baseEntity(p, shopId);
        // A missing stock row is written as 0 here, whereas parseFromProduct leaves the stock
        // unset.
        entity.totalActiveMeasurementValue = active;
        kept.append(entity);
    }
    const auto line = currentLine(order, ids);
    SaleScanResult out;
    out.products = kept;
    // Past this point there is a line or at least one kept product, which is what makes
    // kept.first() valid below when line is empty.
    if (!line && kept.isEmpty()) return out;
    SaleOrderItemEntity item;
    item.productId = line ? line->productId : kept.first().id.value_or(QString());
    item.measurementValue = line ? line->quantity : 0.0;
    item.price = line ? line->price : 0.0;
    item.freePrice = line ? line->freePrice : false;
    SaleProductEntity flags;
    // The order line's own mark flag comes first, then that of the first kept product. The
    // scalable flag has no counterpart in the line and is taken from the kept product only.
    flags.isMarked = line && line->isMarked ? line->isMarked : (kept.isEmpty() ? std::nullopt : kept.first().isMarked);
    if (!kept.isEmpty()) flags.isScalable = kept.first().isScalable;
    item.product = flags;
    out.item = item;
    return out;
}

// Picks one application out of the full list. An id without a row still gives an entity carrying
// that id, with name, status and active flag left at their defaults. Only a company status of
// exactly 1 counts as active.
ApplicationEntity applicationOf(const QList<ApplicationTableData>& rows, const QString& applicationId) {
    ApplicationEntity out;
    out.id = applicationId;
    for (const auto& row : rows) {
        if (row.id == applicationId) {
            out.name = row.name;
            out.status = row.status ? std::optional<int>(int(*row.status)) : std::nullopt;
            out.isCompanyStatusActive = row.appCompanyStatus == 1;
            break;
        }
    }
    return out;
}

}  // namespace

// A product without a type is treated as counted, so the stock rule applies to it.
bool isUncountedProductType(const std::optional<QString>& productTypeId) {
    return productTypeId && (*productTypeId == QLatin1String(kProductTypeService) || *productTypeId == QLatin1String(kProductTypeKit));
}

// Adds stock and scale PLU to the base entity without filtering, so sold-out products come through
// too. The stock is left unset when the shop has no row.
SaleProductEntity SaleHelpers::parseFromProduct(const ProductSnapshot& product, const QString& shopId) {
    auto out = baseEntity(product, shopId);
    if (const auto* stock = stockOf(product, shopId)) out.totalActiveMeasurementValue = stock->totalActiveMeasurementValue;
    out.scalePlu = product.product.scalePlu;
    return out;
}

SaleLookupRepositoryImpl::SaleLookupRepositoryImpl(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage,
                                                   std::shared_ptr<SaleDbClient> orders)
    : db_(std::move(db)), storage_(std::move(storage)), orders_(std::move(orders)) {}

// Shared by the lookups on the main barcode. The code is lowercased before the search, and a
// standard exception is rethrown as DbException with the caller's prefix in front, so the message
// tells which lookup failed.
QCoro::Task<QList<ProductSnapshot>> SaleLookupRepositoryImpl::byMain(QString code, QString prefix) {
    try {
        ProductDao dao(*db_);
        auto reading = dao.barcodeSearch(code.toLower());
        auto found = co_await std::move(reading);
        co_return found;
    } catch (const std::exception& e) {
        throw net::DbException(prefix + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<QList<SaleProductEntity>> SaleLookupRepositoryImpl::getByBarcode(QString code, QString shopId) {
    auto reading = byMain(code, QStringLiteral("search by barcode error: "));
    const auto found = co_await std::move(reading);
    QList<SaleProductEntity> out;
    for (const auto& p : found) out.append(SaleHelpers::parseFromProduct(p, shopId));
    co_return out;
}

// Falls back to the main barcode alone while multiple barcodes are switched off. Both branches use
// the same error prefix, so a failure reads the same whichever search ran.
QCoro::Task<QList<SaleProductEntity>> SaleLookupRepositoryImpl::getByAnyBarcode(QString code, QString shopId) {
    QList<ProductSnapshot> found;
    if (!storage_->multipleBarcodesEnabled()) {
        auto reading = byMain(code, QStringLiteral("search by any barcode error: "));
        found = co_await std::move(reading);
    } else {
        try {
            ProductDao dao(*db_);
            auto reading = dao.anyBarcodeSearch(code.toLower());
            found = co_await std::move(reading);
        } catch (const std::exception& e) {
            throw net::DbException(QStringLiteral("search by any barcode error: ") + QString::fromUtf8(e.what()));
        }
    }
    QList<SaleProductEntity> out;
    for (const auto& p : found) out.append(SaleHelpers::parseFromProduct(p, shopId));
    co_return out;
}

// Skips the order read when nothing was found. The order is loaded after the products in a
// separate read, and the negative balance setting is taken last, once the order has arrived.
QCoro::Task<SaleScanResult> SaleLookupRepositoryImpl::scanResult(QList<ProductSnapshot> found, QString orderId, QString shopId) {
    if (found.isEmpty()) co_return SaleScanResult{};
    auto reading = orders_->getOrder(orderId);
    const auto order = co_await std::move(reading);
    co_return scanResultOf(found, order, shopId, storage_->allowNegativeBalance());
}

namespace {
// The read connection the scans have to themselves (the sales pages count on connection 1).
constexpr int kScanConnection = 2;
}  // namespace

// Answers a scan in one go: main barcode, additional barcodes if enabled, the order, and whether
// the scales application is active. The database work runs in one job on the read connection, and
// the entities are built after it from the returned copies.
QCoro::Task<SaleBarcodeScan> SaleLookupRepositoryImpl::scanBarcode(QString code, QString orderId, QString shopId) {
    struct Read {
        QList<ProductSnapshot> byMain, byAdditional;
        std::optional<OrderSnapshot> order;
        QList<ApplicationTableData> applications;
    };
    const bool additional = storage_->multipleBarcodesEnabled();
    // The job captures copies and uses only its own session; the additional barcode setting is
    // read beforehand, so storage is not touched from inside the job.
    const auto readOf = [code, orderId, additional](sql::Session& s) {
        Read r;
        r.byMain = ProductDao::barcodeSearch(s, code);
        if (additional) r.byAdditional = ProductDao::additionalBarcodesSearch(s, code);
        // The order matters only as a companion to a found product, so an unknown code costs no
        // order read.
        if (!r.byMain.isEmpty() || !r.byAdditional.isEmpty()) {
            // As the order's own read: a failure reads as no order.
            try {
                r.order = OrderDao::get(s, orderId);
            } catch (...) {
                Log::e(QStringLiteral("get order error"), std::current_exception());
            }
        }
        // Read even when no product matched, because scalesActive is reported for unknown codes as
        // well.
        r.applications = ApplicationTable::select(s);
        return r;
    };
    Read read;
    try {
        // Beside the writer, on a read connection of its own: a scan never waits for a slice of
        // the kept figures' or the search index's catch-up, nor for an inbound page being written.
        // The cart takes one scan at a time, so the order read here holds the line written before.
        auto reading = db_->read(readOf, {}, kScanConnection);
        read = co_await std::move(reading);
    } catch (const std::exception& e) {
        throw net::DbException(QStringLiteral("search by barcode error: ") + QString::fromUtf8(e.what()));
    }
    const bool allowNegative = storage_->allowNegativeBalance();
    SaleBarcodeScan out;
    // This list ignores the stock rule, unlike byMain below. A code whose products are all sold
    // out therefore leaves entries in all while byMain.products is empty, and an unknown code
    // leaves both empty.
    for (const auto& p : read.byMain) out.all.append(SaleHelpers::parseFromProduct(p, shopId));
    if (!read.byMain.isEmpty()) out.byMain = scanResultOf(read.byMain, read.order, shopId, allowNegative);
    if (!read.byAdditional.isEmpty()) out.byAdditional = scanResultOf(read.byAdditional, read.order, shopId, allowNegative);
    out.scalesActive = applicationOf(read.applications, kScalesApplicationId).isCompanyStatusActive;
    co_return out;
}

QCoro::Task<SaleScanResult> SaleLookupRepositoryImpl::searchByBarcode(QString code, QString orderId, QString shopId) {
    auto reading = byMain(code, QStringLiteral("search by barcode error: "));
    auto found = co_await std::move(reading);
    auto building = scanResult(std::move(found), orderId, shopId);
    auto out = co_await std::move(building);
    co_return out;
}

// While multiple barcodes are off the answer is an empty result without any database read. A
// failed product search throws, but the order read that follows lies outside this try block.
QCoro::Task<SaleScanResult> SaleLookupRepositoryImpl::searchByAdditionalBarcode(QString code, QString orderId, QString shopId) {
    if (!storage_->multipleBarcodesEnabled()) co_return SaleScanResult{};
    QList<ProductSnapshot> found;
    try {
        ProductDao dao(*db_);
        auto reading = dao.additionalBarcodesSearch(code.toLower());
        found = co_await std::move(reading);
    } catch (const std::exception& e) {
        throw net::DbException(QStringLiteral("search by additional barcode error: ") + QString::fromUtf8(e.what()));
    }
    auto building = scanResult(std::move(found), orderId, shopId);
    auto out = co_await std::move(building);
    co_return out;
}

// Looks up a label by its PLU and reports two separate quantities. The weighed one goes into the
// product, the one already in the order into the item: a label of 0.35 with 1.2 in the cart gives
// 0.35 and 1.2, and adding them is left to the caller. No stock rule is applied, so a sold-out
// product is returned too. Standard exceptions are logged and answered with an empty result, the
// same as an unknown PLU.
QCoro::Task<SaleScanResult> SaleLookupRepositoryImpl::searchByScaleCode(QString orderId, qint64 plu, double quantity, QString shopId) {
    try {
        ProductDao dao(*db_);
        auto reading = dao.getByScaleCode(plu);
        const auto product = co_await std::move(reading);
        if (!product) co_return SaleScanResult{};
        auto orderReading = orders_->getOrder(orderId);
        const auto order = co_await std::move(orderReading);
        const QString id = product->product.id;
        const auto line = currentLine(order, QSet<QString>{id});
        auto entity = baseEntity(*product, shopId);
        entity.measurementValue = quantity;
        // Stock stays unset without a row for the shop, as in parseFromProduct and unlike the
        // barcode scans.
        if (const auto* stock = stockOf(*product, shopId)) entity.totalActiveMeasurementValue = stock->totalActiveMeasurementValue;
        SaleOrderItemEntity item;
        item.productId = line ? line->productId : id;
        item.measurementValue = line ? line->quantity : 0.0;
        item.price = line ? line->price : 0.0;
        item.freePrice = line ? line->freePrice : false;
        SaleScanResult out;
        out.item = item;
        out.products = {entity};
        co_return out;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("scan error 1"), e);
    }
    co_return SaleScanResult{};
}

// Loads every application row and picks the one asked for. There is no catch here, so a read error
// reaches the caller.
QCoro::Task<ApplicationEntity> SaleLookupRepositoryImpl::getApplication(QString applicationId) {
    ApplicationDao dao(*db_);
    auto reading = dao.getAll();
    const auto rows = co_await std::move(reading);
    co_return applicationOf(rows, applicationId);
}

// False means either that no product holds the code or that the lookup failed; a failure shows
// only in the log.
QCoro::Task<bool> SaleLookupRepositoryImpl::isProductBarcode(QString code) {
    try {
        // As a scan's own read: the code dialog waits for no write.
        auto reading = db_->read([code](sql::Session& s) { return ProductDao::holdsBarcode(s, code); }, {}, kScanConnection);
        co_return co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("product barcode lookup error"), std::current_exception());
    }
    co_return false;
}

SaleSearchRepositoryImpl::SaleSearchRepositoryImpl(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage)
    : db_(std::move(db)), storage_(std::move(storage)) {}

// Not a coroutine itself: it hands back find's task, with the strings moved into it. The last
// argument asks for the counted search, and listPage passes false for the other one.
QCoro::Task<SaleSearchPage> SaleSearchRepositoryImpl::search(qint64 pageSize, qint64 page, QString text, QString shopId,
                                                             std::optional<bool> includeOutOfStock) {
    return find(pageSize, page, std::move(text), std::move(shopId), includeOutOfStock, true);
}

QCoro::Task<SaleSearchPage> SaleSearchRepositoryImpl::listPage(qint64 pageSize, qint64 page, QString text, QString shopId,
                                                               std::optional<bool> includeOutOfStock) {
    return find(pageSize, page, std::move(text), std::move(shopId), includeOutOfStock, false);
}

// Runs both kinds of text search and maps the found products for the shop. A standard exception is
// logged and becomes an empty page, which the caller cannot tell from a search without hits.
QCoro::Task<SaleSearchPage> SaleSearchRepositoryImpl::find(qint64 pageSize, qint64 page, QString text, QString shopId,
                                                           std::optional<bool> includeOutOfStock, bool counted) {
    // An explicit choice by the caller wins, even false; the negative balance setting only fills
    // in when none was given.
    const bool include = includeOutOfStock.value_or(storage_->allowNegativeBalance());
    const bool additional = storage_->multipleBarcodesEnabled();
    try {
        ProductSearchDao dao(*db_);
        // Holds its own copies of the flag and the shop id, so it stays valid after being moved
        // into the search.
        ProductSearchDao::SaleFilter filter = [include, shopId](const ProductSnapshot& p) {
            return ProductSearchDao::saleStockFilter(p, shopId, include);
        };
        SaleSearchPage out;
        QList<ProductSnapshot> products;
        // The counted search gives just a total and leaves out.counted at its default. The list
        // search returns its own counted flag next to the total, and both must be carried over
        // together.
        if (counted) {
            auto searching = dao.searchForSale(text, pageSize, page, shopId, include, additional, std::move(filter));
            auto [total, found] = co_await std::move(searching);
            out.total = total;
            products = std::move(found);
        } else {
            auto listing = dao.listForSale(text, pageSize, page, shopId, include, additional, std::move(filter));
            auto found = co_await std::move(listing);
            out.total = found.total;
            out.counted = found.counted;
            products = std::move(found.products);
        }
        for (const auto& p : products) out.products.append(SaleHelpers::parseFromProduct(p, shopId));
        co_return out;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("fullTextSearch product error"), e);
    }
    co_return SaleSearchPage{};
}

}  // namespace tovix::sale
