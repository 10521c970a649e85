/*
 * Groups the parts of one downloaded product into nested value structs. The small records come
 * first because SyncProductEntity, declared last, holds them directly or in lists, and the shop
 * price likewise needs the currency price and promo records above it. The structs have no
 * constructors and no private members, so they are aggregates: they can be filled by position, and
 * reordering fields changes what such an initializer means. Comparing two products compares their
 * nested records as well.
 */
#pragma once

// A downloaded product as the inbound sync holds it between the server record and the local
// rows: the server's values as received, nothing defaulted, no number converted. Plain values
// with value equality (numbers by numeric value, lists in order), a hash that agrees with it
// and a text form "Name(field: value, ...)".

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace tovix::sync {

// An empty optional is not equal to one that holds zero: a record with barcode "123" and no
// deletedAt differs from one with barcode "123" and a deletedAt of 0. The same holds for the
// optionals in the records below.
struct SyncProductAdditionalBarcodeEntity {
    std::optional<QString> barcode;
    std::optional<Number> deletedAt;
    // The defaulted comparison takes in all members in declaration order, so a new field joins
    // equality without an edit here. The field list used for the hash and text form does not grow
    // with it and has to be extended by hand.
    bool operator==(const SyncProductAdditionalBarcodeEntity&) const = default;
    // Only declared here; the body sits in the .cpp file beside the field lists, so code that
    // includes this header has to link against that file.
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductArchivedByEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const SyncProductArchivedByEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductAttributesEntity {
    std::optional<QString> id;
    std::optional<QString> attributeId;
    std::optional<QString> attributeName;
    std::optional<QString> attributeValueId;
    // A Number and optional, so code that sorts by it must decide where entries without one go.
    // The order of the list holding these records is kept apart from it and counts in comparison.
    std::optional<Number> sequenceNumber;
    std::optional<QString> name;
    bool operator==(const SyncProductAttributesEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductCategoriesEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> parentId;
    // Not optional, unlike most lists here: a category without ancestors and one whose ancestors
    // were not sent both look like an empty list.
    QList<QString> allParentIds;
    // Held as raw Json and not as a list of this struct, so nothing here checks its shape. Code
    // that walks it has to test what kind of value it finds.
    Json subRows;
    std::optional<Number> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<Number> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    // A Number, whereas the product's own createdAt, updatedAt and archivedAt are text. The two
    // kinds cannot be compared without a conversion.
    std::optional<Number> deletedAt;
    bool operator==(const SyncProductCategoriesEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// One entry of a shop price's currencyPrices list. The currency is optional like the amounts, so
// check it before using it as a key, and nothing in the type stops two entries from naming the
// same currency.
struct SyncProductCurrencyPricesEntity {
    std::optional<QString> currency;
    std::optional<Number> retailPrice;
    std::optional<Number> minSupplyPrice;
    std::optional<Number> maxSupplyPrice;
    std::optional<Number> supplyPrice;
    std::optional<Number> wholesalePrice;
    std::optional<Number> minPrice;
    std::optional<Number> maxPrice;
    bool operator==(const SyncProductCurrencyPricesEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductCustomFieldEntity {
    std::optional<QString> customFieldName;
    std::optional<QString> customFieldSystemName;
    std::optional<QString> customFieldId;
    // Always text when present, whatever the custom field means to its user; a number in it has to
    // be parsed by the reader.
    std::optional<QString> customFieldValue;
    std::optional<bool> fromParent;
    bool operator==(const SyncProductCustomFieldEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductImageEntity {
    std::optional<QString> id;
    std::optional<QString> productDetailId;
    std::optional<Number> sequenceNumber;
    // Nothing in the type limits this to one image in a product's list: none or several may be
    // true, and an empty value is different from false.
    std::optional<bool> isMain;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    bool operator==(const SyncProductImageEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductMeasurementUnitEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    // Text, unlike the quantities and prices in these records, so it must be parsed before it can
    // be used for rounding.
    std::optional<QString> precision;
    std::optional<bool> isEditable;
    std::optional<bool> isDefault;
    bool operator==(const SyncProductMeasurementUnitEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Totals for the product as a whole; the figures by shop are in
// SyncProductShopMeasurementValuesEntity. The three values are stored independently, and no code
// here makes the total equal active plus inactive.
struct SyncProductMeasurementValuesEntity {
    std::optional<Number> totalMeasurementValue;
    std::optional<Number> totalActiveMeasurementValue;
    std::optional<Number> totalInactiveMeasurementValue;
    bool operator==(const SyncProductMeasurementValuesEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductPricesEntity {
    std::optional<Number> totalSupplyPrice;
    std::optional<Number> totalRetailPrice;
    std::optional<Number> totalActiveSupplyPrice;
    std::optional<Number> totalActiveRetailPrice;
    std::optional<Number> totalInactiveSupplyPrice;
    std::optional<Number> totalInactiveRetailPrice;
    bool operator==(const SyncProductPricesEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductPromoEntity {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> name;
    std::optional<Number> discountValue;
    std::optional<QString> discountType;
    // Empty optional and empty list are two states and compare unequal. Code that asks whether a
    // promo names a shop must handle the first before it looks into the list.
    std::optional<QList<QString>> shopIds;
    bool operator==(const SyncProductPromoEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Stock figures of one shop, tied to it by shopId, which may be empty. The sums and quantities are
// kept as separate values and nothing recomputes them, so changing one leaves the others as they
// were.
struct SyncProductShopMeasurementValuesEntity {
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
    // Raw Json for this pair, while the total and active counterparts above are optional Numbers.
    // There is no has_value() to ask; check the kind of the Json value before reading a number
    // from it.
    Json totalInactiveMinSupplyPrice;
    Json totalInactiveMaxSupplyPrice;
    std::optional<Number> totalInactiveSupplySum;
    std::optional<Number> totalSoldMeasurementValue;
    std::optional<Number> totalImportedMeasurementValue;
    std::optional<Number> totalTransferArrivedMeasurementValue;
    std::optional<Number> totalTransferedMeasurementValue;
    std::optional<Number> totalInTransferMeasurementValue;
    // Raw Json again, as with the inactive pair; the quantity before it and the sum after it are
    // ordinary optional Numbers.
    Json totalInTransferMinSupplyPrice;
    Json totalInTransferMaxSupplyPrice;
    std::optional<Number> totalInTransferSupplySum;
    std::optional<Number> totalWrittenOffMeasurementValue;
    std::optional<Number> importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<Number> totalRetailSum;
    std::optional<Number> totalActiveRetailSum;
    std::optional<Number> totalInactiveRetailSum;
    bool operator==(const SyncProductShopMeasurementValuesEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Prices of one shop, with two lists nested inside. Through them a product reaches three levels
// deep: product, shopPrices, then currencyPrices or promos, whose shopIds add a list of their own.
struct SyncProductShopPriceEntity {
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
    // A missing list and an empty one stay distinct here. The plain price fields above exist
    // beside this list, and the type does not say that one of its entries repeats them.
    std::optional<QList<SyncProductCurrencyPricesEntity>> currencyPrices;
    std::optional<Number> promoPrice;
    std::optional<QList<SyncProductPromoEntity>> promos;
    bool operator==(const SyncProductShopPriceEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Carries both supplierId and shopId, so a supplier may appear in several entries of the list.
// Look entries up by both ids, not by the supplier alone.
struct SyncProductSupplierStockEntity {
    std::optional<QString> supplierId;
    std::optional<QString> shopId;
    std::optional<Number> measurementValue;
    std::optional<Number> minSupplyPrice;
    std::optional<Number> maxSupplyPrice;
    std::optional<Number> retailPrice;
    std::optional<Number> wholesalePrice;
    bool operator==(const SyncProductSupplierStockEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

struct SyncProductSuppliersEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    bool operator==(const SyncProductSuppliersEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

// Refers to another product by id only and does not contain it, which keeps the records from
// nesting without end. The product meant may be absent from the data at hand.
struct SyncSetProductEntity {
    std::optional<QString> productId;
    std::optional<Number> measurementValue;
    bool operator==(const SyncSetProductEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};
// Described here because the order lines hold it too.
TOVIX_VALUE(SyncSetProductEntity, productId, measurementValue)

struct SyncProductEntity {
    // Optional like almost everything else, so a product without an id can be represented. Check
    // it before using it as a key.
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> categoryId;
    std::optional<bool> isVariative;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> mainImageUrl;
    std::optional<QString> barcode;
    // The one list of this struct without an optional around it; a product with no extra barcodes
    // is an empty list, and no missing state can be seen.
    QList<SyncProductAdditionalBarcodeEntity> additionalBarcodes;
    std::optional<QList<SyncProductCategoriesEntity>> categories;
    std::optional<QList<SyncProductCustomFieldEntity>> customFields;
    std::optional<Number> retailPrice;
    std::optional<Number> supplyPrice;
    std::optional<QString> description;
    std::optional<QString> measurementType;
    std::optional<SyncProductMeasurementValuesEntity> measurementValues;
    std::optional<SyncProductMeasurementUnitEntity> measurementUnit;
    std::optional<QString> supplierId;
    // Entries are matched to those of shopPrices by shopId, not by index: the two lists are
    // separate and may differ in length and order.
    std::optional<QList<SyncProductShopMeasurementValuesEntity>> shopMeasurementValues;
    std::optional<QList<SyncProductShopPriceEntity>> shopPrices;
    std::optional<SyncProductPricesEntity> prices;
    std::optional<QString> productTypeId;
    // Kept as the text received. Equal instants written differently, say with another offset,
    // compare unequal here, so parse before comparing times.
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<bool> isMarked;
    std::optional<QString> brandId;
    std::optional<QString> brandName;
    std::optional<QList<SyncProductAttributesEntity>> productAttributes;
    std::optional<QString> baseName;
    std::optional<bool> stocktakingIsAdded;
    std::optional<QString> variationId;
    std::optional<bool> isArchived;
    std::optional<bool> freePrice;
    std::optional<Number> minPrice;
    std::optional<Number> maxPrice;
    std::optional<QString> archivedAt;
    std::optional<SyncProductArchivedByEntity> archivedBy;
    std::optional<bool> deleted;
    std::optional<QList<SyncProductSuppliersEntity>> suppliers;
    std::optional<QList<SyncProductSupplierStockEntity>> productSupplierStock;
    std::optional<QList<SyncSetProductEntity>> setProducts;
    std::optional<QList<SyncProductImageEntity>> images;
    std::optional<bool> isScalable;
    // A plain 64-bit integer, as is scalePlu, where other numeric fields are Number; a fraction
    // cannot be held here.
    std::optional<qint64> scaleCode;
    std::optional<qint64> scalePlu;
    bool operator==(const SyncProductEntity&) const = default;
    std::size_t hash() const;
    QString toString() const;
};

}  // namespace tovix::sync
