#pragma once

// The bodies the products client sends, the error records of its create answers and the
// created brand or supplier. Keys that hold fixed values are written with those values and
// have no member.

#include "tovix_client/products/product_dto.h"
#include "tovix_client/shared/api_record.h"

namespace tovix::api::products {

struct CreateProductRequest {
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> companyId;
    std::optional<QString> measurementUnitId;
    std::optional<Number> supplyPrice;
    std::optional<Number> retailPrice;
    std::optional<Number> profitMargin;
    std::optional<bool> freePrice;
    std::optional<bool> isScalable;
    std::optional<QString> brandId;
    std::optional<QList<QString>> supplierIds;
    std::optional<QList<QString>> categoryIds;  // null rather than empty
    std::optional<QString> description;         // HTML
    std::optional<qint64> scalePlu;             // written only for a product sold by weight
    QList<ImageDto> images;
    QList<ProductCustomFieldDto> productCustomFields;
    QList<ShopPriceDto> shopPrices;
    QList<ShopFreePriceDto> shopFreePrices;
    QList<ProductShipmentDto> shipments;  // also written as "shop_measurement_values"
    TOVIX_API_PLAIN_REQUEST(CreateProductRequest)
};

struct UpdateProductRequest {
    std::optional<QString> id;
    std::optional<QString> barcode;
    std::optional<QString> brandId;
    std::optional<QList<QString>> categoryIds;
    std::optional<QString> companyId;
    std::optional<QString> description;
    std::optional<QList<ImageDto>> images;  // omitted when null
    std::optional<bool> isMarked;
    std::optional<bool> isVariative;
    std::optional<bool> freePrice;
    std::optional<QString> measurementType;
    std::optional<QString> measurementUnitId;
    std::optional<QString> name;
    std::optional<QString> productTypeId;
    std::optional<Number> retailPrice;
    std::optional<QList<SetProductDto>> setProducts;  // omitted when null
    QList<ShipmentsDto> shipments;
    std::optional<QList<ShopPriceDto>> shopPrices;  // omitted when null
    std::optional<QString> sku;
    std::optional<QList<QString>> supplierIds;
    std::optional<Number> supplyPrice;
    TOVIX_API_PLAIN_REQUEST(UpdateProductRequest)
};

struct ProductsByIdsRequest {
    QList<QString> productIds;
    qint64 page = 1;
    qint64 limit = 0;
    TOVIX_API_PLAIN_REQUEST(ProductsByIdsRequest)
};

struct AddAdditionalBarcodeRequest {
    std::optional<QString> productId;
    std::optional<QString> barcode;
    TOVIX_API_REQUEST(AddAdditionalBarcodeRequest)
};

struct CreateCharacteristicRequest {
    std::optional<QString> companyId;
    std::optional<QString> name;
    bool isEditable = true;
    bool isDynamic = true;
    TOVIX_API_REQUEST(CreateCharacteristicRequest)
};

struct CreateOptionRequest {
    std::optional<QString> name;
    TOVIX_API_REQUEST(CreateOptionRequest)
};

// The four error records of the create answers share one shape. A code that is neither null
// nor empty makes an answer refused.
struct ProductCreateErrorDto {
    std::optional<QString> code;
    std::optional<QString> message;
    TOVIX_API_RECORD(ProductCreateErrorDto)
};
struct AdditionalBarcodeErrorDto {
    std::optional<QString> code;
    std::optional<QString> message;
    TOVIX_API_RECORD(AdditionalBarcodeErrorDto)
};
struct CreateOptionErrorDto {
    std::optional<QString> code;
    std::optional<QString> message;
    TOVIX_API_RECORD(CreateOptionErrorDto)
};
struct CreateCharacteristicErrorDto {
    std::optional<QString> code;
    std::optional<QString> message;
    TOVIX_API_RECORD(CreateCharacteristicErrorDto)
};

// Read only.
struct CreatedOptionDto {
    std::optional<QString> id;
    std::optional<QString> name;
    TOVIX_API_ANSWER(CreatedOptionDto)
};

Json serializeProductsByIdsRequest(const ProductsByIdsRequest& request);
Json serializeCreateProductRequest(const CreateProductRequest& request);
Json serializeUpdateProductRequest(const UpdateProductRequest& request);
Json serializeAddAdditionalBarcodeRequest(const AddAdditionalBarcodeRequest& request);
Json serializeCreateOptionRequest(const CreateOptionRequest& request);
Json serializeCreateCharacteristicRequest(const CreateCharacteristicRequest& request);

}  // namespace tovix::api::products
