#pragma once

// Makes the HTTP clients of the program, one kind per use: the server API (with the identity
// headers), the updater's version source, the local fiscal service and plain downloads.

#include "core/network/api_urls.h"
#include "core/network/contracts/network_contracts.h"
#include "core/network/http/http_client.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tovix::net {

class ServiceHealth;

// The client platform identifier sent as "platform-id"; a setting of the build.
QByteArray platformId();

// The connect, send and receive time-outs of the server API clients.
struct ApiTimeouts {
    std::chrono::milliseconds connect{std::chrono::seconds(60)};
    std::chrono::milliseconds send{std::chrono::seconds(60)};
    std::chrono::milliseconds receive{std::chrono::seconds(60)};
};

class ApiDioFactory {
public:
    // Makes the traffic-capture interceptor for a new client; none when not given.
    using LoggingInterceptorFactory = std::function<std::shared_ptr<HttpInterceptor>()>;

    ApiDioFactory(std::shared_ptr<const DeviceIdentity> device, std::shared_ptr<const RequestLanguage> language,
                  std::shared_ptr<const ApiUrls> urls, LoggingInterceptorFactory logging = {}, ApiTimeouts apiTimeouts = {});

    // `apiTimeouts` (60 s each unless given), "platform-id", identity headers (and the bearer
    // when credentials are given).
    std::shared_ptr<HttpClient> createApi(std::shared_ptr<NetworkCredentials> credentials = nullptr) const;
    std::shared_ptr<HttpClient> createVersion() const;   // 30 s connect and receive
    std::shared_ptr<HttpClient> createEpos() const;      // 120 s connect and receive
    std::shared_ptr<HttpClient> createDownload() const;  // 30 s connect, 60 s receive, no interceptors

    const std::shared_ptr<const ApiUrls>& urls() const { return urls_; }
    // The API clients made from now on tell `health` what their requests meet.
    void reportTo(std::shared_ptr<ServiceHealth> health) { health_ = std::move(health); }

private:
    void addLogging(HttpClient& client) const;

    std::shared_ptr<const DeviceIdentity> device_;
    std::shared_ptr<const RequestLanguage> language_;
    std::shared_ptr<const ApiUrls> urls_;
    LoggingInterceptorFactory logging_;
    ApiTimeouts apiTimeouts_;
    std::shared_ptr<ServiceHealth> health_;
};

// Stamps the identity headers on every request of an API client just before it leaves.
class ApiHeadersInterceptor : public HttpInterceptor {
public:
    ApiHeadersInterceptor(std::shared_ptr<const DeviceIdentity> device, std::shared_ptr<const RequestLanguage> language,
                          std::shared_ptr<const ApiUrls> urls, std::shared_ptr<NetworkCredentials> credentials = nullptr);
    QCoro::Task<RequestOptions> onRequest(RequestOptions options) override;

private:
    std::shared_ptr<const DeviceIdentity> device_;
    std::shared_ptr<const RequestLanguage> language_;
    std::shared_ptr<const ApiUrls> urls_;
    std::shared_ptr<NetworkCredentials> credentials_;
};

// The named clients the containers register.
namespace client_names {
inline constexpr const char* publicDio = "publicDio";
inline constexpr const char* versionDio = "versionDio";
inline constexpr const char* snapshotDio = "snapshotDio";
inline constexpr const char* eposDio = "eposDio";
inline constexpr const char* sessionDio = "sessionDio";
inline constexpr const char* syncVersionDio = "syncVersionDio";
}  // namespace client_names

}  // namespace tovix::net
