/*
 * Wraps a QWebSocketServer and keeps a log of handshakes and text messages beside the list of open
 * clients. A new connection is logged and wired before clientConnected is emitted; its messages
 * then go to the log, the signal and the handler, in that order. The logs outlive the connections,
 * so connectionCount does not fall when a client leaves.
 */
#include "fake_ws_server.h"

#include <QWebSocket>
#include <QWebSocketServer>

namespace tovix::test {

FakeWebSocketServer::FakeWebSocketServer(QObject* parent)
    : QObject(parent), server_(new QWebSocketServer(QStringLiteral("fake"), QWebSocketServer::NonSecureMode, this)) {
    connect(server_, &QWebSocketServer::newConnection, this, [this] {
        while (server_->hasPendingConnections()) {
            QWebSocket* socket = server_->nextPendingConnection();
            socket->setParent(this);
            const QNetworkRequest req = socket->request();
            handshakes_.push_back({req.url().path(), QUrlQuery(req.url()), req});
            clients_.push_back(socket);
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& message) {
                messages_.push_back(message);
                Q_EMIT messageReceived(message);
                // The message is already in messages() when the handler runs, and the handler gets
                // the socket so that it can reply to that client alone.
                if (handler_) handler_(socket, message);
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                clients_.removeAll(socket);
                socket->deleteLater();
            });
            Q_EMIT clientConnected();
        }
    });
}

FakeWebSocketServer::~FakeWebSocketServer() {
    for (auto* c : clients_) c->abort();
}

bool FakeWebSocketServer::start() {
    // Port 0 takes a free port, so port() and url() are meaningful only after this succeeds.
    return server_->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeWebSocketServer::port() const {
    return server_->serverPort();
}

QUrl FakeWebSocketServer::url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("ws://127.0.0.1:") + QString::number(port()) + pathAndQuery);
}

void FakeWebSocketServer::onMessage(MessageHandler handler) {
    // One handler serves all clients; setting another replaces it, also for connections already
    // open.
    handler_ = std::move(handler);
}

void FakeWebSocketServer::sendToAll(const QString& message) {
    for (auto* c : clients_) c->sendTextMessage(message);
}

void FakeWebSocketServer::closeAll() {
    // Iterates over a copy, because a disconnect removes its socket from clients_.
    const auto all = clients_;
    for (auto* c : all) c->close();
}

void FakeWebSocketServer::pauseAccepting() {
    server_->pauseAccepting();
}

void FakeWebSocketServer::resumeAccepting() {
    server_->resumeAccepting();
}

}  // namespace tovix::test
