/*
 * Turns product and order DTOs from the API client into sync entities, field by field, keeping no
 * state of its own between calls. Each toEntity fills a new entity and sends nearly every field
 * through conv, an overload set private to this file. The type of the field picks a plain copy, a
 * list or optional conversion, or the overload for a nested DTO, which calls that type's own
 * toEntity, so the two groups call each other down the tree: order, order detail, items, product.
 * The declarations must stay above the templates, because the templates find only the DTO
 * overloads declared before them.
 */
#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"

#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "tovix_client/orders/order_dto_records.h"
#include "tovix_client/products/product_dto.h"

namespace tovix::sync {

namespace {

// These are declared ahead of the templates because a template looks up conv by ordinary scope
// where it is written, and argument-dependent lookup searches the DTO's own namespace, not this
// unnamed one. With a declaration missing here, a list of that DTO would fall back to the generic
// copy, yield a list of DTOs and fail to compile when assigned to a list of entities. Each one
// also needs a body below, since names in an unnamed namespace are local to this file.
SyncProductAdditionalBarcodeEntity conv(const api::products::ProductAdditionalBarcodeDto& d);
SyncProductArchivedByEntity conv(const api::products::ArchivedByDto& d);
SyncProductAttributesEntity conv(const api::products::ProductAttributesDto& d);
SyncProductCategoriesEntity conv(const api::products::CategoriesDto& d);
SyncProductCurrencyPricesEntity conv(const api::products::CurrencyPricesDto& d);
SyncProductCustomFieldEntity conv(const api::products::CustomFieldDto& d);
SyncProductImageEntity conv(const api::products::ImageDto& d);
SyncProductMeasurementUnitEntity conv(const api::products::MeasurementUnitDto& d);
SyncProductMeasurementValuesEntity conv(const api::products::MeasurementValuesDto& d);
SyncProductPricesEntity conv(const api::products::PricesDto& d);
SyncProductPromoEntity conv(const api::products::ProductPromoDto& d);
SyncProductShopMeasurementValuesEntity conv(const api::products::ShopMeasurementValuesDto& d);
SyncProductShopPriceEntity conv(const api::products::ShopPriceDto& d);
SyncProductSupplierStockEntity conv(const api::products::ProductSupplierStockDto& d);
SyncProductSuppliersEntity conv(const api::products::SuppliersDto& d);
SyncSetProductEntity conv(const api::products::SetProductDto& d);
// Some order DTOs share a short name with a product DTO, such as MeasurementUnitDto and
// CustomFieldDto. The namespaces make them separate types with separate entities, so the qualified
// parameter type alone decides which overload runs.
SyncOrderCustomerEntity conv(const api::orders::OrderCustomerDto& d);
SyncOrderUserEntity conv(const api::orders::UserDto& d);
SyncOrderShopEntity conv(const api::orders::ShopDto& d);
SyncOrderSellerEntity conv(const api::orders::SellerDto& d);
SyncOrderSellersEntity conv(const api::orders::SellersDto& d);
SyncOrderMeasurementUnitEntity conv(const api::orders::MeasurementUnitDto& d);
SyncOrderShopMeasurementValueEntity conv(const api::orders::ShopMeasurementValueDto& d);
SyncOrderShopPricesEntity conv(const api::orders::ShopPricesDto& d);
SyncOrderCustomFieldEntity conv(const api::orders::CustomFieldDto& d);
SyncOrderProductEntity conv(const api::orders::ProductDto& d);
SyncOrderMarkingCodeInfoEntity conv(const api::orders::MarkingCodeInfoDto& d);
SyncOrderItemsEntity conv(const api::orders::OrderItemsDto& d);
SyncOrderCompanyPaymentTypeEntity conv(const api::orders::CompanyPaymentTypeDto& d);
SyncOrderPaymentsEntity conv(const api::orders::OrderPaymentsDto& d);
SyncOrderDetailEntity conv(const api::orders::OrderDetailDto& d);
SyncOrderCreatedByEntity conv(const api::orders::CreatedByDto& d);
SyncOrderDebtEntity conv(const api::orders::DebtDto& d);
SyncOrderDebtPaymentEntity conv(const api::orders::OrderDebtPaymentDto& d);
SyncOrderEposLogEntity conv(const api::orders::EposLogDto& d);

// Fallback for values that need no translation, such as strings, numbers and flags. It accepts any
// type, but loses to a non-template overload for the same DTO and to the more specialised list and
// optional templates. A nested DTO that has no overload above would therefore come back
// unconverted, and the mistake shows up as a type error at the assignment in toEntity, provided
// the entity type cannot be built from the DTO.
template <class T>
T conv(const T& v) {
    // For Qt strings and containers this is a reference-counted copy, detached only when one side
    // is changed. A single Identity handle outside a list also ends here and is returned as it is,
    // because only the list overload below unwraps handles.
    return v;
}

// Converts element by element, keeping order and duplicates; an empty list gives an empty list.
// The call to first() sits inside decltype and is never run, so it needs no element. This template
// is not yet visible in its own return type: for a list of lists of DTOs the inner type would be
// deduced by the generic copy while the body produces entities, and that does not compile.
template <class D>
auto conv(const QList<D>& list) -> QList<decltype(conv(list.first()))> {
    QList<decltype(conv(list.first()))> out;
    // One output element is produced per input element, so the size is known and the list need not
    // regrow while it is filled.
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(conv(e));
    return out;
}

// A list of Identity handles matches the template above as well, but this one is more specialised
// and wins. Without it the handles themselves would be copied through the generic overload, and
// the nested DTOs would never become entities.
template <class D>
auto conv(const QList<Identity<D>>& list) -> QList<decltype(conv(*list.first()))> {
    QList<decltype(conv(*list.first()))> out;
    // The input size is only an upper bound here, because null handles add nothing.
    out.reserve(list.size());
    for (const auto& e : list) {
        // The check must come before the dereference. A list of three handles with a null in the
        // middle gives two entities, and the third input lands at index 1, so positions in the
        // result must not be matched against positions in the source.
        if (e) out.push_back(conv(*e));
    }
    return out;
}

// Placed after both list templates so that an optional holding a list can use them, in the return
// type and in the body. The reverse nesting is different: the list templates cannot see this one,
// so a list of optionals has its elements copied by the generic overload.
template <class D>
auto conv(const std::optional<D>& d) -> std::optional<decltype(conv(*d))> {
    // Tests presence, not the value: an optional holding false, 0 or an empty list passes this
    // check and stays present. Only a missing value becomes nullopt, which lets a reader of the
    // entity tell "not given" from "given as empty".
    if (!d) return std::nullopt;
    // The converted value is wrapped in the returned optional implicitly. When it holds a nested
    // DTO, this call runs that DTO's toEntity.
    return conv(*d);
}

// From here on, each overload only links the type-driven conv to the named mapper. The field list
// lives in toEntity alone, so a nested record and one mapped directly by a caller come out the
// same.
SyncProductAdditionalBarcodeEntity conv(const api::products::ProductAdditionalBarcodeDto& d) {
    // The mapper can be called before its body appears further down, since the classes are already
    // declared by the included header.
    return SyncProductAdditionalBarcodeEntityMapper::toEntity(d);
}

SyncProductArchivedByEntity conv(const api::products::ArchivedByDto& d) {
    return SyncProductArchivedByEntityMapper::toEntity(d);
}

SyncProductAttributesEntity conv(const api::products::ProductAttributesDto& d) {
    return SyncProductAttributesEntityMapper::toEntity(d);
}

// Reached for the categories of a product, and also from the mapper it calls, for any child rows
// that are themselves categories.
SyncProductCategoriesEntity conv(const api::products::CategoriesDto& d) {
    return SyncProductCategoriesEntityMapper::toEntity(d);
}

SyncProductCurrencyPricesEntity conv(const api::products::CurrencyPricesDto& d) {
    return SyncProductCurrencyPricesEntityMapper::toEntity(d);
}

SyncProductCustomFieldEntity conv(const api::products::CustomFieldDto& d) {
    return SyncProductCustomFieldEntityMapper::toEntity(d);
}

SyncProductImageEntity conv(const api::products::ImageDto& d) {
    return SyncProductImageEntityMapper::toEntity(d);
}

SyncProductMeasurementUnitEntity conv(const api::products::MeasurementUnitDto& d) {
    return SyncProductMeasurementUnitEntityMapper::toEntity(d);
}

SyncProductMeasurementValuesEntity conv(const api::products::MeasurementValuesDto& d) {
    return SyncProductMeasurementValuesEntityMapper::toEntity(d);
}

SyncProductPricesEntity conv(const api::products::PricesDto& d) {
    return SyncProductPricesEntityMapper::toEntity(d);
}

SyncProductPromoEntity conv(const api::products::ProductPromoDto& d) {
    return SyncProductPromoEntityMapper::toEntity(d);
}

SyncProductShopMeasurementValuesEntity conv(const api::products::ShopMeasurementValuesDto& d) {
    return SyncProductShopMeasurementValuesEntityMapper::toEntity(d);
}

SyncProductShopPriceEntity conv(const api::products::ShopPriceDto& d) {
    return SyncProductShopPriceEntityMapper::toEntity(d);
}

SyncProductSupplierStockEntity conv(const api::products::ProductSupplierStockDto& d) {
    return SyncProductSupplierStockEntityMapper::toEntity(d);
}

SyncProductSuppliersEntity conv(const api::products::SuppliersDto& d) {
    return SyncProductSuppliersEntityMapper::toEntity(d);
}

// Its return type matters beyond this call: the list and optional templates read it through
// decltype to work out their own element type, so changing the entity here changes the type of
// every converted list of this DTO.
SyncSetProductEntity conv(const api::products::SetProductDto& d) {
    return SyncSetProductEntityMapper::toEntity(d);
}

SyncOrderCustomerEntity conv(const api::orders::OrderCustomerDto& d) {
    return SyncOrderCustomerEntityMapper::toEntity(d);
}

SyncOrderUserEntity conv(const api::orders::UserDto& d) {
    return SyncOrderUserEntityMapper::toEntity(d);
}

SyncOrderShopEntity conv(const api::orders::ShopDto& d) {
    return SyncOrderShopEntityMapper::toEntity(d);
}

SyncOrderSellerEntity conv(const api::orders::SellerDto& d) {
    return SyncOrderSellerEntityMapper::toEntity(d);
}

SyncOrderSellersEntity conv(const api::orders::SellersDto& d) {
    return SyncOrderSellersEntityMapper::toEntity(d);
}

SyncOrderMeasurementUnitEntity conv(const api::orders::MeasurementUnitDto& d) {
    return SyncOrderMeasurementUnitEntityMapper::toEntity(d);
}

SyncOrderShopMeasurementValueEntity conv(const api::orders::ShopMeasurementValueDto& d) {
    return SyncOrderShopMeasurementValueEntityMapper::toEntity(d);
}

SyncOrderShopPricesEntity conv(const api::orders::ShopPricesDto& d) {
    return SyncOrderShopPricesEntityMapper::toEntity(d);
}

SyncOrderCustomFieldEntity conv(const api::orders::CustomFieldDto& d) {
    return SyncOrderCustomFieldEntityMapper::toEntity(d);
}

SyncOrderProductEntity conv(const api::orders::ProductDto& d) {
    return SyncOrderProductEntityMapper::toEntity(d);
}

SyncOrderMarkingCodeInfoEntity conv(const api::orders::MarkingCodeInfoDto& d) {
    return SyncOrderMarkingCodeInfoEntityMapper::toEntity(d);
}

SyncOrderItemsEntity conv(const api::orders::OrderItemsDto& d) {
    return SyncOrderItemsEntityMapper::toEntity(d);
}

SyncOrderCompanyPaymentTypeEntity conv(const api::orders::CompanyPaymentTypeDto& d) {
    return SyncOrderCompanyPaymentTypeEntityMapper::toEntity(d);
}

SyncOrderPaymentsEntity conv(const api::orders::OrderPaymentsDto& d) {
    return SyncOrderPaymentsEntityMapper::toEntity(d);
}

// The largest order subtree passes through here. If the order carries its detail as an optional
// and it is absent, the optional template returns first and none of the mapping below the detail
// runs.
SyncOrderDetailEntity conv(const api::orders::OrderDetailDto& d) {
    return SyncOrderDetailEntityMapper::toEntity(d);
}

SyncOrderCreatedByEntity conv(const api::orders::CreatedByDto& d) {
    return SyncOrderCreatedByEntityMapper::toEntity(d);
}

SyncOrderDebtEntity conv(const api::orders::DebtDto& d) {
    return SyncOrderDebtEntityMapper::toEntity(d);
}

SyncOrderDebtPaymentEntity conv(const api::orders::OrderDebtPaymentDto& d) {
    return SyncOrderDebtPaymentEntityMapper::toEntity(d);
}

// Supporting another nested DTO takes three parts that must agree: a declaration above the
// templates, a forwarding body in this group, and a toEntity that fills the entity.
SyncOrderEposLogEntity conv(const api::orders::EposLogDto& d) {
    return SyncOrderEposLogEntityMapper::toEntity(d);
}

}  // namespace

// As in the mappers that follow, the entity starts from its default state and gets only the fields
// listed here. A field newly added to both DTO and entity still compiles without a line here, and
// would then silently keep its default.
SyncProductAdditionalBarcodeEntity SyncProductAdditionalBarcodeEntityMapper::toEntity(const api::products::ProductAdditionalBarcodeDto& d) {
    SyncProductAdditionalBarcodeEntity o;
    o.barcode = conv(d.barcode);
    // The deletion mark is carried over, not acted on. A barcode with this value set still reaches
    // the entity list, so whoever reads the list has to filter it.
    o.deletedAt = conv(d.deletedAt);
    return o;
}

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
    o.sequenceNumber = conv(d.sequenceNumber);
    o.name = conv(d.name);
    return o;
}

