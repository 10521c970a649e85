/*
 * Finds the scale's port and protocol, samples the weight on a timer and answers the owner's
 * commands. handle() passes "start" to start(), which searches with detectConnection(), reopens
 * the port found, takes one sample and starts the timer. From then on pollOnce() feeds tracker_
 * through readSample(), and readStableWeight() only watches tracker_ without touching the port.
 * Failures leave as maps made by serializeError().
 */
#include "scale_sdk/mertech_weight_sdk/mertech_scale_reader_core.h"

#include "scale_sdk/serial/worker_args.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QThread>

namespace tovix::scale_sdk {

namespace {

// With a poll every 100 ms, about ten failed ones in a row make the scale count as disconnected. A
// weight must stay the same for the 500 ms below to count as settled.
constexpr qint64 kMertechDisconnectMicros = 1000000;
constexpr qint64 kMertechStableMicros = 500000;

// The token is the address of the application's thread object as a number, or 0 without an
// application, so it matches only within the same process.
QString mertechToken() { return QStringLiteral("%1").arg(quintptr(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr)); }

}  // namespace

// A stable sample with a new weight starts a new run. After 1.2 at 0 ms, 1.2 at 100 ms and 1.3 at
// 200 ms, the run began at 200 ms, equalCount_ is 1 and stableCount_ is 3. An unstable sample ends
// the run but still shows that the scale answers.
void MertechStableWeightTracker::record(const MertechWeightSample& sample, qint64 nowMicros) {
    lastSample_ = nowMicros;
    if (!sample.isStable) {
        invalidateStability();
        return;
    }
    ++stableCount_;
    if (!stableSince_ || sample.weight != weight_) {
        weight_ = sample.weight;
        stableSince_ = nowMicros;
        equalCount_ = 1;
    } else {
        ++equalCount_;
    }
}

QVariantMap mertechWorkerBootstrap() {
    return {{QStringLiteral("rootIsolateToken"), mertechToken()}, {QStringLiteral("readyPort"), true}, {QStringLiteral("eventPort"), true}};
}

std::unique_ptr<IsolateCore> mertechScaleWorkerMain(const QVariantMap& bootstrap, std::function<void(QString)> log) {
    if (bootstrap.value(QStringLiteral("rootIsolateToken")).toString() != mertechToken() || !bootstrap.value(QStringLiteral("readyPort")).toBool() ||
        !bootstrap.value(QStringLiteral("eventPort")).toBool()) {
        throw StateError("Invalid Mertech worker bootstrap");
    }
    return std::make_unique<MertechScaleReaderCore>(std::move(log));
}

MertechScaleReaderCore::MertechScaleReaderCore(std::function<void(QString)> log, ScaleClock clock)
    : log_(std::move(log)), clock_(std::move(clock)), ports_(std::make_unique<SerialPortManager>()) {
    // Timer polls pass false so that a serial failure is logged and does not escape into the event
    // loop.
    QObject::connect(&timer_, &QTimer::timeout, [this] { pollOnce(false); });
}

MertechScaleReaderCore::~MertechScaleReaderCore() { stop(); }

QCoro::Task<QVariant> MertechScaleReaderCore::handle(QString method, QVariantMap args) {
    if (method == QLatin1String("start")) {
        readTimeout_ = microsArg(args, QStringLiteral("readTimeoutMicros"), Micros(500000));
        retryTimeout_ = microsArg(args, QStringLiteral("retryTimeoutMicros"), Micros(1000000));
        retryInterval_ = microsArg(args, QStringLiteral("retryIntervalMicros"), Micros(100000));
        // A missing or invalid password leaves the one already held in place.
        if (auto password = textArg(args, QStringLiteral("password")); password && MertechScalePassword::isValid(*password)) {
            password_ = MertechScalePassword::fromText(*password);
        }
        // open_ points into the current manager, so the manager is replaced only while no port is
        // open; otherwise the pointer would dangle.
        if (!open_) ports_ = std::make_unique<SerialPortManager>(SerialPortListing::fromMap(args));
        const auto connection = start(textArg(args, QStringLiteral("portName")));
        co_return QVariantMap{{QStringLiteral("portName"), connection.portName},
                              {QStringLiteral("protocol"), mertechProtocolName(connection.protocol)}};
    }
    if (method == QLatin1String("readStableWeight")) {
        auto reading = readStableWeight();
        co_return co_await std::move(reading);
    }
    if (method == QLatin1String("close")) {
        stop();
        co_return QVariant();
    }
    throw StateError(("Unknown Mertech worker command: " + method).toStdString());
}

// Each kind written here is read back by deserializeMertechError(). Serial port failures and all
// other exceptions are reported as "disconnected".
QVariantMap MertechScaleReaderCore::serializeError(std::exception_ptr error) const {
    const auto kind = [](const char* k, const QString& message) {
        return QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(k)}, {QStringLiteral("message"), message}};
    };
    try {
        std::rethrow_exception(error);
    } catch (const MertechScaleProtocolException& e) {
        auto map = kind("protocol", e.message);
        map.insert(QStringLiteral("code"), e.code);
        return map;
    } catch (const MertechScaleParseException& e) {
        return kind("parse", e.message);
    } catch (const MertechWeightUnstableException& e) {
        return kind("unstable", e.message);
    } catch (const MertechScaleDisconnectedException& e) {
        return kind("disconnected", e.message);
    } catch (...) {
        return kind("disconnected", failureText(std::current_exception()));
    }
}

