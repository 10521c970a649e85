#pragma once

// A receipt template with its option lines. The display text is the server's HTML, kept as
// text; whoever renders it loads no outside resource.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct ChequeLogoImageSnapshot {
    std::optional<QString> id;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<double> containerHeight;
    bool operator==(const ChequeLogoImageSnapshot&) const = default;
};
TOVIX_VALUE(ChequeLogoImageSnapshot, id, fileUrl, fileName, width, height, xAxis, yAxis, rotation, containerHeight)

struct ChequeOptionSnapshot {
    std::optional<QString> id;
    std::optional<QString> blockType;
    std::optional<QString> name;
    std::optional<qint64> sequenceNumber;
    bool operator==(const ChequeOptionSnapshot&) const = default;
};
TOVIX_VALUE(ChequeOptionSnapshot, id, blockType, name, sequenceNumber)

struct ChequeItemSnapshot {
    std::optional<QString> id;
    std::optional<QString> chequeOptionId;
    std::optional<QString> productCharacteristicId;
    std::optional<ChequeOptionSnapshot> chequeOption;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isActive;
    bool operator==(const ChequeItemSnapshot&) const = default;
};
TOVIX_VALUE(ChequeItemSnapshot, id, chequeOptionId, productCharacteristicId, chequeOption, sequenceNumber, isActive)

struct ChequeSnapshot {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    std::optional<QString> localLogoUrl;
    std::optional<ChequeLogoImageSnapshot> logoImage;
    std::optional<double> width;
    std::optional<double> length;
    std::optional<QString> alignmentType;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<bool> hasInformationBlock;
    std::optional<bool> hasAdditionalInfo;
    std::optional<bool> hasLowerBlock;
    std::optional<QString> displayText;
    QList<ChequeItemSnapshot> chequeItems;
    std::optional<bool> hasBarCode;
    std::optional<bool> isDefault;
    bool operator==(const ChequeSnapshot&) const = default;
};
TOVIX_VALUE(ChequeSnapshot, id, name, companyId, hasLogo, logo, localLogoUrl, logoImage, width, length, alignmentType, xAxis, yAxis,
            rotation, hasInformationBlock, hasAdditionalInfo, hasLowerBlock, displayText, chequeItems, hasBarCode, isDefault)

}  // namespace tovix
