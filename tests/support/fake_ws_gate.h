#pragma once

// A bare websocket endpoint on 127.0.0.1 that answers the opening handshake itself, so a test
// can refuse it with an HTTP status (which a QWebSocketServer cannot do). Accepted connections
// are upgraded and then held open without traffic.

#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

class QTcpSocket;

namespace tovix::test {

class FakeWebSocketGate : public QObject {
    Q_OBJECT
public:
    explicit FakeWebSocketGate(QObject* parent = nullptr);
    ~FakeWebSocketGate() override;

    bool start();
    QString baseUrl() const;  // "ws://127.0.0.1:<port>"

    // Handshakes whose query item "Authorization" has one of these values get 401.
    void rejectTokens(QSet<QString> tokens) { rejected_ = std::move(tokens); }

    QList<QUrlQuery> handshakes() const { return handshakes_; }
    int acceptedCount() const { return accepted_; }
    int rejectedCount() const { return rejectedCount_; }

private:
    void onReadable(QTcpSocket* socket);

    QTcpServer server_;
    QSet<QString> rejected_;
    QList<QUrlQuery> handshakes_;
    QList<QTcpSocket*> open_;
    int accepted_ = 0;
    int rejectedCount_ = 0;
};

}  // namespace tovix::test
