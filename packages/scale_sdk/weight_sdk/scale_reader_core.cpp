/*
 * Runs the worker side of the scale: commands enter through handle, which opens or detects a port,
 * stops polling or waits for a stable weight. Once a port is open, timer_ drives pollOnce, which
 * sends the poll byte, parses the answer and updates store_. readStableWeight does not touch the
 * port; it only checks store_ until the weight settles or time runs out. open_ marks the port
 * being polled, and cache_ remembers the name to try first.
 */
#include "scale_sdk/weight_sdk/scale_reader_core.h"

#include "scale_sdk/serial/worker_args.h"

#include <QCoroTimer>

namespace tovix::scale_sdk {

namespace {
// Used when a command brings no integer read timeout.
constexpr Micros kWorkerReadTimeout{2000000};
}  // namespace

// The qint64 casts store the durations with an integer type that microsArg recognises in fromMap;
// another type would silently give the defaults.
QVariantMap ScaleReaderCoreConfig::toMap() const {
    QVariantMap map = listing.toMap();
    map.insert(QStringLiteral("debug"), debug);
    map.insert(QStringLiteral("pollIntervalMicros"), qint64(pollInterval.count()));
    map.insert(QStringLiteral("retryTimeoutMicros"), qint64(retryTimeout.count()));
    map.insert(QStringLiteral("retryIntervalMicros"), qint64(retryInterval.count()));
    return map;
}

// Starts from the default configuration, so a missing or wrongly typed duration keeps its default.
// debug turns on only for a real bool.
ScaleReaderCoreConfig ScaleReaderCoreConfig::fromMap(const QVariantMap& map) {
    ScaleReaderCoreConfig config;
    const QVariant debug = map.value(QStringLiteral("debug"));
    config.debug = debug.typeId() == QMetaType::Bool && debug.toBool();
    config.pollInterval = microsArg(map, QStringLiteral("pollIntervalMicros"), config.pollInterval);
    config.retryTimeout = microsArg(map, QStringLiteral("retryTimeoutMicros"), config.retryTimeout);
    config.retryInterval = microsArg(map, QStringLiteral("retryIntervalMicros"), config.retryInterval);
    config.listing = SerialPortListing::fromMap(map);
    return config;
}

// clock_ takes a copy before store_ takes the original, so both measure the same time. This relies
// on clock_ being declared before store_.
ScaleReaderCore::ScaleReaderCore(ScaleReaderCoreConfig config, std::function<void(QString)> log, ScaleClock clock)
    : config_(std::move(config)), log_(std::move(log)), clock_(clock), ports_(config_.listing), store_(std::move(clock)) {
    // Timer polls pass false because no caller is there to catch an exception; failures go to the
    // log.
    QObject::connect(&timer_, &QTimer::timeout, [this] { pollOnce(false); });
}

ScaleReaderCore::~ScaleReaderCore() { stop(); }

// Probing and polling share these settings, so a port that passed the probe is then opened the
// same way.
SerialPortConfig ScaleReaderCore::lineConfig(const QString& name, Micros readTimeout) const {
    return {.name = name, .baudRate = 9600, .readTimeout = readTimeout, .writeTimeout = Micros(2000000)};
}

QCoro::Task<QVariant> ScaleReaderCore::handle(QString method, QVariantMap args) {
    if (method == QLatin1String("detectScalePort")) {
        co_return detectScalePort(microsArg(args, QStringLiteral("readTimeoutMicros"), kWorkerReadTimeout));
    }
    if (method == QLatin1String("start")) {
        start(textArg(args, QStringLiteral("portName")), microsArg(args, QStringLiteral("readTimeoutMicros"), kWorkerReadTimeout));
        co_return QVariant();
    }
    if (method == QLatin1String("stop") || method == QLatin1String("close")) {
        stop();
        co_return QVariant();
    }
    if (method == QLatin1String("readStableWeight")) {
        // An absent or null time stays empty, and readStableWeight then applies the configured
        // one. A value of a wrong type ends at the same default through microsArg.
        std::optional<Micros> timeout, interval;
        if (args.value(QStringLiteral("timeoutMicros")).isValid() && !args.value(QStringLiteral("timeoutMicros")).isNull()) {
            timeout = microsArg(args, QStringLiteral("timeoutMicros"), config_.retryTimeout);
        }
        if (args.value(QStringLiteral("intervalMicros")).isValid() && !args.value(QStringLiteral("intervalMicros")).isNull()) {
            interval = microsArg(args, QStringLiteral("intervalMicros"), config_.retryInterval);
        }
        auto reading = readStableWeight(timeout, interval);
        co_return co_await std::move(reading);
    }
    throw StateError(("Unknown ScaleReader command: " + method).toStdString());
}

// Rethrows the exception to sort it by type. Kind "scale" lets the receiver rebuild the scale
// exception; everything else goes as "unknown" and arrives as a StateError with the message.
QVariantMap ScaleReaderCore::serializeError(std::exception_ptr error) const {
    try {
        std::rethrow_exception(error);
    } catch (const ScaleException& e) {
        return {{QStringLiteral("kind"), QStringLiteral("scale")}, {QStringLiteral("type"), e.className}, {QStringLiteral("message"), e.message}, {QStringLiteral("code"), e.code}};
    } catch (const SerialPortException& e) {
        return {{QStringLiteral("kind"), QStringLiteral("unknown")}, {QStringLiteral("type"), QStringLiteral("SerialPortException")}, {QStringLiteral("message"), QString::fromStdString(e.what())}};
    } catch (...) {
        return {{QStringLiteral("kind"), QStringLiteral("unknown")}, {QStringLiteral("type"), QStringLiteral("StateError")}, {QStringLiteral("message"), failureText(std::current_exception())}};
    }
}

// Does nothing while a port is open. A port named by the caller is the only one tried, and its
// failure is rethrown; a cached port that fails is forgotten and detection follows.
void ScaleReaderCore::start(std::optional<QString> portName, Micros readTimeout) {
    if (open_) return;
    const bool given = portName.has_value();
    std::optional<QString> candidate = portName;
    if (!candidate) {
        if (auto cached = cache_.read(); cached && !cached->isEmpty()) candidate = cached;
    }
    if (candidate) {
        try {
            openPortAndStartPolling(*candidate, readTimeout);
            cache_.write(*candidate);
            return;
        } catch (...) {
            log_("cached scale port " + *candidate + " failed on start: " + failureText(std::current_exception()));
            // The first poll may fail after the port was opened and the timer started. Both must
            // be undone before detection, since probePort refuses a port that is still in open_.
            stop();
            if (given) throw;
            cache_.clear();
        }
    }
    const QString name = detectScalePort(readTimeout);
    openPortAndStartPolling(name, readTimeout);
    cache_.write(name);
}

void ScaleReaderCore::openPortAndStartPolling(const QString& name, Micros readTimeout) {
    // open_ must be set before the first poll, which returns at once without it.
    open_ = &ports_.open(lineConfig(name, readTimeout));
    // The cast drops fractions of a millisecond: 100000 µs gives 100 ms, 1500 µs gives 1 ms.
    timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(config_.pollInterval));
    // Polling at once proves that a scale answers on this port, so start fails here instead of
    // leaving errors to the log. An unstable frame counts as an answer.
    pollOnce(true);
}

