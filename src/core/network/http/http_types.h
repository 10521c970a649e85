#pragma once

// The shapes of our HTTP client and its interceptor chain. A request travels through every
// interceptor's onRequest in order, is sent, and its answer through every onResponse in order;
// a failure travels through every onError in order, each of which may resolve it with a
// response (a retry after a token refresh) or pass it on by throwing.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <any>
#include <chrono>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>

namespace tovix::net {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// RequestOptions::extra key holding a QStringList of top-level JSON body keys whose values
// are secrets the peer requires in the body; the traffic capture records them masked.
inline constexpr const char* kRedactedBodyKeys = "redacted_body_keys";

// Case-insensitive header helpers over an ordered header list.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name);
bool hasHeader(const HeaderList& headers, const QByteArray& name);
void setHeader(HeaderList& headers, const QByteArray& name, const QByteArray& value);
void removeHeader(HeaderList& headers, const QByteArray& name);

struct RequestOptions {
    QString method = QStringLiteral("GET");
    QUrl url;  // full address, query included
    HeaderList headers;
    QByteArray body;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    // Per-request values that interceptors keep; they survive when the same request is sent again.
    std::map<QString, std::any> extra;

    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
};

struct HttpResponse {
    int statusCode = 0;
    QString statusMessage;
    HeaderList headers;
    QByteArray body;
    RequestOptions request;  // the options the answer belongs to, as the interceptors left them

    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
};

enum class HttpErrorType {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,  // an answer with a status outside 2xx
    Cancel,       // the client was closed or the request aborted
    ConnectionError,
    Unknown,
};

class HttpError : public std::runtime_error {
public:
    HttpError(HttpErrorType type, RequestOptions request, std::optional<HttpResponse> response = std::nullopt,
              QString message = {}, std::exception_ptr cause = nullptr);

    HttpErrorType type;
    RequestOptions request;
    std::optional<HttpResponse> response;
    QString message;
    std::exception_ptr cause;
    // Set only when nothing of the request had left: the server cannot have acted on it. Unset
    // says nothing either way (a request dropped after it was written may have been applied).
    bool notSent = false;
};

class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    // Returns the options to pass on; throwing HttpError rejects the request.
    virtual QCoro::Task<RequestOptions> onRequest(RequestOptions options) { co_return options; }
    // Returns the response to pass on.
    virtual QCoro::Task<HttpResponse> onResponse(HttpResponse response) { co_return response; }
    // Resolves the failure with a response, or passes it on by throwing (the same or another error).
    virtual QCoro::Task<HttpResponse> onError(HttpError error) {
        throw error;
        co_return HttpResponse{};
    }
};

}  // namespace tovix::net
