/*
 * Accepts TCP connections and performs the server side of the websocket handshake by hand.
 * onReadable gathers the request head, records its query, then either answers 401 and disconnects
 * or sends the 101 reply and marks the socket as upgraded. Per-connection state lives in the
 * socket's dynamic properties.
 */
#include "fake_ws_gate.h"

#include <QCryptographicHash>
#include <QTcpSocket>

namespace tovix::test {

FakeWebSocketGate::FakeWebSocketGate(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (auto* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                open_.removeAll(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeWebSocketGate::~FakeWebSocketGate() {
    for (auto* s : open_) s->abort();
}

bool FakeWebSocketGate::start() {
    return server_.listen(QHostAddress::LocalHost, 0);
}

QString FakeWebSocketGate::baseUrl() const {
    return QStringLiteral("ws://127.0.0.1:") + QString::number(server_.serverPort());
}

void FakeWebSocketGate::onReadable(QTcpSocket* socket) {
    if (socket->property("upgraded").toBool()) {
        socket->readAll();  // frames are ignored
        return;
    }
    // The head can arrive in pieces; what has come so far is kept in the property until the blank
    // line is found.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (!head.contains("\r\n\r\n")) {
        socket->setProperty("head", head);
        return;
    }
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // The request line carries just a path and query, so a dummy scheme and host make it a full
    // URL to parse.
    const QUrl target(QStringLiteral("http://h") + QString::fromLatin1(requestLine.value(1)));
    const QUrlQuery query(target);
    // Recorded before the token check, so refused handshakes are listed too.
    handshakes_.push_back(query);
    QByteArray key;
    for (const auto& line : lines) {
        const int colon = line.indexOf(':');
        // Header names are case-insensitive in HTTP, hence the lower-casing.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-key") key = line.mid(colon + 1).trimmed();
    }
    if (rejected_.contains(query.queryItemValue(QStringLiteral("Authorization"), QUrl::FullyDecoded))) {
        ++rejectedCount_;
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // The websocket protocol's proof of handshake: the client's key joined to a fixed GUID, hashed
    // with SHA-1 and sent in Base64. A client refuses the connection if it does not match.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                  accept + "\r\n\r\n");
    // From here on incoming bytes are frames, which must not be parsed as another request head.
    socket->setProperty("upgraded", true);
    open_.push_back(socket);
    ++accepted_;
}

}  // namespace tovix::test