// Copies the hierarchy as the DTO states it: parentId, allParentIds, superParentId and levelNumber
// are not derived from one another or checked for agreement.
SyncProductCategoriesEntity SyncProductCategoriesEntityMapper::toEntity(const api::products::CategoriesDto& d) {
    SyncProductCategoriesEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.parentId = conv(d.parentId);
    o.allParentIds = conv(d.allParentIds);
    // If the child rows are categories, conv leads back into this method, once per nesting level.
    // A root with one child that has one child of its own makes three nested calls, so the
    // recursion goes as deep as the data does and ends at rows without children.
    o.subRows = conv(d.subRows);
    o.productCount = conv(d.productCount);
    o.companyId = conv(d.companyId);
    o.isOpen = conv(d.isOpen);
    o.levelNumber = conv(d.levelNumber);
    o.fromParent = conv(d.fromParent);
    o.superParentId = conv(d.superParentId);
    o.deletedAt = conv(d.deletedAt);
    return o;
}

// Amounts stay in the currency named beside them; nothing is converted or rounded. An entry must
// therefore be read together with its currency.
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

// The product form of a custom field also carries fromParent, which the order form further down
// does not have.
SyncProductCustomFieldEntity SyncProductCustomFieldEntityMapper::toEntity(const api::products::CustomFieldDto& d) {
    SyncProductCustomFieldEntity o;
    o.customFieldName = conv(d.customFieldName);
    o.customFieldSystemName = conv(d.customFieldSystemName);
    o.customFieldId = conv(d.customFieldId);
    o.customFieldValue = conv(d.customFieldValue);
    o.fromParent = conv(d.fromParent);
    return o;
}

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
    o.isEditable = conv(d.isEditable);
    o.isDefault = conv(d.isDefault);
    return o;
}

