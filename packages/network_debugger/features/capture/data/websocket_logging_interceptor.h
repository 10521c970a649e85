#pragma once

// Records the life of one websocket connection attempt (connecting, connected, messages, errors,
// close) as websocket events. The connection never depends on it: nothing here can fail or
// change a message.

#include "network_debugger/features/capture/data/network_log_service.h"

#include "core/network/websocket_traffic_observer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <stdexcept>

class QWebSocket;

namespace tovix::network_debugger {

// A websocket failure reported by the socket (its error text).
class WebSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WebSocketLoggingInterceptor : public net::WebSocketTrafficObserver {
public:
    static constexpr int maxDecodedLength = 8192;

    WebSocketLoggingInterceptor(NetworkLogService* service, QUrl url);

    // A factory for the websocket service: one interceptor per connection attempt.
    static net::WebSocketTrafficObserverFactory factory(NetworkLogService* service);

    void connecting() override;
    void connected() override;
    void error(std::exception_ptr error) override;
    void error(const QString& text);
    // The first call records "closed"; later calls do nothing.
    void closed(std::optional<int> code = std::nullopt, std::optional<QString> reason = std::nullopt) override;
    void received(const QString& message) override;
    void received(const QByteArray& message) override;
    void sent(const QString& message) override;
    void sent(const QByteArray& message) override;

    // Records what the socket receives and its errors, beside its other listeners. The
    // interceptor must live as long as the socket.
    void intercept(QWebSocket* socket);

    const QString& connectionId() const { return connectionId_; }

private:
    void record(const QString& event, CaptureValue body, std::optional<int> closeCode = std::nullopt,
                std::exception_ptr error = {});

    QPointer<NetworkLogService> service_;
    QString sessionId_;
    QUrl url_;
    QString connectionId_;
    QElapsedTimer stopwatch_;
    qint64 stoppedAtMicros_ = -1;
    bool closed_ = false;
    int sequence_ = 0;
};

}  // namespace tovix::network_debugger
