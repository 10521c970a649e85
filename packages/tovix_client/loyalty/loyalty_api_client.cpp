#include "tovix_client/loyalty/loyalty_api_client.h"

namespace tovix::api::loyalty {

LoyaltyApiClientImpl::LoyaltyApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                           std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<LoyaltyProgramResponse> LoyaltyApiClientImpl::getLoyaltyProgram() {
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/loyalty-program")), &deserializeLoyaltyProgramResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::loyalty
