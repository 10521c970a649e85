#include "core/network/clients/api_dio_factory.h"

#include "core/network/interceptors/service_health.h"

#ifndef TOVIX_PLATFORM_ID
#define TOVIX_PLATFORM_ID "7c1f9e52-a4d0-4b83-9e6c-58d2b07a13f9"
#endif

namespace tovix::net {

using namespace std::chrono_literals;

QByteArray platformId() {
    return QByteArrayLiteral(TOVIX_PLATFORM_ID);
}

ApiDioFactory::ApiDioFactory(std::shared_ptr<const DeviceIdentity> device, std::shared_ptr<const RequestLanguage> language,
                             std::shared_ptr<const ApiUrls> urls, LoggingInterceptorFactory logging, ApiTimeouts apiTimeouts)
    : device_(std::move(device)),
      language_(std::move(language)),
      urls_(std::move(urls)),
      logging_(std::move(logging)),
      apiTimeouts_(apiTimeouts) {}

void ApiDioFactory::addLogging(HttpClient& client) const {
    if (!logging_) return;
    if (auto interceptor = logging_()) client.addInterceptor(std::move(interceptor));
}

std::shared_ptr<HttpClient> ApiDioFactory::createApi(std::shared_ptr<NetworkCredentials> credentials) const {
    HttpClientOptions o;
    o.connectTimeout = apiTimeouts_.connect;
    o.receiveTimeout = apiTimeouts_.receive;
    o.sendTimeout = apiTimeouts_.send;
    o.defaultHeaders = {{"platform-id", platformId()}};
    auto client = HttpClient::create(std::move(o));
    client->addInterceptor(std::make_shared<ApiHeadersInterceptor>(device_, language_, urls_, std::move(credentials)));
    if (health_) client->addInterceptor(std::make_shared<ServiceHealthInterceptor>(health_));
    addLogging(*client);
    return client;
}

std::shared_ptr<HttpClient> ApiDioFactory::createVersion() const {
    HttpClientOptions o;
    o.connectTimeout = 30s;
    o.receiveTimeout = 30s;
    auto client = HttpClient::create(std::move(o));
    addLogging(*client);
    return client;
}

std::shared_ptr<HttpClient> ApiDioFactory::createEpos() const {
    HttpClientOptions o;
    o.connectTimeout = 120s;
    o.receiveTimeout = 120s;
    auto client = HttpClient::create(std::move(o));
    addLogging(*client);
    return client;
}

std::shared_ptr<HttpClient> ApiDioFactory::createDownload() const {
    HttpClientOptions o;
    o.connectTimeout = 30s;
    o.receiveTimeout = 60s;
    return HttpClient::create(std::move(o));
}

ApiHeadersInterceptor::ApiHeadersInterceptor(std::shared_ptr<const DeviceIdentity> device,
                                             std::shared_ptr<const RequestLanguage> language,
                                             std::shared_ptr<const ApiUrls> urls,
                                             std::shared_ptr<NetworkCredentials> credentials)
    : device_(std::move(device)), language_(std::move(language)), urls_(std::move(urls)), credentials_(std::move(credentials)) {}

QCoro::Task<RequestOptions> ApiHeadersInterceptor::onRequest(RequestOptions options) {
    const QString language = language_->languageCode();
    setHeader(options.headers, "device-guid", device_->deviceGuid().toUtf8());
    setHeader(options.headers, "Accept-Language", language.toUtf8());
    setHeader(options.headers, "User-Agent",
              (QStringLiteral("TOVIX DESKTOP/") + device_->appVersion() + QStringLiteral(" (windows; ") + language +
               QLatin1Char(')'))
                  .toUtf8());
    setHeader(options.headers, "referer", urls_->refererUrl().toUtf8());
    if (credentials_) setHeader(options.headers, "Authorization", "Bearer " + credentials_->accessToken().toUtf8());
    co_return options;
}

}  // namespace tovix::net
