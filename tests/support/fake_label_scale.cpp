/*
 * Binds a UDP socket on the loopback address and answers label-scale requests from an in-memory
 * table. Each datagram passes from onReadyRead, which records it and applies the switches for
 * unanswered requests, to answer, which checks it, changes rows and builds the reply. The order of
 * checks in answer decides which switch or error wins when several apply.
 */
#include "fake_label_scale.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace tovix::test {

namespace {

// The clock starts on the first call, so values are useful as differences between requests, not as
// times of day.
qint64 fakeLabelScaleClockMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Reads a little-endian number: bytes 0x34 0x12 give 0x34 + (0x12 << 8) = 4660. The quint8 cast
// keeps bytes above 0x7F from being sign-extended. The caller must have checked that offset + size
// fits.
quint64 fakeLabelScaleLe(const QByteArray& bytes, int offset, int size) {
    quint64 v = 0;
    for (int i = 0; i < size; ++i) v |= quint64(quint8(bytes[offset + i])) << (8 * i);
    return v;
}

QByteArray fakeLabelScaleReply(quint8 command, quint8 error) {
    QByteArray out;
    out.append(char(0x02));
    out.append(char(0x02));
    out.append(char(command));
    out.append(char(error));
    return out;
}

}  // namespace

FakeLabelScale::FakeLabelScale(QObject* parent) : QObject(parent) {}
FakeLabelScale::~FakeLabelScale() = default;

bool FakeLabelScale::start(quint16 port) {
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(QHostAddress::LocalHost, port)) return false;
    // Port 0 lets the system choose, so the real number is known only after the bind.
    port_ = socket_->localPort();
    other_ = new QUdpSocket(this);
    other_->bind(QHostAddress::LocalHost, 0);
    connect(socket_, &QUdpSocket::readyRead, this, &FakeLabelScale::onReadyRead);
    return true;
}

void FakeLabelScale::reset() {
    busyReplies = 0;
    retryCodeReplies = 0;
    silent = false;
    refuseFromRequest = -1;
    ignoredRequests.clear();
    answerFromOtherPort = false;
    failingPlus.clear();
    rows.clear();
    // Request indexes come from this list's size, so clearing it restarts the numbering used by
    // refuseFromRequest and ignoredRequests at 0.
    requests.clear();
    requestTimesMs.clear();
    clears = 0;
}

QString FakeLabelScale::decodeName(const QByteArray& field) {
    QString out;
    for (const char ch : field) {
        const auto b = quint8(ch);
        if (b == 0) break;
        if (b < 0x80) {
            out += QChar(char16_t(b));
        } else if (b >= 0xC0) {
            // Bytes 0xC0 to 0xFF map to one unbroken Cyrillic run: 192 + 848 = 1040 (U+0410), 255
            // + 848 = 1103 (U+044F).
            out += QChar(char16_t(b + 848));
        } else if (b == 0xA8) {
            // This letter and its lower case lie outside that run and need their own cases.
            out += QChar(char16_t(0x0401));
        } else if (b == 0xB8) {
            out += QChar(char16_t(0x0451));
        } else {
            out += QChar(0xFFFD);
        }
    }
    return out;
}

void FakeLabelScale::onReadyRead() {
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const int index = int(requests.size());
        requests.push_back(datagram.data());
        requestTimesMs.push_back(fakeLabelScaleClockMs());
        // An unanswered request is already recorded, but never reaches answer, so it changes no
        // rows and uses up no counted reply.
        if (silent || (refuseFromRequest >= 0 && index >= refuseFromRequest) || ignoredRequests.contains(index)) continue;
        const QByteArray reply = answer(datagram.data());
        QUdpSocket* from = answerFromOtherPort ? other_ : socket_;
        if (!reply.isEmpty()) from->writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

QByteArray FakeLabelScale::answer(const QByteArray& request) {
    // Checked before the request is parsed, so even a malformed datagram uses up a busy reply.
    if (busyReplies > 0) {
        --busyReplies;
        return QByteArray(1, char(0x0B));
    }
    // Seven bytes reach to the end of the password: marker, a byte not checked here, command, four
    // password characters.
    if (request.size() < 7 || quint8(request[0]) != 0x02) return QByteArray(1, char(0x15));
    const auto command = quint8(request[2]);
    if (retryCodeReplies > 0) {
        --retryCodeReplies;
        return fakeLabelScaleReply(command, 123);
    }
    if (QString::fromLatin1(request.mid(3, 4)) != password) return fakeLabelScaleReply(command, 1);
    if (command == 0x18) {
        rows.clear();
        ++clears;
        return fakeLabelScaleReply(command, 0);
    }
    // Offsets in a write: PLU at 7, code at 9, name at 13 to 40, price at 69. Another length falls
    // through to error 0x37.
    if (command == 0x50 && request.size() == 86) {
        const int plu = int(fakeLabelScaleLe(request, 7, 2));
        // Returns before the insert, so a refused write leaves an earlier row for that PLU as it
        // was.
        if (failingPlus.contains(plu)) return fakeLabelScaleReply(command, quint8(failingPlus.value(plu)));
        rows.insert(plu, Row{int(fakeLabelScaleLe(request, 9, 4)), decodeName(request.mid(13, 28)), qint64(fakeLabelScaleLe(request, 69, 4))});
        return fakeLabelScaleReply(command, 0);
    }
    return fakeLabelScaleReply(command, 0x37);  // command not supported
}

Json FakeLabelScale::toJson() const {
    Json list = Json::array();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        list.push_back({{"plu", it.key()}, {"code", it->code}, {"name", it->name.toStdString()}, {"price", it->price}});
    }
    return {{"port", port_}, {"rows", list}, {"requests", requests.size()}, {"clears", clears}};
}

}  // namespace tovix::test