// The total is taken as given and not summed from its parts: a total of 10 with 6 active and 3
// inactive arrives as 10, 6 and 3.
SyncProductMeasurementValuesEntity SyncProductMeasurementValuesEntityMapper::toEntity(const api::products::MeasurementValuesDto& d) {
    SyncProductMeasurementValuesEntity o;
    o.totalMeasurementValue = conv(d.totalMeasurementValue);
    o.totalActiveMeasurementValue = conv(d.totalActiveMeasurementValue);
    o.totalInactiveMeasurementValue = conv(d.totalInactiveMeasurementValue);
    return o;
}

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

// discountValue has meaning only together with discountType, so both must be kept; the discount is
// not applied to any price here.
SyncProductPromoEntity SyncProductPromoEntityMapper::toEntity(const api::products::ProductPromoDto& d) {
    SyncProductPromoEntity o;
    o.id = conv(d.id);
    o.externalId = conv(d.externalId);
    o.name = conv(d.name);
    o.discountValue = conv(d.discountValue);
    o.discountType = conv(d.discountType);
    o.shopIds = conv(d.shopIds);
    return o;
}

// Stock and cost figures for one shop, tied to it by shopId. The names differ by one word across
// the total, active, inactive and in-transfer groups, so a swapped pair on either side of an
// assignment would still compile when the types match and would only show as wrong figures.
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
    o.totalInactiveMinSupplyPrice = conv(d.totalInactiveMinSupplyPrice);
    o.totalInactiveMaxSupplyPrice = conv(d.totalInactiveMaxSupplyPrice);
    o.totalInactiveSupplySum = conv(d.totalInactiveSupplySum);
    o.totalSoldMeasurementValue = conv(d.totalSoldMeasurementValue);
    o.totalImportedMeasurementValue = conv(d.totalImportedMeasurementValue);
    o.totalTransferArrivedMeasurementValue = conv(d.totalTransferArrivedMeasurementValue);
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

