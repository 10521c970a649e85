/*
 * Decides what a label element shows for a product and how its barcode and text are set. An
 * element's key first selects a built-in value, with shop prices taken before the product's own
 * where both exist, and otherwise names a custom field or attribute. For barcodes, the symbology
 * is chosen from the template's wish and the value, and the caption is then sized to the element's
 * height and to the width of the drawn symbol. The functions keep no state between calls.
 */
#include "features/price_tags/domain/price_tag_values.h"
#include "core/utils/functions/shop_clock.h"

#include "core/debugging/log.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/printer/zint_vector.h"

#include <QDate>

#include <cmath>

namespace tovix::price_tags {

namespace {

QString moneyOf(std::optional<double> amount, const QString& currency) {
    return formatMoneyWithCurrency(amount.value_or(0), currency);
}

// Returns a pointer into the product's own price table, or null when the shop has no entry. It
// must not outlive the product or a change to that table.
const PriceTagShopPriceEntity* shopPriceOf(const PriceTagProductEntity& product, const QString& shopId) {
    const auto it = product.pricesByShopId.constFind(shopId);
    return it == product.pricesByShopId.constEnd() ? nullptr : &*it;
}

std::optional<double> retailOf(const PriceTagProductEntity& product, const PriceTagShopPriceEntity* shop) {
    if (shop && shop->retailPrice) return shop->retailPrice;
    return product.retailPrice;
}

// For a fixed price, discountValue is the reduced price itself, not the amount taken off: retail
// 200 and value 150 give (200 - 150) / 200 * 100, shown as "25%". A retail price that is absent or
// not above zero gives "0%", which also avoids dividing by zero.
QString discountPercentOf(const PriceTagProductEntity& product, const PriceTagShopPriceEntity* shop) {
    if (!shop || !shop->discountValue) return QStringLiteral("0%");
    if (discountTypeOf(*shop) == PriceTagDiscountType::percentage) return formatNumber(*shop->discountValue) + QLatin1Char('%');
    const auto retail = retailOf(product, shop);
    if (!retail || *retail <= 0) return QStringLiteral("0%");
    return QString::number(qint64(std::round((*retail - *shop->discountValue) / *retail * 100))) + QLatin1Char('%');
}

}  // namespace

// Built-in keys are tested before the element's type, so a custom field named "brand" shows the
// product's brand name.
QString PriceTagValueResolver::resolve(const QString& currency, const PriceTagProductEntity& product, const PriceTagPropertyEntity& element,
                                       const QString& shopId) {
    const QString& key = element.key;
    const PriceTagShopPriceEntity* shop = shopPriceOf(product, shopId);
    if (key == QLatin1String("product_name")) return product.name;
    if (key == QLatin1String("product_sku")) return product.sku;
    if (key == QLatin1String("barcode")) return product.barcode;
    if (key == QLatin1String("retail_price")) return moneyOf(retailOf(product, shop), currency);
    if (key == QLatin1String("wholesale_price")) {
        if (shop && shop->wholesalePrice) return moneyOf(shop->wholesalePrice, currency);
        // Without a wholesale price for this shop, the first entry of the price table stands in,
        // whichever shop it belongs to. If that has none either, the amount is shown as 0.
        const auto first = product.pricesByShopId.isEmpty() ? std::nullopt : product.pricesByShopId.first().wholesalePrice;
        return moneyOf(first, currency);
    }
    if (key == QLatin1String("discount_price")) return moneyOf(shop ? shop->promoPrice : std::nullopt, currency);
    if (key == QLatin1String("discount_percent")) return discountPercentOf(product, shop);
    if (key == QLatin1String("category")) return product.categoryNames.join(QStringLiteral(", "));
    if (key == QLatin1String("brand")) return product.brandName;
    if (key == QLatin1String("plu")) return product.scalePlu ? QStringLiteral("PLU: ") + QString::number(*product.scalePlu) : QString();
    if (key == QLatin1String("print_date")) {
        return tovix::tr(QStringLiteral("PRICE_TAG_PRINT_DATE")) + QLatin1Char(' ') + ShopClock::today().toString(QStringLiteral("dd.MM.yyyy"));
    }
    if (key.isEmpty()) return {};
    // A key the product does not have gives an empty text, not an error.
    const auto& values = element.type == PriceTagPropertyType::customField ? product.customFields : product.attributes;
    return values.value(key);
}

bool PriceTagBarcodes::isValidEan13(const QString& value) {
    if (value.size() != 12 && value.size() != 13) return false;
    for (QChar c : value) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    if (value.size() == 12) return true;
    // Digits are weighted 1, 3, 1, 3 from the left. For 1234567890128 the first twelve sum to 92,
    // so the check digit is 10 - 2 = 8. The outer % 10 turns 10 into 0 when the sum is a multiple
    // of ten.
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (value[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == value[12].unicode() - '0';
}

PriceTagSymbology PriceTagBarcodes::resolve(std::optional<PriceTagBarcodeType> type, const QString& value) {
    if (type == PriceTagBarcodeType::ean13) {
        if (isValidEan13(value)) return PriceTagSymbology::ean13;
        Log::w(QStringLiteral("[PriceTag] barcode fallback to code128 value=%1 templateType=%2").arg(value, textForm(*type)));
    }
    return PriceTagSymbology::code128;
}

PriceTagBarcodeTextMetrics PriceTagBarcodes::textMetrics(const PriceTagPropertyEntity& element) {
    // Millimetres become pixels at 96 per inch. The caption, a gap of 2 and insets of 2 above and
    // below are added to the height, then all are shrunk by one factor so that they fit inside it.
    // A height of 25.4 mm with font size 26 gives 96 / (96 + 26 + 6) = 0.75, hence a font of 19.5
    // and a gap and inset of 1.5 each.
    const double h = element.heightMm * 96 / 25.4;
    const double f = element.fontSizePx > 0 ? element.fontSizePx : 16;
    const double total = h + f + 2 + 4;
    const double s = total > 0 ? h / total : 1;
    return {f * s, 2 * s, 2 * s};
}

double PriceTagBarcodes::fitTextSize(PriceTagSymbology symbology, const std::function<double(const QString&, double)>& measure,
                                     const QString& value, double /*height*/, double /*textGap*/, double baseSize, double width) {
    pdf::ZintVector symbol;
    try {
        // Only twelve digits are passed on, so values with and without a check digit are laid out
        // alike.
        symbol = symbology == PriceTagSymbology::ean13 ? pdf::zintEan13WithText(value.left(12)) : pdf::zintCode128WithText(value);
    } catch (...) {
        return baseSize;
    }
    if (symbol.size.width() <= 0) return baseSize;
    const double scale = width / symbol.size.width();
    double size = baseSize;
    for (const auto& piece : symbol.texts) {
        const double pieceWidth = piece.width * scale;
        if (pieceWidth <= 0 || piece.text.isEmpty()) continue;
        const double measured = measure(piece.text, baseSize);
        // Assumes text width grows in proportion to its size: a piece 60 wide whose text measures
        // 80 at size 10 allows 7.5. The smallest result wins, so all pieces share one size.
        if (measured > pieceWidth) size = std::min(size, pieceWidth * baseSize / measured);
    }
    return size;
}

// "Gilroy-Bold" is bold whatever the flags say. Italic exists only in Roboto and gives way to
// bold, and unknown or absent families use Roboto too.
PriceTagFace priceTagFaceOf(const PriceTagPropertyEntity& e) {
    const QString family = e.fontFamily.value_or(QString());
    if (family == QLatin1String("Gilroy-Bold")) return PriceTagFace::gilroyBold;
    if (family == QLatin1String("Gilroy-Medium") || family == QLatin1String("Gilroy")) {
        return e.isBold ? PriceTagFace::gilroyBold : PriceTagFace::gilroyMedium;
    }
    if (family == QLatin1String("Inter")) return e.isBold ? PriceTagFace::interBold : PriceTagFace::interRegular;
    if (e.isBold) return PriceTagFace::robotoBold;
    return e.isItalic ? PriceTagFace::robotoItalic : PriceTagFace::robotoRegular;
}

}  // namespace tovix::price_tags
