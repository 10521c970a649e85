/*
 * Converts the template enums to and from the texts exchanged with the server and kept in the
 * table. Writers and readers are paired so that a written value reads back as the same value, even
 * where the text is empty. Barcode, alignment and discount texts are read in any letter case,
 * element kinds only as spelled. Catalogue prices use another spelling for percentages, which
 * discountTypeOf handles before falling back to the common reader.
 */
#include "features/price_tags/domain/price_tag_entities.h"

namespace tovix::price_tags {

QString exchangeText(PriceTagBarcodeType v) {
    return v == PriceTagBarcodeType::ean13 ? QStringLiteral("EAN13") : QStringLiteral("CODE128");
}

QString exchangeText(PriceTagAlignment v) {
    switch (v) {
    case PriceTagAlignment::left: return QStringLiteral("LEFT");
    case PriceTagAlignment::center: return QStringLiteral("CENTER");
    case PriceTagAlignment::right: return QStringLiteral("RIGHT");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new enumerator is not handled.
    return {};
}

QString exchangeText(PriceTagPropertyType v) {
    switch (v) {
    case PriceTagPropertyType::text: return QStringLiteral("text");
    case PriceTagPropertyType::barcode: return QStringLiteral("barcode");
    case PriceTagPropertyType::customField: return QStringLiteral("customField");
    case PriceTagPropertyType::image: return QStringLiteral("image");
    case PriceTagPropertyType::unknown: return {};
    }
    return {};
}

// A fixed price is written as an empty text, which parsePriceTagDiscountType reads back as
// fixedPrice.
QString exchangeText(PriceTagDiscountType v) {
    return v == PriceTagDiscountType::percentage ? QStringLiteral("PERCENTAGE") : QString();
}

// None is kept apart from code128 here, but PriceTagBarcodes::resolve draws both as Code 128. The
// difference is that only a failed EAN-13 request is logged.
std::optional<PriceTagBarcodeType> parsePriceTagBarcodeType(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString upper = text->toUpper();
    if (upper == QLatin1String("EAN13")) return PriceTagBarcodeType::ean13;
    if (upper == QLatin1String("CODE128")) return PriceTagBarcodeType::code128;
    return std::nullopt;
}

PriceTagAlignment parsePriceTagAlignment(const std::optional<QString>& text) {
    const QString upper = text.value_or(QString()).toUpper();
    if (upper == QLatin1String("CENTER")) return PriceTagAlignment::center;
    if (upper == QLatin1String("RIGHT")) return PriceTagAlignment::right;
    return PriceTagAlignment::left;
}

// "Text" or "BARCODE" therefore reads as unknown.
PriceTagPropertyType parsePriceTagPropertyType(const std::optional<QString>& text) {
    // Element kinds are compared with their case.
    const QString t = text.value_or(QString());
    if (t == QLatin1String("text")) return PriceTagPropertyType::text;
    if (t == QLatin1String("barcode")) return PriceTagPropertyType::barcode;
    if (t == QLatin1String("customField")) return PriceTagPropertyType::customField;
    if (t == QLatin1String("image")) return PriceTagPropertyType::image;
    return PriceTagPropertyType::unknown;
}

PriceTagDiscountType parsePriceTagDiscountType(const std::optional<QString>& text) {
    return text && text->toUpper() == QLatin1String("PERCENTAGE") ? PriceTagDiscountType::percentage : PriceTagDiscountType::fixedPrice;
}

QString textForm(PriceTagBarcodeType v) {
    return v == PriceTagBarcodeType::ean13 ? QStringLiteral("PriceTagBarcodeType.ean13") : QStringLiteral("PriceTagBarcodeType.code128");
}

// "percent" must match exactly, while the fallback ignores case: "percentage" is still a
// percentage, but "PERCENT" ends up as fixedPrice.
PriceTagDiscountType discountTypeOf(const PriceTagShopPriceEntity& price) {
    // The catalogue folds "PERCENTAGE" and its older spellings into "percent".
    if (price.discountType == QLatin1String("percent")) return PriceTagDiscountType::percentage;
    return parsePriceTagDiscountType(price.discountType);
}

}  // namespace tovix::price_tags
