#pragma once

// Records of the shops area: the full shop with its cash boxes and working hours.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::shops {

struct CashBoxesDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    std::optional<qint64> ePos;      // 1: the fiscal module is active
    std::optional<qint64> webKassa;  // 1: the web cash register is active
    TOVIX_API_RECORD(CashBoxesDto)

    bool isFiscal() const { return ePos == 1 || webKassa == 1; }
};

struct WorkingHoursDto {
    std::optional<QString> id;
    std::optional<QString> shopId;
    std::optional<Number> weekDay;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> isActive;
    TOVIX_API_RECORD(WorkingHoursDto)
};

// The shops area's full shop (not the users area's shop reference).
struct ShopDto {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<Number> quadrature;
    QList<QString> phoneNumbers;  // empty when absent or null
    std::optional<QString> facebook;
    std::optional<QString> instagram;
    std::optional<QString> telegram;
    std::optional<QString> website;
    std::optional<bool> hasUniqueDetails;
    std::optional<QList<WorkingHoursDto>> workingHours;  // left out when null
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<QList<CashBoxesDto>> cashBoxes;  // left out when null
    std::optional<Number> cashBoxesCount;
    std::optional<QString> color;
    std::optional<QString> nds;
    std::optional<QString> inn;
    std::optional<QString> companyInn;
    TOVIX_API_RECORD(ShopDto)

    // Fiscal receipts: at least one cash box with an active fiscal flag.
    bool hasFiscalCashBox() const;
};

struct ShopsResponse {
    std::optional<Number> count;
    std::optional<QList<ShopDto>> shops;
    TOVIX_API_ANSWER(ShopsResponse)
};

ShopsResponse deserializeShopsResponse(const Json& json);

}  // namespace tovix::api::shops
