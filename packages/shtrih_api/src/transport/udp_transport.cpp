/*
 * Sends one packet to the scale over UDP and waits for its answer or a timeout. A shared completer
 * joins the two outcomes: the socket's readyRead handler completes it with data, the timer
 * completes it with an error, and the coroutine awaits it. Failures before the wait leave by
 * exception at once; those during it are held until timer and socket are shut down.
 */
#include "shtrih_api/src/transport/udp_transport.h"

#include "core/async/completer.h"
#include "shtrih_api/src/protocol/shtrih_errors.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix::shtrih {

namespace {

// Four decimal octets; leading zeros are read as decimal, never as octal, and the short forms
// ("192.168") that some parsers widen into an address are refused.
std::optional<QHostAddress> shtrihParseIpv4(const QString& host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    quint32 address = 0;
    for (const QString& part : parts) {
        // At most three digits keeps the value at 999 or less, so toInt cannot overflow and the
        // range check below decides.
        if (part.isEmpty() || part.size() > 3) return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        }
        const int octet = part.toInt();
        if (octet > 255) return std::nullopt;
        address = (address << 8) | quint32(octet);
    }
    return QHostAddress(address);
}

}  // namespace

QCoro::Task<QByteArray> UdpTransport::send(QByteArray packet) {
    // The settings are copied to locals, and no member is read after the wait begins.
    const QString host = host_;
    const quint16 port = quint16(port_);
    const auto timeout = timeout_;
    const std::optional<QHostAddress> parsed = shtrihParseIpv4(host);
    if (!parsed) throw std::invalid_argument(("invalid ip: " + host).toStdString());
    const QHostAddress address = *parsed;
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(QHostAddress::AnyIPv4, 0)) throw ShtrihSocketError(socket->errorString());
    auto reply = std::make_shared<async::Completer<QByteArray>>();
    // Connected before the packet is sent, so a fast answer finds its handler in place. The socket
    // is also the context object, so the connection ends with it.
    QObject::connect(socket.get(), &QUdpSocket::readyRead, socket.get(), [s = socket.get(), reply, address] {
        while (s->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = s->receiveDatagram();
            // The scale may answer from any port; other senders are ignored.
            if (datagram.senderAddress().isEqual(address, QHostAddress::TolerantConversion)) reply->complete(datagram.data());
        }
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, socket.get(), [reply, timeout] {
        reply->completeError(std::make_exception_ptr(ShtrihTimeoutError(QStringLiteral("timeout waiting for Shtrih response"), timeout)));
    });
    if (socket->writeDatagram(packet, address, port) != packet.size()) {
        const QString error = socket->errorString();
        socket->close();
        throw ShtrihSocketError(error);
    }
    // The timeout starts once the packet is handed over, so it measures only the wait.
    timer.start(timeout);
    std::exception_ptr failure;
    QByteArray answer;
    try {
        answer = co_await *reply;
    } catch (...) {
        // The exception is stored rather than passed on here, so that the clean-up below runs for
        // success and failure alike.
        failure = std::current_exception();
    }
    timer.stop();
    socket->disconnect();
    socket->close();
    if (failure) std::rethrow_exception(failure);
    co_return answer;
}

}  // namespace tovix::shtrih
