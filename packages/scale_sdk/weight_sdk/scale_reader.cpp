/*
 * Sends scale commands to a worker and turns its reply maps back into values or exceptions. start_
 * stands for the current worker: startWorker fills it and begins the spawn, sendWorkerRequest
 * waits on it before sending, and close takes it away, so a request made after a close spawns
 * again. A reply holding an "error" map is rethrown through deserializeScaleError; otherwise its
 * "result" entry is the answer.
 */
#include "scale_sdk/weight_sdk/scale_reader.h"

#include "core/async/completer.h"

namespace tovix::scale_sdk {

namespace {

const QString kReaderClosed = QStringLiteral("ScaleReader isolate is closed");

// The outcome travels through the completer because startWorker does not await this task. The
// parameters are taken by value so that they live in the coroutine frame for as long as the spawn
// takes.
QCoro::Task<void> spawnScaleWorker(std::shared_ptr<async::Completer<std::shared_ptr<PluginIsolateWorker>>> done, IsolateEntry entry,
                                   QVariantMap bootstrap) {
    try {
        auto spawning = PluginIsolateWorker::spawn(std::move(entry), QStringLiteral("ScaleReader"), std::move(bootstrap),
                                                   PluginIsolateWorker::Texts{kReaderClosed, kReaderClosed});
        done->complete(co_await std::move(spawning));
    } catch (...) {
        // Without this a failed spawn would leave those waiting on the completer without an
        // answer.
        done->completeError(std::current_exception());
    }
}

}  // namespace

// One object per spawn, so comparing pointers tells whether a waiting request still belongs to the
// current worker.
struct ScaleReader::WorkerStart {
    async::Completer<std::shared_ptr<PluginIsolateWorker>> worker;
};

// Rebuilds the exception from its "kind" and "type" texts. The three named types supply their own
// message; any other type of kind "scale" becomes a ScaleParseException carrying the message sent,
// and any other kind a StateError.
std::exception_ptr deserializeScaleError(const QVariantMap& error) {
    const QString message = error.value(QStringLiteral("message")).toString();
    if (error.value(QStringLiteral("kind")).toString() == QLatin1String("scale")) {
        const QString type = error.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("ScaleDisconnectedException")) return std::make_exception_ptr(ScaleDisconnectedException());
        if (type == QLatin1String("WeightUnstableException")) return std::make_exception_ptr(WeightUnstableException());
        if (type == QLatin1String("UnstableScaleFrameException")) return std::make_exception_ptr(UnstableScaleFrameException());
        return std::make_exception_ptr(ScaleParseException(message));
    }
    return std::make_exception_ptr(StateError((message.isEmpty() ? QStringLiteral("ScaleReader isolate error") : message).toStdString()));
}

ScaleReader::ScaleReader(ScaleReaderCoreConfig config, IsolateEntry entry, std::chrono::milliseconds readTimeout)
    : config_(std::move(config)), entry_(std::move(entry)), readTimeout_(readTimeout) {
    startWorker();
}

ScaleReader::~ScaleReader() = default;

void ScaleReader::startWorker() {
    start_ = std::make_shared<WorkerStart>();
    // This pointer addresses the completer but shares ownership of the whole WorkerStart, so the
    // spawn can still complete it after close has dropped start_.
    auto done = std::shared_ptr<async::Completer<std::shared_ptr<PluginIsolateWorker>>>(start_, &start_->worker);
    // entry_ and config_ are copied, not moved, because a restart after close needs them again.
    spawnScaleWorker(done, entry_, config_.toMap());
}

QCoro::Task<QVariant> ScaleReader::sendWorkerRequest(QString method, QVariantMap args) {
    if (!start_) startWorker();
    // The local copy keeps the completer alive during the wait and remembers which worker this
    // request was meant for.
    auto start = start_;
    auto worker = co_await start->worker.wait();
    // A close during the wait empties start_, and a later request may have filled it with a new
    // worker; in both cases this request fails instead of reaching the wrong worker.
    if (!worker || start_ != start) throw StateError(kReaderClosed.toStdString());
    const QVariantMap reply = co_await worker->request(method, std::move(args));
    const QVariant error = reply.value(QStringLiteral("error"));
    if (error.typeId() == QMetaType::QVariantMap) std::rethrow_exception(deserializeScaleError(error.toMap()));
    co_return reply.value(QStringLiteral("result"));
}

QCoro::Task<void> ScaleReader::start() {
    // The invalid portName makes the worker choose the port itself. The timeout goes as a qint64
    // in microseconds, a type microsArg accepts: 500 ms is sent as 500000.
    auto sending = sendWorkerRequest(QStringLiteral("start"),
                                     {{QStringLiteral("portName"), QVariant()}, {QStringLiteral("readTimeoutMicros"), qint64(readTimeout_.count()) * 1000}});
    co_await std::move(sending);
}

QCoro::Task<double> ScaleReader::readStableWeight() {
    // Invalid values leave both times to the retry settings of the worker's configuration.
    auto sending = sendWorkerRequest(QStringLiteral("readStableWeight"), {{QStringLiteral("timeoutMicros"), QVariant()}, {QStringLiteral("intervalMicros"), QVariant()}});
    const QVariant result = co_await std::move(sending);
    bool ok = false;
    const double weight = result.toDouble(&ok);
    if (!ok) throw StateError(("ScaleReader worker returned an invalid weight: " + result.toString()).toStdString());
    co_return weight;
}

QCoro::Task<void> ScaleReader::close() {
    // Taken before the first suspension, so requests still waiting for the worker see the change
    // and new ones spawn their own.
    auto start = std::move(start_);
    start_.reset();
    if (!start) co_return;
    std::shared_ptr<PluginIsolateWorker> worker;
    try {
        auto waiting = start->worker.wait();
        worker = co_await std::move(waiting);
    } catch (...) {
        co_return;  // the worker never started: nothing to end
    }
    // The failure is held back so that the worker is disposed even when its close command fails;
    // awaiting is also not allowed inside a catch block.
    std::exception_ptr failure;
    try {
        auto closing = worker->request(QStringLiteral("close"), {});
        const QVariantMap reply = co_await std::move(closing);
        const QVariant error = reply.value(QStringLiteral("error"));
        if (error.typeId() == QMetaType::QVariantMap) failure = deserializeScaleError(error.toMap());
    } catch (...) {
        failure = std::current_exception();
    }
    auto disposing = worker->dispose();
    co_await std::move(disposing);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tovix::scale_sdk
