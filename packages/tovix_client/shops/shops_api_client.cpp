#include "tovix_client/shops/shops_api_client.h"

namespace tovix::api::shops {

ShopsApiClientImpl::ShopsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                       std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<ShopsResponse> ShopsApiClientImpl::getShops(bool onlyAllowed, qint64 limit) {
    ApiQuery query;
    query.add(QStringLiteral("only_allowed"), onlyAllowed).add(QStringLiteral("limit"), limit);
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/shop"), std::move(query)), &deserializeShopsResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::shops
