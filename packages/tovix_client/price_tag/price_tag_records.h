#pragma once

// Records of the price-tag templates. A template's elements are stored locally as the compact
// JSON text of encodeProperties and read back element by element.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::price_tag {

struct PriceTagSummaryDto {
    QString id;    // empty when absent or null
    QString name;  // empty when absent or null
    TOVIX_API_ANSWER(PriceTagSummaryDto)
};

struct PriceTagsResponse {
    QList<PriceTagSummaryDto> priceTags;  // empty when absent or null
    TOVIX_API_ANSWER(PriceTagsResponse)
};

struct PriceTagPropertyDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> width;
    std::optional<double> length;
    std::optional<double> fontSize;
    std::optional<QString> fontFamily;
    std::optional<bool> isBold;
    std::optional<bool> isItalic;
    std::optional<bool> isUnderlined;
    std::optional<bool> isLineThrough;
    std::optional<bool> isQrCode;
    std::optional<QString> alignmentType;
    std::optional<double> rotation;
    std::optional<QString> image;
    TOVIX_API_RECORD(PriceTagPropertyDto)
};

struct PriceTagDto {
    QString id;                    // empty when absent or null
    QString name;                  // empty when absent or null
    std::optional<double> width;   // millimetres
    std::optional<double> length;  // millimetres
    std::optional<QString> barcodeType;
    QList<PriceTagPropertyDto> properties;  // empty when absent or null
    TOVIX_API_RECORD(PriceTagDto)

    // The elements as one compact JSON array text ("[]" for none).
    QString encodeProperties() const;
};

}  // namespace tovix::api::price_tag
