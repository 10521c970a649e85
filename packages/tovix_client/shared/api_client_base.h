#pragma once

// What every server API client shares: the HTTP client it sends on, its own base address, the
// parse-error logger, the building of one request (path, query in insertion order, body) and
// the conversion of the answer. A client keeps no state beyond these three values: one call
// sends one request and returns the converted record or fails.
//
// Failures stay apart: HTTP failures (status, time-out, connection, an answer that is not the
// JSON the operation expects) reach the caller as the HTTP client's error, unlogged; a failure
// to convert the answer is logged once as "API parse error (payload omitted)" and raised again;
// a failure to encode a body reaches the caller before anything is sent.

#include "core/async/async.h"
#include "core/network/http/http_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix::api {

// Told about every failure to convert an answer.
class ApiErrorLogger {
public:
    virtual ~ApiErrorLogger() = default;
    virtual void logParseError(std::exception_ptr error, const QString& stackTrace, const net::RequestOptions& request) const = 0;
};

// The application's logger: the error and its stack at error level; never the answer or the request.
class ApiParseErrorLogger final : public ApiErrorLogger {
public:
    void logParseError(std::exception_ptr error, const QString& stackTrace, const net::RequestOptions& request) const override;
};

inline constexpr const char* kApiParseErrorMessage = "API parse error (payload omitted)";

// The shared constant logger the application gives every client.
std::shared_ptr<const ApiErrorLogger> apiParseErrorLogger();

// An argument that would make a wrong request (an empty id in the path); nothing was sent.
class ApiArgumentError : public std::invalid_argument {
public:
    explicit ApiArgumentError(const std::string& what) : std::invalid_argument(what) {}
};

// A path parameter as exactly one percent-encoded path segment. An empty value, and "." or "..",
// are refused.
QString pathSegment(const QString& value, const char* what);

// The response-channel marker, "Tovix-Response-Channel" = "HTTP".
inline constexpr const char* kResponseChannelKey = "Tovix-Response-Channel";
inline constexpr const char* kResponseChannelHttp = "HTTP";

// Query parameters in insertion order. A text is form-encoded (a blank becomes "+"), numbers and
// flags by their text form, null as the bare key, a list as its key repeated once per element.
class ApiQuery {
public:
    ApiQuery& add(const QString& key, Json value);
    template <class T>
    ApiQuery& addUnlessNull(const QString& key, const std::optional<T>& value) {
        if (value) add(key, toQueryJson(*value));
        return *this;
    }
    template <class T>
    ApiQuery& add(const QString& key, const std::optional<T>& value) {
        return add(key, value ? toQueryJson(*value) : Json(nullptr));
    }
    ApiQuery& add(const QString& key, const QString& value) { return add(key, toQueryJson(value)); }
    ApiQuery& add(const QString& key, const char* value) { return add(key, Json(value)); }
    ApiQuery& add(const QString& key, bool value) { return add(key, Json(value)); }
    ApiQuery& add(const QString& key, qint64 value) { return add(key, Json(value)); }
    ApiQuery& add(const QString& key, int value) { return add(key, Json(value)); }

    bool isEmpty() const { return items_.isEmpty(); }
    // "a=1&b=x+y", without the leading "?".
    QByteArray encoded() const;

private:
    static Json toQueryJson(const QString& v) { return Json(v.toStdString()); }
    template <class T>
    static Json toQueryJson(const T& v) { return Json(v); }
    QList<QPair<QString, Json>> items_;
};

struct ApiRequest {
    QString method = QStringLiteral("GET");
    QString path;  // already holding its encoded segments; may carry a "?query" of its own
    ApiQuery query;
    std::optional<QByteArray> body;
    QByteArray contentType;
};

// background: on the shared background worker, in submission order. pool: the answer decoded
// and read at once on a thread of the shared pool, so that large answers fetched ahead of their
// use decode side by side.
enum class Conversion { callerFlow,
                        background,
                        pool };
enum class AnswerShape { object,
                         list };

class ApiClientBase {
public:
    ApiClientBase(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);

