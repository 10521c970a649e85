#pragma once

// The server side of both sign-in steps, over the root scope's client for calls without a
// session. Each call builds its own sign-in client for the address of the stored environment.

#include "features/auth/auth_domain_bloc.h"
#include "features/auth/auth_password_bloc.h"

#include <memory>

namespace tovix::net {
class ApiUrls;
class HttpClient;
}  // namespace tovix::net

namespace tovix::auth {

class AuthDomainRepositoryImpl final : public AuthDomainRepository {
public:
    AuthDomainRepositoryImpl(std::shared_ptr<net::HttpClient> publicHttp, std::shared_ptr<const net::ApiUrls> urls);
    QCoro::Task<Json> searchCompany(QString companyName) override;
    QCoro::Task<IpAddressInfoEntity> getIpAddressInfo(QString companyName) override;

private:
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<const net::ApiUrls> urls_;
};

class AuthPasswordRepositoryImpl final : public auth_password::AuthPasswordRepository {
public:
    AuthPasswordRepositoryImpl(std::shared_ptr<net::HttpClient> publicHttp, std::shared_ptr<const net::ApiUrls> urls);
    // An answer without an access token, a refresh token or a user id is a failed sign-in:
    // it fails with the server's message, or a clear text when the server gave none.
    QCoro::Task<auth_password::SignInEntity> signIn(QString companyName, QString companyId, QString password, QString phone,
                                                    QString deviceGuid, QString deviceName) override;

private:
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<const net::ApiUrls> urls_;
};

}  // namespace tovix::auth
