#pragma once

#include "shtrih_api/src/transport/shtrih_transport.h"

#include <QString>

#include <chrono>

namespace tovix::shtrih {

// Every exchange opens its own socket on a port the system chooses, sends the packet once and
// takes the first datagram from the scale's address (any source port) as the reply. The socket
// is closed on every path.
class UdpTransport : public ShtrihTransport {
public:
    UdpTransport(QString host, int port, std::chrono::milliseconds timeout) : host_(std::move(host)), port_(port), timeout_(timeout) {}
    QCoro::Task<QByteArray> send(QByteArray packet) override;

    const QString& host() const { return host_; }
    int port() const { return port_; }

private:
    QString host_;
    int port_;
    std::chrono::milliseconds timeout_;
};

}  // namespace tovix::shtrih
