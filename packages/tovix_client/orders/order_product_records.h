#pragma once

// The product that an order line carries, with its unit, stock and prices per shop and custom
// field values. Plain records: no value equality; numbers kept in the form they arrived in,
// except the stock figures, which are real numbers written back by the whole-number rule.

#include "tovix_client/products/product_detail_records.h"
#include "tovix_client/shared/api_record.h"

namespace tovix::api::orders {

struct MeasurementUnitDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    std::optional<QString> precision;  // a text; a number there is a decode failure
    std::optional<bool> isDefault;
    TOVIX_API_PLAIN_RECORD(MeasurementUnitDto)
};

struct ShopMeasurementValueDto {
    std::optional<double> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalMinSupplyPrice;
    std::optional<double> totalMaxSupplyPrice;
    std::optional<double> totalSupplySum;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalActiveMinSupplyPrice;
    std::optional<double> totalActiveMaxSupplyPrice;
    std::optional<double> totalActiveSupplySum;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> totalInactiveSupplySum;
    std::optional<double> totalSoldMeasurementValue;
    std::optional<double> totalImportedMeasurementValue;
    std::optional<double> totalTransferArrivedMeasurementValue;
    std::optional<double> totalTransferedMeasurementValue;
    std::optional<double> totalInTransferMeasurementValue;
    std::optional<double> totalInTransferSupplySum;
    std::optional<double> totalWrittenOffMeasurementValue;
    std::optional<double> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<double> totalRetailSum;
    std::optional<double> totalActiveRetailSum;
    std::optional<double> totalInactiveRetailSum;
    TOVIX_API_PLAIN_RECORD(ShopMeasurementValueDto)
};

struct ShopPricesDto {
    std::optional<QString> shopId;
    std::optional<Number> retailPrice;
    std::optional<Number> supplyPrice;
    std::optional<Number> wholesalePrice;
    std::optional<Number> minPrice;
    std::optional<Number> maxPrice;
    std::optional<Number> minSupplyPrice;
    std::optional<Number> maxSupplyPrice;
    TOVIX_API_PLAIN_RECORD(ShopPricesDto)
};

struct CustomFieldDto {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldValue;
    TOVIX_API_PLAIN_RECORD(CustomFieldDto)
};

// The orders area's product (the products area has the catalogue product of the same name).
// Its four lists skip JSON null elements; an absent list stays null.
struct ProductDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> baseName;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    std::optional<QString> categoryName;
    std::optional<QString> brandName;
    std::optional<QString> categoryId;
    std::optional<QString> brandId;
    std::optional<QString> mainImageUrl;
    std::optional<QString> mainImage;
    std::optional<Number> retailPrice;
    std::optional<Number> supplyPrice;
    std::optional<MeasurementUnitDto> measurementUnit;  // omitted when null
    std::optional<QString> productTypeId;
    std::optional<QList<ShopMeasurementValueDto>> shopMeasurementValues;  // omitted when null
    std::optional<QList<ShopPricesDto>> shopPrices;                       // omitted when null
    std::optional<QList<products::SetProductDto>> setProducts;            // omitted when null
    std::optional<bool> freePrice;
    std::optional<bool> isMarked;
    std::optional<Number> amount;
    std::optional<Number> giftCardId;
    std::optional<QString> giftCardUseType;
    std::optional<QString> status;
    std::optional<QList<CustomFieldDto>> customFields;  // omitted when null
    TOVIX_API_PLAIN_RECORD(ProductDto)
};

}  // namespace tovix::api::orders
