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

constexpr double kHelperCent = 0.01;

// A supply price typed in the supply currency is kept in it (the product editor does so).
bool keptInSupplyCurrency(const ShopPrice& price) {
    const QString supply = price.supplyCurrency.value_or(QString()).trimmed();
    const QString retail = price.retailCurrency.value_or(QString()).trimmed();
    return !supply.isEmpty() && !retail.isEmpty() && supply != retail;
}

// The shop's supply price in the supply currency at `rate` (retail units for one supply unit),
// lowest and highest. Kept in the supply currency, it shows as kept; kept in the retail currency,
// it is converted, unless the shop's prices in the supply currency hold it (they give a range).
// Those are the server's figures and may lag behind a goods receipt that changed the price.
std::pair<double, double> supplyInSupplyCurrency(const ShopPrice& price, double rate) {
    const double supply = price.supplyPrice.value_or(0);
    if (keptInSupplyCurrency(price)) return {supply, supply};
    const double min = price.currencyMinSupplyPrice.value_or(0), max = price.currencyMaxSupplyPrice.value_or(0);
    const bool held = price.currencyMinSupplyPrice || price.currencyMaxSupplyPrice;
    const double converted = supply / rate;
    if (held && (!price.supplyPrice || (converted >= min - kHelperCent && converted <= max + kHelperCent))) return {min, max};
    return {converted, converted};
}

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
    if (!price) return QStringLiteral("0");
    const auto [min, max] = supplyInSupplyCurrency(*price, currencyRate);
    if (min == max) return formatNumber(min);
    return formatNumber(min) + kHelperRangeJoin + formatNumber(max);
}

// From the prices themselves, not their shown text: a converted supply price loses its cents.
QString CatalogHelper::markup(const CatalogProductDetailsEntity& product, double currencyRate, const QString& shopId) {
    const ShopPrice* price = helperShopPriceOf(product, shopId);
    const double retail = price ? price->retailPrice.value_or(0) : 0;
    const double rate = currencyRate == 1 ? 1 : currencyRate;
    double min = price ? price->supplyPrice.value_or(0) : 0, max = min;
    if (price && rate != 1) {
        // A price kept in the retail currency and shown converted counts as it is kept.
        const auto shown = supplyInSupplyCurrency(*price, rate);
        const bool converted = !keptInSupplyCurrency(*price) && shown.first == shown.second && shown.first == min / rate;
        if (!converted) {
            min = shown.first * rate;
            max = shown.second * rate;
        }
    }
    if (min != max) {
        if (min == 0) min = 1;
        if (max == 0) max = 1;
        return markupPercentOf(retail, min) + kHelperRangeJoin + markupPercentOf(retail, max);
    }
    double supply = min;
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
