#pragma once

// The last interceptor of the session client: a 401 renews the token with the stored refresh
// token and repeats the request once; when renewal is impossible the session ends. The same
// refresh serves the websocket, so the two never refresh at once.

#include "core/async/async.h"
#include "core/network/clients/api_dio_factory.h"

#include <functional>
#include <memory>

namespace tovix::net {

inline constexpr const char* kAuthRetriedMarker = "auth_interceptor_retried";

class TokenRefresher {
public:
    virtual ~TokenRefresher() = default;
    // True when new tokens were stored. Concurrent callers share one refresh.
    virtual QCoro::Task<bool> refreshToken() = 0;
};

class AuthInterceptor : public HttpInterceptor,
                        public TokenRefresher,
                        public std::enable_shared_from_this<AuthInterceptor> {
public:
    using SessionExpiry = std::function<QCoro::Task<void>(int generation)>;

    AuthInterceptor(int generation, std::weak_ptr<HttpClient> sessionClient, std::shared_ptr<const ApiDioFactory> factory,
                    std::shared_ptr<NetworkCredentials> credentials, SessionExpiry onSessionExpired);

    QCoro::Task<HttpResponse> onError(HttpError error) override;
    QCoro::Task<bool> refreshToken() override;

    // From now on no refresh, no expiry, and every 401 passes through; a refresh in flight is cancelled.
    void close();
    bool isClosed() const { return closed_; }
    int generation() const { return generation_; }

private:
    QCoro::Task<bool> refreshOnce();
    void startExpiry();

    int generation_;
    std::weak_ptr<HttpClient> sessionClient_;
    std::shared_ptr<const ApiDioFactory> factory_;
    std::shared_ptr<NetworkCredentials> credentials_;
    SessionExpiry onSessionExpired_;
    async::SingleFlight<bool> refresh_;
    bool expiryStarted_ = false;
    std::shared_ptr<HttpClient> refreshClient_;
    bool closed_ = false;
};

// Builds "sessionDio": an API client with the session's credentials and, last, the
// AuthInterceptor (returned too, so the websocket can share its refresh).
struct SessionClient {
    std::shared_ptr<HttpClient> client;
    std::shared_ptr<AuthInterceptor> auth;
};
SessionClient createSessionClient(std::shared_ptr<const ApiDioFactory> factory, std::shared_ptr<NetworkCredentials> credentials,
                                  int generation, AuthInterceptor::SessionExpiry onSessionExpired);

}  // namespace tovix::net
