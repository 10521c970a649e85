/*
 * Describes the price-tag records for JSON conversion and lets a tag write its properties out as
 * one JSON text.
 */
#include "tovix_client/price_tag/price_tag_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::price_tag {

API_DESCRIBE(PriceTagSummaryDto, id, name)
API_DESCRIBE(PriceTagsResponse, priceTags)
API_DESCRIBE(PriceTagPropertyDto, id, name, type, xAxis, yAxis, width, length, fontSize, fontFamily, isBold, isItalic, isUnderlined,
             isLineThrough, isQrCode, alignmentType, rotation, image)
API_DESCRIBE(PriceTagDto, id, name, width, length, barcodeType, properties)

API_DEFINE_ANSWER(PriceTagSummaryDto)
API_DEFINE_ANSWER(PriceTagsResponse)
API_DEFINE_RECORD(PriceTagPropertyDto)
API_DEFINE_RECORD(PriceTagDto)

QString PriceTagDto::encodeProperties() const {
    // Starting from an explicit array makes a tag without properties give "[]"; a default Json
    // would give "null".
    Json list = Json::array();
    for (const auto& p : properties) list.push_back(p.toJson());
    // Without an indent argument dump writes compact text on one line.
    return QString::fromStdString(list.dump());
}

}  // namespace tovix::api::price_tag
