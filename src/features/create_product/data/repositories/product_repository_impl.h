#pragma once

// The product card editor's repository over the local catalogue store, the products and files
// API clients, the outbound intents and the stored settings.

#include "features/create_product/data/mappers/product_card_mappers.h"
#include "features/create_product/domain/repositories/product_repository.h"
#include "tovix_client/products/product_requests.h"

#include <chrono>
#include <memory>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
class OutboundIntentService;
namespace api::products {
class ProductsApiClient;
}
namespace api::files {
class FilesApiClient;
}
}  // namespace tovix

namespace tovix::create_product {

// Changes of reachability as the connectivity service publishes them.
using ConnectivityChanges = std::function<Subscription(std::function<void(bool)>)>;

// A photo upload that did not finish within its transfer time.
class PhotoUploadTimeout : public std::runtime_error {
public:
    PhotoUploadTimeout() : std::runtime_error("the photo upload timed out") {}
};

struct ProductRepositoryDeps {
    std::shared_ptr<api::products::ProductsApiClient> products;
    std::shared_ptr<api::files::FilesApiClient> files;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<ProductIntentGateway> intents;
    std::shared_ptr<LocalStorage> storage;
    ConnectivityChanges connectivityChanges;
    std::shared_ptr<VevizaProductDao> veviza;  // none until the classifier snapshot is installed
    std::chrono::milliseconds uploadTimeout = std::chrono::seconds(60);
};

class ProductRepositoryImpl final : public ProductRepository {
public:
    explicit ProductRepositoryImpl(ProductRepositoryDeps deps);

    bool checkInternetConnection() const override;
    Stream<bool> watchInternetConnection() const override;
    Stream<bool> watchScalesInstalled() const override;

    QCoro::Task<QList<MeasurementUnitItemEntity>> loadUnits() override;
    QCoro::Task<QList<ShopItemEntity>> loadShops() override;
    QCoro::Task<QList<Option>> loadBrands() override;
    QCoro::Task<QList<Option>> loadSuppliers() override;
    QCoro::Task<QList<ProductCustomFieldEntity>> loadCustomFields() override;
    QCoro::Task<QList<CategoryNodeEntity>> loadCategoryTree() override;
    QCoro::Task<double> loadExchangeRate() override;
    QCoro::Task<bool> checkPermitNegativeMargin() override;

    QCoro::Task<sale::SaleProductEntity> createProduct(CreateProductEntity values, QString currentShopId, bool offline,
                                                       QList<ProductPhotoEntity> photos, bool offlinePlu) override;
    QCoro::Task<std::optional<UploadedImage>> uploadImage(QString localPath) override;
    QCoro::Task<std::optional<QString>> generateSku() override;
    QCoro::Task<std::optional<GeneratedPlu>> generatePlu() override;
    QCoro::Task<Option> createBrand(QString name) override;
    QCoro::Task<Option> createSupplier(QString name) override;
    QCoro::Task<ProductCustomFieldEntity> createCustomField(QString name) override;
    QCoro::Task<QList<Option>> loadCustomFieldValues(QString characteristicId) override;

    QCoro::Task<std::optional<Gs1LookupEntity>> lookupProductByBarcode(QString barcode) override;
    QCoro::Task<std::optional<sale::SaleProductEntity>> linkBarcode(QString barcode, QString productId, QString shopId) override;

    QCoro::Task<std::optional<OfflineProductEntity>> loadOfflineProduct(QString productId) override;
    QCoro::Task<int> loadOfflineProductOrderCount(QString productId) override;
    QCoro::Task<void> updateOfflineProduct(OfflineProductEntity values) override;
    QCoro::Task<void> deleteOfflineProduct(QString productId) override;

    // The images sent with a new product: uploaded photos with a file name, one of them main.
    static QList<api::products::ImageDto> buildImages(const QList<ProductPhotoEntity>& photos);
    static std::optional<QString> mainImageUrlOf(const QList<api::products::ImageDto>& images);
    // The content type of a picked file, from its extension.
    static QString imageMediaType(const QString& path);
    // The request of an online create, as sent.
    api::products::CreateProductRequest createRequest(const CreateProductEntity& values, const QStringList& targetShops,
                                                      const CreateStockPlan& stocks, const QList<api::products::ImageDto>& images) const;

private:
    ProductCardSettings settings() const;
    QCoro::Task<QList<ProductPhotoEntity>> uploadPendingPhotos(QList<ProductPhotoEntity> photos);
    // The shops a new product goes to: every shop of the till in table order, then those of the
    // stock plan it lacks.
    QCoro::Task<QStringList> targetShops(CreateStockPlan stocks);
    QCoro::Task<sale::SaleProductEntity> createOnlineProduct(CreateProductEntity values, QString currentShopId, QList<ProductPhotoEntity> photos,
                                                             CreateStockPlan stocks, QStringList targets);
    QCoro::Task<sale::SaleProductEntity> createOfflineProduct(CreateProductEntity values, QString currentShopId, bool offlinePlu,
                                                              CreateStockPlan stocks);
    QCoro::Task<CreateProductEntity> withStoredIds(CreateProductEntity values, bool online);
    QCoro::Task<CharacteristicsById> loadCharacteristicsById();
    QCoro::Task<QList<ProductSupplierTableData>> loadSuppliersByIds(QString productId, QStringList supplierIds);
    QCoro::Task<QList<ProductCategoryLinkTableData>> loadCategoriesByIds(QString productId, QStringList categoryIds);
    QCoro::Task<QList<Option>> fetchCustomFieldValues(QString characteristicId);

    ProductRepositoryDeps d_;
};

// The outbound intent service seen through the editor's gateway.
class OutboundProductIntentGateway final : public ProductIntentGateway {
public:
    explicit OutboundProductIntentGateway(std::shared_ptr<OutboundIntentService> service) : service_(std::move(service)) {}
    QCoro::Task<OfflineProductCreation> createOfflineProduct(QString companyId, ProductSnapshot product, QString shopId) override;
    QCoro::Task<OfflineEditResult> resubmitOfflineProduct(std::function<ProductSnapshot(const ProductSnapshot&)> edit, QString productId) override;
    QCoro::Task<bool> deleteOfflineProduct(QString productId) override;
    QCoro::Task<int> getOfflineProductOrderCount(QString productId) override;

private:
    std::shared_ptr<OutboundIntentService> service_;
};

}  // namespace tovix::create_product
