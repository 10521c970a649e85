/*
 * Records one HTTP exchange by carrying a handle in the request's own extras. onRequest() captures
 * the body, has the service begin a call and leaves the handle under callKey; onResponse() or
 * onError() takes it out again and finishes it. A NetworkLogRetry in the same extras supplies the
 * shared request id and the attempt number. The service is watched through a QPointer and tested
 * again after each wait for a body, because it can be destroyed meanwhile. Exceptions raised while
 * recording are swallowed, so the request goes on unrecorded.
 */
#include "network_debugger/features/capture/data/http_logging_interceptor.h"

#include "core/async/async.h"

#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <any>

namespace tovix::network_debugger {

namespace {

// Takes the handle out as well as returning it, so options that are sent again carry no old call.
// An entry of another type is erased too and gives null.
std::shared_ptr<NetworkLogCall> takeCall(net::RequestOptions& options) {
    const auto it = options.extra.find(HttpLoggingInterceptor::callKey);
    if (it == options.extra.end()) return nullptr;
    std::shared_ptr<NetworkLogCall> call;
    // The pointer form of any_cast gives null on a wrong type instead of throwing. The copy has to
    // come before the erase, which destroys the held pointer.
    if (const auto* held = std::any_cast<std::shared_ptr<NetworkLogCall>>(&it->second)) call = *held;
    options.extra.erase(it);
    return call;
}

// Matches parts of the type, so "application/problem+json" and "image/svg+xml" count as text. A
// missing content type does not, and such a body stays binary unless it reads as JSON.
bool isText(const QByteArray& contentType) {
    const QByteArray type = contentType.toLower();
    return type.startsWith("text/") || type.contains("json") || type.contains("xml") || type.contains("javascript");
}

}  // namespace

NetworkLogRetry::NetworkLogRetry() : requestId_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

std::shared_ptr<NetworkLogRetry> NetworkLogRetry::of(const net::RequestOptions& options) {
    const auto it = options.extra.find(extraKey);
    if (it == options.extra.end()) return nullptr;
    if (const auto* held = std::any_cast<std::shared_ptr<NetworkLogRetry>>(&it->second)) return *held;
    return nullptr;
}

std::pair<QString, std::any> NetworkLogRetry::newCorrelation() { return {extraKey, std::make_shared<NetworkLogRetry>()}; }

void NetworkLogRetry::attach(net::RequestOptions& options, const std::shared_ptr<NetworkLogRetry>& retry) {
    options.extra[extraKey] = retry;
}

// The first call fixes the method and URL. With GET /a claimed as attempt 1, a POST /b in the same
// context gets nothing and uses up no number, and the next GET /a is attempt 2.
std::optional<std::pair<QString, int>> NetworkLogRetry::claim(const QString& method, const QUrl& url) {
    if (!method_) method_ = method;
    if (!url_) url_ = url;
    if (*method_ != method || *url_ != url) return std::nullopt;
    return std::make_pair(requestId_, ++attempts_);
}

HttpLoggingInterceptor::HttpLoggingInterceptor(NetworkLogService* service) : service_(service) {}

// Names keep their case, and a repeated name keeps its last value.
Json HttpLoggingInterceptor::requestHeaders(const net::HeaderList& headers) {
    Json out = Json::object();
    for (const auto& [name, value] : headers) out[name.toStdString()] = value.toStdString();
    return out;
}

Json HttpLoggingInterceptor::responseHeaders(const net::HeaderList& headers) {
    Json out = Json::object();
    for (const auto& [name, value] : headers) {
        // Lower-casing gathers "Set-Cookie" and "set-cookie" in one list. A new name starts as
        // null and becomes an array before its first value is added.
        Json& values = out[name.toLower().toStdString()];
        if (!values.is_array()) values = Json::array();
        values.push_back(value.toStdString());
    }
    return out;
}

bool HttpLoggingInterceptor::readsAsJson(const QByteArray& body) {
    // Blank means a space or one of the characters from tab to carriage return. A bare 42 or "x"
    // is therefore not read as JSON, although it is valid JSON.
    const auto first = std::find_if(body.begin(), body.end(), [](char c) { return c != ' ' && (c < '\t' || c > '\r'); });
    return first != body.end() && (*first == '{' || *first == '[');
}

CaptureValue HttpLoggingInterceptor::captureBody(const QByteArray& body, const QByteArray& contentType) {
    if (body.isEmpty()) return Json(nullptr);
    // The content decides before the declared type does. If decoding gives a discarded value, the
    // body falls through to the checks by content type.
    if (readsAsJson(body)) {
        Json decoded = NetworkLogSanitizer::decodeForSnapshot(body);
        if (!decoded.is_discarded()) return decoded;
    }
    if (contentType.toLower().contains("application/x-www-form-urlencoded")) {
        Json fields = Json::object();
        const QUrlQuery query(QString::fromUtf8(body));
        for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) fields[name.toStdString()] = value.toStdString();
        return fields;
    }
    if (isText(contentType)) {
        // A text beyond the capture's text limit is left out whole, so a large body costs no scan.
        QString text = QString::fromUtf8(body);
        if (text.size() <= NetworkLogSanitizer::maxCapturedText) text = NetworkLogSanitizer::redactText(text);
        return Json(text.toStdString());
    }
    return body;
}

