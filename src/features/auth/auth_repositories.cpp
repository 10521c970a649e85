/*
 * Carries the calls of both sign-in steps to the server and turns their replies into the entities
 * the blocs work with. Each method builds a client for the company, keeps a failure as an
 * exception_ptr and passes it to rethrowAsServerException after the handler. The login then checks
 * that the reply makes a complete session.
 */
#include "features/auth/auth_repositories.h"

#include "core/localization/translator.h"
#include "core/network/api_urls.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_client.h"
#include "tovix_client/auth/auth_api_client.h"

namespace tovix::auth {

namespace {

std::unique_ptr<api::auth::AuthApiClientImpl> clientFor(const std::shared_ptr<net::HttpClient>& http, const net::ApiUrls& urls,
                                                        const QString& companyName) {
    return std::make_unique<api::auth::AuthApiClientImpl>(http, urls.baseUrlFor(companyName), api::apiParseErrorLogger());
}

// Converts only net::HttpError; an exception of another type matches no handler and leaves
// unchanged. The pointer must not be null, so callers come here only after a failure was caught.
[[noreturn]] void rethrowAsServerException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        throw net::ServerException::fromServerError(net::ServerError::fromHttpError(e));
    }
}

}  // namespace

AuthDomainRepositoryImpl::AuthDomainRepositoryImpl(std::shared_ptr<net::HttpClient> publicHttp, std::shared_ptr<const net::ApiUrls> urls)
    : http_(std::move(publicHttp)), urls_(std::move(urls)) {}

QCoro::Task<Json> AuthDomainRepositoryImpl::searchCompany(QString companyName) {
    auto client = clientFor(http_, *urls_, companyName);
    std::exception_ptr failure;
    try {
        auto searching = client->searchCompany(companyName);
        Json answer = co_await std::move(searching);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only through the handler above, since success returns inside the try. The call never
    // returns, so the coroutine needs no result here.
    rethrowAsServerException(failure);
}

QCoro::Task<IpAddressInfoEntity> AuthDomainRepositoryImpl::getIpAddressInfo(QString companyName) {
    auto client = clientFor(http_, *urls_, companyName);
    std::exception_ptr failure;
    try {
        // Despite its name, string() is the address lookup: it yields the country, time zone and
        // gmt fields. The company name only selects the base address.
        auto looking = client->string();
        const api::auth::IpAddressInfoDto dto = co_await std::move(looking);
        co_return IpAddressInfoEntity{dto.country, dto.timezone, dto.gmt};
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsServerException(failure);
}

AuthPasswordRepositoryImpl::AuthPasswordRepositoryImpl(std::shared_ptr<net::HttpClient> publicHttp, std::shared_ptr<const net::ApiUrls> urls)
    : http_(std::move(publicHttp)), urls_(std::move(urls)) {}

QCoro::Task<auth_password::SignInEntity> AuthPasswordRepositoryImpl::signIn(QString companyName, QString companyId, QString password,
                                                                            QString phone, QString deviceGuid, QString deviceName) {
    auto client = clientFor(http_, *urls_, companyName);
    api::auth::LoginRequest request;
    request.companyId = companyId;
    request.password = password;
    request.phone = phone;
    request.deviceGuid = deviceGuid;
    request.deviceName = deviceName;
    std::exception_ptr failure;
    // Declared outside the try because the reply is needed twice later: for the session and, when
    // that is incomplete, for the server's message.
    api::auth::LoginResponse response;
    try {
        auto signingIn = client->signIn(std::move(request));
        response = co_await std::move(signingIn);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowAsServerException(failure);
    try {
        const api::auth::SignInSession session = api::auth::signInSession(response);
        co_return auth_password::SignInEntity{session.accessToken, session.refreshToken, session.userId, session.deviceId};
    } catch (const api::auth::IncompleteSignInError&) {
        // A missing and an empty message are treated alike: both give the translated
        // AUTH_SIGN_IN_INCOMPLETE text, while a message such as "Account closed" is passed on as
        // it is.
        const QString message = response.message.value_or(QString());
        throw net::ServerException(message.isEmpty() ? tr(QStringLiteral("AUTH_SIGN_IN_INCOMPLETE")) : message);
    }
}

}  // namespace tovix::auth
