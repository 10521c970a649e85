#include "features/catalog/presentation/utils/catalog_helper.h"

#include "core/database_sqlite/models/product_type_ids.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"

namespace tovix::catalog {

namespace {

using ShopPrice = catalog_product_details_entity::CatalogProductShopPriceEntity;

const QString kHelperRangeJoin = QStringLiteral(" - ");

const ShopPrice* helperShopPriceOf(const CatalogProductDetailsEntity& product, const QString& shopId) {
    for (const auto& price : product.shopPrices) {
        if (price.shopId.value_or(QString()) == shopId) return &price;
    }
    return nullptr;
}

QString markupPercentOf(double retail, double supply) { return formatNumber((retail - supply) / supply * 100) + QLatin1Char('%'); }

}  // namespace

QString CatalogHelper::getRetailsPrice(const CatalogProductDetailsEntity& product, const QString& shopId) {
    const ShopPrice* price = helperShopPriceOf(product, shopId);
    return formatNumber(price ? price->retailPrice.value_or(0) : 0);
}

QString CatalogHelper::getWholeSalePrice(const CatalogProductDetailsEntity& product, const QString& shopId) {
    const ShopPrice* price = helperShopPriceOf(product, shopId);
    return formatNumber(price ? price->wholesalePrice.value_or(0) : 0);
}

QString CatalogHelper::getSupplyPrice(const CatalogProductDetailsEntity& product, double currencyRate, const QString& shopId) {
    const ShopPrice* price = helperShopPriceOf(product, shopId);
    if (currencyRate == 1) return price ? formatNumber(price->supplyPrice) : QStringLiteral("0");
    const double min = price ? price->currencyMinSupplyPrice.value_or(0) : 0;
    const double max = price ? price->currencyMaxSupplyPrice.value_or(0) : 0;
    if (min == max) return formatNumber(min);
    return formatNumber(min) + kHelperRangeJoin + formatNumber(max);
}

QString CatalogHelper::markup(const CatalogProductDetailsEntity& product, double currencyRate, const QString& shopId) {
    const double retail = spacedTextToNumber(getRetailsPrice(product, shopId));
    const QString supplyText = getSupplyPrice(product, currencyRate, shopId);
    const double rate = currencyRate == 1 ? 1 : currencyRate;
    if (const qsizetype at = supplyText.indexOf(kHelperRangeJoin); at >= 0) {
        double min = spacedTextToNumber(supplyText.left(at)) * rate;
        double max = spacedTextToNumber(supplyText.mid(at + kHelperRangeJoin.size())) * rate;
        if (min == 0) min = 1;
        if (max == 0) max = 1;
        return markupPercentOf(retail, min) + kHelperRangeJoin + markupPercentOf(retail, max);
    }
    double supply = spacedTextToNumber(supplyText) * rate;
    if (retail == 0 && supply == 0) return QStringLiteral("0%");
    if (supply == 0) supply = 1;
    return markupPercentOf(retail, supply);
}

QList<CatalogProductPromotionEntity> CatalogHelper::getProductPromotions(const CatalogProductDetailsEntity& product, const QList<ShopEntity>& shops) {
    QHash<QString, qsizetype> shopAt;
    for (qsizetype i = 0; i < shops.size(); ++i) shopAt.insert(shops.at(i).id.value_or(QString()), i);
    QList<CatalogProductPromotionEntity> out;
    QHash<QString, qsizetype> promotionAt;
    for (const auto& price : product.shopPrices) {
        if (price.promos.isEmpty()) continue;
        const auto shop = shopAt.constFind(price.shopId.value_or(QString()));
        if (shop == shopAt.constEnd()) continue;
        const ShopEntity& entity = shops.at(*shop);
        for (const auto& promo : price.promos) {
            if (promo.id.isEmpty()) continue;
            auto seen = promotionAt.constFind(promo.id);
            if (seen == promotionAt.constEnd()) {
                promotionAt.insert(promo.id, out.size());
                out.push_back({promo.id, promo.name, {entity}, promo.discountType});
                continue;
            }
            QList<ShopEntity>& available = out[*seen].shopsAvailable;
            if (!available.contains(entity)) available.push_back(entity);
        }
    }
    return out;
}

QString CatalogHelper::productTypeName(const QString& productTypeId) {
    if (productTypeId == QLatin1String(kProductTypeService)) return tr(QStringLiteral("CATALOG_PRODUCT_TYPE_SERVICE"));
    if (productTypeId == QLatin1String(kProductTypeKit)) return tr(QStringLiteral("CATALOG_PRODUCT_TYPE_KIT"));
    return tr(QStringLiteral("CATALOG_PRODUCT_TYPE_PRODUCT"));
}

QStringList CatalogHelper::getPriceWithPromo(const CatalogProductDetailsEntity& product, const QString& currentShopId) {
    const ShopPrice* price = helperShopPriceOf(product, currentShopId);
    const double retail = price ? price->retailPrice.value_or(0) : 0;
    const double promo = price ? price->promoPrice.value_or(0) : 0;
    if (promo == 0) return {formatNumber(retail)};
    return {formatNumber(promo), formatNumber(retail)};
}

}  // namespace tovix::catalog
