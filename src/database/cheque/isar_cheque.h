/*
 * Declares a template as one nested value: IsarCheque holds a list of ChequeItem, each of which
 * may hold a ChequeOption, and may hold one ChequeLogoImage. Only the outer record has a key, so
 * the nested parts are read and written with it. Each type is followed by its field list, inner
 * types before those that contain them.
 */
#pragma once

// The company's receipt templates as earlier releases kept them, with their items, each item's
// block option and the logo's placement.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct ChequeOption {
    std::optional<QString> id;
    std::optional<QString> blockType;
    std::optional<QString> name;
    // The option has its own sequence number, separate from that of the item holding it.
    std::optional<qint64> sequenceNumber;
    bool operator==(const ChequeOption&) const = default;
};
TOVIX_LEGACY_VALUE(ChequeOption, id, blockType, name, sequenceNumber)

struct ChequeItem {
    std::optional<QString> id;
    std::optional<QString> chequeId;
    std::optional<QString> chequeOptionId;
    std::optional<QString> productCharacteristicId;
    // A full copy of the option sits beside chequeOptionId; nothing in this type keeps the two in
    // agreement.
    std::optional<ChequeOption> chequeOption;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isActive;
    bool operator==(const ChequeItem&) const = default;
};
TOVIX_LEGACY_VALUE(ChequeItem, id, chequeId, chequeOptionId, productCharacteristicId, chequeOption, sequenceNumber, isActive)

struct ChequeLogoImage {
    std::optional<QString> id;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    // The size, axes and rotation here belong to the image object; the cheque has fields of the
    // same names, stored separately.
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<double> containerHeight;
    bool operator==(const ChequeLogoImage&) const = default;
};
TOVIX_LEGACY_VALUE(ChequeLogoImage, id, fileUrl, fileName, width, height, xAxis, yAxis, rotation, containerHeight)

struct IsarCheque {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    std::optional<QString> logoUrl;
    std::optional<ChequeLogoImage> logoImage;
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
    // An unset list and an empty one are different values and compare unequal.
    std::optional<QList<ChequeItem>> chequeItems;
    std::optional<bool> hasBarCode;
    std::optional<bool> isDefault;

    // Derived from the id alone, so changing any other field leaves the cheque under the same key.
    qint64 isarId() const { return textKey(id); }
    bool operator==(const IsarCheque&) const = default;
};
TOVIX_LEGACY_VALUE(IsarCheque, id, name, companyId, hasLogo, logo, logoUrl, logoImage, width, length, alignmentType, xAxis,
                   yAxis, rotation, hasInformationBlock, hasAdditionalInfo, hasLowerBlock, displayText, chequeItems,
                   hasBarCode, isDefault)

inline LegacyCollection<IsarCheque> isarCheques(LegacyObjectStore& store) { return LegacyCollection<IsarCheque>(store); }

}  // namespace tovix::legacy
