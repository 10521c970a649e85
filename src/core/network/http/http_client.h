#pragma once

// The HTTP client under every API, version, download and fiscal-service call: one
// QNetworkAccessManager, per-client time-outs, default headers and the interceptor chain.
// A request runs through each interceptor's onRequest in list order, is sent, and its answer
// through each onResponse; a failure (an error status, a time-out, a refused connection)
// runs through each onError in list order until one resolves it with a response.

#include "core/network/http/http_types.h"
#include "core/value/value.h"

#include <QList>

#include <chrono>
#include <memory>
#include <optional>
#include <set>

class QNetworkAccessManager;
class QNetworkReply;

namespace tovix::net {

struct HttpClientOptions {
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    HeaderList defaultHeaders;
};

// Extras given to every request a client's send() takes in while the scope lives: how a caller
// that only reaches an API call, not its request, marks the request (the traffic log's grouping
// of retried attempts). It covers the call's steps up to its first wait, so a request sent after
// an earlier wait of the call (a body encoded aside) goes unmarked.
class RequestExtrasScope {
public:
    RequestExtrasScope(QString key, std::any value);
    ~RequestExtrasScope();
    RequestExtrasScope(const RequestExtrasScope&) = delete;
    RequestExtrasScope& operator=(const RequestExtrasScope&) = delete;

    // Copies the extras of the scopes open on this thread into the request (its own win).
    static void stamp(RequestOptions& request);
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    static std::shared_ptr<HttpClient> create(HttpClientOptions options = {});
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const QList<std::shared_ptr<HttpInterceptor>>& interceptors() const { return interceptors_; }
    const HttpClientOptions& options() const { return options_; }

    // Sends through the whole chain. Throws HttpError (or what an interceptor throws).
    QCoro::Task<HttpResponse> send(RequestOptions request);

    QCoro::Task<HttpResponse> get(QUrl url, HeaderList headers = {});
    QCoro::Task<HttpResponse> postJson(QUrl url, Json body, HeaderList headers = {});

    // Cancels every request in flight (each fails with HttpErrorType::Cancel) when forced;
    // either way no new request is accepted afterwards.
    void close(bool force = false);
    bool isClosed() const { return closed_; }

private:
    explicit HttpClient(HttpClientOptions options);
    QCoro::Task<HttpResponse> transmit(RequestOptions request);

    HttpClientOptions options_;
    QList<std::shared_ptr<HttpInterceptor>> interceptors_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::set<QNetworkReply*> inFlight_;
    bool closed_ = false;
};

// Answers larger than this are decoded on the shared background worker.
inline constexpr qsizetype kBackgroundDecodeThreshold = 64 * 1024;

// Decodes a JSON body; large bodies off the calling thread. Throws nlohmann's parse error.
QCoro::Task<Json> decodeJson(QByteArray body);
// The same decoding on the calling thread, for a job that runs off the caller's thread already.
Json decodeJsonHere(const QByteArray& body);

}  // namespace tovix::net
