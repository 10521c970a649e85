#pragma once

#include "core/value/value.h"

namespace tovix {

// Placement of the logo image on a receipt template.
struct ChequeLogoImageEntity {
    std::optional<QString> id;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<Number> width;
    std::optional<Number> height;
    std::optional<Number> xAxis;
    std::optional<Number> yAxis;
    std::optional<Number> rotation;  // degrees
    std::optional<Number> containerHeight;

    bool operator==(const ChequeLogoImageEntity&) const = default;
};
TOVIX_VALUE(ChequeLogoImageEntity, id, fileUrl, fileName, width, height, xAxis, yAxis, rotation, containerHeight)

// The logo placement as numbers for the receipt layout; an absent value counts as 0.
double imageWidth(const ChequeLogoImageEntity& logo);
double imageHeight(const ChequeLogoImageEntity& logo);
double imageX(const ChequeLogoImageEntity& logo);
double imageY(const ChequeLogoImageEntity& logo);
double imageRotation(const ChequeLogoImageEntity& logo);
// True when the logo has a width and a height above 0.
bool hasPlacement(const ChequeLogoImageEntity& logo);
// Height of the logo's box: the container height when above 0, else 144, kept within 72..288.
double boxHeight(const ChequeLogoImageEntity& logo);

// One receipt line option that the server defines (the shop-name line, the Facebook line, ...).
struct ChequeOptionEntity {
    std::optional<QString> id;
    std::optional<QString> blockType;
    std::optional<QString> name;
    std::optional<int> sequenceNumber;

    bool operator==(const ChequeOptionEntity&) const = default;
};
TOVIX_VALUE(ChequeOptionEntity, id, blockType, name, sequenceNumber)

// An option as switched on or off in one template. Not a value: templates hold their items by
// identity, and the receipt layout records the text it computed for the line in `value`.
struct ChequeItemEntity {
    std::optional<QString> optionId;
    std::optional<ChequeOptionEntity> option;
    std::optional<bool> isActive;
    std::optional<QString> value;
};
TOVIX_VALUE(ChequeItemEntity, optionId, option, isActive, value)

// A receipt template: what a printed or on-screen receipt shows.
struct ChequeEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    std::optional<QString> logoUrl;
    std::optional<ChequeLogoImageEntity> logoImage;
    std::optional<Number> width;
    std::optional<Number> length;
    std::optional<QString> alignmentType;
    std::optional<Number> xAxis;
    std::optional<Number> yAxis;
    std::optional<Number> rotation;
    std::optional<bool> hasInformationBlock;
    std::optional<bool> hasAdditionalInfo;
    std::optional<bool> hasLowerBlock;
    std::optional<QString> displayText;
    QList<std::shared_ptr<ChequeItemEntity>> chequeItems;  // compared by identity
    std::optional<bool> hasBarCode;
    std::optional<bool> isDefault;

    bool operator==(const ChequeEntity&) const = default;
};
TOVIX_VALUE(ChequeEntity, id, name, companyId, hasLogo, logo, logoUrl, logoImage, width, length, alignmentType, xAxis,
            yAxis, rotation, hasInformationBlock, hasAdditionalInfo, hasLowerBlock, displayText, chequeItems, hasBarCode,
            isDefault)

}  // namespace tovix
