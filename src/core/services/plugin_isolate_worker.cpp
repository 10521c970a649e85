/*
 * Runs an IsolateCore on a thread of its own and lets the owner await its answers. A request is
 * stored under a fresh id and emitted as a command signal; CommandPort queues it on the worker
 * thread, awaits the core and emits the reply through the thread object, where onEvent completes
 * the stored request. Spawning hands out a worker once the port exists. No lock is used: the
 * pending map belongs to the owner's thread, the command queue to the worker's, and signals carry
 * the messages between them.
 */
#include "core/services/plugin_isolate_worker.h"

#include "core/async/completer.h"
#include "core/utils/exception_text.h"

#include <QCoreApplication>
#include <QTimer>

#include <QCoroTimer>

namespace tovix {

// Both sides rely on this test: the port drops commands without an id, and the owner uses it to
// tell replies from events. Four integer types count, so 7 is an id while "7" or 7.0 is not.
std::optional<qint64> isolateMessageId(const QVariantMap& message) {
    const auto it = message.constFind(QStringLiteral("id"));
    if (it == message.constEnd()) return std::nullopt;
    const auto type = it->typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong) {
        return it->toLongLong();
    }
    return std::nullopt;
}

namespace isolate_detail {

// Core and port are built here rather than in the constructor so that they belong to the worker
// thread; queued commands then run in the event loop of exec().
void IsolateThread::run() {
    std::unique_ptr<IsolateCore> core;
    std::unique_ptr<CommandPort> port;
    try {
        auto* self = this;
        core = entry_(bootstrap_, [self](QString text) { Q_EMIT self->event(QVariantMap{{QStringLiteral("log"), text}}); });
        port = std::make_unique<CommandPort>(*core, *this);
        // Both connections exist before the owner hears of the port, so nothing is lost.
        connect(this, &IsolateThread::command, port.get(), &CommandPort::post, Qt::QueuedConnection);
    } catch (...) {
        // Without ready(), the thread's finished signal ends the wait in spawnOnUiThread(), before
        // the time limit if it comes first.
        Q_EMIT crashed(exceptionText(std::current_exception()), QString());
        return;
    }
    Q_EMIT ready();
    exec();
    // The port holds a reference to the core, so it goes first.
    port.reset();
    core.reset();
}

// Starts a drain when none is running. While one is suspended in a command, the message just joins
// the queue and the running loop picks it up.
void CommandPort::post(const QVariantMap& message) {
    if (ended_) return;
    queue_.push_back(message);
    if (!running_) drain();
}

QCoro::Task<void> CommandPort::drain() {
    running_ = true;
    while (!queue_.isEmpty() && !ended_) {
        const QVariantMap message = queue_.takeFirst();
        const auto id = isolateMessageId(message);
        const QVariant method = message.value(QStringLiteral("method"));
        const QVariant args = message.value(QStringLiteral("args"));
        // A malformed command is skipped without a reply.
        if (!id || method.typeId() != QMetaType::QString || args.typeId() != QMetaType::QVariantMap) continue;
        const QString name = method.toString();
        QVariantMap reply{{QStringLiteral("id"), *id}};
        bool ok = false;
        // The await sits inside the try, so a core that fails before or after suspending gives an
        // error reply and the loop goes on.
        try {
            auto running = core_.handle(name, args.toMap());
            reply.insert(QStringLiteral("result"), co_await std::move(running));
            ok = true;
        } catch (...) {
            reply.insert(QStringLiteral("error"), core_.serializeError(std::current_exception()));
        }
        // Emitted before quit(), so the reply to "close" is queued to the owner ahead of the
        // thread's finished signal. A "close" that fails leaves the worker running.
        Q_EMIT thread_.event(reply);
        if (ok && name == QLatin1String("close")) {
            ended_ = true;
            thread_.quit();
        }
    }
    running_ = false;
}

}  // namespace isolate_detail

// Shared by the map and the waiting request, so the completer outlives its removal from the map.
struct PluginIsolateWorker::Pending {
    async::Completer<QVariantMap> reply;
};

// Not a coroutine itself, so the thread check throws straight to the caller instead of through the
// task.
QCoro::Task<std::shared_ptr<PluginIsolateWorker>> PluginIsolateWorker::spawn(IsolateEntry entry, QString debugName, QVariantMap bootstrap,
                                                                             Texts texts, std::chrono::milliseconds readyLimit) {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        throw StateError("Plugin isolate workers must be started from the UI's root isolate");
    }
    return spawnOnUiThread(std::move(entry), std::move(debugName), std::move(bootstrap), std::move(texts), readyLimit);
}

