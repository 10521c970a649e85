/*
 * Runs the scale from the owner's side by sending named requests to a worker and turning its
 * replies into results or exceptions. start() makes a worker client if there is none, sends it the
 * options and records the connection it reports; readStableWeight() calls start() first when
 * needed. A failed start() and close() both drop the client, so the following start() works with a
 * new one. Requests go through request(), which rethrows an error map from the worker as a typed
 * exception.
 */
#include "scale_sdk/mertech_weight_sdk/mertech_scale_reader.h"

#include "core/services/logging/log.h"

namespace tovix::scale_sdk {

namespace {

class MertechPluginWorkerClient final : public MertechWorkerClient {
public:
    MertechPluginWorkerClient(std::shared_ptr<PluginIsolateWorker> worker, std::function<void(QString)> logDiagnostic)
        : worker_(std::move(worker)) {
        // The lambda owns the log function and does not capture this, so an event never reaches
        // into a destroyed client. Events without a non-empty text under "log" are ignored.
        subscription_ = QObject::connect(worker_.get(), &PluginIsolateWorker::event, [log = std::move(logDiagnostic)](const QVariantMap& event) {
            const QVariant text = event.value(QStringLiteral("log"));
            if (text.typeId() == QMetaType::QString && !text.toString().isEmpty()) log(text.toString());
        });
    }
    // Disconnecting again after dispose() has done so is harmless, and a client dropped without
    // dispose() still stops logging.
    ~MertechPluginWorkerClient() override { QObject::disconnect(subscription_); }

    QCoro::Task<MertechWorkerResponse> request(QString method, QVariantMap args) override {
        const QVariantMap reply = co_await worker_->request(std::move(method), std::move(args));
        MertechWorkerResponse response{reply.value(QStringLiteral("result")), std::nullopt};
        const QVariant error = reply.value(QStringLiteral("error"));
        // Only a map counts as an error; with anything else under "error" the reply is taken as a
        // success.
        if (error.typeId() == QMetaType::QVariantMap) response.error = error.toMap();
        co_return response;
    }
    QCoro::Task<void> dispose() override {
        // The log connection is cut before the worker shuts down, so what it emits while closing
        // is not logged.
        QObject::disconnect(subscription_);
        auto disposing = worker_->dispose();
        co_await std::move(disposing);
    }

private:
    std::shared_ptr<PluginIsolateWorker> worker_;
    QMetaObject::Connection subscription_;
};

}  // namespace

void MertechPluginWorkerClientFactory::defaultLogDiagnostic(QString text) { Log::e("Mertech scale worker: " + text); }

QCoro::Task<std::shared_ptr<MertechWorkerClient>> MertechPluginWorkerClientFactory::create() {
    auto worker = co_await PluginIsolateWorker::spawn(entry_, QStringLiteral("MertechScaleReader"), mertechWorkerBootstrap());
    co_return std::make_shared<MertechPluginWorkerClient>(std::move(worker), logDiagnostic_);
}

// Rebuilds the exception from the "kind" text that the worker's serializeError() wrote. A kind
// that is absent or not listed here becomes a parse exception, as "parse" itself does. A protocol
// error without a code gets -1.
std::exception_ptr deserializeMertechError(const QVariantMap& error) {
    const QVariant rawMessage = error.value(QStringLiteral("message"));
    const QString message = rawMessage.isValid() && !rawMessage.isNull() ? rawMessage.toString() : QStringLiteral("Unknown Mertech worker error");
    const QString kind = error.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("disconnected")) return std::make_exception_ptr(MertechScaleDisconnectedException(message));
    if (kind == QLatin1String("unstable")) return std::make_exception_ptr(MertechWeightUnstableException(message));
    if (kind == QLatin1String("protocol")) {
        const QVariant code = error.value(QStringLiteral("code"));
        return std::make_exception_ptr(MertechScaleProtocolException(message, code.isValid() ? code.toLongLong() : -1));
    }
    return std::make_exception_ptr(MertechScaleParseException(message));
}

MertechScaleReader::MertechScaleReader(std::shared_ptr<MertechWorkerClientFactory> factory, MertechScaleReaderOptions options)
    : factory_(std::move(factory)), options_(std::move(options)) {}

