#include "fake_scale_device.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace tovix::fake_scale {

namespace {

constexpr char kFakeSoh = 0x01, kFakeStx = 0x02, kFakeEtx = 0x03, kFakeEot = 0x04, kFakeEnq = 0x05, kFakeAck = 0x06, kFakeDc1 = 0x11;

quint8 fakeXor(const QByteArray& bytes, qsizetype from, qsizetype to) {
    quint8 x = 0;
    for (qsizetype i = from; i <= to; ++i) x ^= quint8(bytes.at(i));
    return x;
}

// Six characters, right-aligned, three decimals when they fit.
QByteArray sixChars(double value) {
    QByteArray text = QByteArray::number(std::fabs(value), 'f', 3);
    if (text.size() > 6) text = QByteArray::number(std::fabs(value), 'f', 1);
    return text.rightJustified(6, ' ', true);
}

}  // namespace

std::optional<FakeScaleProtocol> fakeScaleProtocolFromName(const QString& name) {
    if (name == QLatin1String("generic")) return FakeScaleProtocol::generic;
    if (name == QLatin1String("pos2m")) return FakeScaleProtocol::pos2m;
    if (name == QLatin1String("casM")) return FakeScaleProtocol::casM;
    if (name == QLatin1String("casMPassive")) return FakeScaleProtocol::casMPassive;
    return std::nullopt;
}

FakeScaleDevice::FakeScaleDevice(FakeScaleProtocol protocol, double weightKg, QObject* parent)
    : QObject(parent), protocol_(protocol), weight_(weightKg) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (master_ >= 0) ::close(master_);
        throw std::runtime_error("no pseudo-terminal available");
    }
    deviceName_ = QString::fromLocal8Bit(::ptsname(master_));
    slave_ = ::open(deviceName_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (slave_ >= 0) {
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    partGap_.setSingleShot(true);
    connect(&partGap_, &QTimer::timeout, this, &FakeScaleDevice::writeNextPart);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FakeScaleDevice::onReadable);
    if (protocol_ == FakeScaleProtocol::casMPassive) {
        connect(&stream_, &QTimer::timeout, this, [this] { answer(weightAnswer()); });
        stream_.start(100);
    }
}

FakeScaleDevice::~FakeScaleDevice() { vanish(); }

