#pragma once

// The calls before and around a session: company search, client location, password sign-in and
// token refresh. Not registered in the session scope: each caller builds one for its call, on
// an HTTP client other than the session's. Answers convert in the caller's flow.

#include "tovix_client/auth/auth_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::auth {

class AuthApiClient {
public:
    virtual ~AuthApiClient() = default;
    // POST "/v2/auth/standard/login"
    virtual QCoro::Task<LoginResponse> signIn(LoginRequest request) = 0;
    // POST "/v2/auth/refresh" with the given object as it is
    virtual QCoro::Task<RefreshTokenResponse> refreshToken(Json body) = 0;
    // GET "/v1/company-search?name=..." : the decoded answer, unconverted
    virtual QCoro::Task<Json> searchCompany(QString name) = 0;
    // GET "/v1/api/string"
    virtual QCoro::Task<IpAddressInfoDto> string() = 0;
};

class AuthApiClientImpl final : public AuthApiClient, private ApiClientBase {
public:
    AuthApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;

    QCoro::Task<LoginResponse> signIn(LoginRequest request) override;
    QCoro::Task<RefreshTokenResponse> refreshToken(Json body) override;
    QCoro::Task<Json> searchCompany(QString name) override;
    QCoro::Task<IpAddressInfoDto> string() override;
};

}  // namespace tovix::api::auth