QCoro::Task<QVariant> MertechScaleReader::request(QString method, QVariantMap args) {
    // The local pointer keeps the client alive across the wait even if close() empties client_
    // meanwhile.
    auto client = client_;
    if (!client) throw MertechScaleDisconnectedException();
    const auto response = co_await client->request(std::move(method), std::move(args));
    if (response.error) std::rethrow_exception(deserializeMertechError(*response.error));
    co_return response.result;
}

QCoro::Task<void> MertechScaleReader::start() {
    // lock() gives null instead of throwing when no shared pointer owns the reader; otherwise the
    // coroutine holds a share until it ends.
    const auto keep = weak_from_this().lock();
    if (started_) co_return;
    // A catch block cannot contain co_await, so the failure is stored here and the clean-up runs
    // after the try.
    std::exception_ptr failure;
    try {
        if (!client_) {
            auto creating = factory_->create();
            client_ = co_await std::move(creating);
        }
        MertechScalePassword password;
        if (options_.password) {
            auto reading = options_.password();
            password = co_await std::move(reading);
        }
        QVariantMap args = options_.listing.toMap();
        // No port is named, only the listing is passed on. Times travel as whole microseconds, for
        // example 500000 for the default read time-out.
        args.insert(QStringLiteral("portName"), QVariant());
        args.insert(QStringLiteral("readTimeoutMicros"), qint64(options_.readTimeout.count()));
        args.insert(QStringLiteral("retryTimeoutMicros"), qint64(options_.retryTimeout.count()));
        args.insert(QStringLiteral("retryIntervalMicros"), qint64(options_.retryInterval.count()));
        args.insert(QStringLiteral("password"), QString::fromLatin1(password.bytes()));
        auto sending = request(QStringLiteral("start"), std::move(args));
        const QVariant result = co_await std::move(sending);
        const QVariantMap map = result.toMap();
        const QVariant port = map.value(QStringLiteral("portName"));
        const QVariant protocol = map.value(QStringLiteral("protocol"));
        // The connection is set only when both texts are there and the protocol name is known.
        // Otherwise connection() stays empty, though the start still counts as done.
        connection_.reset();
        if (port.typeId() == QMetaType::QString && protocol.typeId() == QMetaType::QString) {
            if (auto p = mertechProtocolFromName(protocol.toString())) connection_ = MertechScaleConnection{port.toString(), *p};
        }
        started_ = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // The client goes before the failure is rethrown, so a retry does not meet a half-started
    // worker.
    connection_.reset();
    auto disposing = disposeWorkerClient();
    co_await std::move(disposing);
    std::rethrow_exception(failure);
}

QCoro::Task<double> MertechScaleReader::readStableWeight() {
    const auto keep = weak_from_this().lock();
    if (!started_) {
        auto starting = start();
        co_await std::move(starting);
    }
    if (!client_) throw MertechScaleDisconnectedException();
    auto sending = request(QStringLiteral("readStableWeight"), {});
    const QVariant result = co_await std::move(sending);
    const auto type = result.typeId();
    if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::Float) {
        throw MertechScaleParseException("Mertech worker returned an invalid weight: " + result.toString());
    }
    co_return result.toDouble();
}

QCoro::Task<void> MertechScaleReader::close() {
    const auto keep = weak_from_this().lock();
    // The state is cleared before the worker is asked, so the reader counts as stopped even if the
    // request fails.
    started_ = false;
    connection_.reset();
    if (!client_) co_return;
    std::exception_ptr failure;
    try {
        auto sending = request(QStringLiteral("close"), {});
        co_await std::move(sending);
    } catch (...) {
        // The worker's failure is held back until the client is disposed, then given to the
        // caller.
        failure = std::current_exception();
    }
    auto disposing = disposeWorkerClient();
    co_await std::move(disposing);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> MertechScaleReader::disposeWorkerClient() {
    // client_ is emptied before the wait, so a second disposal during it finds nothing to do.
    auto client = std::move(client_);
    client_.reset();
    if (!client) co_return;
    auto disposing = client->dispose();
    co_await std::move(disposing);
}

}  // namespace tovix::scale_sdk
