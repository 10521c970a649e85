/*
 * Lists the applications and switches one on or off for the company. The list is a single fetch,
 * while activate and deactivate share post and differ only in the path they give it. Each call
 * waits for its inner task, so a failure there reaches the caller.
 */
#include "tovix_client/applications/applications_api_client.h"

namespace tovix::api::applications {

ApplicationsApiClientImpl::ApplicationsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                                     std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<ApplicationsResponse> ApplicationsApiClientImpl::getApplications() {
    ApiQuery query;
    // One request with a fixed limit and no page parameter: the caller gets at most what the
    // server returns for 1000 entries.
    query.add(QStringLiteral("limit"), qint64(1000));
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/application"), std::move(query)),
                          &deserializeApplicationsResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<void> ApplicationsApiClientImpl::activate(ActivateApplicationRequest activation) {
    auto posting = post(QStringLiteral("/v1/application/activate"), std::move(activation));
    co_await std::move(posting);
}

QCoro::Task<void> ApplicationsApiClientImpl::deactivate(ActivateApplicationRequest activation) {
    auto posting = post(QStringLiteral("/v1/application/deactivate"), std::move(activation));
    co_await std::move(posting);
}

QCoro::Task<void> ApplicationsApiClientImpl::post(QString path, ActivateApplicationRequest activation) {
    // The activation is moved into the encoder, so it must not be read afterwards. The request
    // needs the finished JSON, hence the wait before sending.
    auto encoding = encode(std::move(activation), &serializeActivateApplicationRequest, Conversion::background);
    const Json body = co_await std::move(encoding);
    auto sending = sendIgnoringAnswer(jsonRequest(QStringLiteral("POST"), path, body));
    co_await std::move(sending);
}

}  // namespace tovix::api::applications
