#pragma once

// The catalogue product of the products area with its unit, stock per shop, prices per shop
// and custom field values. The product, its unit, its stock and its custom fields compare by
// value; shop prices, pictures and set components are held by identity, so two products are
// equal only when they share those very elements.

#include "tovix_client/products/catalogue_reference_records.h"
#include "tovix_client/products/product_detail_records.h"
#include "tovix_client/shared/api_record.h"

namespace tovix::api::products {

// value
struct MeasurementUnitDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    std::optional<QString> precision;  // a text; a number there is a decode failure
    std::optional<bool> isEditable;
    std::optional<bool> isDefault;
    TOVIX_API_RECORD(MeasurementUnitDto)
};

// value; the four inactive and in-transfer supply prices are kept as received, whatever they hold.
struct ShopMeasurementValuesDto {
    std::optional<Number> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
    std::optional<Number> totalMeasurementValue;
    std::optional<Number> totalMinSupplyPrice;
    std::optional<Number> totalMaxSupplyPrice;
    std::optional<Number> totalSupplySum;
    std::optional<Number> totalActiveMeasurementValue;
    std::optional<Number> totalActiveMinSupplyPrice;
    std::optional<Number> totalActiveMaxSupplyPrice;
    std::optional<Number> totalActiveSupplySum;
    std::optional<Number> totalInactiveMeasurementValue;
    Json totalInactiveMinSupplyPrice;
    Json totalInactiveMaxSupplyPrice;
    std::optional<Number> totalInactiveSupplySum;
    std::optional<Number> totalSoldMeasurementValue;
    std::optional<Number> totalImportedMeasurementValue;
    std::optional<Number> totalTransferArrivedMeasurementValue;
    std::optional<Number> totalTransferedMeasurementValue;
    std::optional<Number> totalInTransferMeasurementValue;
    Json totalInTransferMinSupplyPrice;
    Json totalInTransferMaxSupplyPrice;
    std::optional<Number> totalInTransferSupplySum;
    std::optional<Number> totalWrittenOffMeasurementValue;
    std::optional<Number> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<Number> totalRetailSum;
    std::optional<Number> totalActiveRetailSum;
    std::optional<Number> totalInactiveRetailSum;
    static ShopMeasurementValuesDto fromJson(const ::tovix::Json& json);
    ::tovix::Json toJson() const;
    QString toString() const;
    std::size_t hash() const;
    bool operator==(const ShopMeasurementValuesDto&) const;
};

// Plain; also the per-shop price entry of the product create and update requests.
struct ShopPriceDto {
    std::optional<QString> shopId;
    std::optional<Number> retailPrice;
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    std::optional<Number> minSupplyPrice;
    std::optional<Number> maxSupplyPrice;
    std::optional<Number> supplyPrice;
    std::optional<Number> wholesalePrice;
    std::optional<Number> minPrice;
    std::optional<Number> maxPrice;
    std::optional<Number> fromSupplyPrice;
    std::optional<QList<CurrencyPricesDto>> currencyPrices;  // omitted when null
    std::optional<Number> promoPrice;
    // Empty after reading when absent; a record built here may hold null, then left out.
    std::optional<QList<ProductPromoDto>> promos = QList<ProductPromoDto>{};
    TOVIX_API_PLAIN_RECORD(ShopPriceDto)
};

// value
struct CustomFieldDto {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
    TOVIX_API_RECORD(CustomFieldDto)
};

// value. Lists are strict: a JSON null element fails the read.
struct ProductDto {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> categoryId;
    std::optional<bool> isVariative;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> mainImageUrl;
    std::optional<QString> barcode;
    QList<ProductAdditionalBarcodeDto> additionalBarcodes;  // live ones only; never null
    std::optional<QList<CategoriesDto>> categories;
    std::optional<QList<CustomFieldDto>> customFields;
    std::optional<Number> retailPrice;
    std::optional<Number> supplyPrice;
    std::optional<QString> description;
    std::optional<QString> measurementType;
    std::optional<MeasurementValuesDto> measurementValues;
    std::optional<MeasurementUnitDto> measurementUnit;
    std::optional<QString> supplierId;
    QList<QString> supplierIds;  // never null
    std::optional<QList<ShopMeasurementValuesDto>> shopMeasurementValues;
    std::optional<QList<Identity<ShopPriceDto>>> shopPrices;
    std::optional<PricesDto> prices;
    std::optional<QString> productTypeId;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<bool> isMarked;
    std::optional<QString> brandId;
    std::optional<QString> brandName;
    std::optional<QList<ProductAttributesDto>> productAttributes;
    std::optional<QString> baseName;
    std::optional<bool> stocktakingIsAdded;
    std::optional<QString> variationId;
    std::optional<bool> isArchived;
    std::optional<bool> freePrice;
    std::optional<Number> minPrice;
    std::optional<Number> maxPrice;
    std::optional<QString> archivedAt;
    std::optional<ArchivedByDto> archivedBy;
    std::optional<bool> deleted;
    std::optional<QList<SuppliersDto>> suppliers;
    std::optional<QList<ProductSupplierStockDto>> productSupplierStock;
    std::optional<QList<Identity<SetProductDto>>> setProducts;
    std::optional<QList<Identity<ImageDto>>> images;
    std::optional<bool> isScalable;
    std::optional<qint64> scaleCode;
    std::optional<qint64> scalePlu;
    TOVIX_API_RECORD(ProductDto)
};

// The live additional barcodes of "additional_barcodes": those whose "deleted_at" is absent or 0.
// Absent gives an empty list; anything but a list of objects is a decode failure.
QList<ProductAdditionalBarcodeDto> parseAdditionalBarcodes(const Json& value);

}  // namespace tovix::api::products
