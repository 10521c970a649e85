#pragma once

// The product catalogue endpoints: catalogue pages and products by id, the product cache
// bootstrap, online creation and update of products and their options, PLU codes, reference
// lists, product settings and the classifier snapshot descriptor. Answers and bodies convert
// on the background worker. A path id goes in as one percent-encoded segment; an empty one is
// refused before sending.

#include "tovix_client/products/products_responses.h"
#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shared/responses/base_response.h"

namespace tovix::api::products {

class ProductsApiClient {
public:
    virtual ~ProductsApiClient() = default;
    // GET "/v2/gs1-snapshot": "version" unless null
    virtual QCoro::Task<Gs1SnapshotResponse> getGs1Snapshot(std::optional<qint64> version) = 0;
    // GET "/v2/product-search": "page", "limit", "with_archived" true, "last_update_date" unless null, "with_deleted"
    virtual QCoro::Task<ProductsResponse> getProducts(qint64 page, qint64 limit, std::optional<QString> lastUpdateDate,
                                                      bool withDeleted = false) = 0;
    // POST "/v2/product-search-with-filters"
    virtual QCoro::Task<ProductsResponse> getProductsByIds(ProductsByIdsRequest request) = 0;
    // GET "/v2/product-search/cache"
    virtual QCoro::Task<BaseResponse> getProductsCache() = 0;
    // POST "/v2/product" with the response-channel marker
    virtual QCoro::Task<ProductCreateResponse> createProduct(CreateProductRequest request) = 0;
    // PUT "/v2/product/{id}"
    virtual QCoro::Task<BaseResponse> updateProduct(QString id, UpdateProductRequest request) = 0;
    // GET "/v2/plu-codes/generate": "count" 1
    virtual QCoro::Task<PluCodesResponse> generatePluCodes() = 0;
    // POST "/v2/product/additional-barcode" with the marker
    virtual QCoro::Task<AdditionalBarcodeResponse> addAdditionalBarcode(AddAdditionalBarcodeRequest request) = 0;
    // POST "/v2/brand" with the marker
    virtual QCoro::Task<CreateOptionResponse> createBrand(CreateOptionRequest request) = 0;
    // POST "/v1/supplier" with the marker
    virtual QCoro::Task<CreateOptionResponse> createSupplier(CreateOptionRequest request) = 0;
    // GET "/v2/brand": "limit" 3000
    virtual QCoro::Task<BrandsResponse> getBrands() = 0;
    // GET "/v2/supplier": "page" 1, "limit" 1000
    virtual QCoro::Task<SuppliersResponse> getSuppliers() = 0;
    // GET "/v2/product-characteristic": "limit" 1000, "show_visible_when_deleted" unless null
    virtual QCoro::Task<ProductCharacteristicsResponse> getProductCharacteristics(std::optional<bool> showVisibleWhenDeleted = std::nullopt) = 0;
    // POST "/v2/product-characteristic" with the marker
    virtual QCoro::Task<CreateCharacteristicResponse> createProductCharacteristic(CreateCharacteristicRequest request) = 0;
    // GET "/v2/product-custom-field-value": "custom_field_id", "limit" 100
    virtual QCoro::Task<ProductCustomFieldValuesResponse> getProductCustomFieldValues(QString customFieldId) = 0;
    // GET "/v2/category": "limit" 500, "company_id", "page"
    virtual QCoro::Task<CategoriesResponse> getCategoryTree(QString companyId, qint64 page) = 0;
    // GET "/v2/measurement-unit"
    virtual QCoro::Task<MeasurementUnitsResponse> getMeasurementUnits() = 0;
    // GET "/v2/product-setting"
    virtual QCoro::Task<ProductSettingResponse> getProductSetting() = 0;
};

class ProductsApiClientImpl final : public ProductsApiClient, private ApiClientBase {
public:
    ProductsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<Gs1SnapshotResponse> getGs1Snapshot(std::optional<qint64> version) override;
    QCoro::Task<ProductsResponse> getProducts(qint64 page, qint64 limit, std::optional<QString> lastUpdateDate,
                                              bool withDeleted = false) override;
    QCoro::Task<ProductsResponse> getProductsByIds(ProductsByIdsRequest request) override;
    QCoro::Task<BaseResponse> getProductsCache() override;
    QCoro::Task<ProductCreateResponse> createProduct(CreateProductRequest request) override;
    QCoro::Task<BaseResponse> updateProduct(QString id, UpdateProductRequest request) override;
    QCoro::Task<PluCodesResponse> generatePluCodes() override;
    QCoro::Task<AdditionalBarcodeResponse> addAdditionalBarcode(AddAdditionalBarcodeRequest request) override;
    QCoro::Task<CreateOptionResponse> createBrand(CreateOptionRequest request) override;
    QCoro::Task<CreateOptionResponse> createSupplier(CreateOptionRequest request) override;
    QCoro::Task<BrandsResponse> getBrands() override;
    QCoro::Task<SuppliersResponse> getSuppliers() override;
    QCoro::Task<ProductCharacteristicsResponse> getProductCharacteristics(std::optional<bool> showVisibleWhenDeleted = std::nullopt) override;
    QCoro::Task<CreateCharacteristicResponse> createProductCharacteristic(CreateCharacteristicRequest request) override;
    QCoro::Task<ProductCustomFieldValuesResponse> getProductCustomFieldValues(QString customFieldId) override;
    QCoro::Task<CategoriesResponse> getCategoryTree(QString companyId, qint64 page) override;
    QCoro::Task<MeasurementUnitsResponse> getMeasurementUnits() override;
    QCoro::Task<ProductSettingResponse> getProductSetting() override;

private:
    template <class Q, class R>
    QCoro::Task<R> post(QString method, QString path, Q record, Json (*serialize)(const Q&), R (*reader)(const Json&),
                        bool marker) const;
};

}  // namespace tovix::api::products