// Does one exchange with the scale. polling_ turns away a call that comes while another is still
// running. A failed exchange leaves store_ untouched, so its last answer ages until get reports a
// disconnection.
void ScaleReaderCore::pollOnce(bool throwOnError) {
    if (polling_ || !open_) return;
    polling_ = true;
    try {
        open_->write(QByteArray(1, kPollCommand));
        const QByteArray answer = open_->read();
        if (config_.debug) log_("RAW: " + formatBytes(answer, true));
        const double weight = parseWeightFrame(answer, config_.debug);
        store_.set(weight);
        if (config_.debug) log_("stable weight updated: " + QString::number(weight));
    } catch (const UnstableScaleFrameException&) {
        // The scale did answer, so this counts as contact while ending the stable period.
        store_.markUnstable();
        if (config_.debug) log_(QStringLiteral("unstable weight"));
    } catch (...) {
        // Cleared before the throw as well; otherwise every later poll would return at the guard.
        polling_ = false;
        if (throwOnError) throw;
        log_("serial poll error: " + failureText(std::current_exception()));
        return;
    }
    polling_ = false;
}

void ScaleReaderCore::stop() {
    timer_.stop();
    if (!open_) return;
    // The name is copied and open_ cleared first, so nothing goes through the port pointer once
    // the manager closes the port.
    const QString name = open_->name();
    open_ = nullptr;
    ports_.close(name);
}

