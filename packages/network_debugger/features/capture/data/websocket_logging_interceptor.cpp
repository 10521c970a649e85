/*
 * Turns the callbacks of one websocket connection into numbered, timed events for the capture
 * service. Callbacks end in one recording step, which filters heartbeats, decodes JSON text and
 * swallows exceptions, so a logging failure never reaches the socket. A connection id and a
 * stopwatch, both set at construction, tie the events together. Closing freezes the time, and
 * anything recorded after it carries that same value.
 */
#include "network_debugger/features/capture/data/websocket_logging_interceptor.h"

#include <QUuid>
#include <QWebSocket>

namespace tovix::network_debugger {

WebSocketLoggingInterceptor::WebSocketLoggingInterceptor(NetworkLogService* service, QUrl url)
    : service_(service), sessionId_(service ? service->sessionId() : QString()), url_(std::move(url)),
      connectionId_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    stopwatch_.start();
}

net::WebSocketTrafficObserverFactory WebSocketLoggingInterceptor::factory(NetworkLogService* service) {
    QPointer<NetworkLogService> guarded(service);
    return [guarded](const QUrl& url) -> std::unique_ptr<net::WebSocketTrafficObserver> {
        // With the service already destroyed, the connection simply gets no observer.
        if (!guarded) return nullptr;
        return std::make_unique<WebSocketLoggingInterceptor>(guarded.data(), url);
    };
}

void WebSocketLoggingInterceptor::connecting() { record(QStringLiteral("connecting"), Json(nullptr)); }
void WebSocketLoggingInterceptor::connected() { record(QStringLiteral("connected"), Json(nullptr)); }

void WebSocketLoggingInterceptor::error(std::exception_ptr error) {
    record(QStringLiteral("error"), Json(nullptr), std::nullopt, std::move(error));
}

void WebSocketLoggingInterceptor::error(const QString& text) {
    error(std::make_exception_ptr(WebSocketError(text.toStdString())));
}

void WebSocketLoggingInterceptor::closed(std::optional<int> code, std::optional<QString> reason) {
    if (closed_) return;
    closed_ = true;
    // Set before recording, so the "closed" event itself carries the frozen time.
    stoppedAtMicros_ = stopwatch_.nsecsElapsed() / 1000;
    record(QStringLiteral("closed"), reason ? Json(reason->toStdString()) : Json(nullptr), code);
}

void WebSocketLoggingInterceptor::received(const QString& message) {
    record(QStringLiteral("received"), Json(message.toStdString()));
}
void WebSocketLoggingInterceptor::received(const QByteArray& message) { record(QStringLiteral("received"), message); }
void WebSocketLoggingInterceptor::sent(const QString& message) { record(QStringLiteral("sent"), Json(message.toStdString())); }
void WebSocketLoggingInterceptor::sent(const QByteArray& message) { record(QStringLiteral("sent"), message); }

void WebSocketLoggingInterceptor::intercept(QWebSocket* socket) {
    if (!socket) return;
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this](const QString& m) { received(m); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [this](const QByteArray& m) { received(m); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                     [this, socket](QAbstractSocket::SocketError) { error(socket->errorString()); });
}

void WebSocketLoggingInterceptor::record(const QString& event, CaptureValue body, std::optional<int> closeCode,
                                         std::exception_ptr error) {
    try {
        // The session id was copied at construction. Once the service has moved to another
        // session, events of this older connection are dropped instead of mixing into the new one.
        if (!service_ || sessionId_ != service_->sessionId()) return;
        const bool message = event == QStringLiteral("sent") || event == QStringLiteral("received");
        const Json* text = std::get_if<Json>(&body);
        if (message && text && text->is_string()) {
            const auto& value = text->get_ref<const std::string&>();
            // Exact match on text messages only: "PING" is counted as filtered and uses no
            // sequence number, while "ping" or a binary PING is recorded.
            if (value == "PING" || value == "PONG") {
                service_->countFiltered();
                return;
            }
        }
        // A close reason stays plain text even when it looks like JSON.
        if (text && text->is_string() && event != QStringLiteral("closed")) {
            const QString value = QString::fromStdString(text->get<std::string>());
            const QString start = value.trimmed();
            // The length counts UTF-16 units before trimming: 8192 are still decoded, 8193 stay a
            // string. The first character check spares ordinary text a parse attempt.
            if (value.size() <= maxDecodedLength && (start.startsWith(QLatin1Char('{')) || start.startsWith(QLatin1Char('[')))) {
                // Parsing without exceptions yields a discarded value on bad input, so "{hello" is
                // kept as the original string.
                Json decoded = Json::parse(text->get_ref<const std::string&>(), nullptr, false);
                if (!decoded.is_discarded()) body = std::move(decoded);
            }
        }
        const qint64 elapsed = stoppedAtMicros_ >= 0 ? stoppedAtMicros_ : stopwatch_.nsecsElapsed() / 1000;
        // Raised only for events that pass the checks above, so filtered messages leave no gaps.
        ++sequence_;
        service_->webSocketEvent(body, closeCode, connectionId_, elapsed, std::move(error), event, sequence_, url_);
    } catch (...) {
    }
}

}  // namespace tovix::network_debugger