QCoro::Task<std::shared_ptr<PluginIsolateWorker>> PluginIsolateWorker::spawnOnUiThread(IsolateEntry entry, QString debugName, QVariantMap bootstrap,
                                                                                       Texts texts, std::chrono::milliseconds readyLimit) {
    auto* thread = new isolate_detail::IsolateThread(std::move(entry), std::move(bootstrap));
    thread->setObjectName(debugName);
    // Shared because the finished handler can run long after this coroutine has ended.
    auto readiness = std::make_shared<async::Completer<bool>>();
    QObject::connect(thread, &isolate_detail::IsolateThread::ready, thread, [readiness] { readiness->complete(true); });
    QObject::connect(thread, &QThread::finished, thread, [readiness] { readiness->complete(false); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [readiness] { readiness->complete(false); });
    limit.start(readyLimit);
    thread->start();
    const bool ready = co_await readiness->wait();
    limit.stop();
    if (!ready) {
        // Must come before the deleteLater connection below, which it would otherwise remove too.
        thread->disconnect();
        thread->quit();
        // A worker stuck in its bootstrap is left to end by itself and then freed.
        if (thread->isFinished()) {
            delete thread;
        } else {
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        }
        throw StateError(("Plugin isolate " + debugName + " failed to provide a command port: no ready message within " +
                          QString::number(readyLimit.count()) + " ms")
                             .toStdString());
    }
    std::shared_ptr<PluginIsolateWorker> worker(new PluginIsolateWorker(thread, std::move(texts)));
    co_return worker;
}

PluginIsolateWorker::PluginIsolateWorker(isolate_detail::IsolateThread* thread, Texts texts) : thread_(thread), texts_(std::move(texts)) {
    connect(thread_, &isolate_detail::IsolateThread::event, this, &PluginIsolateWorker::onEvent);
    connect(thread_, &isolate_detail::IsolateThread::crashed, this, [this](const QString& error, const QString& stack) {
        markTerminated("Plugin isolate worker failed: " + error + (stack.isEmpty() ? QString() : "\n" + stack));
    });
    // markTerminated() keeps the first reason, so a crash text is not replaced by this one.
    connect(thread_, &QThread::finished, this, [this] { markTerminated(QStringLiteral("Plugin isolate worker exited unexpectedly")); });
}

PluginIsolateWorker::~PluginIsolateWorker() {
    if (!thread_) return;
    // Disconnecting first keeps late signals from reaching a half-destroyed object; the thread
    // must have ended before it is deleted.
    thread_->disconnect(this);
    thread_->quit();
    // Bounded by the worker's longest port wait.
    thread_->wait();
    delete thread_;
}

QCoro::Task<QVariantMap> PluginIsolateWorker::request(QString method, QVariantMap args) {
    if (closed_) throw StateError(texts_.closed.toStdString());
    if (terminated_) throw PluginIsolateWorkerTerminatedException(*terminated_);
    const qint64 id = ++counter_;
    // Registered before the command is emitted, so the reply finds its entry. An error reply is
    // returned as a map with "error", not thrown.
    auto pending = std::make_shared<Pending>();
    pending_.emplace(id, pending);
    Q_EMIT thread_->command(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("args"), args}});
    co_return co_await pending->reply.wait();
}

void PluginIsolateWorker::onEvent(const QVariantMap& message) {
    if (const auto id = isolateMessageId(message)) {
        const auto it = pending_.find(*id);
        if (it == pending_.end()) return;
        auto pending = it->second;
        // Erased before completing, because code resumed by the completion may change the map. A
        // reply whose request has already been failed is dropped above.
        pending_.erase(it);
        pending->reply.complete(message);
        return;
    }
    if (!closed_) Q_EMIT event(message);
}

void PluginIsolateWorker::markTerminated(const QString& message) {
    if (terminated_) return;
    terminated_.emplace(message);
    failPending(std::make_exception_ptr(*terminated_));
}

void PluginIsolateWorker::failPending(const std::exception_ptr& error) {
    // Moved out first, so a resumed caller cannot disturb the loop.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, p] : pending) p->reply.completeError(error);
}

QCoro::Task<void> PluginIsolateWorker::dispose() {
    if (closed_) co_return;
    // Set before the first suspension, so a second call returns at once, even while the first
    // still waits for the thread.
    closed_ = true;
    failPending(std::make_exception_ptr(StateError(texts_.wasClosed.toStdString())));
    auto* thread = thread_;
    thread->disconnect(this);
    thread->quit();
    // A command that waits on its port finishes its wait first; the UI thread is not held.
    while (!thread->wait(0)) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    thread->wait();
    if (thread_ == thread) {
        // Tells the destructor that nothing is left to stop.
        thread_ = nullptr;
        delete thread;
    }
}

}  // namespace tovix
