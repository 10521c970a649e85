/*
 * Declares the shop record and the two types embedded in it: an IsarShop holds its WorkingHour and
 * CashBox lists by value, so a copy of a shop carries them along. isarShops() gives the typed
 * collection over a store, and isarId() the key of a record. Every field is a std::optional, so
 * absent stays distinct from empty text, zero or false.
 */
#pragma once

// The company's shops as earlier releases kept them, with their opening hours and cash boxes.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct CashBox {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    std::optional<qint64> ePos;
    std::optional<qint64> webKassa;
    bool operator==(const CashBox&) const = default;
};
TOVIX_LEGACY_VALUE(CashBox, id, name, isActive, ePos, webKassa)

struct WorkingHour {
    std::optional<QString> id;
    std::optional<QString> shopId;
    std::optional<qint64> weekDay;
    // Times are text and compare as text: "9:00" and "09:00" are unequal.
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> isActive;
    bool operator==(const WorkingHour&) const = default;
};
TOVIX_LEGACY_VALUE(WorkingHour, id, shopId, weekDay, startTime, endTime, isActive)

struct IsarShop {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<double> quadrature;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<QString> facebook;
    std::optional<QString> instagram;
    std::optional<QString> telegram;
    std::optional<QString> website;
    std::optional<bool> hasUniqueDetails;
    std::optional<QList<WorkingHour>> workingHours;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<QList<CashBox>> cashBoxes;
    // Stored beside the list, not taken from it: adding to cashBoxes leaves this count as it was.
    std::optional<qint64> cashBoxesCount;
    std::optional<QString> color;
    std::optional<QString> nds;
    std::optional<QString> inn;
    std::optional<QString> companyInn;

    // The key depends on id alone, so two shops with one id share a key even where operator==
    // finds them different.
    qint64 isarId() const { return textKey(id); }
    bool operator==(const IsarShop&) const = default;
};
TOVIX_LEGACY_VALUE(IsarShop, id, companyId, name, chequeId, quadrature, phoneNumbers, facebook, instagram, telegram, website,
                   hasUniqueDetails, workingHours, legalName, address, legalCountryId, postcode, cashBoxes, cashBoxesCount,
                   color, nds, inn, companyInn)

inline LegacyCollection<IsarShop> isarShops(LegacyObjectStore& store) { return LegacyCollection<IsarShop>(store); }

}  // namespace tovix::legacy
