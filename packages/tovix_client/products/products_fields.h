/*
 * Ties the products records to their JSON form: each list names the members that take part, and
 * the lines after it override how single members are converted. The two structs in fields are such
 * overrides, each a fromJson and toJson pair, attached further down to ProductDto's
 * additionalBarcodes and ShopPriceDto's promos. TruncIntOrZero is brought into scope before the
 * lists because the converter lines name it unqualified. When a struct gains a member, its list
 * here has to gain it too. ProductCategoryDto and CategoriesDto list the same names, but only the
 * former has converters for its counts and deletion time.
 */
#pragma once

// The field lists and reading rules of the products area's records, shared by the record .cpp
// files of the area (nested records are read, written and shown across them). Never include
// this from a header.

#include "tovix_client/products/product_requests.h"
#include "tovix_client/shared/record_support.h"

namespace tovix::api::products {

namespace fields {

// Only the live ones; see parseAdditionalBarcodes.
struct AdditionalBarcodes {
    // Filtering happens on reading and is left entirely to parseAdditionalBarcodes. With three
    // barcodes in the answer, one of them deleted, the list holds two, and code that uses
    // ProductDto never sees the third. The result is a plain list with no null state, so callers
    // cannot tell a product without barcodes from one whose barcodes were all deleted.
    static QList<ProductAdditionalBarcodeDto> fromJson(const Json& j) { return parseAdditionalBarcodes(j); }
    // Passes on the whole list and does no filtering of its own, so the pair is not symmetric.
    // Entries dropped while reading are absent when the record is written again, but an entry
    // added in memory is handed to the writer whatever its deletedAt holds.
    static Json toJson(const QList<ProductAdditionalBarcodeDto>& v) { return records::writeItems(v); }
};

// Null reads as an empty list too; the elements are strict.
struct Promos {
    // Null and an empty array both give a present, empty list, so code reading promos from an
    // answer need not treat null as a separate case. The member stays optional because a record
    // built in memory can still hold no list, and toJson keeps that state apart.
    static std::optional<QList<ProductPromoDto>> fromJson(const Json& j) {
        // The list type has to be spelled out: returning plain {} would produce an empty optional
        // instead of an optional holding an empty list. Testing for null first also means the list
        // reader is not asked to interpret it.
        if (j.is_null()) return QList<ProductPromoDto>{};
        // Nothing here catches a failure, so one unusable promo fails the whole field instead of
        // being skipped. With two good elements and one bad one, the caller gets an error, not a
        // list of two.
        return records::readItems<ProductPromoDto>(j);
    }
    // An absent list is written as null and a present one as an array, even when it is empty. A
    // round trip can therefore change the state: no list is written as null and reads back as an
    // empty list, and null from an answer is written back as an empty array. The list is
    // dereferenced only after the check that it exists.
    static Json toJson(const std::optional<QList<ProductPromoDto>>& v) { return v ? records::writeItems(*v) : Json(nullptr); }
};

}  // namespace fields

using records::TruncIntOrZero;

// product_detail_records
API_DESCRIBE(PricesDto, totalSupplyPrice, totalRetailPrice, totalActiveSupplyPrice, totalActiveRetailPrice, totalInactiveSupplyPrice,
             totalInactiveRetailPrice)
API_DESCRIBE(MeasurementValuesDto, totalMeasurementValue, totalActiveMeasurementValue, totalInactiveMeasurementValue)
API_DESCRIBE(ArchivedByDto, id, name)
API_DESCRIBE(ImageDto, id, productDetailId, sequenceNumber, isMain, image, imageUrl)
API_DESCRIBE(ProductAttributesDto, id, attributeId, attributeName, attributeValueId, sequenceNumber, name)
API_DESCRIBE(SetProductDto, productId, measurementValue)
API_DESCRIBE(ProductSupplierStockDto, supplierId, shopId, measurementValue, minSupplyPrice, maxSupplyPrice, retailPrice, wholesalePrice)
API_DESCRIBE(ProductAdditionalBarcodeDto, barcode, deletedAt)
API_DESCRIBE(CurrencyPricesDto, currency, retailPrice, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice)
API_DESCRIBE(ProductPromoDto, id, externalId, name, discountValue, discountType, shopIds)
API_DESCRIBE(ProductCustomFieldValueDto, id, value, name)
API_DESCRIBE(ShopFreePriceDto, shopId, sellWithFreePrice)
API_DESCRIBE(ProductShipmentDto, shopId, hasTrigger, measurementValue, totalMeasurementValue, quantity, supplyPrice,
             smallLeftMeasurementValue, supplierId)
API_DESCRIBE(ShipmentsDto, hasTrigger, measurementValue, shopId, supplyPrice, quantity, smallLeftMeasurementValue)
API_DESCRIBE(ProductCustomFieldDto, productCharacteristicId, value)

// catalogue_reference_records
API_DESCRIBE(ProductCategoryDto, id, name, parentId, allParentIds, subRows, productCount, companyId, isOpen, levelNumber, fromParent,
             superParentId, deletedAt)
TOVIX_JSON_RENAME(ProductCategoryDto, {"subRows", "subRows"})
API_VIA_LIST(ProductCategoryDto, subRows, ProductCategoryDto)
TOVIX_JSON_CONVERTER(ProductCategoryDto, productCount, TruncIntOrZero)
TOVIX_JSON_CONVERTER(ProductCategoryDto, levelNumber, TruncIntOrZero)
TOVIX_JSON_CONVERTER(ProductCategoryDto, deletedAt, TruncIntOrZero)
API_DESCRIBE(BrandDto, id, name, companyId, logo)
API_DESCRIBE(SupplierDto, id, externalId, companyId, name, debtValue, totalPurchasePrice, totalPaidPurchasePrice,
             totalPurchaseMeasurementValue, phoneNumbers, balance)
API_DESCRIBE(ProductCharacteristicDto, id, companyId, name, systemName, isEditable, visibleWhenDeleted, isDeletable, isDynamic, type,
             deletedAt)
TOVIX_JSON_CONVERTER(ProductCharacteristicDto, deletedAt, TruncIntOrZero)
API_DESCRIBE(ProductMeasurementUnitDto, id, name, companyId, shortName, precision, isEditable, isDefault)
API_DESCRIBE(ProductSettingDiscountDto, id, value, sequence)
API_TRUNC(ProductSettingDiscountDto, sequence)
API_DESCRIBE(ProductCacheDto, companyId, createdAt, currentRecords, id, method, totalRecords, unionId, updatedAt, url)
API_DESCRIBE(CategoriesDto, id, name, parentId, allParentIds, subRows, productCount, companyId, isOpen, levelNumber, fromParent,
             superParentId, deletedAt)
TOVIX_JSON_RENAME(CategoriesDto, {"subRows", "subRows"})
API_DESCRIBE(SuppliersDto, id, companyId, name)

// product_dto
API_DESCRIBE(MeasurementUnitDto, id, name, companyId, shortName, precision, isEditable, isDefault)
API_DESCRIBE(ShopMeasurementValuesDto, smallLeftMeasurementValue, hasTrigger, shopId, totalMeasurementValue, totalMinSupplyPrice,
             totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice,
             totalActiveSupplySum, totalInactiveMeasurementValue, totalInactiveMinSupplyPrice, totalInactiveMaxSupplyPrice,
             totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue, totalTransferArrivedMeasurementValue,
             totalTransferedMeasurementValue, totalInTransferMeasurementValue, totalInTransferMinSupplyPrice,
             totalInTransferMaxSupplyPrice, totalInTransferSupplySum, totalWrittenOffMeasurementValue,
             importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)
API_DESCRIBE(ShopPriceDto, shopId, retailPrice, retailCurrency, supplyCurrency, minSupplyPrice, maxSupplyPrice, supplyPrice,
             wholesalePrice, minPrice, maxPrice, fromSupplyPrice, currencyPrices, promoPrice, promos)
API_VIA_LIST(ShopPriceDto, currencyPrices, CurrencyPricesDto)
TOVIX_JSON_CONVERTER(ShopPriceDto, promos, fields::Promos)
API_DESCRIBE(CustomFieldDto, customFieldName, customFieldSystemName, customFieldId, customFieldValue, fromParent)
API_DESCRIBE(ProductDto, id, parentId, companyId, categoryId, isVariative, name, sku, mainImageUrl, barcode, additionalBarcodes,
             categories, customFields, retailPrice, supplyPrice, description, measurementType, measurementValues, measurementUnit,
             supplierId, supplierIds, shopMeasurementValues, shopPrices, prices, productTypeId, createdAt, updatedAt, isMarked,
             brandId, brandName, productAttributes, baseName, stocktakingIsAdded, variationId, isArchived, freePrice, minPrice,
             maxPrice, archivedAt, archivedBy, deleted, suppliers, productSupplierStock, setProducts, images, isScalable, scaleCode,
             scalePlu)
TOVIX_JSON_CONVERTER(ProductDto, additionalBarcodes, fields::AdditionalBarcodes)
API_IDENTITY_LIST(ProductDto, shopPrices, ShopPriceDto)
API_IDENTITY_LIST(ProductDto, setProducts, SetProductDto)
API_IDENTITY_LIST(ProductDto, images, ImageDto)
API_TRUNC(ProductDto, scaleCode)
API_TRUNC(ProductDto, scalePlu)

// product_requests
API_DESCRIBE(CreateProductRequest, name, sku, barcode, companyId, measurementUnitId, supplyPrice, retailPrice, profitMargin, freePrice,
             isScalable, brandId, supplierIds, categoryIds, description, scalePlu, images, productCustomFields, shopPrices,
             shopFreePrices, shipments)
API_VIA_ITEMS(CreateProductRequest, images, ImageDto)
API_VIA_ITEMS(CreateProductRequest, shopPrices, ShopPriceDto)
API_VIA_ITEMS(CreateProductRequest, shipments, ProductShipmentDto)
API_DESCRIBE(UpdateProductRequest, id, barcode, brandId, categoryIds, companyId, description, images, isMarked, isVariative, freePrice,
             measurementType, measurementUnitId, name, productTypeId, retailPrice, setProducts, shipments, shopPrices, sku,
             supplierIds, supplyPrice)
API_VIA_LIST(UpdateProductRequest, images, ImageDto)
API_VIA_LIST(UpdateProductRequest, shopPrices, ShopPriceDto)
API_DESCRIBE(ProductsByIdsRequest, productIds, page, limit)
API_DESCRIBE(AddAdditionalBarcodeRequest, productId, barcode)
API_DESCRIBE(CreateCharacteristicRequest, companyId, name, isEditable, isDynamic)
API_DESCRIBE(CreateOptionRequest, name)
API_DESCRIBE(ProductCreateErrorDto, code, message)
API_DESCRIBE(AdditionalBarcodeErrorDto, code, message)
API_DESCRIBE(CreateOptionErrorDto, code, message)
API_DESCRIBE(CreateCharacteristicErrorDto, code, message)
API_DESCRIBE(CreatedOptionDto, id, name)

}  // namespace tovix::api::products
