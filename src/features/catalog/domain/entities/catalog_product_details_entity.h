#pragma once

// A product as the details sheet shows it, with the price-tag printer's view of it.

#include "core/value/value.h"
#include "features/catalog/domain/entities/price_tag_product_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix::catalog::catalog_product_details_entity {

struct CatalogProductShopPromoEntity {
    QString id;
    QString name;
    QString discountType;
    bool operator==(const CatalogProductShopPromoEntity&) const = default;
};
TOVIX_VALUE(CatalogProductShopPromoEntity, id, name, discountType)

struct CatalogProductShopPriceEntity {
    std::optional<QString> shopId;
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> supplyPrice;
    std::optional<double> promoPrice;
    std::optional<double> currencyMinSupplyPrice;
    std::optional<double> currencyMaxSupplyPrice;
    QList<CatalogProductShopPromoEntity> promos;
    // The currencies the retail and the supply price are kept in.
    std::optional<QString> retailCurrency;
    std::optional<QString> supplyCurrency;
    bool operator==(const CatalogProductShopPriceEntity&) const = default;
};
TOVIX_VALUE(CatalogProductShopPriceEntity, shopId, retailPrice, wholesalePrice, supplyPrice, promoPrice, currencyMinSupplyPrice,
            currencyMaxSupplyPrice, promos, retailCurrency, supplyCurrency)

struct CatalogProductShopStockEntity {
    std::optional<QString> shopId;
    std::optional<double> active;
    std::optional<double> inactive;
    std::optional<double> smallLeft;
    bool operator==(const CatalogProductShopStockEntity&) const = default;
};
TOVIX_VALUE(CatalogProductShopStockEntity, shopId, active, inactive, smallLeft)

struct CatalogProductDetailsEntity {
    QString id;
    QString name;
    QString sku;
    QString barcode;
    QList<QString> additionalBarcodes;
    QString productTypeId;
    QString mainImageUrl;
    std::optional<QString> description;
    QString brandName;
    QString measurementUnitShortName;
    QList<QString> supplierNames;
    QList<QString> categoryNames;
    bool createdOffline = false;
    bool isScalable = false;  // sold by weight
    bool isMarked = false;    // each item carries a marking code
    QList<CatalogProductShopPriceEntity> shopPrices;
    QList<CatalogProductShopStockEntity> shopStocks;
    PriceTagProductEntity priceTag;
    bool operator==(const CatalogProductDetailsEntity&) const = default;
};
// Not described: the price-tag part holds maps, which the value facility does not write.

}  // namespace tovix::catalog::catalog_product_details_entity

namespace tovix::catalog {
using catalog_product_details_entity::CatalogProductDetailsEntity;
}
