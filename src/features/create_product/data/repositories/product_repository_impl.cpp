/*
 * Serves the product editor: reads its reference lists, uploads photos, creates products and edits
 * those made offline. A create first resolves brand and category to ids and works out the target
 * shops, then either sends the product to the server and stores a copy, or hands a local copy to
 * the outbound intents. Edits and deletes of offline products go through the intents too, whose
 * answers become exceptions here. Reads of names and cached lists tend to degrade to less detail
 * with a log line, while a refused create throws. The gateway at the end translates the outbound
 * service's answers into this feature's types.
 */
#include "features/create_product/data/repositories/product_repository_impl.h"
#include "core/database_veviza/daos/veviza_product_dao.h"

#include "core/async/completer.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "features/create_product/domain/rules/product_card_rules.h"
#include "features/create_product/domain/rules/product_form_rules.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/domain/repositories/product_outbound_repository.h"
#include "tovix_client/files/files_api_client.h"
#include "tovix_client/products/products_api_client.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

namespace tovix::create_product {

namespace api = ::tovix::api;
using api::products::ImageDto;

namespace {

// Matched against the application rows before any search by name; see scalesInstalledIn.
constexpr const char* kScalesApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";

// The refusal text of an answer: the error's message, else the answer's, else empty.
template <class Answer>
QString refusalReason(const Answer& answer) {
    // An empty error message counts as absent, so the answer's own message is tried before giving
    // up with an empty text.
    if (answer.error && answer.error->message && !answer.error->message->isEmpty()) return *answer.error->message;
    return answer.message.value_or(QString());
}

// One filter for both sources of loadCustomFields, the server and the local store, so the form
// offers the same kind of fields either way. A deletion time of 0 means the field is not deleted.
bool keptCharacteristic(const QString& id, bool isDynamic, qint64 deletedAt, const QString& systemName) {
    return !id.isEmpty() && isDynamic && deletedAt == 0 && systemName != QLatin1String("NTIN");
}

// For values known only as text: the text is both key and name.
Option valueOption(const QString& text) { return Option{text, text, std::nullopt}; }

bool scalesInstalledIn(const QList<ApplicationTableData>& rows) {
    const ApplicationTableData* found = nullptr;
    for (const auto& r : rows) {
        if (r.id == QLatin1String(kScalesApplicationId)) {
            found = &r;
            break;
        }
    }
    // The name is searched only when no row has the id. A row found by id decides alone: if its
    // status is not 1 the answer is false, even when another row's name would match.
    if (!found) {
        for (const auto& r : rows) {
            if (r.name && r.name->toLower().contains(QStringLiteral("штрих"))) {
                found = &r;
                break;
            }
        }
    }
    // No matching row also means not installed.
    return found && found->appCompanyStatus == 1;
}

// Runs the upload and gives up after `timeout`; a late answer is dropped.
QCoro::Task<void> forwardUpload(std::shared_ptr<api::files::FilesApiClient> files, api::files::UploadFilePart part,
                                async::Completer<api::files::UploadFileResponse> done) {
    // The caller never awaits this task, so both the answer and a failure must travel through the
    // completer; an exception that left this function would reach nobody and the upload would look
    // like a timeout.
    try {
        auto uploading = files->uploadFile(std::move(part));
        done.complete(co_await std::move(uploading));
    } catch (...) {
        done.completeError(std::current_exception());
    }
}

}  // namespace

// Two dependencies may be absent and are tested where they are used: without connectivityChanges
// the connection stream gives one value, and without veviza the barcode lookup finds nothing. The
// others, such as db, products, files and intents, must be set.
ProductRepositoryImpl::ProductRepositoryImpl(ProductRepositoryDeps deps) : d_(std::move(deps)) {}

// Read from storage at each call rather than kept. The three values are plain strings filled by
// position, so their order must follow ProductCardSettings: company, retail currency, supply
// currency.
ProductCardSettings ProductRepositoryImpl::settings() const {
    return ProductCardSettings{d_.storage->companyId(), d_.storage->retailCurrency(), d_.storage->supplyCurrency()};
}

// ---------------------------------------------------------------- connectivity and scales

bool ProductRepositoryImpl::checkInternetConnection() const { return d_.storage->internetConnection(); }

// Captures copies of the two dependencies instead of this, so a listener does not rely on the
// repository object itself.
Stream<bool> ProductRepositoryImpl::watchInternetConnection() const {
    auto storage = d_.storage;
    auto changes = d_.connectivityChanges;
    return Stream<bool>([storage, changes](StreamHandlers<bool> h) {
        // A new listener gets the current state at once and need not wait for the first change.
        if (h.onValue) h.onValue(storage->internetConnection());
        // Without a source of changes the stream stays open with that single value.
        if (!changes) return Subscription();
        return changes([onValue = h.onValue](bool online) {
            if (onValue) onValue(online);
        });
    });
}

// The flag is worked out afresh from the full list of application rows at each emission, so a
// changed status shows without reopening the form.
Stream<bool> ProductRepositoryImpl::watchScalesInstalled() const { return d_.db->applicationDao().watchAll().map(&scalesInstalledIn); }

// ---------------------------------------------------------------- reference lists

QCoro::Task<QList<MeasurementUnitItemEntity>> ProductRepositoryImpl::loadUnits() {
    auto reading = measurementUnitDaoOf(*d_.db).getAll();
    const auto units = co_await std::move(reading);
    QList<MeasurementUnitItemEntity> out;
    for (const auto& u : units) out.push_back({u.id, u.name, u.shortName, u.isDefault});
    co_return out;
}

QCoro::Task<QList<ShopItemEntity>> ProductRepositoryImpl::loadShops() {
    auto reading = d_.db->shopDao().getAll();
    const auto shops = co_await std::move(reading);
    QList<ShopItemEntity> out;
    for (const auto& s : shops) {
        // The id is what the stock entries are keyed by, so a shop without one cannot be offered.
        // A shop without a name is still listed, under a dash.
        if (s.shop.id.isEmpty()) continue;
        out.push_back({s.shop.id, s.shop.name.value_or(QStringLiteral("—"))});
    }
    co_return out;
}

// Comes from the local store alone; withStoredIds matches brand names against this same list.
QCoro::Task<QList<Option>> ProductRepositoryImpl::loadBrands() {
    auto reading = brandDaoOf(*d_.db).getAll();
    const auto brands = co_await std::move(reading);
    QList<Option> out;
    for (const auto& b : brands) out.push_back({b.id, b.name, std::nullopt});
    co_return out;
}

QCoro::Task<QList<Option>> ProductRepositoryImpl::loadSuppliers() {
    auto reading = supplierDaoOf(*d_.db).getAll();
    const auto suppliers = co_await std::move(reading);
    QList<Option> out;
    for (const auto& s : suppliers)
        if (!s.id.isEmpty()) out.push_back({s.id, s.name, std::nullopt});
    co_return out;
}

QCoro::Task<QList<ProductCustomFieldEntity>> ProductRepositoryImpl::loadCustomFields() {
    QList<ProductCustomFieldEntity> out;
    // Needed because an empty answer from the server is valid and must not send the form to the
    // cache. It also moves the cache read out of the handler, where co_await is not allowed.
    bool fetched = false;
    try {
        auto asking = d_.products->getProductCharacteristics();
        const auto answer = co_await std::move(asking);
        for (const auto& c : answer.productCharacteristics)
            if (keptCharacteristic(c.id, c.isDynamic, c.deletedAt, c.systemName)) out.push_back({c.id, c.name, c.systemName});
        fetched = true;
    } catch (...) {
        Log::w(QStringLiteral("create: load custom fields failed, using cache"), LogError(std::current_exception()));
    }
    if (fetched) co_return out;
    // Drops what a partly processed answer may have added, so server and cached fields do not mix.
    out.clear();
    auto reading = productCharacteristicDaoOf(*d_.db).getAll();
    const auto stored = co_await std::move(reading);
    for (const auto& c : stored)
        if (keptCharacteristic(c.id, c.isDynamic, c.deletedAt.value_or(0), c.systemName)) out.push_back({c.id, c.name, c.systemName});
    co_return out;
}

QCoro::Task<QList<CategoryNodeEntity>> ProductRepositoryImpl::loadCategoryTree() {
    auto reading = catalogCategoryDaoOf(*d_.db).getAll();
    const auto categories = co_await std::move(reading);
    QList<CategoryNodeEntity> out;
    for (const auto& c : categories) {
        if (c.deletedAt.value_or(0) != 0) continue;
        // Without a stored level the number of ancestors is used: a category with two parent ids
        // gets level 2.
        CategoryNodeEntity node{c.id, c.name, std::nullopt, c.levelNumber.value_or(c.allParentIds.size())};
        // An empty parent id is treated like an absent one, so the node counts as a root and does
        // not point to a parent that cannot be found.
        if (c.parentId && !c.parentId->isEmpty()) node.parentId = c.parentId;
        out.push_back(node);
    }
    co_return out;
}

QCoro::Task<double> ProductRepositoryImpl::loadExchangeRate() {
    try {
        auto reading = d_.db->companyCurrencyDao().find();
        const auto currency = co_await std::move(reading);
        if (currency && !currency->currencyRates.isEmpty()) {
            // Just the first rate is looked at. 1.0 is the neutral answer, given when there is no
            // rate, nothing to convert or a failed read.
            const auto& first = currency->currencyRates.first();
            // The supply price is typed in the supply currency the form shows; when that is the
            // rate's target (the retail currency) there is nothing to convert.
            const bool suppliedInRetailCurrency = d_.storage && first.targetCurrency && d_.storage->supplyCurrency() == *first.targetCurrency;
            // With a rate of 12000 from USD to UZS, a supply price typed in USD gives 12000, and
            // one typed in UZS gives 1.0. Equal source and target currencies also give 1.0.
            if (first.sourceCurrency != first.targetCurrency && !suppliedInRetailCurrency) co_return first.rate.value_or(1.0);
        }
    } catch (...) {
        Log::w(QStringLiteral("create: load currency rate failed"), LogError(std::current_exception()));
    }
    co_return 1.0;
}

QCoro::Task<bool> ProductRepositoryImpl::checkPermitNegativeMargin() { co_return d_.storage->permitNegativeMarginality(); }

// ---------------------------------------------------------------- creation

QCoro::Task<sale::SaleProductEntity> ProductRepositoryImpl::createProduct(CreateProductEntity values, QString currentShopId, bool offline,
                                                                          QList<ProductPhotoEntity> photos, bool offlinePlu) {
    // Must run before values is moved away below. Resolving the ids changes only brand and
    // categories, so the plan still fits the values that come back.
    const CreateStockPlan planned = planStocks(values, currentShopId);
    // The flag has a meaning for scale products only. Left on for another product, it would push
    // the create onto the offline path for no reason.
    if (!values.isScalable) offlinePlu = false;
    // A PLU counted locally forces the offline path even with a connection: offline=false and
    // offlinePlu=true on a scale product is queued, while the same flags on any other product go
    // online.
    const bool online = !offline && !offlinePlu;
    auto resolving = withStoredIds(std::move(values), online);
    values = co_await std::move(resolving);
    auto targeting = targetShops(planned);
    const QStringList targets = co_await std::move(targeting);
    // The stored copy has a stock row in every shop the server gives the product one, so that
    // the catalogue's tabs read the same before its first page and after.
    const CreateStockPlan stocks = inEveryShop(planned, targets);
    if (online) {
        auto creating = createOnlineProduct(std::move(values), std::move(currentShopId), std::move(photos), stocks, targets);
        co_return co_await std::move(creating);
    }
    // Photos are not passed on here, so a product made offline starts without a main image.
    auto storing = createOfflineProduct(std::move(values), std::move(currentShopId), offlinePlu, stocks);
    co_return co_await std::move(storing);
}

// The brand and categories as ids. The classifier's brand or category that the store lacks
// reaches the form as its name (a key that is no UUID): matched by name to a stored one; a brand
// still unknown is made on the server as the brand picker makes one (online), or left out
// (offline, where nothing can make it); a category still unknown is left out, as nothing makes
// one here. A UUID the store does not hold yet is kept as the id it is.
QCoro::Task<CreateProductEntity> ProductRepositoryImpl::withStoredIds(CreateProductEntity values, bool online) {
    // The stored list is asked first, then a UUID is let through unchanged; plain text that
    // matches nothing gives none, and the callers below decide what that means.
    const auto idOf = [](const QString& key, const QList<Option>& stored) {
        const auto id = storedIdOf(key, stored);
        return id || !isStrictUuid(key) ? id : std::optional<QString>(key);
    };
    if (values.brandId && !values.brandId->trimmed().isEmpty()) {
        auto reading = loadBrands();
        const QList<Option> brands = co_await std::move(reading);
        const QString key = *values.brandId;
        values.brandId = idOf(key, brands);
        // Happens before the product itself is sent. If the server refuses the brand, createBrand
        // throws and no product is created.
        if (!values.brandId && online) {
            auto creating = createBrand(key.trimmed());
            values.brandId = (co_await std::move(creating)).key;
        } else if (!values.brandId) {
            Log::i(QStringLiteral("create: a brand the store does not hold is left out offline"));
        }
    } else {
        // A brand of spaces only is treated as no brand, so it is neither looked up nor created.
        values.brandId.reset();
    }
    if (!values.categoryIds.isEmpty()) {
        auto reading = loadCategoryTree();
        const QList<CategoryNodeEntity> tree = co_await std::move(reading);
        QList<Option> stored;
        for (const auto& node : tree) stored.push_back(Option{node.id, node.name, std::nullopt});
        QStringList ids;
        for (const auto& key : values.categoryIds) {
            const auto id = idOf(key, stored);
            if (!id) Log::i(QStringLiteral("create: a category the store does not hold is left out"));
            else if (!ids.contains(*id)) ids.push_back(*id);
        }
        values.categoryIds = ids;
    }
    co_return values;
}

api::products::CreateProductRequest ProductRepositoryImpl::createRequest(const CreateProductEntity& values, const QStringList& targetShops,
                                                                         const CreateStockPlan& stocks, const QList<ImageDto>& images) const {
    // Builds the request from its arguments and the settings without any reading, so the photos
    // must be uploaded and the shops worked out beforehand.
    const ProductCardSettings s = settings();
    api::products::CreateProductRequest r;
    r.name = values.name;
    r.sku = values.sku;
    r.barcode = values.barcode;
    r.companyId = s.companyId;
    r.measurementUnitId = values.measurementUnitId;
    r.supplyPrice = values.supplyPrice;
    r.retailPrice = values.retailPrice;
    r.profitMargin = values.profitMargin;
    r.freePrice = values.freePrice;
    r.isScalable = values.isScalable;
    r.brandId = values.brandId;
    // Without a supplier the list stays unset, as do the categories below when there are none.
    if (values.supplierId) r.supplierIds = QList<QString>{*values.supplierId};
    if (!values.categoryIds.isEmpty()) r.categoryIds = values.categoryIds;
    r.description = values.description;
    if (values.isScalable) r.scalePlu = values.scalePlu;
    r.images = images;
    for (const auto& f : values.customFields) {
        // The same blank test as for the local copy, so the server and the store receive the same
        // fields.
        if (f.value.trimmed().isEmpty()) continue;
        api::products::ProductCustomFieldDto dto;
        dto.productCharacteristicId = f.characteristicId;
        dto.value = f.value;
        r.productCustomFields.push_back(dto);
    }
    // Each target shop gets one shipment, one price and one free-price entry. Prices are equal in
    // all shops; only quantity and threshold differ.
    for (const auto& shopId : targetShops) {
        // A shop without a planned figure reads 0 and is still sent, with an empty shipment and
        // its trigger off.
        const double quantity = stocks.quantities.valueOf(shopId);
        const double threshold = stocks.thresholds.valueOf(shopId);
        api::products::ProductShipmentDto shipment;
        shipment.shopId = shopId;
        shipment.hasTrigger = threshold > 0;
        shipment.measurementValue = quantity;
        shipment.totalMeasurementValue = quantity;
        shipment.quantity = quantity;
        shipment.supplyPrice = values.supplyPrice;
        shipment.smallLeftMeasurementValue = threshold;
        shipment.supplierId = values.supplierId;
        r.shipments.push_back(shipment);

        api::products::ShopPriceDto price;
        price.shopId = shopId;
        price.retailPrice = values.retailPrice;
        price.retailCurrency = s.retailCurrency;
        price.supplyCurrency = s.supplyCurrency;
        price.supplyPrice = values.supplyPrice;
        price.wholesalePrice = values.wholesalePrice;
        price.promos.reset();
        r.shopPrices.push_back(price);

        api::products::ShopFreePriceDto free;
        free.shopId = shopId;
        free.sellWithFreePrice = values.freePrice;
        r.shopFreePrices.push_back(free);
    }
    return r;
}

// Store shops come first, then planned shops the store does not list: A and B stored with a plan
// for C give A, B, C. Without the second loop inEveryShop would drop C's quantity. The quantities
// alone are enough for it, as planStocks gives each threshold's shop a quantity too. Repeated ids
// are removed because each id becomes a stock row and a shipment.
QCoro::Task<QStringList> ProductRepositoryImpl::targetShops(CreateStockPlan stocks) {
    auto readingShops = d_.db->shopDao().getAll();
    const auto shops = co_await std::move(readingShops);
    QStringList targets;
    for (const auto& shop : shops)
        if (!targets.contains(shop.shop.id)) targets.push_back(shop.shop.id);
    for (const auto& e : stocks.quantities.entries)
        if (!targets.contains(e.first)) targets.push_back(e.first);
    co_return targets;
}

QCoro::Task<sale::SaleProductEntity> ProductRepositoryImpl::createOnlineProduct(CreateProductEntity values, QString currentShopId,
                                                                                QList<ProductPhotoEntity> photos, CreateStockPlan stocks,
                                                                                QStringList targets) {
    // Uploading comes first because the request names the images by the filenames the upload
    // returns. A photo that fails is left out by buildImages and does not stop the create.
    auto uploading = uploadPendingPhotos(std::move(photos));
    const auto uploaded = co_await std::move(uploading);
    const QList<ImageDto> images = buildImages(uploaded);
    const std::optional<QString> mainImage = mainImageUrlOf(images);

    auto sending = d_.products->createProduct(createRequest(values, targets, stocks, images));
    const auto answer = co_await std::move(sending);
    // Thrown before anything is written, so a refused product leaves no local row.
    if (!answer.isSuccess()) throw net::ServerApiException(refusalReason(answer));

    const QString id = answer.id.value_or(QString());
    // By now the product exists on the server. The two loaders below swallow read errors and
    // return less detail, so a failed name lookup does not keep the local copy from being stored.
    auto readingCharacteristics = loadCharacteristicsById();
    const auto characteristics = co_await std::move(readingCharacteristics);
    QStringList supplierIds;
    if (values.supplierId) supplierIds.push_back(*values.supplierId);
    auto readingSuppliers = loadSuppliersByIds(id, supplierIds);
    const auto suppliers = co_await std::move(readingSuppliers);
    ProductSnapshot local = buildLocalProduct(values, characteristics, currentShopId, id, mainImage, stocks, suppliers, settings());
    // Marks the copy as known to the server, in milliseconds since the epoch. The offline path
    // does not set it.
    local.product.serverConfirmedAtMs = QDateTime::currentMSecsSinceEpoch();
    auto storing = productDaoOf(*d_.db).addUpdate(local);
    co_await std::move(storing);
    // The result is made from the snapshot just stored, so the sale shows the same figures as the
    // catalogue, seen from the current shop.
    co_return sale::SaleHelpers::parseFromProduct(local, currentShopId);
}

QCoro::Task<sale::SaleProductEntity> ProductRepositoryImpl::createOfflineProduct(CreateProductEntity values, QString currentShopId, bool offlinePlu,
                                                                                 CreateStockPlan stocks) {
    // Checked before any reading: both codes must be non-empty after normalising, since the pair
    // is what identifies an offline product when duplicates are looked for.
    const auto pair = OutboundProductIdentity::normalize(values.barcode, values.sku);
    if (pair.sku.isEmpty() || pair.barcode.isEmpty()) throw LocalProductValidationException(ProductValidationIssue::skuAndBarcodeRequired);
    if (values.measurementUnitId.value_or(QString()).isEmpty()) {
        throw LocalProductValidationException(ProductValidationIssue::measurementUnitRequired);
    }
    auto readingCharacteristics = loadCharacteristicsById();
    const auto characteristics = co_await std::move(readingCharacteristics);
    // The id is made here because no server gives one. It has to exist before the supplier and
    // category rows are built, as each of them carries it.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList supplierIds;
    if (values.supplierId) supplierIds.push_back(*values.supplierId);
    auto readingSuppliers = loadSuppliersByIds(id, supplierIds);
    const auto suppliers = co_await std::move(readingSuppliers);
    const ProductCardSettings s = settings();
    ProductSnapshot local = buildLocalProduct(values, characteristics, currentShopId, id, std::nullopt, stocks, suppliers, s);
    // Kept on the row for later editing: toOfflineProductEntity reads the margin back from this
    // column, and nothing else in the snapshot holds it.
    local.product.outboundProfitMargin = values.profitMargin.toDouble();
    local.product.outboundPluGenerated = offlinePlu;
    // buildLocalProduct keeps only the first category on the row; the links added here preserve
    // the full list for a later edit.
    auto readingCategories = loadCategoriesByIds(id, values.categoryIds);
    local.categories = co_await std::move(readingCategories);

    // The snapshot is not written through the product DAO here. The intents take it and answer
    // with either the created product or the id of the one already holding the codes, and the sale
    // item is made from the product they return.
    auto queuing = d_.intents->createOfflineProduct(s.companyId, local, currentShopId);
    const OfflineProductCreation result = co_await std::move(queuing);
    // The duplicate's id travels in the exception, so the form can point to the existing product.
    if (const auto* dup = std::get_if<OfflineProductDuplicate>(&result)) throw LocalDuplicateProductException(dup->existingProductId);
    co_return sale::SaleHelpers::parseFromProduct(std::get<OfflineProductCreated>(result).product, currentShopId);
}

// Unlike loadCustomFields this does not filter, so a value whose characteristic has since been
// deleted still finds its name. A failed read gives an empty map, and the custom field rows are
// then built without names.
QCoro::Task<CharacteristicsById> ProductRepositoryImpl::loadCharacteristicsById() {
    CharacteristicsById out;
    try {
        auto reading = productCharacteristicDaoOf(*d_.db).getAll();
        const auto all = co_await std::move(reading);
        for (const auto& c : all) out.insert(c.id, c);
    } catch (...) {
        Log::w(QStringLiteral("create: load characteristics for local product failed"), LogError(std::current_exception()));
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<ProductSupplierTableData>> ProductRepositoryImpl::loadSuppliersByIds(QString productId, QStringList supplierIds) {
    // Most of the work is avoided when no supplier was chosen: the supplier table is not read at
    // all.
    if (supplierIds.isEmpty()) co_return QList<ProductSupplierTableData>{};
    QHash<QString, SupplierSnapshot> known;
    try {
        auto reading = supplierDaoOf(*d_.db).getAll();
        const auto all = co_await std::move(reading);
        for (const auto& s : all) known.insert(s.id, s);
    } catch (...) {
        Log::w(QStringLiteral("create: load supplier names for local product failed"), LogError(std::current_exception()));
        // A partly filled map is discarded. supplierLinks still makes a row per id, only without
        // company and name.
        known.clear();
    }
    co_return supplierLinks(productId, supplierIds, known);
}

QCoro::Task<QList<ProductCategoryLinkTableData>> ProductRepositoryImpl::loadCategoriesByIds(QString productId, QStringList categoryIds) {
    if (categoryIds.isEmpty()) co_return QList<ProductCategoryLinkTableData>{};
    QHash<QString, QString> names;
    try {
        auto reading = catalogCategoryDaoOf(*d_.db).getAll();
        const auto all = co_await std::move(reading);
        // Deleted categories are included here, although loadCategoryTree hides them, so a product
        // that still refers to one keeps a readable name.
        for (const auto& c : all) names.insert(c.id, c.name);
    } catch (...) {
        Log::w(QStringLiteral("create: load category names for local product failed"), LogError(std::current_exception()));
        names.clear();
    }
    co_return categoryLinks(productId, categoryIds, names);
}

// ---------------------------------------------------------------- photos

QString ProductRepositoryImpl::imageMediaType(const QString& path) {
    // Taken from the extension alone, not from the file's contents: "a.PNG" gives image/png,
    // "a.jpg" gives image/jpeg, and a name without a dot is taken as jpeg.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QStringLiteral("image/jpeg");
    const QString ext = path.mid(dot + 1).toLower();
    return QStringLiteral("image/") + (ext == QLatin1String("jpg") ? QStringLiteral("jpeg") : ext);
}

QCoro::Task<std::optional<UploadedImage>> ProductRepositoryImpl::uploadImage(QString localPath) {
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the picked photo file cannot be read");
    // The whole file is held in memory from here on, so it can be closed before the upload starts.
    api::files::UploadFilePart part{file.readAll(), QFileInfo(localPath).fileName(), imageMediaType(localPath)};
    file.close();

    // Upload and timer race for this one completer, and whichever finishes first decides. Both
    // hold copies of it, so the copies have to share one state.
    async::Completer<api::files::UploadFileResponse> done;
    auto forwarding = forwardUpload(d_.files, std::move(part), done);
    // Deliberately not awaited: waiting for the task itself would also wait out a stalled upload
    // and defeat the timeout.
    Q_UNUSED(forwarding);
    // The timer is not stopped after a successful upload. It still fires and tries to complete
    // again, so the completer must ignore a second completion.
    QTimer::singleShot(d_.uploadTimeout, [done]() mutable { done.completeError(std::make_exception_ptr(PhotoUploadTimeout())); });
    const api::files::UploadFileResponse answer = co_await done;
    // An answer without a filename is of no use, as the create request refers to images by that
    // name; the photo is then marked failed by uploadPendingPhotos.
    if (!answer.filename || answer.filename->isEmpty()) co_return std::nullopt;
    co_return UploadedImage{answer.fileUrl, *answer.filename};
}

QCoro::Task<QList<ProductPhotoEntity>> ProductRepositoryImpl::uploadPendingPhotos(QList<ProductPhotoEntity> photos) {
    // One photo at a time, in order. The list is the coroutine's own parameter, so the reference
    // stays valid across the await, and photos in any other state pass through unchanged.
    for (auto& photo : photos) {
        if (photo.status != ProductPhotoStatus::pendingUpload) continue;
        try {
            auto uploading = uploadImage(photo.localPath);
            const auto result = co_await std::move(uploading);
            if (result) {
                photo.status = ProductPhotoStatus::uploaded;
                photo.fileUrl = result->fileUrl;
                photo.filename = result->filename;
            } else {
                photo.status = ProductPhotoStatus::failed;
            }
        } catch (...) {
            // The failure stays with this photo; the loop goes on with the next one.
            Log::w(QStringLiteral("create: upload of a photo picked offline failed"), LogError(std::current_exception()));
            photo.status = ProductPhotoStatus::failed;
        }
    }
    co_return photos;
}

QList<ImageDto> ProductRepositoryImpl::buildImages(const QList<ProductPhotoEntity>& photos) {
    QList<ProductPhotoEntity> kept;
    // Failed, pending and nameless photos are dropped first, so the sequence numbers below run
    // from 0 without gaps: of three photos with the first one failed, the other two get 0 and 1.
    for (const auto& p : photos)
        if (p.status == ProductPhotoStatus::uploaded && p.filename && !p.filename->isEmpty()) kept.push_back(p);
    bool anyMain = false;
    for (const auto& p : kept) anyMain = anyMain || p.isMain;
    QList<ImageDto> images;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        ImageDto dto;
        dto.sequenceNumber = qint64(i);
        // If the photo chosen as main did not survive the upload, the first kept one takes its
        // place, so a non-empty list has a main image.
        dto.isMain = anyMain ? kept[i].isMain : i == 0;
        dto.image = kept[i].filename;
        dto.imageUrl = kept[i].fileUrl;
        images.push_back(dto);
    }
    return images;
}

std::optional<QString> ProductRepositoryImpl::mainImageUrlOf(const QList<ImageDto>& images) {
    if (images.isEmpty()) return std::nullopt;
    // The first image stands in when none is flagged. Its URL is preferred, and the bare filename
    // is returned when the server gave no URL.
    const ImageDto* main = &images.first();
    for (const auto& i : images) {
        if (i.isMain.value_or(false)) {
            main = &i;
            break;
        }
    }
    if (main->imageUrl && !main->imageUrl->isEmpty()) return main->imageUrl;
    return main->image;
}

// ---------------------------------------------------------------- SKU, PLU, quick creation

QCoro::Task<std::optional<QString>> ProductRepositoryImpl::generateSku() { co_return generateRandomSku(); }

QCoro::Task<std::optional<GeneratedPlu>> ProductRepositoryImpl::generatePlu() {
    // With a connection the server's code is the only source: an empty list gives none and an
    // exception goes to the caller. There is no fall back to local counting, which could hand out
    // a number the server already uses.
    if (checkInternetConnection()) {
        auto asking = d_.products->generatePluCodes();
        const auto answer = co_await std::move(asking);
        if (answer.pluCode.isEmpty()) co_return std::nullopt;
        co_return GeneratedPlu{answer.pluCode.first(), false};
    }
    auto reading = productDaoOf(*d_.db).getHighestScalePlu();
    const auto highest = co_await std::move(reading);
    // One above the highest PLU in the store: 41 gives 42, and a store without any gives 1. The
    // flag true marks a code counted locally, as opposed to one from the server.
    co_return GeneratedPlu{QString::number(highest.value_or(0) + 1), true};
}

QCoro::Task<Option> ProductRepositoryImpl::createBrand(QString name) {
    api::products::CreateOptionRequest request;
    request.name = name;
    auto sending = d_.products->createBrand(request);
    const auto answer = co_await std::move(sending);
    const auto id = answer.createdId();
    // An answer without an error but also without an id is a refusal too, since the option needs
    // the id as its key.
    if (answer.hasError() || !id) throw net::ServerApiException(refusalReason(answer));
    // The server may return the name in its own form; the typed one is used only when it returns
    // none.
    Option option{*id, answer.createdName().value_or(name), std::nullopt};
    // The brand already exists on the server, so a failed local write is logged and the option is
    // still returned. Throwing here would invite a second attempt and a duplicate brand.
    try {
        auto storing = brandDaoOf(*d_.db).putAll({BrandSnapshot{*id, *option.name, d_.storage->companyId(), std::nullopt}});
        co_await std::move(storing);
    } catch (...) {
        Log::w(QStringLiteral("create: cache created brand failed"), LogError(std::current_exception()));
    }
    co_return option;
}

QCoro::Task<Option> ProductRepositoryImpl::createSupplier(QString name) {
    api::products::CreateOptionRequest request;
    request.name = name;
    auto sending = d_.products->createSupplier(request);
    const auto answer = co_await std::move(sending);
    const auto id = answer.createdId();
    // The same rules as for a brand: no id means refused, and the local write further down may
    // fail without losing the supplier.
    if (answer.hasError() || !id) throw net::ServerApiException(refusalReason(answer));
    Option option{*id, answer.createdName().value_or(name), std::nullopt};
    try {
        // Stored at once so that loadSuppliersByIds finds the name when the product is saved,
        // before any synchronisation has brought the supplier.
        SupplierSnapshot supplier;
        supplier.id = *id;
        supplier.companyId = d_.storage->companyId();
        supplier.name = *option.name;
        auto storing = supplierDaoOf(*d_.db).put(supplier);
        co_await std::move(storing);
    } catch (...) {
        Log::w(QStringLiteral("create: cache created supplier failed"), LogError(std::current_exception()));
    }
    co_return option;
}

QCoro::Task<ProductCustomFieldEntity> ProductRepositoryImpl::createCustomField(QString name) {
    api::products::CreateCharacteristicRequest request;
    request.companyId = d_.storage->companyId();
    request.name = name;
    auto sending = d_.products->createProductCharacteristic(request);
    const auto answer = co_await std::move(sending);
    if (!answer.isSuccess()) throw net::ServerApiException(refusalReason(answer));
    // Not written to the local store, unlike a new brand or supplier. The system name is empty
    // because the field was made by a user's text alone.
    co_return ProductCustomFieldEntity{*answer.id, name, QString()};
}

// ---------------------------------------------------------------- custom field values

QCoro::Task<QList<Option>> ProductRepositoryImpl::fetchCustomFieldValues(QString characteristicId) {
    // An empty list can mean no connection, a failed request or no values at all. The caller
    // treats these alike and turns to the stored values.
    if (!checkInternetConnection()) co_return QList<Option>{};
    try {
        auto asking = d_.products->getProductCustomFieldValues(characteristicId);
        const auto answer = co_await std::move(asking);
        QList<Option> out;
        for (const auto& v : answer.productCustomFields) {
            const QString value = v.value.value_or(QString());
            const QString name = v.name.value_or(QString());
            // The value is preferred over the name, and the text doubles as the key when there is
            // no id: no id, an empty value and the name "Red" give key and text "Red". An entry
            // with neither gets an empty text, which loadCustomFieldValues filters out.
            const QString text = !value.isEmpty() ? value : name;
            const QString key = v.id ? *v.id : text;
            out.push_back(Option{key, text, std::nullopt});
        }
        co_return out;
    } catch (...) {
        Log::w(QStringLiteral("create: load custom field values failed, using cache"), LogError(std::current_exception()));
    }
    co_return QList<Option>{};
}

QCoro::Task<QList<Option>> ProductRepositoryImpl::loadCustomFieldValues(QString characteristicId) {
    try {
        const QString companyId = d_.storage->companyId();
        auto& products = productDaoOf(*d_.db);
        // Values the store still reports as unresolved are read separately, as the server's list
        // may not contain them yet.
        auto readingPending = products.getUnresolvedCustomFieldValues(characteristicId, companyId);
        const QStringList pending = co_await std::move(readingPending);
        auto fetching = fetchCustomFieldValues(characteristicId);
        QList<Option> fetched = co_await std::move(fetching);
        // The stored values are a replacement, not an addition: one value from the server is
        // enough to leave them out.
        if (fetched.isEmpty()) {
            auto readingStored = products.getCustomFieldValues(characteristicId, companyId);
            const QStringList stored = co_await std::move(readingStored);
            for (const auto& v : stored) fetched.push_back(valueOption(v));
        }
        QList<Option> candidates;
        // Pending values go first and so win over equal ones from the server. With "Red" pending
        // and "Red", "Blue" fetched, the result is Red, Blue, and Red's key is its text rather
        // than the server's id.
        for (const auto& v : pending) candidates.push_back(valueOption(v));
        candidates += fetched;
        QList<Option> out;
        QSet<QString> seen;
        for (const auto& o : candidates) {
            const QString name = o.name.value_or(QString());
            // Blank is judged on trimmed text but duplicates on the exact text, so "Red" and "red"
            // both stay.
            if (name.trimmed().isEmpty() || seen.contains(name)) continue;
            seen.insert(name);
            out.push_back(o);
        }
        co_return out;
    } catch (...) {
        Log::w(QStringLiteral("create: load custom field values failed"), LogError(std::current_exception()));
    }
    // Reached after a failure only. The form gets no suggestions, but the field itself can still
    // be filled in.
    co_return QList<Option>{};
}

// ---------------------------------------------------------------- offline-created products

QCoro::Task<std::optional<Gs1LookupEntity>> ProductRepositoryImpl::lookupProductByBarcode(QString barcode) {
    if (!d_.veviza) co_return std::nullopt;
    const QString code = barcode.trimmed();
    // Both are declared outside the try because they are used after it.
    std::optional<VevizaProductRow> row;
    VevizaSnapshotState state;
    try {
        auto finding = d_.veviza->findByBarcode(code);
        row = co_await std::move(finding);
        // The state serves the log line below. It shares the try with the search, so a failure of
        // either read answers none.
        auto reading = d_.veviza->readState();
        state = co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("gs1 lookup: reading veviza.sqlite failed"), LogError(std::current_exception()));
        co_return std::nullopt;
    }
    // Written for hits and misses alike, with the installed version, so that a barcode that was
    // not found can be told apart from an absent data set.
    Log::i(QStringLiteral("gs1 lookup: found=") + (row ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", version=") +
           (state.installedVersion ? QString::number(*state.installedVersion) : QStringLiteral("null")));
    if (!row) co_return std::nullopt;
    co_return gs1LookupOf(*row);
}

QCoro::Task<std::optional<sale::SaleProductEntity>> ProductRepositoryImpl::linkBarcode(QString barcode, QString productId, QString shopId) {
    api::products::AddAdditionalBarcodeRequest request;
    request.productId = productId;
    request.barcode = barcode;
    auto sending = d_.products->addAdditionalBarcode(request);
    const auto answer = co_await std::move(sending);
    // The server decides first; a refused link leaves the local product as it was.
    if (answer.hasError()) throw net::ServerApiException(refusalReason(answer));
    auto& products = productDaoOf(*d_.db);
    auto reading = products.get(productId);
    std::optional<ProductSnapshot> stored = co_await std::move(reading);
    // The link has been made on the server even so; there is just no local product to update or to
    // add to a sale.
    if (!stored) co_return std::nullopt;
    QStringList codes = stored->additionalBarcodes();
    // Linking a barcode a second time does not add a second row.
    if (!codes.contains(barcode)) codes.push_back(barcode);
    // The rows are rebuilt from the list of codes read above, so that list must be taken before
    // this clear.
    stored->barcodes.clear();
    for (const auto& code : codes) {
        ProductBarcodeTableData row;
        row.productId = productId;
        row.barcode = code;
        stored->barcodes.push_back(row);
    }
    try {
        auto storing = products.addUpdate(*stored);
        co_await std::move(storing);
    } catch (...) {
        // The server holds the link; the next download brings the barcode anyway.
        Log::e(QStringLiteral("link barcode: storing the product failed"), LogError(std::current_exception()));
    }
    // Made from the changed snapshot in memory, so the item carries the new barcode even when
    // storing it failed.
    co_return sale::SaleHelpers::parseFromProduct(*stored, shopId);
}

QCoro::Task<std::optional<OfflineProductEntity>> ProductRepositoryImpl::loadOfflineProduct(QString productId) {
    auto reading = productDaoOf(*d_.db).get(productId);
    const auto stored = co_await std::move(reading);
    // Only a product that was made offline and not deleted can be edited this way. Unset flags
    // count as false: an unset createdOffline refuses, an unset deleted does not.
    if (!stored || stored->product.deleted == true || stored->product.createdOffline != true) co_return std::nullopt;
    co_return toOfflineProductEntity(*stored);
}

QCoro::Task<int> ProductRepositoryImpl::loadOfflineProductOrderCount(QString productId) {
    auto counting = d_.intents->getOfflineProductOrderCount(productId);
    co_return co_await std::move(counting);
}

QCoro::Task<void> ProductRepositoryImpl::updateOfflineProduct(OfflineProductEntity values) {
    // The same two checks as for an offline create, made again because the edit may have emptied a
    // code or the unit.
    const auto pair = OutboundProductIdentity::normalize(values.barcode, values.sku);
    if (pair.sku.isEmpty() || pair.barcode.isEmpty()) throw LocalProductValidationException(ProductValidationIssue::skuAndBarcodeRequired);
    const QString unitId = values.measurementUnitId.value_or(QString());
    if (unitId.isEmpty()) throw LocalProductValidationException(ProductValidationIssue::measurementUnitRequired);

    // All that the edit needs is read up front, as the edit function below is an ordinary function
    // and cannot await.
    auto readingUnits = measurementUnitDaoOf(*d_.db).getAll();
    const auto units = co_await std::move(readingUnits);
    // Stays empty when the store no longer has the unit. editedUnitRecord then keeps the stored
    // record if the id is unchanged, or else saves the id alone.
    std::optional<MeasurementUnitSnapshot> picked;
    for (const auto& u : units) {
        if (u.id == unitId) {
            picked = u;
            break;
        }
    }
    auto readingCategories = loadCategoriesByIds(values.id, values.categoryIds);
    const auto categories = co_await std::move(readingCategories);
    QStringList supplierIds;
    if (values.supplierId) supplierIds.push_back(*values.supplierId);
    auto readingSuppliers = loadSuppliersByIds(values.id, supplierIds);
    const auto suppliers = co_await std::move(readingSuppliers);
    auto readingCharacteristics = loadCharacteristicsById();
    const auto characteristics = co_await std::move(readingCharacteristics);
    const ProductCardSettings s = settings();

    // Captures by value, so it does not depend on the locals of this coroutine. The service
    // supplies the stored product, and the edit is applied to that record rather than to one read
    // here earlier.
    auto edit = [values, categories, characteristics, suppliers, picked, unitId, s](const ProductSnapshot& stored) {
        return applyOfflineEdit(stored, values, categories, characteristics, editedUnitRecord(stored, unitId, picked), suppliers, s);
    };
    auto resubmitting = d_.intents->resubmitOfflineProduct(edit, values.id);
    const OfflineEditResult result = co_await std::move(resubmitting);
    // Two of the three results become exceptions; a finished edit simply falls through. Locked
    // means the product can no longer be changed, while a taken pair names the product that owns
    // the SKU and barcode.
    if (std::holds_alternative<OfflineEditLocked>(result)) throw OfflineProductLockedException(values.id);
    if (const auto* taken = std::get_if<OfflineEditPairTaken>(&result)) throw LocalDuplicateProductException(taken->ownerProductId);
}

QCoro::Task<void> ProductRepositoryImpl::deleteOfflineProduct(QString productId) {
    auto deleting = d_.intents->deleteOfflineProduct(productId);
    // A false answer means the product was not deleted, and it is reported as locked, as for an
    // edit.
    if (!co_await std::move(deleting)) throw OfflineProductLockedException(productId);
}

// ---------------------------------------------------------------- gateway

QCoro::Task<OfflineProductCreation> OutboundProductIntentGateway::createOfflineProduct(QString companyId, ProductSnapshot product, QString shopId) {
    auto creating = service_->createOfflineProduct(std::move(companyId), std::move(product), std::move(shopId));
    const auto result = co_await std::move(creating);
    // The existing id is tested first. Without it the created product is dereferenced on the next
    // line, so the service must fill one of the two.
    if (result.existingProductId) co_return OfflineProductCreation{OfflineProductDuplicate{*result.existingProductId}};
    co_return OfflineProductCreation{OfflineProductCreated{*result.createdProduct}};
}

QCoro::Task<OfflineEditResult> OutboundProductIntentGateway::resubmitOfflineProduct(std::function<ProductSnapshot(const ProductSnapshot&)> edit,
                                                                                    QString productId) {
    auto resubmitting = service_->resubmitOfflineProduct(std::move(edit), std::move(productId));
    const auto answer = co_await std::move(resubmitting);
    // Maps the service's answers one by one onto this feature's own types. Whatever is neither a
    // taken pair nor a lock counts as done, so a new kind of answer in the service needs its own
    // case here.
    if (const auto* taken = std::get_if<OfflineProductPairTaken>(&answer)) co_return OfflineEditResult{OfflineEditPairTaken{taken->ownerProductId}};
    if (std::holds_alternative<OfflineProductLocked>(answer)) co_return OfflineEditResult{OfflineEditLocked{}};
    co_return OfflineEditResult{OfflineEditDone{}};
}

QCoro::Task<bool> OutboundProductIntentGateway::deleteOfflineProduct(QString productId) {
    // The answer is passed on unchanged; the repository turns false into an exception.
    auto deleting = service_->deleteOfflineProduct(std::move(productId));
    co_return co_await std::move(deleting);
}

QCoro::Task<int> OutboundProductIntentGateway::getOfflineProductOrderCount(QString productId) {
    auto counting = service_->getOfflineProductOrderCount(std::move(productId));
    co_return co_await std::move(counting);
}

}  // namespace tovix::create_product
