/*
 * Binds the catalogue records to their JSON fields and supplies the conversion functions the
 * client hands to its requests.
 */
#include "tovix_client/applications/applications_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::applications {

// The list names every field of the struct, in the same order; keep both in step when adding one.
API_DESCRIBE(ApplicationDto, id, sessionId, language, name, phoneNumbers, email, site, shortDescription, fullDescription, image,
             price, priceInfo, priceCurrency, trialDaysLimit, createdBy, category, footerInstallInfo, eventActivate, eventEdit,
             eventDeactivate, status, createdAt, deletedAt, appCompanyStatus, appActivateDate)
API_DESCRIBE(ApplicationsResponse, applications)
API_DESCRIBE(ActivateApplicationRequest, applicationId)

API_DEFINE_RECORD(ApplicationDto)
API_DEFINE_VALUE(ApplicationsResponse)
API_DEFINE_REQUEST(ActivateApplicationRequest)

ApplicationsResponse ApplicationsResponse::fromJson(const Json& json) {
    // "count" has no field in the struct, so its kind is checked separately here, before the
    // conversion. The value itself is then dropped.
    records::checkKinds(json, {{"count", records::Kind::number}});
    return ::tovix::fromJson<ApplicationsResponse>(json);
}

ApplicationsResponse deserializeApplicationsResponse(const Json& json) { return ApplicationsResponse::fromJson(json); }
Json serializeActivateApplicationRequest(const ActivateApplicationRequest& request) { return request.toJson(); }

}  // namespace tovix::api::applications
