#include "tovix_client/system/system_api_client.h"

namespace tovix::api::system {

SystemApiClientImpl::SystemApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                         std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<ServerUtcTimeResponse> SystemApiClientImpl::getServerUtcTime() {
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/system/current-utc-time")),
                          &deserializeServerUtcTimeResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::system