// The write time-out is the read time-out too, in place of the config's own 2 s default. A port
// that is already open comes back with its old settings.
SerialPort& MertechScaleReaderCore::openPort(const QString& name) {
    return ports_->open({.name = name, .baudRate = 9600, .readTimeout = readTimeout_, .writeTimeout = readTimeout_});
}

MertechConnection MertechScaleReaderCore::start(std::optional<QString> portName) {
    // A repeated start reports the connection in use; the requested port name is not looked at.
    if (open_) {
        if (!protocol_) throw MertechScaleDisconnectedException();
        return {open_->name(), *protocol_};
    }
    tracker_.reset();
    validator_.reset();
    const auto connection = detectConnection(portName);
    // detectConnection() closes the port it found, so it is opened anew here.
    open_ = &openPort(connection.portName);
    protocol_ = connection.protocol;
    try {
        // This first sample makes a silent scale fail the start. It also gives tracker_ a sample
        // time, without which readStableWeight() would report a disconnection at once.
        pollOnce(true);
    } catch (...) {
        try {
            stop();
        } catch (...) {
            // A clean-up failure is only logged, so the caller gets the poll's own error from the
            // rethrow below.
            log_("Mertech serial cleanup after failed initial poll: " + failureText(std::current_exception()) + "\n");
        }
        throw;
    }
    timer_.start(std::chrono::milliseconds(100));
    return connection;
}

// Takes the first pair of port and protocol that yields a valid sample, trying all protocols on
// one port before the next port. The port is closed after each try, so the next protocol does not
// inherit unread bytes. Only the last failure is quoted in the final message.
MertechConnection MertechScaleReaderCore::detectConnection(const std::optional<QString>& portName) {
    const QStringList candidates = portName ? QStringList{*portName} : ports_->availablePorts();
    std::exception_ptr lastError;
    for (const auto& name : candidates) {
        for (const auto protocol : kMertechProtocols) {
            try {
                auto& port = openPort(name);
                readSample(port, protocol);
                ports_->close(name);
                return {name, protocol};
            } catch (...) {
                lastError = std::current_exception();
                ports_->close(name);
            }
        }
    }
    if (!lastError) throw MertechScaleDisconnectedException(QStringLiteral("no Mertech scale port detected"));
    throw MertechScaleDisconnectedException("no compatible Mertech scale detected: " + failureText(lastError));
}

void MertechScaleReaderCore::pollOnce(bool throwOnError) {
    // A call made while a poll is running, or with no port open, returns without a sample.
    if (polling_ || !open_ || !protocol_) return;
    polling_ = true;
    try {
        const auto sample = readSample(*open_, *protocol_);
        // The time is taken after the read, so a slow answer does not make the sample look old.
        tracker_.record(sample, clock_());
    } catch (...) {
        polling_ = false;
        // The time of the last sample is kept, so a short fault only restarts the settling, and
        // the disconnection shows after 1 s.
        tracker_.invalidateStability();
        if (throwOnError) throw;
        log_("Mertech serial poll error: " + failureText(std::current_exception()));
        return;
    }
    polling_ = false;
}

MertechWeightSample MertechScaleReaderCore::readSample(SerialPort& port, MertechProtocol protocol) {
    switch (protocol) {
    case MertechProtocol::pos2m: return readPos2M(port);
    case MertechProtocol::casMPassive: return readCasMPassive(port);
    case MertechProtocol::casM: return readCasM(port);
    }
    throw MertechScaleParseException(QStringLiteral("unknown protocol"));
}

MertechWeightSample MertechScaleReaderCore::readPos2M(SerialPort& port) {
    port.write(QByteArray(1, kEnq));
    try {
        // A scale that stays silent costs one full read time-out here before the status request
        // goes out.
        port.read(readTimeout_);
    } catch (const SerialPortException&) {
        // the answer to ENQ is not needed
    }
    port.write(buildPos2MStatusRequest(password_));
    return parsePos2MStatusFrame(readCompleteFrame(port, &extractPos2MFrame, QStringLiteral("POS2-M")));
}

