#pragma once

// The applications catalogue and the activation of one application for the company. Answer and
// bodies convert on the background worker.

#include "tovix_client/applications/applications_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::applications {

class ApplicationsApiClient {
public:
    virtual ~ApplicationsApiClient() = default;
    // GET "/v1/application?limit=1000"
    virtual QCoro::Task<ApplicationsResponse> getApplications() = 0;
    // POST "/v1/application/activate"; the answer is ignored
    virtual QCoro::Task<void> activate(ActivateApplicationRequest activation) = 0;
    // POST "/v1/application/deactivate"; the answer is ignored
    virtual QCoro::Task<void> deactivate(ActivateApplicationRequest activation) = 0;
};

class ApplicationsApiClientImpl final : public ApplicationsApiClient, private ApiClientBase {
public:
    ApplicationsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<ApplicationsResponse> getApplications() override;
    QCoro::Task<void> activate(ActivateApplicationRequest activation) override;
    QCoro::Task<void> deactivate(ActivateApplicationRequest activation) override;

private:
    QCoro::Task<void> post(QString path, ActivateApplicationRequest activation);
};

}  // namespace tovix::api::applications
