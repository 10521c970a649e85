#pragma once

// Customers: the upload of customers created offline, the pages of customer changes and the
// start of the cache bootstrap. Answers and the upload body convert on the background worker.

#include "tovix_client/customers/customers_records.h"
#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shared/responses/base_response.h"

namespace tovix::api::customers {

class CustomersApiClient {
public:
    virtual ~CustomersApiClient() = default;
    // POST "/v1/customer-offline?Tovix-Response-Channel=<channel>"; callers pass "HTTP"
    virtual QCoro::Task<CreateOfflineCustomersResponse> createOfflineCustomers(QString channel,
                                                                               CreateOfflineCustomersRequest upload) = 0;
    // GET "/v1/customers-list": "limit", then "last_update_date", "last_id", "with_deleted" unless null
    virtual QCoro::Task<CustomersResponse> getCustomerChanges(qint64 limit, std::optional<QString> lastUpdateDate = std::nullopt,
                                                              std::optional<QString> lastId = std::nullopt,
                                                              std::optional<bool> withDeleted = std::nullopt) = 0;
    // GET "/v1/customer/cache": the message is the correlation id of the websocket answer
    virtual QCoro::Task<BaseResponse> getCustomersCache() = 0;
};

class CustomersApiClientImpl final : public CustomersApiClient, private ApiClientBase {
public:
    CustomersApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<CreateOfflineCustomersResponse> createOfflineCustomers(QString channel, CreateOfflineCustomersRequest upload) override;
    QCoro::Task<CustomersResponse> getCustomerChanges(qint64 limit, std::optional<QString> lastUpdateDate = std::nullopt,
                                                      std::optional<QString> lastId = std::nullopt,
                                                      std::optional<bool> withDeleted = std::nullopt) override;
    QCoro::Task<BaseResponse> getCustomersCache() override;
};

}  // namespace tovix::api::customers
