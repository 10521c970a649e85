#pragma once

// The texts the product details show per shop: prices, the mark-up over the supply price, the
// promotions of the user's shops and the product type's name.

#include "features/catalog/domain/entities/catalog_product_details_entity.h"
#include "shared/domain/entities/shop_entity.h"

#include <QStringList>

namespace tovix::catalog {

struct CatalogProductPromotionEntity {
    QString id;
    QString name;
    // The user's shops in which the product carries the promotion, each once, in first-seen order.
    QList<ShopEntity> shopsAvailable;
    QString type;
    bool operator==(const CatalogProductPromotionEntity&) const = default;
};

struct CatalogHelper {
    // Each reads the shop's first price entry; a shop without one shows "0".
    static QString getRetailsPrice(const CatalogProductDetailsEntity& product, const QString& shopId);
    static QString getWholeSalePrice(const CatalogProductDetailsEntity& product, const QString& shopId);
    // At rate 1 the shop's supply price ("" when the entry has none); at another rate the
    // supply-currency bounds, one value when they are equal, else "min - max".
    static QString getSupplyPrice(const CatalogProductDetailsEntity& product, double currencyRate, const QString& shopId);
    // Worked out from the shown texts, so the mark-up always agrees with the prices on screen;
    // a range of supply prices gives a range of mark-ups.
    static QString markup(const CatalogProductDetailsEntity& product, double currencyRate, const QString& shopId);

    // Promotions with an empty id are left out.
    static QList<CatalogProductPromotionEntity> getProductPromotions(const CatalogProductDetailsEntity& product, const QList<ShopEntity>& shops);
    static QString productTypeName(const QString& productTypeId);
    // The current shop's retail price, or its promotion price and then the retail price.
    static QStringList getPriceWithPromo(const CatalogProductDetailsEntity& product, const QString& currentShopId);
};

}  // namespace tovix::catalog