MertechWeightSample MertechScaleReaderCore::readCasMPassive(SerialPort& port) {
    return parseCasMFrame(readCompleteFrame(port, &extractCasMFrame, QStringLiteral("CAS-M passive")), QStringLiteral("passive stream"));
}

// The answer to ENQ may be a whole frame, the start of one, or ACK or NAK. A partial frame is
// completed from the bytes already read; ACK and NAK are both followed by DC1, which asks for the
// weight. Any other answer is a failure.
MertechWeightSample MertechScaleReaderCore::readCasM(SerialPort& port) {
    port.write(QByteArray(1, kEnq));
    const QByteArray first = port.read(readTimeout_);
    if (auto frame = extractCasMFrame(first)) return parseCasMFrame(*frame, QStringLiteral("active handshake"));
    if (first.contains(kSoh)) {
        return parseCasMFrame(readCompleteFrame(port, &extractCasMFrame, QStringLiteral("CAS-M"), first), QStringLiteral("active handshake"));
    }
    if (!first.contains(kAck) && !first.contains(kNak)) {
        throw MertechScaleParseException("CAS-M scale did not acknowledge ENQ; received " + formatBytes(first));
    }
    port.write(QByteArray(1, kDc1));
    return parseCasMFrame(readCompleteFrame(port, &extractCasMFrame, QStringLiteral("CAS-M")), QStringLiteral("active response"));
}

// One deadline covers all the chunks: with 500000 µs allowed and the first chunk after 120000 µs,
// the next read may wait 380000 µs. The buffer is tested before each read, so an initial part that
// is already complete needs none.
QByteArray MertechScaleReaderCore::readCompleteFrame(SerialPort& port, std::optional<QByteArray> (*extract)(const QByteArray&),
                                                     const QString& label, QByteArray initial) {
    QByteArray buffer = std::move(initial);
    const qint64 deadline = clock_() + readTimeout_.count();
    while (true) {
        if (auto frame = extract(buffer)) return *frame;
        const qint64 left = deadline - clock_();
        if (left < 1) break;
        try {
            buffer.append(port.read(Micros(left)));
        } catch (const SerialPortException& e) {
            // A device that is gone fails at once; a quiet line ends the wait.
            if (e.gone) throw;
            break;
        }
    }
    throw MertechScaleParseException(label + " response is incomplete; received " + formatBytes(buffer));
}

MertechWeightSample MertechScaleReaderCore::parseCasMFrame(const QByteArray& frame, const QString& context) {
    try {
        return validator_.parse(frame);
    } catch (const MertechScaleParseException& e) {
        // The message gains the stage of the exchange and the raw bytes, while the exception type
        // stays the same.
        throw MertechScaleParseException("CAS-M " + context + " parse failed: " + e.message + "; received " + formatBytes(frame));
    }
}

// Waits for two stable samples taken after the call, so a weight seen only before it is not
// returned: with stableCount at 40, it must reach 42. The last two samples must also be equal and
// their run at least 500 ms old. The timer keeps polling while this coroutine sleeps.
QCoro::Task<double> MertechScaleReaderCore::readStableWeight() {
    const qint64 deadline = clock_() + retryTimeout_.count();
    const qint64 startCount = tracker_.stableCount();
    while (true) {
        const qint64 now = clock_();
        // This also ends a wait during which stop() has cleared the tracker.
        if (!tracker_.lastSample() || now - *tracker_.lastSample() > kMertechDisconnectMicros) throw MertechScaleDisconnectedException();
        if (tracker_.stableSince() && tracker_.stableCount() >= startCount + 2 && tracker_.equalCount() >= 2 &&
            now - *tracker_.stableSince() >= kMertechStableMicros) {
            co_return tracker_.weight();
        }
        // Tested after the weight, so one that has settled just at the deadline is still returned.
        if (now >= deadline) throw MertechWeightUnstableException();
        std::optional<qint64> settles;
        // A run that began at 2000000 µs settles at 2500000 µs, which helps to choose the next
        // check.
        if (tracker_.stableSince()) settles = *tracker_.stableSince() + kMertechStableMicros;
        co_await QCoro::sleepFor(nextStableCheck(retryInterval_, settles, now));
    }
}

void MertechScaleReaderCore::stop() {
    timer_.stop();
    protocol_.reset();
    tracker_.reset();
    validator_.reset();
    if (!open_) return;
    // The name is copied and open_ cleared first, because close() destroys the port. A second
    // stop() returns before this point.
    const QString name = open_->name();
    open_ = nullptr;
    ports_->close(name);
}

}  // namespace tovix::scale_sdk