// Tries the cached name first, then the listed ports in order, and returns the first that passes
// the probe. The port is closed again on return; the caller has to open it.
QString ScaleReaderCore::detectScalePort(Micros readTimeout) {
    if (auto cached = cache_.read(); cached && !cached->isEmpty()) {
        try {
            probePort(*cached, readTimeout);
            return *cached;
        } catch (...) {
            log_("cached scale port " + *cached + " is unavailable: " + failureText(std::current_exception()));
            cache_.clear();
        }
    }
    // Scale errors are kept apart because they say more: if one port sends an unreadable frame and
    // a later one cannot be opened, the frame error is the one reported.
    std::exception_ptr lastScaleError, lastOtherError;
    for (const auto& name : ports_.availablePorts()) {
        try {
            probePort(name, readTimeout);
            cache_.write(name);
            return name;
        } catch (const ScaleException&) {
            lastScaleError = std::current_exception();
        } catch (...) {
            lastOtherError = std::current_exception();
        }
    }
    if (lastScaleError) std::rethrow_exception(lastScaleError);
    // Each port either returns or records an error, so having neither kind means the list was
    // empty.
    if (!lastOtherError) throw ScaleParseException(QStringLiteral("no serial ports detected"));
    throw ScaleParseException("no compatible scale detected: " + failureText(lastOtherError));
}

void ScaleReaderCore::probePort(const QString& name, Micros readTimeout) {
    // The probe closes its port at the end, which would cut off the polling of an open one.
    if (open_ && open_->name() == name) throw StateError(("scale port " + name + " is in use").toStdString());
    auto& port = ports_.open(lineConfig(name, readTimeout));
    try {
        port.write(QByteArray(1, kPollCommand));
        parseWeightFrame(port.read(readTimeout), config_.debug);
    } catch (const UnstableScaleFrameException&) {
        // a scale answered
    } catch (...) {
        ports_.close(name);
        throw;
    }
    ports_.close(name);
}

// The store is read before the deadline is checked, so even a zero timeout gets one attempt. Only
// an unstable weight is waited out; a disconnection passes straight to the caller.
QCoro::Task<double> ScaleReaderCore::readStableWeight(std::optional<Micros> timeout, std::optional<Micros> interval) {
    const qint64 deadline = clock_() + timeout.value_or(config_.retryTimeout).count();
    const Micros every = interval.value_or(config_.retryInterval);
    while (true) {
        try {
            co_return store_.get();
        } catch (const WeightUnstableException&) {
            if (clock_() >= deadline) throw;
        }
        // Sleeping returns to the event loop, where timer_ can bring new answers. With a 100 ms
        // interval and a weight due to be stable in 30200 µs, the wait is 31 ms, rounded up so
        // that the check does not come too early.
        co_await QCoro::sleepFor(nextStableCheck(every, store_.stableAt(), clock_()));
    }
}

std::unique_ptr<IsolateCore> scaleReaderWorkerMain(const QVariantMap& bootstrap, std::function<void(QString)> log) {
    return std::make_unique<ScaleReaderCore>(ScaleReaderCoreConfig::fromMap(bootstrap), std::move(log));
}

}  // namespace tovix::scale_sdk
