#pragma once

#include "core/value/value.h"

namespace tovix {

// An application (integration) of the vendor's catalogue, with whether the signed-in company
// has it active.
struct ApplicationEntity {
    QString id;
    std::optional<QString> sessionId;
    std::optional<QString> language;
    std::optional<QString> name;
    QList<QString> phoneNumbers;
    std::optional<QString> email;
    std::optional<QString> site;
    std::optional<QString> shortDescription;
    std::optional<QString> fullDescription;
    std::optional<QString> image;
    std::optional<double> price;
    std::optional<QString> priceInfo;
    std::optional<QString> priceCurrency;
    std::optional<int> trialDaysLimit;
    std::optional<QString> createdBy;
    std::optional<QString> category;
    std::optional<QString> footerInstallInfo;
    std::optional<QString> eventActivate;
    std::optional<QString> eventEdit;
    std::optional<QString> eventDeactivate;
    std::optional<int> status;
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    bool isCompanyStatusActive = false;
    std::optional<QString> appActivateDate;

    bool operator==(const ApplicationEntity&) const = default;
};
TOVIX_VALUE(ApplicationEntity, id, sessionId, language, name, phoneNumbers, email, site, shortDescription, fullDescription,
            image, price, priceInfo, priceCurrency, trialDaysLimit, createdBy, category, footerInstallInfo, eventActivate,
            eventEdit, eventDeactivate, status, createdAt, deletedAt, isCompanyStatusActive, appActivateDate)

// Whether the details page has a contact block: a phone number or a non-empty site.
inline bool hasContactInfo(const ApplicationEntity& app) {
    return !app.phoneNumbers.isEmpty() || !app.site.value_or(QString()).isEmpty();
}

}  // namespace tovix
