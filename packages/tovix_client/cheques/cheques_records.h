#pragma once

// Records of the receipt templates ("cheques").

#include "tovix_client/shared/api_record.h"

namespace tovix::api::cheques {

struct ChequeLogoImageDto {
    std::optional<QString> id;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<Number> width;
    std::optional<Number> height;
    std::optional<Number> xAxis;
    std::optional<Number> yAxis;
    std::optional<Number> rotation;
    std::optional<Number> containerHeight;
    TOVIX_API_RECORD(ChequeLogoImageDto)
};

struct ChequeOptionDto {
    std::optional<QString> id;
    std::optional<QString> blockType;
    std::optional<QString> name;
    std::optional<Number> sequenceNumber;
    TOVIX_API_RECORD(ChequeOptionDto)
};

struct ChequeItemsDto {
    std::optional<QString> id;
    std::optional<QString> chequeId;
    std::optional<QString> chequeOptionId;
    std::optional<QString> productCharacteristicId;
    std::optional<ChequeOptionDto> chequeOption;  // left out when null
    std::optional<Number> sequenceNumber;
    std::optional<bool> isActive;
    TOVIX_API_RECORD(ChequeItemsDto)
};

struct ChequesDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    std::optional<QString> logoUrl;
    std::optional<ChequeLogoImageDto> logoImage;  // left out when null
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
    std::optional<QList<ChequeItemsDto>> chequeItems;  // left out when null
    std::optional<bool> hasBarCode;
    std::optional<bool> isDefault;
    TOVIX_API_RECORD(ChequesDto)

    // The logo's download address: the image's file address when set, else "logo_url".
    QString logoDownloadUrl() const;
};

struct ChequeResponse {
    std::optional<QList<ChequesDto>> cheques;
    std::optional<Number> count;
    TOVIX_API_ANSWER(ChequeResponse)
};

ChequeResponse deserializeChequeResponse(const Json& json);

}  // namespace tovix::api::cheques