    const std::shared_ptr<net::HttpClient>& httpClient() const { return http_; }
    const QString& baseUrl() const { return baseUrl_; }
    // The address the request goes to: the combined base address, the path (doubled slashes
    // after the scheme collapsed) and the query.
    QUrl urlFor(const ApiRequest& request) const;

    // The client's base address wins when absolute; a relative one is resolved against the HTTP
    // client's; an empty (or blank) one leaves the HTTP client's.
    static QString combineBaseUrls(const QString& httpBase, const QString& own);

protected:
    static ApiRequest request(QString method, QString path, ApiQuery query = {});
    static ApiRequest jsonRequest(QString method, QString path, const Json& body, ApiQuery query = {});

    QCoro::Task<net::HttpResponse> send(ApiRequest request) const;
    // The decoded answer of the given shape; JSON null for an empty body. Another JSON value (or
    // no JSON at all) fails as the HTTP client's error.
    QCoro::Task<Json> fetchJson(ApiRequest request, AnswerShape shape = AnswerShape::object) const;
    // Sends and ignores whatever answer the HTTP client accepts.
    QCoro::Task<void> sendIgnoringAnswer(ApiRequest request) const;

    template <class R>
    QCoro::Task<R> fetch(ApiRequest request, R (*reader)(const Json&), Conversion conversion,
                         AnswerShape shape = AnswerShape::object) const {
        const net::RequestOptions described = describe(request);
        if (conversion == Conversion::pool) {
            auto reading = fetchOnPool(std::move(request), reader, shape, described);
            co_return co_await std::move(reading);
        }
        auto fetching = fetchJson(std::move(request), shape);
        Json body = co_await std::move(fetching);
        std::exception_ptr failure;
        try {
            if (body.is_null()) throw JsonReadError("the answer has no body");
            if (conversion == Conversion::background) {
                // Moved, not copied: the worker reads the answer and frees it there.
                auto converting = compute(reader, std::move(body));
                R converted = co_await std::move(converting);
                co_return converted;
            }
            co_return reader(body);
        } catch (...) {
            failure = std::current_exception();
        }
        logger_->logParseError(failure, QString(), described);
        std::rethrow_exception(failure);
    }

    // The JSON body of a record, encoded in the caller's flow or on the background worker. A
    // failure here reaches the caller unchanged and unlogged.
    template <class Q>
    static QCoro::Task<Json> encode(Q record, Json (*serialize)(const Q&), Conversion conversion) {
        if (conversion == Conversion::background) {
            auto converting = compute(serialize, std::move(record));
            Json body = co_await std::move(converting);
            co_return body;
        }
        co_return serialize(record);
    }

private:
    net::RequestOptions describe(const ApiRequest& request) const;
    // The decoded answer of a received response, as fetchJson gives it, on the calling thread.
    static Json answerOf(const net::HttpResponse& response, AnswerShape shape);

    template <class R>
    QCoro::Task<R> fetchOnPool(ApiRequest request, R (*reader)(const Json&), AnswerShape shape, net::RequestOptions described) const {
        auto sending = send(std::move(request));
        net::HttpResponse response = co_await std::move(sending);
        struct Read {
            std::optional<R> value;
            std::exception_ptr failure;
            bool unreadable = false;  // the records, not the JSON, failed
        };
        auto reading = async::runInPool([response = std::move(response), reader, shape] {
            Read out;
            try {
                const Json body = answerOf(response, shape);
                try {
                    if (body.is_null()) throw JsonReadError("the answer has no body");
                    out.value.emplace(reader(body));
                } catch (...) {
                    out.failure = std::current_exception();
                    out.unreadable = true;
                }
            } catch (...) {
                out.failure = std::current_exception();
            }
            return out;
        });
        Read out = co_await std::move(reading);
        if (out.unreadable) logger_->logParseError(out.failure, QString(), described);
        if (out.failure) std::rethrow_exception(out.failure);
        co_return std::move(*out.value);
    }

    std::shared_ptr<net::HttpClient> http_;
    QString baseUrl_;
    std::shared_ptr<const ApiErrorLogger> logger_;
};

}  // namespace tovix::api
