/*
 * Turns server records and stored rows into template entities, both through the same per-element
 * conversion. Stored text first goes through decodeProperties, which rebuilds element records from
 * JSON before they are converted. A stored row whose elements fail to decode still comes back, but
 * with only its id and name, so hasLayout() is false and the repository fetches the template
 * again.
 */
#include "features/price_tags/data/price_tag_mapper.h"

#include "core/debugging/log.h"

namespace tovix::price_tags {

// The record's name becomes the key that the value resolver looks up, and its length becomes the
// height. Absent numbers become 0, except the font size, which becomes 12.
PriceTagPropertyEntity toEntity(const api::price_tag::PriceTagPropertyDto& dto) {
    PriceTagPropertyEntity p;
    p.key = dto.name.value_or(QString());
    p.type = parsePriceTagPropertyType(dto.type);
    p.xMm = dto.xAxis.value_or(0);
    p.yMm = dto.yAxis.value_or(0);
    p.widthMm = dto.width.value_or(0);
    p.heightMm = dto.length.value_or(0);
    p.fontSizePx = dto.fontSize.value_or(12);
    p.fontFamily = dto.fontFamily;
    p.isBold = dto.isBold.value_or(false);
    p.isItalic = dto.isItalic.value_or(false);
    p.isUnderlined = dto.isUnderlined.value_or(false);
    p.isLineThrough = dto.isLineThrough.value_or(false);
    p.isQrCode = dto.isQrCode.value_or(false);
    p.alignment = parsePriceTagAlignment(dto.alignmentType);
    p.rotationDegrees = dto.rotation.value_or(0);
    p.imageUrl = dto.image;
    return p;
}

PriceTagTemplateEntity toEntity(const api::price_tag::PriceTagDto& dto) {
    PriceTagTemplateEntity t;
    t.id = dto.id;
    t.name = dto.name;
    t.widthMm = dto.width;
    t.heightMm = dto.length;
    t.barcodeType = parsePriceTagBarcodeType(dto.barcodeType);
    for (const auto& p : dto.properties) t.properties.push_back(toEntity(p));
    return t;
}

// An exception from one element drops the whole list, since nothing is returned before the loop
// ends. "[]" gives an empty list, while "{}" throws.
std::optional<QList<PriceTagPropertyEntity>> decodeProperties(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return QList<PriceTagPropertyEntity>{};
    const Json json = Json::parse(text->toStdString());
    if (!json.is_array()) throw std::runtime_error("the stored elements are no JSON array");
    QList<PriceTagPropertyEntity> out;
    for (const auto& element : json) out.push_back(toEntity(api::price_tag::PriceTagPropertyDto::fromJson(element)));
    return out;
}

PriceTagTemplateEntity toEntity(const PriceTagTemplateTableData& row) {
    PriceTagTemplateEntity t;
    t.id = row.id;
    t.name = row.name;
    std::optional<QList<PriceTagPropertyEntity>> properties;
    try {
        properties = decodeProperties(row.propertiesJson);
    } catch (...) {
        Log::e(QStringLiteral("[PriceTag] cached layout decode failed id=") + row.id, LogError(std::current_exception()));
    }
    // Leaving before the sizes are copied keeps hasLayout() false even when the row has both.
    if (!properties) return t;
    t.widthMm = row.widthMm;
    t.heightMm = row.heightMm;
    t.barcodeType = parsePriceTagBarcodeType(row.barcodeType);
    t.properties = std::move(*properties);
    return t;
}

}  // namespace tovix::price_tags
