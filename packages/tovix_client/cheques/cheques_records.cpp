#include "tovix_client/cheques/cheques_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::cheques {

API_DESCRIBE(ChequeLogoImageDto, id, fileUrl, fileName, width, height, xAxis, yAxis, rotation, containerHeight)
API_DESCRIBE(ChequeOptionDto, id, blockType, name, sequenceNumber)
API_DESCRIBE(ChequeItemsDto, id, chequeId, chequeOptionId, productCharacteristicId, chequeOption, sequenceNumber, isActive)
API_DESCRIBE(ChequesDto, id, name, companyId, hasLogo, logo, logoUrl, logoImage, width, length, alignmentType, xAxis, yAxis,
             rotation, hasInformationBlock, hasAdditionalInfo, hasLowerBlock, displayText, chequeItems, hasBarCode, isDefault)
API_DESCRIBE(ChequeResponse, cheques, count)
API_VIA_LIST(ChequesDto, chequeItems, ChequeItemsDto)

API_DEFINE_RECORD(ChequeLogoImageDto)
API_DEFINE_RECORD(ChequeOptionDto)
API_DEFINE_READER(ChequeItemsDto)
API_DEFINE_WRITER_OMITTING_NULLS(ChequeItemsDto, "cheque_option")
API_DEFINE_VALUE(ChequeItemsDto)
API_DEFINE_READER(ChequesDto)
API_DEFINE_WRITER_OMITTING_NULLS(ChequesDto, "logo_image", "cheque_items")
API_DEFINE_VALUE(ChequesDto)
API_DEFINE_ANSWER(ChequeResponse)

QString ChequesDto::logoDownloadUrl() const {
    if (logoImage && logoImage->fileUrl && !logoImage->fileUrl->isEmpty()) return *logoImage->fileUrl;
    return logoUrl.value_or(QString());
}

ChequeResponse deserializeChequeResponse(const Json& json) { return ChequeResponse::fromJson(json); }

}  // namespace tovix::api::cheques
