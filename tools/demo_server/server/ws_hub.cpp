/*
 * Turns sockets with an unread handshake into websocket connections tied to a user, and pushes
 * JSON frames to them. adopt() notes the user under the token and hands the socket to the
 * websocket server; when the handshake is done, the newConnection handler finds the user again by
 * the token in the request URL. From then on the connection sits in the client list until it
 * disconnects, and push() picks its receivers from that list.
 */
#include "server/ws_hub.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace tovix::demo {

WsHub::WsHub(QObject* parent)
    : QObject(parent), server_(new QWebSocketServer(QStringLiteral("demo"), QWebSocketServer::NonSecureMode, this)) {
    connect(server_, &QWebSocketServer::newConnection, this, [this] {
        // Drains the queue, as more than one connection may be waiting when the signal arrives.
        while (QWebSocket* ws = server_->nextPendingConnection()) {
            ws->setParent(this);
            const QString token =
                QUrlQuery(ws->requestUrl()).queryItemValue(QStringLiteral("Authorization"), QUrl::FullyDecoded);
            // take() also removes the note, so each adopted handshake uses it up. The token
            // decoded here must equal the one given to adopt(), or the user comes out empty and
            // only frames for everyone reach the connection.
            const QString user = pendingUsers_.take(token);
            clients_.push_back(Client{ws, user});
            ++accepted_;
            connect(ws, &QWebSocket::disconnected, this, [this, ws] {
                clients_.removeIf([ws](const Client& c) { return c.socket == ws || c.socket.isNull(); });
                ws->deleteLater();
            });
            // The client sends nothing the service needs; text frames are read and dropped.
            connect(ws, &QWebSocket::textMessageReceived, this, [](const QString&) {});
        }
    });
}

WsHub::~WsHub() {
    for (auto& c : clients_) {
        if (c.socket) c.socket->abort();
    }
}

void WsHub::adopt(QTcpSocket* socket, const QString& token, const QString& userId) {
    // Stored before the server gets the socket, since the handler above needs it as soon as the
    // handshake completes.
    pendingUsers_.insert(token, userId);
    // Detaches the socket from its former parent, whose destruction would otherwise delete it
    // while the websocket server uses it.
    socket->setParent(nullptr);
    server_->handleConnection(socket);
    // The handshake is already buffered; let the server read it now.
    Q_EMIT socket->readyRead();
}

void WsHub::push(const QString& userId, const Json& frame) {
    const QString text = QString::fromStdString(frame.dump());
    for (auto& c : clients_) {
        // A connection that is closing may still be in the list; it is passed over and not counted
        // in framesSent_.
        if (!c.socket || c.socket->state() != QAbstractSocket::ConnectedState) continue;
        if (!userId.isEmpty() && c.userId != userId) continue;
        c.socket->sendTextMessage(text);
        ++framesSent_;
    }
}

void WsHub::pushLater(const QString& userId, const Json& frame, std::chrono::milliseconds delay) {
    // The frame is captured by value because the caller's may be gone by then. Receivers are
    // chosen when the timer fires, so a client that connects during the pause gets it too. With
    // this as context, nothing fires after the hub is destroyed.
    QTimer::singleShot(delay, this, [this, userId, frame] { push(userId, frame); });
}

void WsHub::dropAll() {
    // Works on a copy, because closing can set off the disconnected handler, which removes entries
    // from clients_ during the loop.
    const auto clients = clients_;
    for (const auto& c : clients) {
        if (c.socket) c.socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("dropped by the demo server"));
    }
}

int WsHub::connectionCount() const {
    int n = 0;
    for (const auto& c : clients_) n += (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
    return n;
}

Json WsHub::frame(int statusCode, const Json& data, const Json& error, const QString& correlationId) {
    Json f = Json::object();
    f["status_code"] = statusCode;
    f["data"] = data;
    f["error"] = error;
    f["correlation_id"] = correlationId.toStdString();
    return f;
}

}  // namespace tovix::demo
