#pragma once

#include <QByteArray>

#include <QCoroTask>

namespace tovix::shtrih {

// One request datagram, one reply.
class ShtrihTransport {
public:
    virtual ~ShtrihTransport() = default;
    virtual QCoro::Task<QByteArray> send(QByteArray packet) = 0;
};

}  // namespace tovix::shtrih
