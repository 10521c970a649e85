/*
 * Plain value types for a catalogue product as it is read from the store. CatalogProductEntity is
 * the root: it owns lists of categories, suppliers, shop prices, shop stocks, custom fields and
 * attributes, and CatalogProductsPageEntity wraps a list of products with the paging figures.
 * Equality is memberwise throughout, so list order counts and an absent value differs from zero or
 * empty text. The parts live in a nested namespace because the details entity has shop price and
 * stock types of the same names; the product itself is lifted into tovix::catalog.
 */
#pragma once

// One row of the catalogue's product table: the product's own data and, per shop, its prices
// and stock.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix::catalog::catalog_product_entity {

struct CatalogProductCategoryEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const CatalogProductCategoryEntity&) const = default;
};
// The members are named here by hand, while the defaulted operator== takes in a new member by
// itself, so a field added to the struct has to be added to this list too.
TOVIX_VALUE(CatalogProductCategoryEntity, id, name)

struct CatalogProductSupplierEntity {
    QString id;
    std::optional<QString> name;
    bool operator==(const CatalogProductSupplierEntity&) const = default;
};
TOVIX_VALUE(CatalogProductSupplierEntity, id, name)

struct CatalogProductUnitEntity {
    std::optional<QString> name;
    std::optional<QString> shortName;
    bool operator==(const CatalogProductUnitEntity&) const = default;
};
TOVIX_VALUE(CatalogProductUnitEntity, name, shortName)

struct CatalogProductCurrencyPriceEntity {
    // An entry carries no currency code, so nothing in it tells which currency its three amounts
    // are in.
    std::optional<double> supplyPrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    bool operator==(const CatalogProductCurrencyPriceEntity&) const = default;
};
TOVIX_VALUE(CatalogProductCurrencyPriceEntity, supplyPrice, minSupplyPrice, maxSupplyPrice)

struct CatalogProductPromoEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> discountType;
    std::optional<double> discountValue;
    bool operator==(const CatalogProductPromoEntity&) const = default;
};
TOVIX_VALUE(CatalogProductPromoEntity, id, name, discountType, discountValue)

struct CatalogProductShopPriceEntity {
    // Prices and stock of one shop sit in two separate lists of the product, and this id is what
    // relates an entry here to one there. It is optional, so code that joins the lists has to cope
    // with an entry without a shop.
    std::optional<QString> shopId;
    std::optional<double> supplyPrice;
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> minSupplyPrice;
    std::optional<double> maxSupplyPrice;
    std::optional<double> promoPrice;
    QList<CatalogProductCurrencyPriceEntity> currencyPrices;
    QList<CatalogProductPromoEntity> promos;
    // The currency the three supply prices are kept in (the retail one when absent).
    std::optional<QString> supplyCurrency;
    bool operator==(const CatalogProductShopPriceEntity&) const = default;
};
TOVIX_VALUE(CatalogProductShopPriceEntity, shopId, supplyPrice, retailPrice, wholesalePrice, minSupplyPrice, maxSupplyPrice, promoPrice,
            currencyPrices, promos, supplyCurrency)

struct CatalogProductShopStockEntity {
    // Absent means unknown and is not the same as 0: an entry with no total and one with a total
    // of 0 compare unequal.
    std::optional<QString> shopId;
    std::optional<double> totalMeasurementValue;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<double> totalInactiveMeasurementValue;
    std::optional<double> smallLeftMeasurementValue;
    bool operator==(const CatalogProductShopStockEntity&) const = default;
};
TOVIX_VALUE(CatalogProductShopStockEntity, shopId, totalMeasurementValue, totalActiveMeasurementValue, totalInactiveMeasurementValue,
            smallLeftMeasurementValue)

struct CatalogProductCustomFieldEntity {
    std::optional<QString> name;
    std::optional<QString> value;
    bool operator==(const CatalogProductCustomFieldEntity&) const = default;
};
TOVIX_VALUE(CatalogProductCustomFieldEntity, name, value)

struct CatalogProductAttributeEntity {
    std::optional<QString> attributeName;
    std::optional<QString> value;
    bool operator==(const CatalogProductAttributeEntity&) const = default;
};
TOVIX_VALUE(CatalogProductAttributeEntity, attributeName, value)

struct CatalogProductEntity {
    // The id is the one scalar field that is not optional; an empty list is the way the list
    // fields say "none".
    QString id;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    QList<QString> additionalBarcodes;
    std::optional<QString> mainImageUrl;
    std::optional<QString> description;
    std::optional<QString> brandName;
    std::optional<QString> productTypeId;
    std::optional<double> retailPrice;
    std::optional<qint64> scalePlu;
    QList<CatalogProductCategoryEntity> categories;
    QList<CatalogProductSupplierEntity> suppliers;
    std::optional<CatalogProductUnitEntity> measurementUnit;
    QList<CatalogProductShopPriceEntity> shopPrices;
    QList<CatalogProductShopStockEntity> shopMeasurementValues;
    QList<CatalogProductCustomFieldEntity> customFields;
    QList<CatalogProductAttributeEntity> productAttributes;
    std::optional<bool> createdOffline;
    std::optional<qint64> serverConfirmedAtMs;
    bool operator==(const CatalogProductEntity&) const = default;
};
TOVIX_VALUE(CatalogProductEntity, id, name, sku, barcode, additionalBarcodes, mainImageUrl, description, brandName, productTypeId,
            retailPrice, scalePlu, categories, suppliers, measurementUnit, shopPrices, shopMeasurementValues, customFields,
            productAttributes, createdOffline, serverConfirmedAtMs)

}  // namespace tovix::catalog::catalog_product_entity

namespace tovix::catalog {
using catalog_product_entity::CatalogProductEntity;

struct CatalogProductsPageEntity {
    QList<CatalogProductEntity> products;
    // Counts the matches over all pages, not the size of `products`: with 12 matches and a limit
    // of 5, page 3 holds 2 products while this stays 12.
    qint64 totalItems = 0;
    // Pages count from 1. The bloc copies this number back into its filter, so a store that
    // answers with another page than the one asked for moves the filter along.
    int page = 1;
    int limit = 5;
    bool operator==(const CatalogProductsPageEntity&) const = default;
};
TOVIX_VALUE(CatalogProductsPageEntity, products, totalItems, page, limit)
}  // namespace tovix::catalog
