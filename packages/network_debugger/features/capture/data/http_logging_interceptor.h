#pragma once

// Records every request passing through an HTTP client as a start record and its answer or
// failure as the completion record, without changing anything the client does.

#include "network_debugger/features/capture/data/network_log_service.h"

#include "core/network/http/http_types.h"

#include <QPointer>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tovix::network_debugger {

// Makes the attempts of one retried request one request in the records: one request id and
// attempts numbered 1, 2, 3. The retrying code carries it explicitly: `attach` puts it into the
// extras of each request it sends inside `run`.
class NetworkLogRetry {
public:
    static inline const QString extraKey = QStringLiteral("network_debugger.retry");

    NetworkLogRetry();

    // Runs the body with a new retry context and gives the body's result.
    template <class T>
    static QCoro::Task<T> run(std::function<QCoro::Task<T>(std::shared_ptr<NetworkLogRetry>)> body) {
        auto retry = std::make_shared<NetworkLogRetry>();
        if constexpr (std::is_void_v<T>) {
            co_await body(retry);
        } else {
            co_return co_await body(retry);
        }
    }

    // The extras that put a request into a new context: for code that reaches the request only
    // through an API call (net::RequestExtrasScope).
    static std::pair<QString, std::any> newCorrelation();

    // The context carried by a request, if any.
    static std::shared_ptr<NetworkLogRetry> of(const net::RequestOptions& options);
    static void attach(net::RequestOptions& options, const std::shared_ptr<NetworkLogRetry>& retry);

    // (request id, attempt) when the method and URL are those of the request this context
    // correlates (the first one claimed); nothing for any other request.
    std::optional<std::pair<QString, int>> claim(const QString& method, const QUrl& url);

    const QString& requestId() const { return requestId_; }
    int attempts() const { return attempts_; }

private:
    QString requestId_;
    std::optional<QString> method_;
    std::optional<QUrl> url_;
    int attempts_ = 0;
};

class HttpLoggingInterceptor : public net::HttpInterceptor {
public:
    static inline const QString callKey = QStringLiteral("network_debugger.call");
    static inline const QString requestIdKey = QStringLiteral("network_debugger.requestId");
    static inline const QString attemptKey = QStringLiteral("network_debugger.attempt");

    explicit HttpLoggingInterceptor(NetworkLogService* service);

    QCoro::Task<net::RequestOptions> onRequest(net::RequestOptions options) override;
    QCoro::Task<net::HttpResponse> onResponse(net::HttpResponse response) override;
    QCoro::Task<net::HttpResponse> onError(net::HttpError error) override;

    // What a body is captured as: decoded JSON, form fields, text, or raw binary data.
    static CaptureValue captureBody(const QByteArray& body, const QByteArray& contentType);
    // The same, read on a pool thread when the body is large (a page of a catalogue takes tens of
    // milliseconds to read, a frame's time and more on the UI thread the interceptor runs on).
    static QCoro::Task<CaptureValue> captureBodyAside(QByteArray body, QByteArray contentType);
    // The size from which a body is read aside.
    static constexpr qsizetype kReadAsideFrom = 64 * 1024;
    // Whether captureBody() reads `body` as JSON: its first non-blank character opens an object
    // or an array.
    static bool readsAsJson(const QByteArray& body);
    // Request headers as a map of name to value; response headers as name to list of values.
    static Json requestHeaders(const net::HeaderList& headers);
    static Json responseHeaders(const net::HeaderList& headers);

private:
    QPointer<NetworkLogService> service_;
};

}  // namespace tovix::network_debugger