// Joins the plain prices of one shop with two nested groups, the prices by currency and the
// promotions, each of which goes through its own mapper.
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
    o.currencyPrices = conv(d.currencyPrices);
    // Copied from the DTO and not worked out from the promos beside it, so the two can disagree if
    // the source does.
    o.promoPrice = conv(d.promoPrice);
    o.promos = conv(d.promos);
    return o;
}

// One entry describes a supplier and shop pair. Entries with the same pair are neither merged nor
// added up; a list that repeats a pair with 2 and 3 units keeps both entries.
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

// Holds only the id of the component and its quantity, so the component's name and price have to
// be looked up through productId.
SyncSetProductEntity SyncSetProductEntityMapper::toEntity(const api::products::SetProductDto& d) {
    SyncSetProductEntity o;
    o.productId = conv(d.productId);
    o.measurementValue = conv(d.measurementValue);
    return o;
}

// Top of the product tree, called from outside this file: ProductDto has no conv overload, so
// passing one to conv would merely copy it. Nested records are converted depth first, and the
// entity is returned only once they are all filled.
SyncProductEntity SyncProductEntityMapper::toEntity(const api::products::ProductDto& d) {
    SyncProductEntity o;
    o.id = conv(d.id);
    o.parentId = conv(d.parentId);
    o.companyId = conv(d.companyId);
    o.categoryId = conv(d.categoryId);
    o.isVariative = conv(d.isVariative);
    o.name = conv(d.name);
    o.sku = conv(d.sku);
    o.mainImageUrl = conv(d.mainImageUrl);
    o.barcode = conv(d.barcode);
    // From here the mix of nested and plain fields is resolved by type alone. Changing the DTO
    // field from a list to an optional list, for instance, needs no edit to this line, only a
    // matching entity field.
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
    o.shopMeasurementValues = conv(d.shopMeasurementValues);
    o.shopPrices = conv(d.shopPrices);
    o.prices = conv(d.prices);
    o.productTypeId = conv(d.productTypeId);
    o.createdAt = conv(d.createdAt);
    // Kept in the DTO's form, unlike updatedAt of an order, which is parsed. Code that compares
    // the two kinds of record by update time must allow for this.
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
    o.archivedBy = conv(d.archivedBy);
    // A deleted or archived product is mapped in full like any other, and the caller must look at
    // these flags to decide what to do with it.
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

// No id is copied here; the link to the customer is customerId in the order detail.
SyncOrderCustomerEntity SyncOrderCustomerEntityMapper::toEntity(const api::orders::OrderCustomerDto& d) {
    SyncOrderCustomerEntity o;
    o.name = conv(d.name);
    o.firstName = conv(d.firstName);
    o.lastName = conv(d.lastName);
    o.customerType = conv(d.customerType);
    o.phoneNumbers = conv(d.phoneNumbers);
    o.balance = conv(d.balance);
    return o;
}

SyncOrderUserEntity SyncOrderUserEntityMapper::toEntity(const api::orders::UserDto& d) {
    SyncOrderUserEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.firstName = conv(d.firstName);
    o.lastName = conv(d.lastName);
    o.phoneNumber = conv(d.phoneNumber);
    return o;
}

SyncOrderShopEntity SyncOrderShopEntityMapper::toEntity(const api::orders::ShopDto& d) {
    SyncOrderShopEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    return o;
}

// Carries no id of its own. SyncOrderSellersEntity wraps it and supplies sellerId, so a seller
// taken out of that wrapper can no longer be identified.
SyncOrderSellerEntity SyncOrderSellerEntityMapper::toEntity(const api::orders::SellerDto& d) {
    SyncOrderSellerEntity o;
    o.name = conv(d.name);
    o.firstName = conv(d.firstName);
    o.lastName = conv(d.lastName);
    o.phoneNumber = conv(d.phoneNumber);
    o.roles = conv(d.roles);
    return o;
}

// Here id belongs to the assignment record and sellerId to the person; they are separate fields
// and must not be exchanged.
SyncOrderSellersEntity SyncOrderSellersEntityMapper::toEntity(const api::orders::SellersDto& d) {
    SyncOrderSellersEntity o;
    o.id = conv(d.id);
    o.sellerId = conv(d.sellerId);
    o.seller = conv(d.seller);
    return o;
}

// Unlike the product form of a unit, this one has no isEditable, so the two entities cannot stand
// in for each other.
SyncOrderMeasurementUnitEntity SyncOrderMeasurementUnitEntityMapper::toEntity(const api::orders::MeasurementUnitDto& d) {
    SyncOrderMeasurementUnitEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.companyId = conv(d.companyId);
    o.shortName = conv(d.shortName);
    o.precision = conv(d.precision);
    o.isDefault = conv(d.isDefault);
    return o;
}

// Narrower than the product version: the minimum and maximum supply prices for inactive and
// in-transfer stock are not carried. Code shared between the two must not count on them.
SyncOrderShopMeasurementValueEntity SyncOrderShopMeasurementValueEntityMapper::toEntity(const api::orders::ShopMeasurementValueDto& d) {
    SyncOrderShopMeasurementValueEntity o;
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
    o.totalInactiveSupplySum = conv(d.totalInactiveSupplySum);
    o.totalSoldMeasurementValue = conv(d.totalSoldMeasurementValue);
    o.totalImportedMeasurementValue = conv(d.totalImportedMeasurementValue);
    o.totalTransferArrivedMeasurementValue = conv(d.totalTransferArrivedMeasurementValue);
    o.totalTransferedMeasurementValue = conv(d.totalTransferedMeasurementValue);
    o.totalInTransferMeasurementValue = conv(d.totalInTransferMeasurementValue);
    o.totalInTransferSupplySum = conv(d.totalInTransferSupplySum);
    o.totalWrittenOffMeasurementValue = conv(d.totalWrittenOffMeasurementValue);
    o.importStartedMeasurementValue = conv(d.importStartedMeasurementValue);
    o.isSmallLeft = conv(d.isSmallLeft);
    o.totalRetailSum = conv(d.totalRetailSum);
    o.totalActiveRetailSum = conv(d.totalActiveRetailSum);
    o.totalInactiveRetailSum = conv(d.totalInactiveRetailSum);
    return o;
}

// The order form leaves out the currencies, the prices by currency and the promotions that the
// product form has, so these amounts come without a currency next to them.
SyncOrderShopPricesEntity SyncOrderShopPricesEntityMapper::toEntity(const api::orders::ShopPricesDto& d) {
    SyncOrderShopPricesEntity o;
    o.shopId = conv(d.shopId);
    o.retailPrice = conv(d.retailPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.wholesalePrice = conv(d.wholesalePrice);
    o.minPrice = conv(d.minPrice);
    o.maxPrice = conv(d.maxPrice);
    o.minSupplyPrice = conv(d.minSupplyPrice);
    o.maxSupplyPrice = conv(d.maxSupplyPrice);
    return o;
}

SyncOrderCustomFieldEntity SyncOrderCustomFieldEntityMapper::toEntity(const api::orders::CustomFieldDto& d) {
    SyncOrderCustomFieldEntity o;
    o.customFieldName = conv(d.customFieldName);
    o.customFieldSystemName = conv(d.customFieldSystemName);
    o.customFieldId = conv(d.customFieldId);
    o.customFieldValue = conv(d.customFieldValue);
    return o;
}

// The product as embedded in an order line, mapped from the order's own data and not looked up in
// the synced products. Its name and prices may thus differ from those of the product entity with
// the same id.
SyncOrderProductEntity SyncOrderProductEntityMapper::toEntity(const api::orders::ProductDto& d) {
    SyncOrderProductEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.baseName = conv(d.baseName);
    o.barcode = conv(d.barcode);
    o.sku = conv(d.sku);
    o.categoryName = conv(d.categoryName);
    o.brandName = conv(d.brandName);
    o.categoryId = conv(d.categoryId);
    o.brandId = conv(d.brandId);
    o.mainImageUrl = conv(d.mainImageUrl);
    o.mainImage = conv(d.mainImage);
    o.retailPrice = conv(d.retailPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.measurementUnit = conv(d.measurementUnit);
    o.productTypeId = conv(d.productTypeId);
    o.shopMeasurementValues = conv(d.shopMeasurementValues);
    o.shopPrices = conv(d.shopPrices);
    o.setProducts = conv(d.setProducts);
    o.freePrice = conv(d.freePrice);
    o.isMarked = conv(d.isMarked);
    o.amount = conv(d.amount);
    o.giftCardId = conv(d.giftCardId);
    o.giftCardUseType = conv(d.giftCardUseType);
    o.status = conv(d.status);
    o.customFields = conv(d.customFields);
    return o;
}

SyncOrderMarkingCodeInfoEntity SyncOrderMarkingCodeInfoEntityMapper::toEntity(const api::orders::MarkingCodeInfoDto& d) {
    SyncOrderMarkingCodeInfoEntity o;
    o.markingCode = conv(d.markingCode);
    o.returnedByOrderId = conv(d.returnedByOrderId);
    return o;
}

// Maps one order line. Several of its values also occur in the nested product, such as name, sku,
// barcode and prices; both sets are copied independently, and neither fills gaps in the other.
SyncOrderItemsEntity SyncOrderItemsEntityMapper::toEntity(const api::orders::OrderItemsDto& d) {
    SyncOrderItemsEntity o;
    o.id = conv(d.id);
    o.sellers = conv(d.sellers);
    o.product = conv(d.product);
    // Copied apart from the nested product, so the line can still be tied to a product when that
    // record is absent.
    o.productId = conv(d.productId);
    o.productTypeId = conv(d.productTypeId);
    o.productVariantId = conv(d.productVariantId);
    o.name = conv(d.name);
    o.sku = conv(d.sku);
    o.barcode = conv(d.barcode);
    o.retailPrice = conv(d.retailPrice);
    o.supplyPrice = conv(d.supplyPrice);
    o.totalPrice = conv(d.totalPrice);
    o.price = conv(d.price);
    o.salePrice = conv(d.salePrice);
    o.roundingPrice = conv(d.roundingPrice);
    // The discount fields and the prices are passed on without arithmetic. A line with price 100,
    // discountPercent 10 and totalPrice 95 arrives with exactly those figures and is not corrected
    // to 90.
    o.discountValue = conv(d.discountValue);
    o.discountUnit = conv(d.discountUnit);
    o.discountAmount = conv(d.discountAmount);
    o.discountPercent = conv(d.discountPercent);
    o.measurementValue = conv(d.measurementValue);
    o.returnedMeasurementValue = conv(d.returnedMeasurementValue);
    o.measurementType = conv(d.measurementType);
    o.sequenceNumber = conv(d.sequenceNumber);
    o.isReturned = conv(d.isReturned);
    o.hasManualDiscount = conv(d.hasManualDiscount);
    o.promoId = conv(d.promoId);
    o.promoIds = conv(d.promoIds);
    o.usedWholesalePrice = conv(d.usedWholesalePrice);
    o.returnDaysWithDiscount = conv(d.returnDaysWithDiscount);
    o.freePrice = conv(d.freePrice);
    o.markingCodes = conv(d.markingCodes);
    // Should not be paired with markingCodes by index: if the infos are held by Identity handles,
    // null ones are dropped and later ones move up. Each info carries its own markingCode to match
    // on.
    o.markingCodeInfos = conv(d.markingCodeInfos);
    return o;
}

SyncOrderCompanyPaymentTypeEntity SyncOrderCompanyPaymentTypeEntityMapper::toEntity(const api::orders::CompanyPaymentTypeDto& d) {
    SyncOrderCompanyPaymentTypeEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.paymentTypeId = conv(d.paymentTypeId);
    return o;
}

// paidAmount and returnedAmount stay separate. With 100 paid and 30 returned, the entity holds 100
// and 30, and any net figure of 70 is left to the reader.
SyncOrderPaymentsEntity SyncOrderPaymentsEntityMapper::toEntity(const api::orders::OrderPaymentsDto& d) {
    SyncOrderPaymentsEntity o;
    o.id = conv(d.id);
    o.companyPaymentTypeId = conv(d.companyPaymentTypeId);
    o.companyPaymentType = conv(d.companyPaymentType);
    o.paidAmount = conv(d.paidAmount);
    o.returnedAmount = conv(d.returnedAmount);
    o.giftCardId = conv(d.giftCardId);
    o.isCertificate = conv(d.isCertificate);
    o.isVoucher = conv(d.isVoucher);
    return o;
}

// Gathers what belongs to the order as a whole and hands items and payments to their own mappers.
// Totals are copied and not recomputed from those lists, so a null item skipped during conversion
// does not lower totalPrice.
SyncOrderDetailEntity SyncOrderDetailEntityMapper::toEntity(const api::orders::OrderDetailDto& d) {
    SyncOrderDetailEntity o;
    o.id = conv(d.id);
    o.orderId = conv(d.orderId);
    o.customerId = conv(d.customerId);
    // For customer, user and shop, the id and the nested record are copied side by side. The id
    // survives when the record is missing, and no check is made that the two refer to the same
    // entry.
    o.customer = conv(d.customer);
    o.userId = conv(d.userId);
    o.user = conv(d.user);
    o.cashboxName = conv(d.cashboxName);
    o.cashboxId = conv(d.cashboxId);
    o.cashboxHistoryId = conv(d.cashboxHistoryId);
    o.chequeId = conv(d.chequeId);
    o.shiftId = conv(d.shiftId);
    o.shopId = conv(d.shopId);
    o.shop = conv(d.shop);
    o.totalPrice = conv(d.totalPrice);
    o.discountValue = conv(d.discountValue);
    o.discountUnit = conv(d.discountUnit);
    o.hasDiscount = conv(d.hasDiscount);
    o.totalProductsMeasurementValue = conv(d.totalProductsMeasurementValue);
    o.totalSetsMeasurementValue = conv(d.totalSetsMeasurementValue);
    o.totalServicesMeasurementValue = conv(d.totalServicesMeasurementValue);
    o.totalReturnedMeasurementValue = conv(d.totalReturnedMeasurementValue);
    o.versionNumber = conv(d.versionNumber);
    o.comment = conv(d.comment);
    o.createdAt = conv(d.createdAt);
    o.orderItems = conv(d.orderItems);
    o.orderPayments = conv(d.orderPayments);
    o.withCashback = conv(d.withCashback);
    o.returnedCashback = conv(d.returnedCashback);
    o.loyaltyBalanceIncome = conv(d.loyaltyBalanceIncome);
    o.loyaltyBalanceOutcome = conv(d.loyaltyBalanceOutcome);
    o.loyaltyPayment = conv(d.loyaltyPayment);
    o.notLoyaltyPayment = conv(d.notLoyaltyPayment);
    o.giftCardPayment = conv(d.giftCardPayment);
    o.isAuthorized = conv(d.isAuthorized);
    o.hasCertificate = conv(d.hasCertificate);
    o.hasVoucher = conv(d.hasVoucher);
    o.promoCodes = conv(d.promoCodes);
    o.withoutCashback = conv(d.withoutCashback);
    o.userHasAuthRole = conv(d.userHasAuthRole);
    return o;
}

SyncOrderCreatedByEntity SyncOrderCreatedByEntityMapper::toEntity(const api::orders::CreatedByDto& d) {
    SyncOrderCreatedByEntity o;
    o.id = conv(d.id);
    o.name = conv(d.name);
    o.firstName = conv(d.firstName);
    o.lastName = conv(d.lastName);
    return o;
}

// Amounts and status are independent copies: a debt with amount 50 and paidAmount 50 keeps the
// status it came with and is not marked as settled here.
SyncOrderDebtEntity SyncOrderDebtEntityMapper::toEntity(const api::orders::DebtDto& d) {
    SyncOrderDebtEntity o;
    o.id = conv(d.id);
    o.orderId = conv(d.orderId);
    o.orderNumber = conv(d.orderNumber);
    o.externalId = conv(d.externalId);
    o.amount = conv(d.amount);
    o.comment = conv(d.comment);
    o.repaymentDate = conv(d.repaymentDate);
    o.createdBy = conv(d.createdBy);
    o.createdAt = conv(d.createdAt);
    o.status = conv(d.status);
    o.paidAmount = conv(d.paidAmount);
    o.updatedAt = conv(d.updatedAt);
    // The fields ending in Tz are taken over as separate values next to createdAt and
    // repaymentDate, and neither form is computed from the other.
    o.createdAtTz = conv(d.createdAtTz);
    o.repaymentAtTz = conv(d.repaymentAtTz);
    return o;
}

// Only the id and the amount are kept, so the payment is linked to its order solely by sitting in
// that order's orderDebtPayments.
SyncOrderDebtPaymentEntity SyncOrderDebtPaymentEntityMapper::toEntity(const api::orders::OrderDebtPaymentDto& d) {
    SyncOrderDebtPaymentEntity o;
    o.id = conv(d.id);
    o.amount = conv(d.amount);
    return o;
}

// Repeats the order, shop, cheque and shift ids from the log entry itself instead of taking them
// from the enclosing order, so an entry stays identifiable on its own.
SyncOrderEposLogEntity SyncOrderEposLogEntityMapper::toEntity(const api::orders::EposLogDto& d) {
    SyncOrderEposLogEntity o;
    o.id = conv(d.id);
    o.sessionId = conv(d.sessionId);
    o.companyId = conv(d.companyId);
    o.shopId = conv(d.shopId);
    o.orderId = conv(d.orderId);
    o.chequeId = conv(d.chequeId);
    o.terminalId = conv(d.terminalId);
    o.receiptSeq = conv(d.receiptSeq);
    o.shiftId = conv(d.shiftId);
    o.qrCode = conv(d.qrCode);
    o.fiscalSign = conv(d.fiscalSign);
    o.userId = conv(d.userId);
    o.createdAt = conv(d.createdAt);
    o.deletedAt = conv(d.deletedAt);
    // Kept beside createdAt as a second time; the two are not merged or compared.
    o.createdAtEpos = conv(d.createdAtEpos);
    return o;
}

// Top of the order tree and, like the product mapper, called from outside with no conv overload of
// its own. Deleted orders are mapped in full, so the caller has to check the flag.
SyncOrderEntity SyncOrderEntityMapper::toEntity(const api::orders::OrderDto& d) {
    SyncOrderEntity o;
    o.id = conv(d.id);
    o.parentId = conv(d.parentId);
    o.companyId = conv(d.companyId);
    o.orderNumber = conv(d.orderNumber);
    o.orderStatus = conv(d.orderStatus);
    o.orderDetail = conv(d.orderDetail);
    o.orderType = conv(d.orderType);
    o.createdAt = conv(d.createdAt);
    o.createdAtUtc = conv(d.createdAtUtc);
    o.futureTime = conv(d.futureTime);
    o.debt = conv(d.debt);
    // The parent order's debt is kept apart from this order's own debt, and the two amounts are
    // not added together.
    o.parentOrderDebt = conv(d.parentOrderDebt);
    o.deleted = conv(d.deleted);
    o.webkassaLogQty = conv(d.webkassaLogQty);
    o.eposLogQty = conv(d.eposLogQty);
    o.finishedAt = conv(d.finishedAt);
    o.displayFinishedAt = conv(d.displayFinishedAt);
    o.soldAt = conv(d.soldAt);
    o.soldAtUtc = conv(d.soldAtUtc);
    // The one field here that skips conv: the DTO's value is parsed as a UTC time, while
    // createdAt, soldAt and the other times keep the form they arrive in. Changing this to conv
    // would hand the entity the unparsed value.
    o.updatedAt = SyncTimestampParser::parseUtc(d.updatedAt);
    o.displaySoldAt = conv(d.displaySoldAt);
    o.parkStatus = conv(d.parkStatus);
    o.exchangeDisabled = conv(d.exchangeDisabled);
    o.orderDebtPayments = conv(d.orderDebtPayments);
    o.eposLogs = conv(d.eposLogs);
    return o;
}
}  // namespace tovix::sync
