#include "features/sync_engine/data/datasources/outbound_transport_error.h"

#include "core/services/logging/network_log_sanitizer.h"

#include <QUuid>

namespace tovix {

QString newOutboundOperationId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString sanitizedErrorText(const QString& text) { return NetworkLogSanitizer::boundText(NetworkLogSanitizer::redactText(text)); }

namespace {

bool isHeaderName(const QString& name) {
    const QString lower = name.toLower();
    return lower == QStringLiteral("headers") || lower == QStringLiteral("header");
}

Json clean(const Json& value, int depth) {
    if (depth > NetworkLogSanitizer::maxDepth * 2) return Json("[omitted]");
    if (value.is_string()) return Json(sanitizedErrorText(QString::fromStdString(value.get<std::string>())).toStdString());
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value) out.push_back(clean(v, depth + 1));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (NetworkLogSanitizer::isCredentialName(key) || isHeaderName(key)) {
                out[it.key()] = "[omitted]";
            } else {
                out[it.key()] = clean(it.value(), depth + 1);
            }
        }
        return out;
    }
    return value;
}

QString causeText(const net::HttpError& error) {
    if (!error.message.isEmpty()) return error.message;
    if (error.cause) {
        try {
            std::rethrow_exception(error.cause);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
    }
    return QString::fromUtf8(error.what());
}

}  // namespace

Json sanitizedErrorData(const Json& data) { return clean(data, 0); }

OutboundError sanitized(OutboundError error) {
    error.message = sanitizedErrorText(error.message);
    if (error.data) error.data = sanitizedErrorData(*error.data);
    return error;
}

OutboundError outboundErrorFromHttp(const net::HttpError& error) {
    using C = OutboundFailureClass;
    if (!error.response) {
        const bool timedOut = error.type == net::HttpErrorType::ReceiveTimeout || error.type == net::HttpErrorType::ConnectionTimeout;
        return sanitized({C::unknownOutcome, timedOut ? QStringLiteral("timeout") : QStringLiteral("transport"), causeText(error)});
    }
    const int status = error.response->statusCode;
    if (status == 408) return {C::unknownOutcome, QStringLiteral("408"), QStringLiteral("request timeout")};
    if (status == 429) {
        OutboundError e{C::retryable, QStringLiteral("429"), QStringLiteral("too many requests")};
        bool ok = false;
        const qint64 seconds = QString::fromLatin1(error.response->header("retry-after")).trimmed().toLongLong(&ok);
        if (ok && seconds >= 0) e.retryAfter = std::chrono::seconds(seconds);
        return e;
    }
    // A refused sign-in says nothing about the work itself: it is sent again once the session has
    // valid tokens, never parked for good (a paid sale would otherwise wait for a manual retry).
    if (status == 401) return {C::retryable, QStringLiteral("401"), QStringLiteral("unauthorized")};
    if (status >= 500) return {C::retryable, QString::number(status), QStringLiteral("server error")};
    const QString code = status > 0 ? QString::number(status) : QStringLiteral("transport");
    const QString body = QString::fromUtf8(error.response->body);
    return sanitized({C::terminal, code, body.isEmpty() ? causeText(error) : body});
}

std::optional<Json> jsonObjectOf(const QByteArray& body) {
    if (body.trimmed().isEmpty()) return std::nullopt;
    try {
        Json j = Json::parse(body.toStdString());
        // A body that is a JSON text holding an object.
        if (j.is_string()) j = Json::parse(j.get<std::string>());
        if (j.is_object()) return j;
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace tovix
