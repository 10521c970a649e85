#pragma once

// The company's shops with their cash boxes, working hours and legal details. The answer
// converts on the background worker.

#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shops/shops_records.h"

namespace tovix::api::shops {

class ShopsApiClient {
public:
    virtual ~ShopsApiClient() = default;
    // GET "/v1/shop": "only_allowed", then "limit", both always sent
    virtual QCoro::Task<ShopsResponse> getShops(bool onlyAllowed, qint64 limit) = 0;
};

class ShopsApiClientImpl final : public ShopsApiClient, private ApiClientBase {
public:
    ShopsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<ShopsResponse> getShops(bool onlyAllowed, qint64 limit) override;
};

}  // namespace tovix::api::shops
