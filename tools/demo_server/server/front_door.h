#pragma once

// The listening socket of the service. It reads the head of each new connection without taking
// it: a websocket upgrade goes to the gate callback (which may refuse it with a status, as the
// websocket server alone cannot), any other request goes on to the HTTP server.

#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace tovix::demo {

class FrontDoor : public QTcpServer {
    Q_OBJECT
public:
    // Called with the socket (head still unread) and the request target ("/ws?Authorization=...").
    using UpgradeGate = std::function<void(QTcpSocket* socket, const QByteArray& target)>;

    explicit FrontDoor(QObject* parent = nullptr);
    void setUpgradeGate(UpgradeGate gate) { gate_ = std::move(gate); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void sort(QTcpSocket* socket);

    UpgradeGate gate_;
};

// Writes a bare HTTP refusal and closes the socket.
void refuseHandshake(QTcpSocket* socket, int status, const QByteArray& reason);

}  // namespace tovix::demo
