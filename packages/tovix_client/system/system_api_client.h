#pragma once

// The server's current UTC time. The answer converts on the background worker.

#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/system/system_records.h"

namespace tovix::api::system {

class SystemApiClient {
public:
    virtual ~SystemApiClient() = default;
    // GET "/v1/system/current-utc-time"
    virtual QCoro::Task<ServerUtcTimeResponse> getServerUtcTime() = 0;
};

class SystemApiClientImpl final : public SystemApiClient, private ApiClientBase {
public:
    SystemApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<ServerUtcTimeResponse> getServerUtcTime() override;
};

}  // namespace tovix::api::system
