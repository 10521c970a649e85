/*
 * Turns each order operation into one HTTP call built on the ApiClientBase helpers. Record bodies
 * are encoded and awaited first, then the request is built and sent, and the answer goes to the
 * deserializer passed along with it. The precheck is the exception, with no deserializer and no
 * result. The methods are coroutines taking their arguments by value, so ids and bodies stay alive
 * in the coroutine frame across each suspension.
 */
#include "tovix_client/orders/orders_api_client.h"

namespace tovix::api::orders {

namespace {
const QString kGet = QStringLiteral("GET");
// Used for edit and deletion only; the precheck builds its own path under /v1. An id "a/b" gives
// "/v2/order/a%2Fb", so a slash in an id cannot add a path level.
QString orderPath(const QString& id) { return QStringLiteral("/v2/order/") + pathSegment(id, "order id"); }
}  // namespace

OrdersApiClientImpl::OrdersApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                         std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<CreateOfflineOrdersResponse> OrdersApiClientImpl::orderOffline(QString responseChannel, OfflineOrderRequest request) {
    // The record is moved into the encoding and must not be read afterwards. Its name also hides
    // the request() helper that other methods call, so only jsonRequest is usable here by its
    // plain name.
    auto encoding = encode(std::move(request), &serializeOfflineOrderRequest, Conversion::background);
    // The finished JSON is needed to build the request, so an encoding that throws ends the call
    // before anything is sent.
    const Json body = co_await std::move(encoding);
    ApiQuery query;
    // The channel travels as a query parameter, not as an HTTP header, despite the look of its
    // key.
    query.add(QString::fromLatin1(kResponseChannelKey), responseChannel);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v2/order-offline"), body, std::move(query)),
                          &deserializeCreateOfflineOrdersResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

// The body is ready Json, so there is no encode step and no record type checks its shape; the
// caller must supply the fields that EditOrderRequest describes.
QCoro::Task<BaseResponse> OrdersApiClientImpl::editOrder(QString id, Json body) {
    const QString path = orderPath(id);
    auto fetching = fetch(jsonRequest(QStringLiteral("PUT"), path, body), &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<BaseResponse> OrdersApiClientImpl::deleteOrder(QString id) {
    const QString path = orderPath(id);
    auto fetching = fetch(request(QStringLiteral("DELETE"), path), &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

// The caller gets no BaseResponse to inspect, only completion or an exception.
QCoro::Task<void> OrdersApiClientImpl::orderPrecheck(QString id, OrderPrecheckRequest request) {
    const QString path = QStringLiteral("/v1/order-precheck/") + pathSegment(id, "order id");
    auto encoding = encode(std::move(request), &serializeOrderPrecheckRequest, Conversion::background);
    const Json body = co_await std::move(encoding);
    auto sending = sendIgnoringAnswer(jsonRequest(QStringLiteral("POST"), path, body));
    co_await std::move(sending);
}

QCoro::Task<OrderSearchResponse> OrdersApiClientImpl::searchOrders(std::optional<QString> companyId, qint64 page, qint64 limit,
                                                                   std::optional<QString> startDate, std::optional<QString> endDate,
                                                                   std::optional<QString> lastUpdate,
                                                                   std::optional<QString> withDeleted) {
    ApiQuery query;
    // Page and limit are sent on each search. With companyId "c1", page 1, limit 50 and the rest
    // null, the query holds just company_id=c1, page=1 and limit=50.
    query.addUnlessNull(QStringLiteral("company_id"), companyId)
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("limit"), limit)
        .addUnlessNull(QStringLiteral("start_date"), startDate)
        .addUnlessNull(QStringLiteral("end_date"), endDate)
        .addUnlessNull(QStringLiteral("last_update"), lastUpdate)
        .addUnlessNull(QStringLiteral("with_deleted"), withDeleted);
    auto fetching = fetch(request(kGet, QStringLiteral("/v3/order-search"), std::move(query)), &deserializeOrderSearchResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<BaseResponse> OrdersApiClientImpl::getOrdersCache() {
    // The answer is read only as a BaseResponse; the cache chunks have their own record,
    // OrderCacheResponse.
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/order-by-date-with-items/cache")), &deserializeBaseResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<PrefixResponse> OrdersApiClientImpl::getOrderPrefix(QString deviceId) {
    const QString path = QStringLiteral("/v1/order-number-prefix/") + pathSegment(deviceId, "device id");
    auto fetching = fetch(request(kGet, path), &deserializePrefixResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::orders