void FakeScaleDevice::vanish() {
    stream_.stop();
    partGap_.stop();
    outbox_.clear();
    if (notifier_) {
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
}

void FakeScaleDevice::onReadable() {
    char buffer[256];
    while (master_ >= 0) {
        const auto n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        inbox_.append(buffer, n);
        received_.append(buffer, n);
    }
    handle();
}

void FakeScaleDevice::handle() {
    while (!inbox_.isEmpty()) {
        const char first = inbox_.at(0);
        switch (protocol_) {
        case FakeScaleProtocol::generic:
            inbox_.remove(0, 1);
            if (first == 'P') answer(weightAnswer());
            break;
        case FakeScaleProtocol::casMPassive:
            inbox_.clear();
            break;
        case FakeScaleProtocol::casM:
            inbox_.remove(0, 1);
            if (first == kFakeEnq) answer(QByteArray(1, kFakeAck));
            if (first == kFakeDc1) answer(weightAnswer());
            break;
        case FakeScaleProtocol::pos2m:
            if (first == kFakeEnq) {
                inbox_.remove(0, 1);
                answer(QByteArray(1, kFakeAck));
                break;
            }
            if (first != kFakeStx) {
                inbox_.remove(0, 1);
                break;
            }
            if (inbox_.size() < 8) return;  // the rest of the request is on its way
            {
                const QByteArray request = inbox_.left(8);
                inbox_.remove(0, 8);
                if (request.at(1) != 0x05 || request.at(2) != 0x3A || fakeXor(request, 1, 6) != quint8(request.at(7))) break;
                if (request.mid(3, 4) != password_) {
                    answer(pos2mReply(0, 0, 0x05));
                    break;
                }
                answer(weightAnswer());
            }
            break;
        }
    }
}

QByteArray FakeScaleDevice::weightAnswer() {
    const bool stable = behaviour_ != FakeScaleBehaviour::unstable;
    switch (protocol_) {
    case FakeScaleProtocol::generic:
        if (behaviour_ == FakeScaleBehaviour::unstable) return QByteArray::fromHex("020000000000");
        if (behaviour_ == FakeScaleBehaviour::damaged) return QByteArray::fromHex("0a0102ff3132");
        return genericFrame(weight_);
    case FakeScaleProtocol::pos2m: {
        QByteArray reply = pos2mReply(weight_, behaviour_ == FakeScaleBehaviour::overload ? 0x40 : (stable ? 0x01 : 0x02));
        if (behaviour_ == FakeScaleBehaviour::damaged) reply[reply.size() - 1] = char(reply.at(reply.size() - 1) ^ 0x5A);
        return reply;
    }
    case FakeScaleProtocol::casM:
    case FakeScaleProtocol::casMPassive: {
        QByteArray frame = casMFrame(weight_, stable, pounds_, coverage_, behaviour_ == FakeScaleBehaviour::overload ? 'F' : 0);
        if (behaviour_ == FakeScaleBehaviour::damaged) frame[12] = char(frame.at(12) ^ 0x5A);
        return frame;
    }
    }
    return {};
}

void FakeScaleDevice::answer(const QByteArray& bytes) {
    if (behaviour_ == FakeScaleBehaviour::silent || master_ < 0) return;
    const QByteArray all = noise_ + bytes;
    ++answers_;
    if (split_ && all.size() > 1) {
        outbox_ << all.left(all.size() / 2) << all.mid(all.size() / 2);
    } else {
        outbox_ << all;
    }
    if (!partGap_.isActive()) writeNextPart();
    Q_EMIT answered();
}

void FakeScaleDevice::writeNextPart() {
    if (outbox_.isEmpty()) return;
    writeNow(outbox_.takeFirst());
    if (!outbox_.isEmpty()) partGap_.start(30);
}

void FakeScaleDevice::writeNow(const QByteArray& bytes) {
    if (master_ < 0) return;
    const auto written = ::write(master_, bytes.constData(), size_t(bytes.size()));
    (void)written;  // a full line drops the answer, as a scale on a busy line would
}

QByteArray FakeScaleDevice::genericFrame(double kg) {
    QByteArray frame;
    frame.append(char(0x01)).append(char(0x02)).append(char(0x00)).append(kg < 0 ? '-' : ' ');
    frame.append(sixChars(kg));
    return frame;
}

QByteArray FakeScaleDevice::pos2mReply(double kg, quint16 status, quint8 error) {
    const auto grams = quint32(qint32(std::lround(kg * 1000)));
    QByteArray reply;
    reply.append(kFakeStx).append(char(0x08)).append(char(0x3A)).append(char(error));
    reply.append(char(status & 0xFF)).append(char(status >> 8));
    for (int i = 0; i < 4; ++i) reply.append(char((grams >> (8 * i)) & 0xFF));
    reply.append(char(fakeXor(reply, 1, reply.size() - 1)));
    return reply;
}

QByteArray FakeScaleDevice::casMFrame(double kg, bool stable, bool pounds, FakeCasMCoverage coverage, char sign) {
    QByteArray frame;
    frame.append(kFakeSoh).append(kFakeStx).append(stable ? 'S' : 'U');
    frame.append(sign ? sign : (kg < 0 ? '-' : ' '));
    frame.append(sixChars(kg)).append(pounds ? "lb" : "kg");
    const int from = coverage == FakeCasMCoverage::sohToUnit ? 0 : coverage == FakeCasMCoverage::stxToUnit ? 1
                                                                                                           : 2;
    frame.append(char(fakeXor(frame, from, 11))).append(kFakeEtx).append(kFakeEot);
    return frame;
}

}  // namespace tovix::fake_scale
