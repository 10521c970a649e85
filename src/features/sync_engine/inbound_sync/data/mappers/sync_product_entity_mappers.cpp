/*
 * Copies product DTOs from the API client into the sync entities, field by field under the same
 * names, with conv bridging the two families of types. The conversion runs top down: a product's
 * toEntity calls conv on a nested object or list, and the toSync overload for that DTO type hands
 * the value on to the toEntity of its own mapper. The mappers share no state and filter nothing;
 * leaving out deleted barcodes and turning numbers into reals come later, when the entity is made
 * into SQLite rows. Entities start out default-built, so a new field keeps its default until it
 * gets a line here.
 */
#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"

#include "features/sync_engine/inbound_sync/data/mappers/entity_conv.h"
#include "tovix_client/products/product_dto.h"

namespace tovix::sync {

namespace entity_conv {

// Overloads like this one let the generic conv handle a nested type. The DTOs live in
// api::products, a namespace that would not lead a lookup here by itself; the unnamed Tag carries
// no data and only helps to select the overload. Being static, the set cannot clash at link time
// with overloads in other sources. The choice rests on the DTO type and never on the result, so
// one DTO type can lead to only one entity type.
static SyncProductAdditionalBarcodeEntity toSync(Tag, const api::products::ProductAdditionalBarcodeDto& d) {
    return SyncProductAdditionalBarcodeEntityMapper::toEntity(d);
}
// Takes one plain object even though archivedBy is optional on the product. The overloads see
// neither optionals nor lists, so the same form serves a single object and a list element.
static SyncProductArchivedByEntity toSync(Tag, const api::products::ArchivedByDto& d) {
    return SyncProductArchivedByEntityMapper::toEntity(d);
}
static SyncProductAttributesEntity toSync(Tag, const api::products::ProductAttributesDto& d) {
    return SyncProductAttributesEntityMapper::toEntity(d);
}
static SyncProductCategoriesEntity toSync(Tag, const api::products::CategoriesDto& d) {
    return SyncProductCategoriesEntityMapper::toEntity(d);
}
// Reached two levels down: the product's shopPrices lead to the shop price mapper, and its
// currencyPrices lead here.
static SyncProductCurrencyPricesEntity toSync(Tag, const api::products::CurrencyPricesDto& d) {
    return SyncProductCurrencyPricesEntityMapper::toEntity(d);
}
static SyncProductCustomFieldEntity toSync(Tag, const api::products::CustomFieldDto& d) {
    return SyncProductCustomFieldEntityMapper::toEntity(d);
}
static SyncProductImageEntity toSync(Tag, const api::products::ImageDto& d) {
    return SyncProductImageEntityMapper::toEntity(d);
}
static SyncProductMeasurementUnitEntity toSync(Tag, const api::products::MeasurementUnitDto& d) {
    return SyncProductMeasurementUnitEntityMapper::toEntity(d);
}
static SyncProductMeasurementValuesEntity toSync(Tag, const api::products::MeasurementValuesDto& d) {
    return SyncProductMeasurementValuesEntityMapper::toEntity(d);
}
static SyncProductPricesEntity toSync(Tag, const api::products::PricesDto& d) {
    return SyncProductPricesEntityMapper::toEntity(d);
}
static SyncProductPromoEntity toSync(Tag, const api::products::ProductPromoDto& d) {
    return SyncProductPromoEntityMapper::toEntity(d);
}
static SyncProductShopMeasurementValuesEntity toSync(Tag, const api::products::ShopMeasurementValuesDto& d) {
    return SyncProductShopMeasurementValuesEntityMapper::toEntity(d);
}
// Forwards instead of copying fields, so the mapping has one definition and a shop price comes out
// the same whether it is converted alone or inside a product.
static SyncProductShopPriceEntity toSync(Tag, const api::products::ShopPriceDto& d) {
    return SyncProductShopPriceEntityMapper::toEntity(d);
}
static SyncProductSupplierStockEntity toSync(Tag, const api::products::ProductSupplierStockDto& d) {
    return SyncProductSupplierStockEntityMapper::toEntity(d);
}
static SyncProductSuppliersEntity toSync(Tag, const api::products::SuppliersDto& d) {
    return SyncProductSuppliersEntityMapper::toEntity(d);
}

}  // namespace entity_conv

using entity_conv::conv;

SyncProductAdditionalBarcodeEntity SyncProductAdditionalBarcodeEntityMapper::toEntity(const api::products::ProductAdditionalBarcodeDto& d) {
    SyncProductAdditionalBarcodeEntity o;
    o.barcode = conv(d.barcode);
    // A deleted barcode is still converted. The row mapper later skips entries whose value here is
    // present and not zero, so three barcodes with one marked 1 give three entities but two rows.
    o.deletedAt = conv(d.deletedAt);
    return o;
}

// Gets no row of its own later: the two values become archivedById and archivedByName on the
// product row.
SyncProductArchivedByEntity SyncProductArchivedByEntityMapper::toEntity(const api::products::ArchivedByDto& d) {
    SyncProductArchivedByEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    return o;
}

SyncProductAttributesEntity SyncProductAttributesEntityMapper::toEntity(const api::products::ProductAttributesDto& d) {
    SyncProductAttributesEntity o;
    o.id = conv(d.id);
    o.attributeId = conv(d.attributeId);
    o.attributeName = conv(d.attributeName);
    o.attributeValueId = conv(d.attributeValueId);
    // Kept as a number here; the row mapper makes it whole when it builds the attribute row.
    o.sequenceNumber = conv(d.sequenceNumber);
    o.name = conv(d.name);
    return o;
}

SyncProductCategoriesEntity SyncProductCategoriesEntityMapper::toEntity(const api::products::CategoriesDto& d) {
    SyncProductCategoriesEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.parentId = conv(d.parentId);
    // The row mapper walks this list without a presence check and writes one link row for each id
    // in it.
    o.allParentIds = conv(d.allParentIds);
    // Goes no further than the entity: the row mapper writes a row for each direct entry of the
    // product's categories and does not descend into subRows.
    o.subRows = conv(d.subRows);
    o.productCount = conv(d.productCount);
    o.companyId = conv(d.companyId);
    o.isOpen = conv(d.isOpen);
    o.levelNumber = conv(d.levelNumber);
    o.fromParent = conv(d.fromParent);
    o.superParentId = conv(d.superParentId);
    // Stored with the category link rather than used as a filter, unlike the deletedAt of an
    // additional barcode.
    o.deletedAt = conv(d.deletedAt);
    return o;
}

// Carries no shop id. The row mapper takes it from the shop price that holds this entry, so a
// currency price taken out of its parent can no longer be assigned to a shop.
SyncProductCurrencyPricesEntity SyncProductCurrencyPricesEntityMapper::toEntity(const api::products::CurrencyPricesDto& d) {
    SyncProductCurrencyPricesEntity o;
    o.currency = conv(d.currency);
    o.retailPrice = conv(d.retailPrice);
    o.minSupplyPrice = conv(d.minSupplyPrice);
    o.maxSupplyPrice = conv(d.maxSupplyPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.wholesalePrice = conv(d.wholesalePrice);
    o.minPrice = conv(d.minPrice);
    o.maxPrice = conv(d.maxPrice);
    return o;
}

SyncProductCustomFieldEntity SyncProductCustomFieldEntityMapper::toEntity(const api::products::CustomFieldDto& d) {
    SyncProductCustomFieldEntity o;
    o.customFieldName = conv(d.customFieldName);
    o.customFieldSystemName = conv(d.customFieldSystemName);
    o.customFieldId = conv(d.customFieldId);
    // Passed on to the row as it is, with no conversion to a real or an integer.
    o.customFieldValue = conv(d.customFieldValue);
    o.fromParent = conv(d.fromParent);
    return o;
}

// Images stay on the entity: the product snapshot is built without reading them and takes its
// picture from the product's own mainImageUrl.
SyncProductImageEntity SyncProductImageEntityMapper::toEntity(const api::products::ImageDto& d) {
    SyncProductImageEntity o;
    o.id = conv(d.id);
    o.productDetailId = conv(d.productDetailId);
    o.sequenceNumber = conv(d.sequenceNumber);
    o.isMain = conv(d.isMain);
    o.image = conv(d.image);
    o.imageUrl = conv(d.imageUrl);
    return o;
}

SyncProductMeasurementUnitEntity SyncProductMeasurementUnitEntityMapper::toEntity(const api::products::MeasurementUnitDto& d) {
    SyncProductMeasurementUnitEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.companyId = conv(d.companyId);
    o.shortName = conv(d.shortName);
    o.precision = conv(d.precision);
    // Not carried into the product row, which takes the other fields of the unit.
    o.isEditable = conv(d.isEditable);
    o.isDefault = conv(d.isDefault);
    return o;
}

// Shares its field names with the per-shop values below but ends up elsewhere: these three totals
// go into the product row, the per-shop ones into stock rows.
SyncProductMeasurementValuesEntity SyncProductMeasurementValuesEntityMapper::toEntity(const api::products::MeasurementValuesDto& d) {
    SyncProductMeasurementValuesEntity o;
    o.totalMeasurementValue = conv(d.totalMeasurementValue);
    o.totalActiveMeasurementValue = conv(d.totalActiveMeasurementValue);
    o.totalInactiveMeasurementValue = conv(d.totalInactiveMeasurementValue);
    return o;
}

// Feeds the total columns of the product row. The similarly named shopPrices is a list whose
// entries become rows of their own.
SyncProductPricesEntity SyncProductPricesEntityMapper::toEntity(const api::products::PricesDto& d) {
    SyncProductPricesEntity o;
    o.totalSupplyPrice = conv(d.totalSupplyPrice);
    o.totalRetailPrice = conv(d.totalRetailPrice);
    o.totalActiveSupplyPrice = conv(d.totalActiveSupplyPrice);
    o.totalActiveRetailPrice = conv(d.totalActiveRetailPrice);
    o.totalInactiveSupplyPrice = conv(d.totalInactiveSupplyPrice);
    o.totalInactiveRetailPrice = conv(d.totalInactiveRetailPrice);
    return o;
}

SyncProductPromoEntity SyncProductPromoEntityMapper::toEntity(const api::products::ProductPromoDto& d) {
    SyncProductPromoEntity o;
    o.id = conv(d.id);
    o.externalId = conv(d.externalId);
    o.name = conv(d.name);
    o.discountValue = conv(d.discountValue);
    o.discountType = conv(d.discountType);
    // A list separate from the shop whose price holds the promo; the row mapper stores both, so
    // neither can stand in for the other.
    o.shopIds = conv(d.shopIds);
    return o;
}

// Many of these names differ by a single word such as Active, Inactive or InTransfer, and a
// mismatched pair of compatible types would still compile. Keep the name on the left equal to the
// one on the right.
SyncProductShopMeasurementValuesEntity SyncProductShopMeasurementValuesEntityMapper::toEntity(const api::products::ShopMeasurementValuesDto& d) {
    SyncProductShopMeasurementValuesEntity o;
    o.smallLeftMeasurementValue = conv(d.smallLeftMeasurementValue);
    o.hasTrigger = conv(d.hasTrigger);
    o.shopId = conv(d.shopId);
    o.totalMeasurementValue = conv(d.totalMeasurementValue);
    o.totalMinSupplyPrice = conv(d.totalMinSupplyPrice);
    o.totalMaxSupplyPrice = conv(d.totalMaxSupplyPrice);
    o.totalSupplySum = conv(d.totalSupplySum);
    o.totalActiveMeasurementValue = conv(d.totalActiveMeasurementValue);
    o.totalActiveMinSupplyPrice = conv(d.totalActiveMinSupplyPrice);
    o.totalActiveMaxSupplyPrice = conv(d.totalActiveMaxSupplyPrice);
    o.totalActiveSupplySum = conv(d.totalActiveSupplySum);
    o.totalInactiveMeasurementValue = conv(d.totalInactiveMeasurementValue);
    // This minimum and the maximum below it end at the entity; the stock row keeps only the supply
    // sum for inactive stock. The in-transfer pair further down is treated the same way.
    o.totalInactiveMinSupplyPrice = conv(d.totalInactiveMinSupplyPrice);
    o.totalInactiveMaxSupplyPrice = conv(d.totalInactiveMaxSupplyPrice);
    o.totalInactiveSupplySum = conv(d.totalInactiveSupplySum);
    o.totalSoldMeasurementValue = conv(d.totalSoldMeasurementValue);
    o.totalImportedMeasurementValue = conv(d.totalImportedMeasurementValue);
    o.totalTransferArrivedMeasurementValue = conv(d.totalTransferArrivedMeasurementValue);
    // The spelling Transfered is shared by the DTO, the entity and the row, so a rename has to
    // cover all three.
    o.totalTransferedMeasurementValue = conv(d.totalTransferedMeasurementValue);
    o.totalInTransferMeasurementValue = conv(d.totalInTransferMeasurementValue);
    o.totalInTransferMinSupplyPrice = conv(d.totalInTransferMinSupplyPrice);
    o.totalInTransferMaxSupplyPrice = conv(d.totalInTransferMaxSupplyPrice);
    o.totalInTransferSupplySum = conv(d.totalInTransferSupplySum);
    o.totalWrittenOffMeasurementValue = conv(d.totalWrittenOffMeasurementValue);
    o.importStartedMeasurementValue = conv(d.importStartedMeasurementValue);
    o.isSmallLeft = conv(d.isSmallLeft);
    o.totalRetailSum = conv(d.totalRetailSum);
    o.totalActiveRetailSum = conv(d.totalActiveRetailSum);
    o.totalInactiveRetailSum = conv(d.totalInactiveRetailSum);
    return o;
}

SyncProductShopPriceEntity SyncProductShopPriceEntityMapper::toEntity(const api::products::ShopPriceDto& d) {
    SyncProductShopPriceEntity o;
    o.shopId = conv(d.shopId);
    o.retailPrice = conv(d.retailPrice);
    o.retailCurrency = conv(d.retailCurrency);
    o.supplyCurrency = conv(d.supplyCurrency);
    o.minSupplyPrice = conv(d.minSupplyPrice);
    o.maxSupplyPrice = conv(d.maxSupplyPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.wholesalePrice = conv(d.wholesalePrice);
    o.minPrice = conv(d.minPrice);
    o.maxPrice = conv(d.maxPrice);
    o.fromSupplyPrice = conv(d.fromSupplyPrice);
    // Together with promos below, this makes a shop price a small tree; the row mapper flattens it
    // into separate lists that repeat the shop id.
    o.currencyPrices = conv(d.currencyPrices);
    o.promoPrice = conv(d.promoPrice);
    o.promos = conv(d.promos);
    return o;
}

// One entry describes a supplier in one shop, so both ids are needed to tell entries of the same
// product apart.
SyncProductSupplierStockEntity SyncProductSupplierStockEntityMapper::toEntity(const api::products::ProductSupplierStockDto& d) {
    SyncProductSupplierStockEntity o;
    o.supplierId = conv(d.supplierId);
    o.shopId = conv(d.shopId);
    o.measurementValue = conv(d.measurementValue);
    o.minSupplyPrice = conv(d.minSupplyPrice);
    o.maxSupplyPrice = conv(d.maxSupplyPrice);
    o.retailPrice = conv(d.retailPrice);
    o.wholesalePrice = conv(d.wholesalePrice);
    return o;
}

SyncProductSuppliersEntity SyncProductSuppliersEntityMapper::toEntity(const api::products::SuppliersDto& d) {
    SyncProductSuppliersEntity o;
    o.id = conv(d.id);
    o.companyId = conv(d.companyId);
    o.name = conv(d.name);
    return o;
}

// Names only the component and its amount. The product that contains it is known from the
// enclosing entity, whose id the row mapper adds.
SyncSetProductEntity SyncSetProductEntityMapper::toEntity(const api::products::SetProductDto& d) {
    SyncSetProductEntity o;
    o.productId = conv(d.productId);
    o.measurementValue = conv(d.measurementValue);
    return o;
}

SyncProductEntity SyncProductEntityMapper::toEntity(const api::products::ProductDto& d) {
    SyncProductEntity o;
    // An absent id remains absent on the entity; the row mapper is the step that replaces it with
    // an empty string.
    o.id = conv(d.id);
    o.parentId = conv(d.parentId);
    o.companyId = conv(d.companyId);
    o.categoryId = conv(d.categoryId);
    o.isVariative = conv(d.isVariative);
    o.name = conv(d.name);
    o.sku = conv(d.sku);
    o.mainImageUrl = conv(d.mainImageUrl);
    o.barcode = conv(d.barcode);
    // Holds the extra codes only; the main code travels in barcode above and is not added to this
    // list.
    o.additionalBarcodes = conv(d.additionalBarcodes);
    o.categories = conv(d.categories);
    o.customFields = conv(d.customFields);
    o.retailPrice = conv(d.retailPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.description = conv(d.description);
    o.measurementType = conv(d.measurementType);
    o.measurementValues = conv(d.measurementValues);
    o.measurementUnit = conv(d.measurementUnit);
    o.supplierId = conv(d.supplierId);
    // The row mapper tests this list and the similar optional ones for presence, then treats an
    // absent list like an empty one.
    o.shopMeasurementValues = conv(d.shopMeasurementValues);
    o.shopPrices = conv(d.shopPrices);
    o.prices = conv(d.prices);
    o.productTypeId = conv(d.productTypeId);
    o.createdAt = conv(d.createdAt);
    o.updatedAt = conv(d.updatedAt);
    o.isMarked = conv(d.isMarked);
    o.brandId = conv(d.brandId);
    o.brandName = conv(d.brandName);
    o.productAttributes = conv(d.productAttributes);
    o.baseName = conv(d.baseName);
    o.stocktakingIsAdded = conv(d.stocktakingIsAdded);
    o.variationId = conv(d.variationId);
    o.isArchived = conv(d.isArchived);
    o.freePrice = conv(d.freePrice);
    o.minPrice = conv(d.minPrice);
    o.maxPrice = conv(d.maxPrice);
    o.archivedAt = conv(d.archivedAt);
    // Independent of isArchived and archivedAt: the three are copied as sent, with no check that
    // they agree.
    o.archivedBy = conv(d.archivedBy);
    o.deleted = conv(d.deleted);
    o.suppliers = conv(d.suppliers);
    o.productSupplierStock = conv(d.productSupplierStock);
    o.setProducts = conv(d.setProducts);
    o.images = conv(d.images);
    o.isScalable = conv(d.isScalable);
    o.scaleCode = conv(d.scaleCode);
    o.scalePlu = conv(d.scalePlu);
    return o;
}

}  // namespace tovix::sync
