#pragma once

#include "core/value/value.h"

namespace tovix {

// A fiscal channel of a cash box, on or off.
enum class Status { active,
                    inactive };
TOVIX_ENUM(Status, active, inactive)

// The server's integer form of a Status: exactly the number 1 is active; anything else, null
// and a missing key included, is inactive. Written back as 1 or 0.
struct StatusIntConverter {
    static Status fromJson(const Json& j);
    static Json toJson(Status s);
};

// A cash box (till) of a shop with its two fiscal channels.
struct ShopCashBoxEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    Status ePos = Status::inactive;
    Status webKassa = Status::inactive;

    bool operator==(const ShopCashBoxEntity&) const = default;
};
TOVIX_VALUE(ShopCashBoxEntity, id, name, isActive, ePos, webKassa)
TOVIX_JSON_CONVERTER(ShopCashBoxEntity, ePos, StatusIntConverter)
TOVIX_JSON_CONVERTER(ShopCashBoxEntity, webKassa, StatusIntConverter)

// One line of a shop's opening hours. Written to JSON, never read back from it.
struct WorkingHourEntity {
    std::optional<QString> id;
    std::optional<QString> shopId;
    std::optional<int> weekDay;  // 1 Monday .. 7 Sunday
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> isActive;

    bool operator==(const WorkingHourEntity&) const = default;
};
TOVIX_VALUE(WorkingHourEntity, id, shopId, weekDay, startTime, endTime, isActive)

struct ShopEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<Number> quadrature;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<QString> facebook;
    std::optional<QString> instagram;
    std::optional<QString> telegram;
    std::optional<QString> website;
    std::optional<bool> hasUniqueDetails;
    std::optional<QList<WorkingHourEntity>> workingHours;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<QList<ShopCashBoxEntity>> cashBoxes;
    std::optional<Number> cashBoxesCount;
    std::optional<QString> color;
    std::optional<QString> nds;  // VAT rate as text; "99" means none
    std::optional<QString> inn;
    std::optional<QString> companyInn;

    bool operator==(const ShopEntity&) const = default;
};
TOVIX_VALUE(ShopEntity, id, companyId, name, chequeId, quadrature, phoneNumbers, facebook, instagram, telegram, website,
            hasUniqueDetails, workingHours, legalName, address, legalCountryId, postcode, cashBoxes, cashBoxesCount, color,
            nds, inn, companyInn)
// Opening hours are not kept in the persisted form.
TOVIX_JSON_OMIT(ShopEntity, workingHours)

}  // namespace tovix
