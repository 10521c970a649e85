/*
 * Declares a record of optional fields, the field list the legacy store works from, and an
 * accessor that opens the collection on a given store. The record's key is derived from its id, so
 * the id decides where it is stored.
 */
#pragma once

// The applications of the vendor's catalogue as earlier releases kept them, with the company's
// own state for each (appCompanyStatus 1: active for the company).

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarApplication {
    std::optional<QString> id;
    std::optional<QString> sessionId;
    std::optional<QString> language;
    std::optional<QString> name;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<QString> email;
    std::optional<QString> site;
    std::optional<QString> shortDescription;
    std::optional<QString> fullDescription;
    std::optional<QString> image;
    // Unset is distinct from 0.0, so a missing price can be told from a price of zero.
    std::optional<double> price;
    std::optional<QString> priceInfo;
    std::optional<QString> priceCurrency;
    std::optional<qint64> trialDaysLimit;
    std::optional<QString> createdBy;
    std::optional<QString> category;
    std::optional<QString> footerInstallInfo;
    std::optional<QString> eventActivate;
    std::optional<QString> eventEdit;
    std::optional<QString> eventDeactivate;
    std::optional<qint64> status;
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    std::optional<qint64> appCompanyStatus;
    std::optional<QString> appActivateDate;

    // The id is optional here, so the key goes through textKey rather than fastHash, which takes
    // plain text.
    qint64 isarId() const { return textKey(id); }
    // Compares every field; an unset text and an empty one are unequal.
    bool operator==(const IsarApplication&) const = default;
};
// A field added to the struct has to be named here as well.
TOVIX_LEGACY_VALUE(IsarApplication, id, sessionId, language, name, phoneNumbers, email, site, shortDescription,
                   fullDescription, image, price, priceInfo, priceCurrency, trialDaysLimit, createdBy, category,
                   footerInstallInfo, eventActivate, eventEdit, eventDeactivate, status, createdAt, deletedAt,
                   appCompanyStatus, appActivateDate)

inline LegacyCollection<IsarApplication> isarApplications(LegacyObjectStore& store) {
    return LegacyCollection<IsarApplication>(store);
}

}  // namespace tovix::legacy
