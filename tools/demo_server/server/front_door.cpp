/*
 * Accepts raw connections and decides, from the request head alone, who serves each one. The head
 * is only peeked at, so whoever takes the socket still reads it from the first byte. sort() runs
 * on each readyRead until the blank line ending the head has arrived, then marks the socket as
 * sorted and passes it to the upgrade gate or to the HTTP server. After that the front door no
 * longer listens to the socket.
 */
#include "server/front_door.h"

#include <QTcpSocket>

namespace tovix::demo {

namespace {

// Upper bound for a request head. One that fills it without a closing blank line is answered with
// 431 instead of being waited for any longer.
constexpr qsizetype kMaxHead = 64 * 1024;

bool isUpgrade(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    // Starts at 1 to pass over the request line, whose target may itself contain a colon.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0) continue;
        if (line.left(colon).trimmed().toLower() == "upgrade" && line.mid(colon + 1).trimmed().toLower() == "websocket") {
            return true;
        }
    }
    return false;
}

}  // namespace

FrontDoor::FrontDoor(QObject* parent) : QTcpServer(parent) {}

void FrontDoor::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { sort(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, [socket] {
        // Once sorted, the socket belongs to the gate or the HTTP server, so only an unsorted one
        // is deleted here.
        if (socket->property("sorted").toBool()) return;
        socket->deleteLater();
    });
}

void FrontDoor::sort(QTcpSocket* socket) {
    if (socket->property("sorted").toBool()) return;
    const QByteArray head = socket->peek(kMaxHead);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() >= kMaxHead) refuseHandshake(socket, 431, "Request Header Fields Too Large");
        return;
    }
    socket->setProperty("sorted", true);
    // Must happen before the readyRead emitted below, which is meant for the new owner. The
    // disconnected handler has the socket itself as its context, so it stays connected and relies
    // on the "sorted" mark.
    socket->disconnect(this);
    const QByteArray firstLine = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = firstLine.split(' ');
    if (isUpgrade(head.left(end)) && gate_) {
        // value(1) gives an empty target when the request line has no second part, where
        // operator[] would go out of range.
        gate_(socket, parts.value(1));
        return;
    }
    addPendingConnection(socket);  // the HTTP server takes it on this call
    // The head is already buffered; the HTTP server reads on this signal.
    Q_EMIT socket->readyRead();
}

void refuseHandshake(QTcpSocket* socket, int status, const QByteArray& reason) {
    const QByteArray body = "{\"error\":{\"message\":\"" + reason + "\",\"code\":" + QByteArray::number(status) + "}}";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                  "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the buffered answer has been written out, so the client can still read the
    // refusal.
    socket->disconnectFromHost();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace tovix::demo
