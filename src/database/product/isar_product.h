#pragma once

// The product collection of the legacy store: one catalogue product with its categories,
// prices, stock figures, suppliers, attributes, custom fields, set components and per-shop
// prices and stock, and the state of its upload. Fields stand in the classes' declared order;
// stored property ids follow the names.

#include "database/legacy_collection.h"
#include "database/product/outbound_product_sync_state.h"
#include "database/shared/product_parts.h"

namespace tovix::legacy {

struct ArchivedBy {
    Maybe<QString> id;
    Maybe<QString> name;
    bool operator==(const ArchivedBy&) const = default;
};
TOVIX_LEGACY_VALUE(ArchivedBy, id, name)

struct Category {
    Maybe<QString> id;
    Maybe<QString> name;
    Maybe<QString> parentId;
    std::optional<QList<QString>> allParentIds;
    std::optional<qint64> productCount;
    Maybe<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    Maybe<QString> superParentId;
    std::optional<qint64> deletedAt;
    bool operator==(const Category&) const = default;
};
TOVIX_LEGACY_VALUE(Category, id, name, parentId, allParentIds, productCount, companyId, isOpen, levelNumber, fromParent,
                   superParentId, deletedAt)

struct MeasurementValue {
    Maybe<double> totalMeasurementValue;
    Maybe<double> totalActiveMeasurementValue;
    Maybe<double> totalInactiveMeasurementValue;
    bool operator==(const MeasurementValue&) const = default;
};
TOVIX_LEGACY_VALUE(MeasurementValue, totalMeasurementValue, totalActiveMeasurementValue, totalInactiveMeasurementValue)

struct Price {
    Maybe<double> totalSupplyPrice;
    Maybe<double> totalRetailPrice;
    Maybe<double> totalActiveSupplyPrice;
    Maybe<double> totalActiveRetailPrice;
    Maybe<double> totalInactiveSupplyPrice;
    Maybe<double> totalInactiveRetailPrice;
    bool operator==(const Price&) const = default;
};
TOVIX_LEGACY_VALUE(Price, totalSupplyPrice, totalRetailPrice, totalActiveSupplyPrice, totalActiveRetailPrice,
                   totalInactiveSupplyPrice, totalInactiveRetailPrice)

struct ProductAttribute {
    Maybe<QString> id;
    Maybe<QString> attributeId;
    Maybe<QString> attributeName;
    Maybe<QString> attributeValueId;
    std::optional<qint64> sequenceNumber;
    Maybe<QString> name;
    bool operator==(const ProductAttribute&) const = default;
};
TOVIX_LEGACY_VALUE(ProductAttribute, id, attributeId, attributeName, attributeValueId, sequenceNumber, name)

struct ProductSupplierStock {
    Maybe<QString> supplierId;
    Maybe<QString> shopId;
    Maybe<double> measurementValue;
    Maybe<double> minSupplyPrice;
    Maybe<double> maxSupplyPrice;
    Maybe<double> retailPrice;
    Maybe<double> wholesalePrice;
    bool operator==(const ProductSupplierStock&) const = default;
};
TOVIX_LEGACY_VALUE(ProductSupplierStock, supplierId, shopId, measurementValue, minSupplyPrice, maxSupplyPrice, retailPrice,
                   wholesalePrice)

struct Supplier {
    Maybe<QString> id;
    Maybe<QString> companyId;
    Maybe<QString> name;
    bool operator==(const Supplier&) const = default;
};
TOVIX_LEGACY_VALUE(Supplier, id, companyId, name)

// The first half of the product's fields: a described struct holds at most 52.
struct IsarProductFields {
    Maybe<QString> id;
    Maybe<QString> parentId;
    Maybe<QString> companyId;
    Maybe<QString> categoryId;
    std::optional<bool> isVariative;
    Maybe<QString> name;
    Maybe<QString> sku;
    Maybe<QString> mainImageUrl;
    Maybe<QString> barcode;
    std::optional<QList<QString>> additionalBarcodes;
    std::optional<QList<Category>> categories;
    std::optional<QList<CustomField>> customFields;
    Maybe<double> retailPrice;
    Maybe<double> supplyPrice;
    Maybe<QString> description;
    Maybe<QString> measurementType;
    std::optional<MeasurementValue> measurementValues;
    std::optional<MeasurementUnit> measurementUnit;
    Maybe<QString> supplierId;
    std::optional<QList<QString>> supplierIds;
    std::optional<QList<ShopMeasurementValue>> shopMeasurementValues;
    std::optional<QList<ShopPrice>> shopPrices;
    std::optional<Price> prices;
    Maybe<QString> productTypeId;
    Maybe<QString> createdAt;
    Maybe<QString> updatedAt;
    std::optional<bool> isMarked;
    Maybe<QString> brandId;
    bool operator==(const IsarProductFields&) const = default;
};
TOVIX_VALUE(IsarProductFields, id, parentId, companyId, categoryId, isVariative, name, sku, mainImageUrl, barcode,
            additionalBarcodes, categories, customFields, retailPrice, supplyPrice, description, measurementType,
            measurementValues, measurementUnit, supplierId, supplierIds, shopMeasurementValues, shopPrices, prices,
            productTypeId, createdAt, updatedAt, isMarked, brandId)
// A shop's products mostly carry the same categories, custom fields and unit.
TOVIX_LEGACY_SHARE_REPEATS(IsarProductFields, categories)
TOVIX_LEGACY_SHARE_REPEATS(IsarProductFields, customFields)
TOVIX_LEGACY_SHARE_REPEATS(IsarProductFields, measurementUnit)

struct IsarProduct : IsarProductFields {
    Maybe<QString> brandName;
    std::optional<QList<ProductAttribute>> productAttributes;
    Maybe<QString> baseName;
    std::optional<bool> stocktakingIsAdded;
    Maybe<QString> variationId;
    std::optional<bool> isArchived;
    std::optional<bool> freePrice;
    Maybe<double> minPrice;
    Maybe<double> maxPrice;
    Maybe<QString> archivedAt;
    std::optional<ArchivedBy> archivedBy;
    std::optional<bool> deleted;
    std::optional<QList<Supplier>> suppliers;
    std::optional<QList<ProductSupplierStock>> productSupplierStock;
    std::optional<QList<SetProduct>> setProducts;
    std::optional<bool> isScalable;
    std::optional<qint64> scaleCode;
    std::optional<qint64> scalePlu;
    std::optional<bool> createdOffline;
    std::optional<OutboundProductSyncState> outboundSyncState;
    Maybe<QString> outboundOperationId;
    Maybe<QString> outboundShopId;
    std::optional<qint64> outboundRevision;
    Maybe<QString> outboundLastErrorCode;
    Maybe<QString> outboundLastErrorMessage;
    Maybe<QString> outboundLastErrorData;
    Maybe<double> outboundProfitMargin;
    std::optional<bool> outboundPluGenerated;

