#pragma once

// The price-tag template as printing reads it: a label of a fixed size in millimetres with
// positioned elements, each naming the product value it shows. Products come from the catalogue.

#include "core/value/value.h"
#include "features/catalog/domain/entities/price_tag_product_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix::price_tags {

using catalog::PriceTagProductEntity;
using catalog::PriceTagShopPriceEntity;

enum class PriceTagBarcodeType { ean13,
                                 code128 };
enum class PriceTagAlignment { left,
                               center,
                               right };
enum class PriceTagPropertyType { text,
                                  barcode,
                                  customField,
                                  image,
                                  unknown };
enum class PriceTagDiscountType { percentage,
                                  fixedPrice };

// Exchange texts (what the server sends and the table keeps) and their readers. Unknown texts
// never fail: they read as none, left, unknown and fixedPrice.
QString exchangeText(PriceTagBarcodeType v);
QString exchangeText(PriceTagAlignment v);
QString exchangeText(PriceTagPropertyType v);
QString exchangeText(PriceTagDiscountType v);
std::optional<PriceTagBarcodeType> parsePriceTagBarcodeType(const std::optional<QString>& text);
PriceTagAlignment parsePriceTagAlignment(const std::optional<QString>& text);
PriceTagPropertyType parsePriceTagPropertyType(const std::optional<QString>& text);
PriceTagDiscountType parsePriceTagDiscountType(const std::optional<QString>& text);
// "PriceTagBarcodeType.ean13" and the like, for log lines.
QString textForm(PriceTagBarcodeType v);

struct PriceTagPropertyEntity {
    QString key;
    PriceTagPropertyType type = PriceTagPropertyType::unknown;
    double xMm = 0;
    double yMm = 0;
    double widthMm = 0;
    double heightMm = 0;
    double fontSizePx = 12;
    std::optional<QString> fontFamily;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    bool isLineThrough = false;
    bool isQrCode = false;
    PriceTagAlignment alignment = PriceTagAlignment::left;
    double rotationDegrees = 0;
    std::optional<QString> imageUrl;
    bool operator==(const PriceTagPropertyEntity&) const = default;
};

struct PriceTagTemplateEntity {
    QString id;
    QString name;
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::optional<PriceTagBarcodeType> barcodeType;
    QList<PriceTagPropertyEntity> properties;
    bool operator==(const PriceTagTemplateEntity&) const = default;

    bool hasLayout() const { return widthMm.has_value() && heightMm.has_value(); }
    // Both sizes known and above zero: the template can be drawn and printed.
    bool hasUsableSize() const { return hasLayout() && *widthMm > 0 && *heightMm > 0; }
};

// The discount kind of a catalogue product's shop price ("percent" from the catalogue's reader).
PriceTagDiscountType discountTypeOf(const PriceTagShopPriceEntity& price);

}  // namespace tovix::price_tags

namespace tovix::price_tags {
TOVIX_ENUM(PriceTagBarcodeType, ean13, code128)
TOVIX_ENUM(PriceTagAlignment, left, center, right)
TOVIX_ENUM(PriceTagPropertyType, text, barcode, customField, image, unknown)
TOVIX_ENUM(PriceTagDiscountType, percentage, fixedPrice)
TOVIX_VALUE(PriceTagPropertyEntity, key, type, xMm, yMm, widthMm, heightMm, fontSizePx, fontFamily, isBold, isItalic, isUnderlined,
            isLineThrough, isQrCode, alignment, rotationDegrees, imageUrl)
TOVIX_VALUE(PriceTagTemplateEntity, id, name, widthMm, heightMm, barcodeType, properties)
}  // namespace tovix::price_tags
