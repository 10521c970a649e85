#pragma once

// The one data side of the product card editor: reference lists, online and offline creation,
// photo uploads, SKU and PLU, quick creation of options, custom field values and the edit or
// deletion of an offline-created product whose creation is parked.

#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "features/create_product/domain/entities/product_draft_entities.h"
#include "features/sale/domain/entities/sale_entities.h"

#include <QCoroTask>

#include <functional>
#include <variant>

namespace tovix::create_product {

struct UploadedImage {
    std::optional<QString> fileUrl;
    QString filename;
    bool operator==(const UploadedImage&) const = default;
};
TOVIX_VALUE(UploadedImage, fileUrl, filename)

struct GeneratedPlu {
    QString code;
    bool generatedOffline = false;
    bool operator==(const GeneratedPlu&) const = default;
};
TOVIX_VALUE(GeneratedPlu, code, generatedOffline)

class ProductRepository {
public:
    virtual ~ProductRepository() = default;

    // ---- connectivity and scales ----
    // The stored "internetConnection" flag; missing or unreadable counts as online.
    virtual bool checkInternetConnection() const = 0;
    // The stored flag first, then every change the connectivity service publishes.
    virtual Stream<bool> watchInternetConnection() const = 0;
    // Whether the company has the label-scales application, now and after each change.
    virtual Stream<bool> watchScalesInstalled() const = 0;

    // ---- reference lists ----
    virtual QCoro::Task<QList<MeasurementUnitItemEntity>> loadUnits() = 0;
    virtual QCoro::Task<QList<ShopItemEntity>> loadShops() = 0;
    virtual QCoro::Task<QList<Option>> loadBrands() = 0;
    virtual QCoro::Task<QList<Option>> loadSuppliers() = 0;
    virtual QCoro::Task<QList<ProductCustomFieldEntity>> loadCustomFields() = 0;
    virtual QCoro::Task<QList<CategoryNodeEntity>> loadCategoryTree() = 0;
    // Never fails: 1 when the company has no usable rate.
    virtual QCoro::Task<double> loadExchangeRate() = 0;
    virtual QCoro::Task<bool> checkPermitNegativeMargin() = 0;

    // ---- creation ----
    // Throws LocalProductValidationException, LocalDuplicateProductException (offline),
    // net::ServerApiException (a refusal) or whatever the server call or the store throws.
    virtual QCoro::Task<sale::SaleProductEntity> createProduct(CreateProductEntity values, QString currentShopId, bool offline,
                                                               QList<ProductPhotoEntity> photos, bool offlinePlu) = 0;
    // None when the answer names no file; transport and server errors are thrown.
    virtual QCoro::Task<std::optional<UploadedImage>> uploadImage(QString localPath) = 0;
    virtual QCoro::Task<std::optional<QString>> generateSku() = 0;
    virtual QCoro::Task<std::optional<GeneratedPlu>> generatePlu() = 0;
    virtual QCoro::Task<Option> createBrand(QString name) = 0;
    virtual QCoro::Task<Option> createSupplier(QString name) = 0;
    virtual QCoro::Task<ProductCustomFieldEntity> createCustomField(QString name) = 0;
    // Never fails: an empty list on any error.
    virtual QCoro::Task<QList<Option>> loadCustomFieldValues(QString characteristicId) = 0;

    // ---- unknown barcodes ----
    // The classifier record of the trimmed barcode, or none; never fails.
    virtual QCoro::Task<std::optional<Gs1LookupEntity>> lookupProductByBarcode(QString barcode) = 0;
    // Links the barcode on the server, then adds it to the stored product's barcodes. None when
    // the product is not stored; a refusal throws net::ServerApiException with its reason.
    virtual QCoro::Task<std::optional<sale::SaleProductEntity>> linkBarcode(QString barcode, QString productId, QString shopId) = 0;

    // ---- offline-created products ----
    // None unless the product is stored, not deleted and created offline.
    virtual QCoro::Task<std::optional<OfflineProductEntity>> loadOfflineProduct(QString productId) = 0;
    virtual QCoro::Task<int> loadOfflineProductOrderCount(QString productId) = 0;
    // Throws LocalProductValidationException, LocalDuplicateProductException or
    // OfflineProductLockedException; storage errors pass through.
    virtual QCoro::Task<void> updateOfflineProduct(OfflineProductEntity values) = 0;
    // Throws OfflineProductLockedException when the creation is not parked.
    virtual QCoro::Task<void> deleteOfflineProduct(QString productId) = 0;
};

// The editor's view of the outbound intents.
struct OfflineProductCreated {
    ProductSnapshot product;
};
struct OfflineProductDuplicate {
    QString existingProductId;
};
using OfflineProductCreation = std::variant<OfflineProductCreated, OfflineProductDuplicate>;

struct OfflineEditDone {};
struct OfflineEditPairTaken {
    QString ownerProductId;
};
struct OfflineEditLocked {};
using OfflineEditResult = std::variant<OfflineEditDone, OfflineEditPairTaken, OfflineEditLocked>;

class ProductIntentGateway {
public:
    virtual ~ProductIntentGateway() = default;
    // Duplicate check, product write and queue append in one transaction.
    virtual QCoro::Task<OfflineProductCreation> createOfflineProduct(QString companyId, ProductSnapshot product, QString shopId) = 0;
    // `edit` runs inside the transaction on the stored product, while its create is parked.
    virtual QCoro::Task<OfflineEditResult> resubmitOfflineProduct(std::function<ProductSnapshot(const ProductSnapshot&)> edit,
                                                                  QString productId) = 0;
    virtual QCoro::Task<bool> deleteOfflineProduct(QString productId) = 0;
    virtual QCoro::Task<int> getOfflineProductOrderCount(QString productId) = 0;
};

}  // namespace tovix::create_product
