#include "core/network/interceptors/auth_interceptor.h"

#include "core/debugging/log.h"

namespace tovix::net {

namespace {

QCoro::Task<void> runExpiry(AuthInterceptor::SessionExpiry callback, int generation) {
    try {
        auto expiry = callback(generation);
        co_await std::move(expiry);
    } catch (...) {
        Log::e(QStringLiteral("AuthInterceptor: expiring the session failed"), LogError(std::current_exception()));
    }
}

}  // namespace

AuthInterceptor::AuthInterceptor(int generation, std::weak_ptr<HttpClient> sessionClient,
                                 std::shared_ptr<const ApiDioFactory> factory, std::shared_ptr<NetworkCredentials> credentials,
                                 SessionExpiry onSessionExpired)
    : generation_(generation), sessionClient_(std::move(sessionClient)), factory_(std::move(factory)),
      credentials_(std::move(credentials)), onSessionExpired_(std::move(onSessionExpired)) {}

QCoro::Task<HttpResponse> AuthInterceptor::onError(HttpError error) {
    auto self = shared_from_this();
    if (closed_ || !error.response || error.response->statusCode != 401) throw error;

    std::optional<QString> bearer;
    if (hasHeader(error.request.headers, "Authorization")) {
        const QString value = QString::fromUtf8(error.request.header("Authorization"));
        if (value.startsWith(QLatin1String("Bearer "))) bearer = value.mid(7);
    }
    const QString stored = credentials_->accessToken();
    const QString refresh = credentials_->refreshToken();
    if ((!bearer || bearer->isEmpty()) && stored.isEmpty() && refresh.isEmpty()) throw error;  // no session to recover

    if (auto it = error.request.extra.find(QString::fromLatin1(kAuthRetriedMarker)); it != error.request.extra.end()) {
        const bool* retried = std::any_cast<bool>(&it->second);
        if (retried && *retried) {
            startExpiry();
            throw error;
        }
    }

    QString token = stored;
    // The token that failed is still the current one (or we have none): renew it. Otherwise
    // it was replaced after the request left, and the request is simply repeated.
    if (stored.isEmpty() || !bearer || *bearer == stored) {
        if (!co_await refreshToken()) throw error;
        token = credentials_->accessToken();
    }

    auto client = sessionClient_.lock();
    if (!client) throw error;
    RequestOptions retry = error.request;
    setHeader(retry.headers, "Authorization", "Bearer " + token.toUtf8());
    retry.extra[QString::fromLatin1(kAuthRetriedMarker)] = true;
    std::optional<HttpError> retryError;
    try {
        auto sent = client->send(std::move(retry));
        HttpResponse response = co_await std::move(sent);
        co_return response;
    } catch (const HttpError& e) {
        retryError = e;
    } catch (...) {
    }
    throw retryError ? *retryError : error;
}

QCoro::Task<bool> AuthInterceptor::refreshToken() {
    auto self = shared_from_this();
    if (closed_) co_return false;
    std::function<QCoro::Task<bool>()> once = [self]() { return self->refreshOnce(); };
    auto shared = refresh_.run(std::move(once));
    const bool renewed = co_await std::move(shared);
    co_return renewed;
}

QCoro::Task<bool> AuthInterceptor::refreshOnce() {
    auto self = shared_from_this();
    const QString refresh = credentials_->refreshToken();
    if (refresh.isEmpty()) {
        startExpiry();
        co_return false;
    }
    auto client = factory_->createApi();
    refreshClient_ = client;
    bool result = false;
    try {
        const QUrl url(ApiUrls::join(factory_->urls()->baseUrlFor(), QStringLiteral("/v2/auth/refresh")));
        Json request = Json::object();
        request["refresh_token"] = refresh.toStdString();
        auto posted = client->postJson(url, std::move(request));
        const HttpResponse response = co_await std::move(posted);
        auto decoding = decodeJson(response.body);
        const Json body = co_await std::move(decoding);
        auto text = [](const Json& data, const char* key) -> QString {
            if (!data.is_object()) return {};
            const auto it = data.find(key);
            return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        const Json data = body.is_object() && body.contains("data") ? body["data"] : Json();
        const QString access = text(data, "access_token");
        const QString renewed = text(data, "refresh_token");
        if (!access.isEmpty()) {
            auto savedAccess = credentials_->saveAccessToken(access);
            co_await std::move(savedAccess);
            if (!renewed.isEmpty()) {
                auto savedRefresh = credentials_->saveRefreshToken(renewed);
                co_await std::move(savedRefresh);
            }
            Log::d(QStringLiteral("Token refreshed successfully"));
            result = true;
        } else {
            Log::e(QStringLiteral("Token refresh failed: access token is missing"));
        }
    } catch (const HttpError& e) {
        Log::e(QStringLiteral("Token refresh failed"), LogError(std::current_exception()));
        if (e.response && e.response->statusCode >= 400 && e.response->statusCode <= 499) startExpiry();
    } catch (...) {
        Log::e(QStringLiteral("Token refresh failed"), LogError(std::current_exception()));
    }
    if (refreshClient_ == client) refreshClient_.reset();
    client->close(true);
    co_return result;
}

void AuthInterceptor::startExpiry() {
    if (closed_ || expiryStarted_) return;
    expiryStarted_ = true;
    if (!onSessionExpired_) return;
    runExpiry(onSessionExpired_, generation_);
}

void AuthInterceptor::close() {
    closed_ = true;
    if (auto client = std::exchange(refreshClient_, nullptr)) client->close(true);
}

SessionClient createSessionClient(std::shared_ptr<const ApiDioFactory> factory, std::shared_ptr<NetworkCredentials> credentials,
                                  int generation, AuthInterceptor::SessionExpiry onSessionExpired) {
    SessionClient out;
    out.client = factory->createApi(credentials);
    out.auth = std::make_shared<AuthInterceptor>(generation, out.client, factory, std::move(credentials),
                                                 std::move(onSessionExpired));
    out.client->addInterceptor(out.auth);
    return out;
}

}  // namespace tovix::net
