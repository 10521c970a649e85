#pragma once

// The answers of the products endpoints.

#include "tovix_client/products/catalogue_reference_records.h"
#include "tovix_client/products/product_dto.h"
#include "tovix_client/products/product_requests.h"
#include "tovix_client/shared/api_record.h"
#include "tovix_client/shared/skipped_records.h"

#include <QDateTime>

namespace tovix::api::products {

struct ProductsResponse {
    std::optional<QList<ProductDto>> products;
    std::optional<qint64> count;
    // Records of the page that could not be read and were left out (not part of the JSON).
    QList<SkippedRecord> skipped;
    TOVIX_API_ANSWER(ProductsResponse)
};

// The data of the websocket answer that completes the product cache bootstrap.
struct ProductCacheResponse {
    std::optional<QList<ProductCacheDto>> productCache;
    TOVIX_API_PLAIN_ANSWER(ProductCacheResponse)
};

// The descriptor of the national product classifier snapshot.
struct Gs1SnapshotResponse {
    qint64 version = 0;
    QString url;
    std::optional<QDateTime> expiresAt;  // a text that does not parse is a decode failure
    QString compression;
    qint64 size = 0;
    qint64 records = 0;
    QString sha256;
    std::optional<QDateTime> createdAt;  // null when it does not parse
    TOVIX_API_ANSWER(Gs1SnapshotResponse)
};

struct PluCodesResponse {
    QList<QString> pluCode;  // numbers as their text; null elements skipped
    TOVIX_API_ANSWER(PluCodesResponse)
};

struct ProductCreateResponse {
    std::optional<QString> id;
    std::optional<ProductCreateErrorDto> error;
    std::optional<QString> message;
    bool hasError() const;
    bool isSuccess() const;
    TOVIX_API_ANSWER(ProductCreateResponse)
};

struct AdditionalBarcodeResponse {
    std::optional<AdditionalBarcodeErrorDto> error;
    std::optional<QString> message;
    bool hasError() const;
    TOVIX_API_ANSWER(AdditionalBarcodeResponse)
};

struct CreateOptionResponse {
    std::optional<CreatedOptionDto> data;
    std::optional<QString> id;
    std::optional<CreateOptionErrorDto> error;
    std::optional<QString> message;
    // The data's id, else the top-level id; empty ones count as none.
    std::optional<QString> createdId() const;
    std::optional<QString> createdName() const;
    bool hasError() const;
    TOVIX_API_ANSWER(CreateOptionResponse)
};

struct CreateCharacteristicResponse {
    std::optional<QString> id;
    std::optional<CreateCharacteristicErrorDto> error;
    std::optional<QString> message;
    bool hasError() const;
    bool isSuccess() const;
    TOVIX_API_ANSWER(CreateCharacteristicResponse)
};

// Every key required.
struct ProductCharacteristicsResponse {
    QList<ProductCharacteristicDto> productCharacteristics;
    qint64 activeCount = 0;
    qint64 deletedCount = 0;
    TOVIX_API_PLAIN_RECORD(ProductCharacteristicsResponse)
};

struct ProductCustomFieldValuesResponse {
    QList<ProductCustomFieldValueDto> productCustomFields;
    TOVIX_API_PLAIN_ANSWER(ProductCustomFieldValuesResponse)
};

// Read from the "settings" object when the answer wraps them in one, else from the answer.
struct ProductSettingResponse {
    bool allowNegativeBalance = false;
    bool permitNegativeMarginality = false;
    bool gs1 = false;
    bool multipleBarcodes = false;
    bool discountLimitEnabled = false;
    double productDiscountLimit = 100.0;
    bool freePriceLimit = false;
    bool noDiscountBelowCost = false;
    QList<ProductSettingDiscountDto> discounts;
    TOVIX_API_PLAIN_ANSWER(ProductSettingResponse)
};

struct BrandsResponse {
    QList<BrandDto> brands;
    qint64 count = 0;
    TOVIX_API_PLAIN_RECORD(BrandsResponse)
};

struct CategoriesResponse {
    qint64 count = 0;
    QList<ProductCategoryDto> categories;
    TOVIX_API_PLAIN_RECORD(CategoriesResponse)
};

struct SuppliersResponse {
    qint64 count = 0;
    Number totalDebtValue;
    Number totalPurchasePrice;
    Number totalPaidPurchasePrice;
    Number totalPurchaseMeasurementValue;
    QList<SupplierDto> suppliers;
    TOVIX_API_PLAIN_RECORD(SuppliersResponse)
};

struct MeasurementUnitsResponse {
    QList<ProductMeasurementUnitDto> measurementUnits;
    TOVIX_API_PLAIN_ANSWER(MeasurementUnitsResponse)
};

Gs1SnapshotResponse deserializeGs1SnapshotResponse(const Json& json);
ProductsResponse deserializeProductsResponse(const Json& json);
ProductCreateResponse deserializeProductCreateResponse(const Json& json);
PluCodesResponse deserializePluCodesResponse(const Json& json);
AdditionalBarcodeResponse deserializeAdditionalBarcodeResponse(const Json& json);
CreateOptionResponse deserializeCreateOptionResponse(const Json& json);
BrandsResponse deserializeBrandsResponse(const Json& json);
SuppliersResponse deserializeSuppliersResponse(const Json& json);
ProductCharacteristicsResponse deserializeProductCharacteristicsResponse(const Json& json);
CreateCharacteristicResponse deserializeCreateCharacteristicResponse(const Json& json);
ProductCustomFieldValuesResponse deserializeProductCustomFieldValuesResponse(const Json& json);
CategoriesResponse deserializeCategoriesResponse(const Json& json);
MeasurementUnitsResponse deserializeMeasurementUnitsResponse(const Json& json);
ProductSettingResponse deserializeProductSettingResponse(const Json& json);

}  // namespace tovix::api::products
