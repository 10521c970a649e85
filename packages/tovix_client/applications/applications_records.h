/*
 * Holds the data exchanged with the applications endpoints: the catalogue answer with its entries,
 * and the one request body used for both activation and deactivation. The two free functions at
 * the end convert between these records and JSON for the client.
 */
#pragma once

// Records of the applications catalogue and its activation.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::applications {

// Apart from the phone list each field is optional, so a missing value can be told from an empty
// text or a zero. Test a field before reading it.
struct ApplicationDto {
    std::optional<QString> id;
    std::optional<QString> sessionId;
    std::optional<QString> language;
    std::optional<QString> name;
    QList<QString> phoneNumbers;  // empty when absent or null
    std::optional<QString> email;
    std::optional<QString> site;
    std::optional<QString> shortDescription;
    std::optional<QString> fullDescription;
    std::optional<QString> image;
    std::optional<Number> price;
    std::optional<QString> priceInfo;
    std::optional<QString> priceCurrency;
    std::optional<Number> trialDaysLimit;
    std::optional<QString> createdBy;
    std::optional<QString> category;
    std::optional<QString> footerInstallInfo;
    std::optional<QString> eventActivate;
    std::optional<QString> eventEdit;
    std::optional<QString> eventDeactivate;
    std::optional<Number> status;
    // The dates in this record stay as text; whoever compares or shows them has to parse them.
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    std::optional<Number> appCompanyStatus;  // 1: active for this company
    std::optional<QString> appActivateDate;
    TOVIX_API_RECORD(ApplicationDto)
};

struct ApplicationsResponse {
    // No value is different from an empty list, so test the optional before iterating.
    std::optional<QList<ApplicationDto>> applications;  // "count" is read and type-checked, not kept
    TOVIX_API_ANSWER(ApplicationsResponse)
};

struct ActivateApplicationRequest {
    // The same id field serves both directions; the path chosen by the client decides which one is
    // meant.
    std::optional<QString> applicationId;
    TOVIX_API_REQUEST(ActivateApplicationRequest)
};

ApplicationsResponse deserializeApplicationsResponse(const Json& json);
Json serializeActivateApplicationRequest(const ActivateApplicationRequest& request);

}  // namespace tovix::api::applications
