#pragma once

// Waits for the websocket answer of an operation by its correlation id, also when the answer
// came before the wait began, and bounds every wait with a time-out.

#include "core/async/completer.h"
#include "core/network/websocket/web_socket_service.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>

namespace tovix::net {

struct WsRpcResponse {
    WebsocketData data;
    bool isSuccess() const { return data.statusCode == StatusCode::success; }
};

class WsRpcTimeoutException : public std::runtime_error {
public:
    WsRpcTimeoutException(QString correlationId, QString slug, std::chrono::milliseconds timeout);
    QString correlationId;
    QString slug;
    std::chrono::milliseconds timeout;
    QString toString() const { return QString::fromUtf8(what()); }
};

class WsRpcDisposedException : public std::runtime_error {
public:
    explicit WsRpcDisposedException(QString correlationId);
    QString correlationId;
    QString toString() const { return QString::fromUtf8(what()); }
};

// An argument that cannot be used, named.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(QString name, QString message);
    QString name;
    QString message;
};

class WsRpcClient : public QObject {
    Q_OBJECT
public:
    explicit WsRpcClient(WebSocketService* service, QObject* parent = nullptr);
    ~WsRpcClient() override;

    QCoro::Task<WsRpcResponse> awaitResponse(QString correlationId, QString slug, std::chrono::milliseconds timeout);
    QCoro::Task<bool> awaitTransport();
    void abortPendingResponses();
    void dispose();

    bool isWaitingFor(const QString& correlationId) const { return pending_.count(correlationId) > 0; }

private:
    struct Wait {
        std::shared_ptr<async::Completer<WsRpcResponse>> completer;
        QPointer<QTimer> timer;  // outlives a forgotten id, so its waiter still ends by time-out
        QString slug;
    };

    void onMessage(const Json& map);
    void deliver(const QString& id, const WebsocketData& data);
    void forget(const QString& id);
    static void stopTimer(Wait& wait);
    void dropFromCache(const QString& id);

    QPointer<WebSocketService> service_;
    std::map<QString, QString> registrations_;
    std::map<QString, Wait> pending_;
    QMetaObject::Connection subscription_;
    bool disposed_ = false;
};

}  // namespace tovix::net
