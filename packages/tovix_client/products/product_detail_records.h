#pragma once

// The details of a catalogue product: price and stock totals, the author of an archiving,
// pictures, attributes, set components, stock per supplier, additional barcodes, prices per
// currency, promotions, custom field values, and the per-shop parts of product requests.
// Records marked "value" compare by every field; the others are plain and compare by identity
// where a product holds them.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::products {

// value
struct PricesDto {
    std::optional<Number> totalSupplyPrice;
    std::optional<Number> totalRetailPrice;
    std::optional<Number> totalActiveSupplyPrice;
    std::optional<Number> totalActiveRetailPrice;
    std::optional<Number> totalInactiveSupplyPrice;
    std::optional<Number> totalInactiveRetailPrice;
    TOVIX_API_RECORD(PricesDto)
};

// value
struct MeasurementValuesDto {
    std::optional<Number> totalMeasurementValue;
    std::optional<Number> totalActiveMeasurementValue;
    std::optional<Number> totalInactiveMeasurementValue;
    TOVIX_API_RECORD(MeasurementValuesDto)
};

// value
struct ArchivedByDto {
    std::optional<QString> id;
    std::optional<QString> name;
    TOVIX_API_RECORD(ArchivedByDto)
};

struct ImageDto {
    std::optional<QString> id;               // null in a create request
    std::optional<QString> productDetailId;  // null in a create request
    std::optional<Number> sequenceNumber;
    std::optional<bool> isMain;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    TOVIX_API_PLAIN_RECORD(ImageDto)
};

// value
struct ProductAttributesDto {
    std::optional<QString> id;
    std::optional<QString> attributeId;
    std::optional<QString> attributeName;
    std::optional<QString> attributeValueId;
    std::optional<Number> sequenceNumber;
    std::optional<QString> name;
    TOVIX_API_RECORD(ProductAttributesDto)
};

// One component of a set; shared by the catalogue product and the product of an order line.
struct SetProductDto {
    std::optional<QString> productId;
    std::optional<Number> measurementValue;  // quantity in one set
    TOVIX_API_PLAIN_RECORD(SetProductDto)
};

// value
struct ProductSupplierStockDto {
    std::optional<QString> supplierId;
    std::optional<QString> shopId;
    std::optional<Number> measurementValue;
    std::optional<Number> minSupplyPrice;
    std::optional<Number> maxSupplyPrice;
    std::optional<Number> retailPrice;
    std::optional<Number> wholesalePrice;
    TOVIX_API_RECORD(ProductSupplierStockDto)
};

// value; the barcode is required.
struct ProductAdditionalBarcodeDto {
    QString barcode;
    std::optional<Number> deletedAt;
    TOVIX_API_RECORD(ProductAdditionalBarcodeDto)
};

struct CurrencyPricesDto {
    std::optional<QString> currency;
    std::optional<Number> retailPrice;
    std::optional<Number> minSupplyPrice;
    std::optional<Number> maxSupplyPrice;
    std::optional<Number> supplyPrice;
    std::optional<Number> wholesalePrice;
    std::optional<Number> minPrice;
    std::optional<Number> maxPrice;
    TOVIX_API_PLAIN_RECORD(CurrencyPricesDto)
};

struct ProductPromoDto {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> name;
    std::optional<Number> discountValue;
    std::optional<QString> discountType;
    std::optional<QList<QString>> shopIds;  // null when absent, not empty
    TOVIX_API_PLAIN_RECORD(ProductPromoDto)
};

struct ProductCustomFieldValueDto {
    std::optional<QString> id;
    std::optional<QString> value;
    std::optional<QString> name;
    TOVIX_API_PLAIN_RECORD(ProductCustomFieldValueDto)
};

struct ShopFreePriceDto {
    std::optional<QString> shopId;
    std::optional<bool> sellWithFreePrice;
    TOVIX_API_PLAIN_REQUEST(ShopFreePriceDto)
};

// The opening stock of a new product in one shop.
struct ProductShipmentDto {
    std::optional<QString> shopId;
    std::optional<bool> hasTrigger;
    std::optional<Number> measurementValue;
    std::optional<Number> totalMeasurementValue;
    std::optional<Number> quantity;
    std::optional<Number> supplyPrice;
    std::optional<Number> smallLeftMeasurementValue;
    std::optional<QString> supplierId;  // omitted when null
    TOVIX_API_PLAIN_REQUEST(ProductShipmentDto)
};

// Stock added to an existing product in one shop.
struct ShipmentsDto {
    std::optional<bool> hasTrigger;
    std::optional<Number> measurementValue;
    std::optional<QString> shopId;
    std::optional<Number> supplyPrice;
    std::optional<Number> quantity;
    std::optional<Number> smallLeftMeasurementValue;
    TOVIX_API_PLAIN_REQUEST(ShipmentsDto)
};

struct ProductCustomFieldDto {
    std::optional<QString> productCharacteristicId;
    std::optional<QString> value;  // sent untrimmed
    TOVIX_API_PLAIN_REQUEST(ProductCustomFieldDto)
};

}  // namespace tovix::api::products
