#include "tovix_client/shops/shops_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::shops {

API_DESCRIBE(CashBoxesDto, id, name, isActive, ePos, webKassa)
API_TRUNC(CashBoxesDto, ePos)
API_TRUNC(CashBoxesDto, webKassa)
API_DESCRIBE(WorkingHoursDto, id, shopId, weekDay, startTime, endTime, isActive)
API_DESCRIBE(ShopDto, id, companyId, name, chequeId, quadrature, phoneNumbers, facebook, instagram, telegram, website,
             hasUniqueDetails, workingHours, legalName, address, legalCountryId, postcode, cashBoxes, cashBoxesCount, color, nds,
             inn, companyInn)
API_DESCRIBE(ShopsResponse, count, shops)

API_DEFINE_RECORD(CashBoxesDto)
API_DEFINE_RECORD(WorkingHoursDto)
API_DEFINE_READER(ShopDto)
API_DEFINE_WRITER_OMITTING_NULLS(ShopDto, "working_hours", "cash_boxes")
API_DEFINE_VALUE(ShopDto)
API_DEFINE_ANSWER(ShopsResponse)

bool ShopDto::hasFiscalCashBox() const {
    if (!cashBoxes) return false;
    for (const auto& box : *cashBoxes) {
        if (box.isFiscal()) return true;
    }
    return false;
}

ShopsResponse deserializeShopsResponse(const Json& json) { return ShopsResponse::fromJson(json); }

}  // namespace tovix::api::shops