QCoro::Task<CaptureValue> HttpLoggingInterceptor::captureBodyAside(QByteArray body, QByteArray contentType) {
    // A body of 65535 bytes is still read on the calling thread, one of 65536 in the pool.
    if (body.size() < kReadAsideFrom) co_return captureBody(body, contentType);
    auto reading = async::runInPool([body = std::move(body), contentType = std::move(contentType)] { return captureBody(body, contentType); });
    co_return co_await std::move(reading);
}

QCoro::Task<net::RequestOptions> HttpLoggingInterceptor::onRequest(net::RequestOptions options) {
    try {
        if (const auto it = options.extra.find(callKey); it != options.extra.end()) {
            const auto* held = std::any_cast<std::shared_ptr<NetworkLogCall>>(&it->second);
            // A call still open: this attempt is already being recorded.
            if (held && *held && !(*held)->finished) co_return options;
        }
        if (!service_) co_return options;
        std::optional<std::pair<QString, int>> claimed;
        if (auto retry = NetworkLogRetry::of(options)) claimed = retry->claim(options.method, options.url);

        QString requestId;
        // An id already in the extras wins over the claimed one, while for the attempt number
        // below the claim wins. Options sent again without a retry context keep their id and go
        // from attempt 1 to 2.
        if (const auto it = options.extra.find(requestIdKey); it != options.extra.end() && std::any_cast<QString>(&it->second)) {
            requestId = std::any_cast<QString>(it->second);
        } else if (claimed) {
            requestId = claimed->first;
        } else {
            requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        }
        int attempt = 1;
        if (claimed) {
            attempt = claimed->second;
        } else if (const auto it = options.extra.find(attemptKey); it != options.extra.end() && std::any_cast<int>(&it->second)) {
            attempt = std::any_cast<int>(it->second) + 1;
        }
        // Stored before the body is read, so the numbering survives when the recording fails
        // further down.
        options.extra[requestIdKey] = requestId;
        options.extra[attemptKey] = attempt;
        auto reading = captureBodyAside(options.body, options.header("Content-Type"));
        const CaptureValue body = co_await std::move(reading);
        if (!service_) co_return options;
        auto call = service_->begin(options.method, options.url, requestHeaders(options.headers), body, requestId, attempt);
        // A call dropped at the limit is stored as well. It is already finished, so finish()
        // ignores it and a resend begins a new one.
        options.extra[callKey] = call;
    } catch (...) {
    }
    co_return options;
}

QCoro::Task<net::HttpResponse> HttpLoggingInterceptor::onResponse(net::HttpResponse response) {
    try {
        if (auto call = takeCall(response.request); call && service_) {
            // Has to come before the wait below, since finish() sets the arrival time only when it
            // is still missing.
            call->markArrived();
            auto reading = captureBodyAside(response.body, response.header("Content-Type"));
            const CaptureValue body = co_await std::move(reading);
            // If the service has gone, the handle's destructor still gives its place back. A
            // status code of 0 or less is recorded as null.
            if (service_)
                service_->finish(call, response.statusCode > 0 ? std::optional<int>(response.statusCode) : std::nullopt,
                                 responseHeaders(response.headers), body);
        }
    } catch (...) {
    }
    co_return response;
}

QCoro::Task<net::HttpResponse> HttpLoggingInterceptor::onError(net::HttpError error) {
    try {
        if (auto call = takeCall(error.request); call && service_) {
            const auto& response = error.response;
            // Without a response, as after a failed connection, status, headers and body stay
            // null.
            std::optional<int> status;
            Json headers = Json(nullptr);
            CaptureValue body = Json(nullptr);
            call->markArrived();
            if (response) {
                if (response->statusCode > 0) status = response->statusCode;
                headers = responseHeaders(response->headers);
                auto reading = captureBodyAside(response->body, response->header("Content-Type"));
                body = co_await std::move(reading);
            }
            if (service_) service_->finish(call, status, headers, body, std::make_exception_ptr(error));
        }
    } catch (...) {
    }
    // The error goes on as it came; only our own bookkeeping left its extras.
    throw error;
    // Not reached: the throw above ends the coroutine and hands the error to whoever awaits it.
    co_return net::HttpResponse{};
}

}  // namespace tovix::network_debugger
