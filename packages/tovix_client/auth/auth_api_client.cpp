/*
 * Performs the sign-in, token refresh, company search and client-location requests. Three of them
 * end in a fetch that converts the answer to a typed record. searchCompany instead takes the raw
 * response and decodes it itself, so that a body which is not JSON still reaches the caller.
 */
#include "tovix_client/auth/auth_api_client.h"

namespace tovix::api::auth {

namespace {
Json serializeLogin(const LoginRequest& r) { return r.toJson(); }
}  // namespace

AuthApiClientImpl::AuthApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                     std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<LoginResponse> AuthApiClientImpl::signIn(LoginRequest request) {
    // The request is moved away here and must not be used below. Encoding has to finish first
    // because jsonRequest takes the ready body.
    auto encoding = encode(std::move(request), &serializeLogin, Conversion::callerFlow);
    const Json body = co_await std::move(encoding);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v2/auth/standard/login"), body),
                          &LoginResponse::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<RefreshTokenResponse> AuthApiClientImpl::refreshToken(Json body) {
    // The body is already JSON, so there is no encoding step; the caller is responsible for its
    // keys.
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v2/auth/refresh"), body),
                          &RefreshTokenResponse::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<Json> AuthApiClientImpl::searchCompany(QString name) {
    ApiQuery query;
    query.add(QStringLiteral("name"), name);
    auto sending = send(request(QStringLiteral("GET"), QStringLiteral("/v1/company-search"), std::move(query)));
    const net::HttpResponse response = co_await std::move(sending);
    // A blank body is not valid JSON and would otherwise come back as a blank string; null lets
    // the caller recognise that nothing was sent.
    if (response.body.trimmed().isEmpty()) co_return Json(nullptr);
    // Whatever arrived: the caller checks the keys it needs.
    Json decoded = Json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    // Parsing runs with exceptions off, so failure shows as a discarded value. A body of plain
    // text such as Not found is returned as a JSON string with that text.
    if (decoded.is_discarded()) co_return Json(response.body.toStdString());
    co_return decoded;
}

QCoro::Task<IpAddressInfoDto> AuthApiClientImpl::string() {
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/api/string")), &IpAddressInfoDto::fromJson,
                          Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::auth
