#pragma once

// Sends the fiscal log of an order; body and answer convert in the caller's flow.

#include "tovix_client/logs/logs_records.h"
#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shared/responses/base_response.h"

namespace tovix::api::logs {

class LogsApiClient {
public:
    virtual ~LogsApiClient() = default;
    // POST "/v1/order/add-e-pos-log?Tovix-Response-Channel=<channel>"; callers pass "HTTP"
    virtual QCoro::Task<BaseResponse> addEposLog(QString channel, EposLogRequest request) = 0;
};

class LogsApiClientImpl final : public LogsApiClient, private ApiClientBase {
public:
    LogsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<BaseResponse> addEposLog(QString channel, EposLogRequest request) override;
};

}  // namespace tovix::api::logs
