/*
 * Gives the product records their hash and text form. The field lists at the top name the members
 * of each record, and the bodies below hand the whole record to the shared helpers hashOf and
 * toText without naming a field themselves. Equality is not written here: the header defaults it,
 * so it follows the struct by itself, while a list is kept by hand. A field added to a struct
 * therefore needs a second edit in its list.
 */
#include "features/sync_engine/inbound_sync/data/records/sync_product_records.h"

namespace tovix::sync {

// The lists stand ahead of the bodies that call hashOf and toText on these types, and the lists of
// nested records ahead of the records that hold them: currency prices and promos before the shop
// price, and the product last. Names and order match the struct declarations, which makes a
// forgotten field easy to spot when the two are read side by side.
TOVIX_VALUE(SyncProductAdditionalBarcodeEntity, barcode, deletedAt)
TOVIX_VALUE(SyncProductArchivedByEntity, id, name)
TOVIX_VALUE(SyncProductAttributesEntity, id, attributeId, attributeName, attributeValueId, sequenceNumber, name)
TOVIX_VALUE(SyncProductCategoriesEntity, id, name, parentId, allParentIds, subRows, productCount, companyId, isOpen, levelNumber, fromParent, superParentId, deletedAt)
TOVIX_VALUE(SyncProductCurrencyPricesEntity, currency, retailPrice, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice)
TOVIX_VALUE(SyncProductCustomFieldEntity, customFieldName, customFieldSystemName, customFieldId, customFieldValue, fromParent)
TOVIX_VALUE(SyncProductImageEntity, id, productDetailId, sequenceNumber, isMain, image, imageUrl)
TOVIX_VALUE(SyncProductMeasurementUnitEntity, id, name, companyId, shortName, precision, isEditable, isDefault)
TOVIX_VALUE(SyncProductMeasurementValuesEntity, totalMeasurementValue, totalActiveMeasurementValue, totalInactiveMeasurementValue)
TOVIX_VALUE(SyncProductPricesEntity, totalSupplyPrice, totalRetailPrice, totalActiveSupplyPrice, totalActiveRetailPrice, totalInactiveSupplyPrice, totalInactiveRetailPrice)
TOVIX_VALUE(SyncProductPromoEntity, id, externalId, name, discountValue, discountType, shopIds)
TOVIX_VALUE(SyncProductShopMeasurementValuesEntity, smallLeftMeasurementValue, hasTrigger, shopId, totalMeasurementValue, totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum, totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum, totalInactiveMeasurementValue, totalInactiveMinSupplyPrice, totalInactiveMaxSupplyPrice, totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue, totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue, totalInTransferMeasurementValue, totalInTransferMinSupplyPrice, totalInTransferMaxSupplyPrice, totalInTransferSupplySum, totalWrittenOffMeasurementValue, importStartedMeasurementValue, isSmallLeft, totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum)
TOVIX_VALUE(SyncProductShopPriceEntity, shopId, retailPrice, retailCurrency, supplyCurrency, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice, fromSupplyPrice, currencyPrices, promoPrice, promos)
TOVIX_VALUE(SyncProductSupplierStockEntity, supplierId, shopId, measurementValue, minSupplyPrice, maxSupplyPrice, retailPrice, wholesalePrice)
TOVIX_VALUE(SyncProductSuppliersEntity, id, companyId, name)
TOVIX_VALUE(SyncProductEntity, id, parentId, companyId, categoryId, isVariative, name, sku, mainImageUrl, barcode, additionalBarcodes, categories, customFields, retailPrice, supplyPrice, description, measurementType, measurementValues, measurementUnit, supplierId, shopMeasurementValues, shopPrices, prices, productTypeId, createdAt, updatedAt, isMarked, brandId, brandName, productAttributes, baseName, stocktakingIsAdded, variationId, isArchived, freePrice, minPrice, maxPrice, archivedAt, archivedBy, deleted, suppliers, productSupplierStock, setProducts, images, isScalable, scaleCode, scalePlu)

std::size_t SyncProductAdditionalBarcodeEntity::hash() const { return hashOf(*this); }
// The record has no member to cache the text in, so it is built anew on every call; a log line in
// a loop over many records pays for it each time.
QString SyncProductAdditionalBarcodeEntity::toString() const { return toText(*this); }
std::size_t SyncProductArchivedByEntity::hash() const { return hashOf(*this); }
QString SyncProductArchivedByEntity::toString() const { return toText(*this); }
std::size_t SyncProductAttributesEntity::hash() const { return hashOf(*this); }
QString SyncProductAttributesEntity::toString() const { return toText(*this); }
// This record mixes optionals, a plain list (allParentIds) and a Json value (subRows), and the
// helpers have to accept all three. A member of a new kind needs that support before it can join a
// list.
std::size_t SyncProductCategoriesEntity::hash() const { return hashOf(*this); }
QString SyncProductCategoriesEntity::toString() const { return toText(*this); }
std::size_t SyncProductCurrencyPricesEntity::hash() const { return hashOf(*this); }
QString SyncProductCurrencyPricesEntity::toString() const { return toText(*this); }
std::size_t SyncProductCustomFieldEntity::hash() const { return hashOf(*this); }
QString SyncProductCustomFieldEntity::toString() const { return toText(*this); }
std::size_t SyncProductImageEntity::hash() const { return hashOf(*this); }
QString SyncProductImageEntity::toString() const { return toText(*this); }
std::size_t SyncProductMeasurementUnitEntity::hash() const { return hashOf(*this); }
QString SyncProductMeasurementUnitEntity::toString() const { return toText(*this); }
std::size_t SyncProductMeasurementValuesEntity::hash() const { return hashOf(*this); }
QString SyncProductMeasurementValuesEntity::toString() const { return toText(*this); }
std::size_t SyncProductPricesEntity::hash() const { return hashOf(*this); }
QString SyncProductPricesEntity::toString() const { return toText(*this); }
std::size_t SyncProductPromoEntity::hash() const { return hashOf(*this); }
QString SyncProductPromoEntity::toString() const { return toText(*this); }
std::size_t SyncProductShopMeasurementValuesEntity::hash() const { return hashOf(*this); }
QString SyncProductShopMeasurementValuesEntity::toString() const { return toText(*this); }
// currencyPrices and promos are in this record's list, so a change inside a single promo can
// change the hash of the shop price and, through shopPrices, that of the product.
std::size_t SyncProductShopPriceEntity::hash() const { return hashOf(*this); }
QString SyncProductShopPriceEntity::toString() const { return toText(*this); }
std::size_t SyncProductSupplierStockEntity::hash() const { return hashOf(*this); }
QString SyncProductSupplierStockEntity::toString() const { return toText(*this); }
std::size_t SyncProductSuppliersEntity::hash() const { return hashOf(*this); }
QString SyncProductSuppliersEntity::toString() const { return toText(*this); }
// This record has no list above because the header describes it right after the struct; only its
// two bodies live here. Change its fields there, and do not add a second list in this file.
std::size_t SyncSetProductEntity::hash() const { return hashOf(*this); }
QString SyncSetProductEntity::toString() const { return toText(*this); }
// The hash is computed from the current fields and not stored. A product used as a key in a hashed
// container must not be modified while it is there, or a later lookup may search the wrong bucket.
std::size_t SyncProductEntity::hash() const { return hashOf(*this); }
// The text covers the nested lists too, so its length grows with the number of shops, prices,
// categories and images the product carries.
QString SyncProductEntity::toString() const { return toText(*this); }

}  // namespace tovix::sync
