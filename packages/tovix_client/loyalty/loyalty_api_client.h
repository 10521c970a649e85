#pragma once

// The company's loyalty program; the answer converts on the background worker.

#include "tovix_client/loyalty/loyalty_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::loyalty {

class LoyaltyApiClient {
public:
    virtual ~LoyaltyApiClient() = default;
    // GET "/v1/loyalty-program"
    virtual QCoro::Task<LoyaltyProgramResponse> getLoyaltyProgram() = 0;
};

class LoyaltyApiClientImpl final : public LoyaltyApiClient, private ApiClientBase {
public:
    LoyaltyApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<LoyaltyProgramResponse> getLoyaltyProgram() override;
};

}  // namespace tovix::api::loyalty
