#pragma once

// A websocket server on 127.0.0.1 with an ephemeral port. A test sees each handshake (path,
// query, headers), every text message received, and answers or pushes messages itself.

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QWebSocket;
class QWebSocketServer;

namespace tovix::test {

struct Handshake {
    QString path;
    QUrlQuery query;
    QNetworkRequest request;
};

class FakeWebSocketServer : public QObject {
    Q_OBJECT
public:
    using MessageHandler = std::function<void(QWebSocket* client, const QString& message)>;

    explicit FakeWebSocketServer(QObject* parent = nullptr);
    ~FakeWebSocketServer() override;

    bool start();
    quint16 port() const;
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;  // "ws://127.0.0.1:<port>..."

    void onMessage(MessageHandler handler);

    QList<Handshake> handshakes() const { return handshakes_; }
    QList<QString> messages() const { return messages_; }
    QList<QWebSocket*> clients() const { return clients_; }
    int connectionCount() const { return int(handshakes_.size()); }

    void sendToAll(const QString& message);
    // Closes every open connection from the server side.
    void closeAll();
    // Stops accepting new connections (existing ones stay).
    void pauseAccepting();
    void resumeAccepting();

Q_SIGNALS:
    void clientConnected();
    void messageReceived(const QString& message);

private:
    QWebSocketServer* server_;
    MessageHandler handler_;
    QList<Handshake> handshakes_;
    QList<QString> messages_;
    QList<QWebSocket*> clients_;
};

}  // namespace tovix::test
