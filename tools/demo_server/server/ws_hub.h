#pragma once

// The websocket side: connections of signed-in users and the frames pushed to them
// ({"status_code", "data", "error", "correlation_id"}).

#include "server/http_types.h"

#include <QObject>
#include <QHash>
#include <QPointer>

#include <chrono>

class QWebSocket;
class QWebSocketServer;
class QTcpSocket;

namespace tovix::demo {

class WsHub : public QObject {
    Q_OBJECT
public:
    explicit WsHub(QObject* parent = nullptr);
    ~WsHub() override;

    // Takes a socket whose opening handshake is still unread, for the given user.
    void adopt(QTcpSocket* socket, const QString& token, const QString& userId);

    // A frame to every connection of the user (every connection when the user is empty).
    void push(const QString& userId, const Json& frame);
    // The same, after a short pause, so that the HTTP answer that names the correlation id
    // usually arrives first (the client copes with either order).
    void pushLater(const QString& userId, const Json& frame, std::chrono::milliseconds delay = std::chrono::milliseconds(60));
    // Closes every connection from the server side.
    void dropAll();
    int connectionCount() const;
    int framesSent() const { return framesSent_; }
    int acceptedCount() const { return accepted_; }

    static Json frame(int statusCode, const Json& data, const Json& error, const QString& correlationId);

private:
    struct Client {
        QPointer<QWebSocket> socket;
        QString userId;
    };
    QWebSocketServer* server_;
    QHash<QString, QString> pendingUsers_;  // token of an adopted handshake to its user
    QList<Client> clients_;
    int framesSent_ = 0;
    int accepted_ = 0;
};

}  // namespace tovix::demo
