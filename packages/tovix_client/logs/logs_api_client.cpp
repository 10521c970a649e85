#include "tovix_client/logs/logs_api_client.h"

namespace tovix::api::logs {

namespace {
Json serializeEposLogRequest(const EposLogRequest& r) { return r.toJson(); }
}  // namespace

LogsApiClientImpl::LogsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                     std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<BaseResponse> LogsApiClientImpl::addEposLog(QString channel, EposLogRequest request) {
    auto encoding = encode(std::move(request), &serializeEposLogRequest, Conversion::callerFlow);
    const Json body = co_await std::move(encoding);
    ApiQuery query;
    query.add(QString::fromLatin1(kResponseChannelKey), channel);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v1/order/add-e-pos-log"), body, std::move(query)),
                          &BaseResponse::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::logs
