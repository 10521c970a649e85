#pragma once

// The company's details as earlier releases kept them (the subdomain property is spelled
// "subdomen").

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarCompany {
    std::optional<QString> id;
    std::optional<QString> countryId;
    std::optional<QString> timeZoneId;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<QString> inn;
    std::optional<QString> mfo;
    std::optional<QString> subdomen;
    std::optional<bool> isActive;
    std::optional<QString> createdAt;
    std::optional<qint64> shopsCount;
    std::optional<QString> lastPurchaseDate;
    std::optional<QString> segmentId;
    std::optional<QString> segmentName;
    std::optional<bool> isBlocked;
    std::optional<QString> timeZoneName;
    std::optional<QString> timeZoneGmt;
    std::optional<bool> isPaid;
    std::optional<bool> isTest;
    std::optional<bool> loginFromWeb;
    std::optional<bool> financesEnabled;
    std::optional<QString> salesManager;
    std::optional<QString> serviceManager;
    std::optional<QString> linkToAmocrm;
    std::optional<QString> chargebeeClientId;

    qint64 isarId() const { return textKey(id); }
    bool operator==(const IsarCompany&) const = default;
};
TOVIX_LEGACY_VALUE(IsarCompany, id, countryId, timeZoneId, name, email, legalName, address, legalCountryId, postcode, inn, mfo,
                   subdomen, isActive, createdAt, shopsCount, lastPurchaseDate, segmentId, segmentName, isBlocked,
                   timeZoneName, timeZoneGmt, isPaid, isTest, loginFromWeb, financesEnabled, salesManager, serviceManager,
                   linkToAmocrm, chargebeeClientId)

inline LegacyCollection<IsarCompany> isarCompanys(LegacyObjectStore& store) { return LegacyCollection<IsarCompany>(store); }

}  // namespace tovix::legacy
