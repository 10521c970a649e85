#pragma once

// The order endpoints: the upload of orders made at the cash desk, their edit and deletion,
// the payment precheck, the paged order search, the order cache bootstrap and the device's
// order-number prefix. Answers and the two record bodies convert on the background worker.
// Path ids go in as one percent-encoded segment each; an empty id is refused before sending.

#include "tovix_client/orders/offline_order_records.h"
#include "tovix_client/orders/order_edit_records.h"
#include "tovix_client/orders/orders_records.h"
#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shared/responses/base_response.h"

namespace tovix::api::orders {

class OrdersApiClient {
public:
    virtual ~OrdersApiClient() = default;
    // POST "/v2/order-offline" with "Tovix-Response-Channel" = the given channel (callers pass "HTTP")
    virtual QCoro::Task<CreateOfflineOrdersResponse> orderOffline(QString responseChannel, OfflineOrderRequest request) = 0;
    // PUT "/v2/order/{id}" with a copy of the body
    virtual QCoro::Task<BaseResponse> editOrder(QString id, Json body) = 0;
    // DELETE "/v2/order/{id}"
    virtual QCoro::Task<BaseResponse> deleteOrder(QString id) = 0;
    // POST "/v1/order-precheck/{id}"; the answer body is not read
    virtual QCoro::Task<void> orderPrecheck(QString id, OrderPrecheckRequest request) = 0;
    // GET "/v3/order-search": "company_id", "page", "limit", "start_date", "end_date", "last_update",
    // "with_deleted"; null ones are left out
    virtual QCoro::Task<OrderSearchResponse> searchOrders(std::optional<QString> companyId, qint64 page, qint64 limit,
                                                          std::optional<QString> startDate, std::optional<QString> endDate,
                                                          std::optional<QString> lastUpdate, std::optional<QString> withDeleted) = 0;
    // GET "/v2/order-by-date-with-items/cache"
    virtual QCoro::Task<BaseResponse> getOrdersCache() = 0;
    // GET "/v1/order-number-prefix/{deviceId}"
    virtual QCoro::Task<PrefixResponse> getOrderPrefix(QString deviceId) = 0;
};

class OrdersApiClientImpl final : public OrdersApiClient, private ApiClientBase {
public:
    OrdersApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<CreateOfflineOrdersResponse> orderOffline(QString responseChannel, OfflineOrderRequest request) override;
    QCoro::Task<BaseResponse> editOrder(QString id, Json body) override;
    QCoro::Task<BaseResponse> deleteOrder(QString id) override;
    QCoro::Task<void> orderPrecheck(QString id, OrderPrecheckRequest request) override;
    QCoro::Task<OrderSearchResponse> searchOrders(std::optional<QString> companyId, qint64 page, qint64 limit,
                                                  std::optional<QString> startDate, std::optional<QString> endDate,
                                                  std::optional<QString> lastUpdate, std::optional<QString> withDeleted) override;
    QCoro::Task<BaseResponse> getOrdersCache() override;
    QCoro::Task<PrefixResponse> getOrderPrefix(QString deviceId) override;
};

}  // namespace tovix::api::orders
