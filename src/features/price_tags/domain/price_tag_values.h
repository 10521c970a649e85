#pragma once

// What a price-tag element shows for a product, which barcode it is drawn as, and the sizes of
// a barcode's human-readable line. The PDF layout and the on-screen canvas share these rules.

#include "features/price_tags/domain/price_tag_entities.h"

#include <functional>

namespace tovix::price_tags {

class PriceTagValueResolver {
public:
    // The element's text for the product in the shop, money in `currency`.
    static QString resolve(const QString& currency, const PriceTagProductEntity& product, const PriceTagPropertyEntity& element,
                           const QString& shopId);
};

enum class PriceTagSymbology { ean13,
                               code128 };

struct PriceTagBarcodeTextMetrics {
    double fontSizePx = 0;
    double textGapPx = 0;
    double verticalInsetPx = 0;
};

struct PriceTagBarcodes {
    // 12 digits, or 13 whose last is the right check digit.
    static bool isValidEan13(const QString& value);
    // EAN-13 only when the template asks for it and the value is valid (else logged).
    static PriceTagSymbology resolve(std::optional<PriceTagBarcodeType> type, const QString& value);
    static PriceTagBarcodeTextMetrics textMetrics(const PriceTagPropertyEntity& element);
    // The largest size up to `baseSize` at which every text piece of the barcode laid out at
    // `width` fits its piece; `baseSize` when the value cannot be laid out.
    static double fitTextSize(PriceTagSymbology symbology, const std::function<double(const QString&, double)>& measure,
                              const QString& value, double height, double textGap, double baseSize, double width);
};

// The seven faces of the labels.
enum class PriceTagFace { gilroyBold,
                          gilroyMedium,
                          interRegular,
                          interBold,
                          robotoRegular,
                          robotoBold,
                          robotoItalic };
PriceTagFace priceTagFaceOf(const PriceTagPropertyEntity& element);

}  // namespace tovix::price_tags
