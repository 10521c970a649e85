#include "tovix_client/customers/customers_api_client.h"

namespace tovix::api::customers {

CustomersApiClientImpl::CustomersApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                               std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<CreateOfflineCustomersResponse> CustomersApiClientImpl::createOfflineCustomers(QString channel,
                                                                                           CreateOfflineCustomersRequest upload) {
    auto encoding = encode(std::move(upload), &serializeCreateOfflineCustomersRequest, Conversion::background);
    const Json body = co_await std::move(encoding);
    ApiQuery query;
    query.add(QString::fromLatin1(kResponseChannelKey), channel);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v1/customer-offline"), body, std::move(query)),
                          &deserializeCreateOfflineCustomersResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<CustomersResponse> CustomersApiClientImpl::getCustomerChanges(qint64 limit, std::optional<QString> lastUpdateDate,
                                                                          std::optional<QString> lastId,
                                                                          std::optional<bool> withDeleted) {
    ApiQuery query;
    query.add(QStringLiteral("limit"), limit)
        .addUnlessNull(QStringLiteral("last_update_date"), lastUpdateDate)
        .addUnlessNull(QStringLiteral("last_id"), lastId)
        .addUnlessNull(QStringLiteral("with_deleted"), withDeleted);
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/customers-list"), std::move(query)),
                          &deserializeCustomersResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<BaseResponse> CustomersApiClientImpl::getCustomersCache() {
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/customer/cache")), &deserializeBaseResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::customers