    qint64 isarId() const { return textKey(id); }
    bool operator==(const IsarProduct&) const = default;
};
TOVIX_LEGACY_VALUE_EXTENDS(IsarProduct, IsarProductFields, brandName, productAttributes, baseName, stocktakingIsAdded,
                           variationId, isArchived, freePrice, minPrice, maxPrice, archivedAt, archivedBy, deleted, suppliers,
                           productSupplierStock, setProducts, isScalable, scaleCode, scalePlu, createdOffline,
                           outboundSyncState, outboundOperationId, outboundShopId, outboundRevision, outboundLastErrorCode,
                           outboundLastErrorMessage, outboundLastErrorData, outboundProfitMargin, outboundPluGenerated)

namespace IsarProductQueryFilter {
// The stored name of the state, case-sensitive: a product without a state never matches.
inline LegacyFilter outboundSyncStateEqualTo(OutboundProductSyncState state) {
    return LegacyFilter::equalTo("outboundSyncState", schema_detail::enumStoredName(state));
}
// Products still to reach the server: pending, syncing, conflict or failed.
LegacyFilter unsent();
}  // namespace IsarProductQueryFilter

inline LegacyCollection<IsarProduct> isarProducts(LegacyObjectStore& store) { return LegacyCollection<IsarProduct>(store); }

}  // namespace tovix::legacy

TOVIX_VALUE_EXTERN(tovix::legacy::IsarProduct);
