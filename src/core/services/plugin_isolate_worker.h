#pragma once

// A worker with its own thread and event loop that shares nothing with the UI thread: the two
// sides exchange copied QVariantMaps through queued signals only. The owner numbers its requests
// and gets each reply as a task; the worker runs one command at a time.
//
// Messages: owner to worker {"id", "method", "args"}; worker to owner {"id", "result"} or
// {"id", "error": map}, and {"log": text} without an id.

#include "core/utils/state_error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix {

class PluginIsolateWorkerTerminatedException : public std::runtime_error {
public:
    explicit PluginIsolateWorkerTerminatedException(QString message)
        : std::runtime_error(("PluginIsolateWorkerTerminatedException: " + message).toStdString()), message(std::move(message)) {}
    QString message;
};

// What a worker runs: one command at a time, and the serialised form of its failures.
class IsolateCore {
public:
    virtual ~IsolateCore() = default;
    virtual QCoro::Task<QVariant> handle(QString method, QVariantMap args) = 0;
    virtual QVariantMap serializeError(std::exception_ptr error) const = 0;
};

// Builds the worker's core on the worker thread from the bootstrap map; `log` sends {"log": text}
// to the owner. A throw is a failed bootstrap: the worker never reports ready.
using IsolateEntry = std::function<std::unique_ptr<IsolateCore>(const QVariantMap& bootstrap, std::function<void(QString)> log)>;

namespace isolate_detail {
class IsolateThread;
}

class PluginIsolateWorker : public QObject {
    Q_OBJECT
public:
    // The texts of the state errors of requests made after or pending at dispose.
    struct Texts {
        QString closed = QStringLiteral("Plugin isolate worker is closed");
        QString wasClosed = QStringLiteral("Plugin isolate worker was closed");
    };

    // Starts a worker; only from the UI thread (elsewhere it throws a StateError at once). Fails
    // with a StateError when the worker does not report ready within `readyLimit`, and then
    // leaves nothing running.
    static QCoro::Task<std::shared_ptr<PluginIsolateWorker>> spawn(IsolateEntry entry, QString debugName, QVariantMap bootstrap,
                                                                   Texts texts,
                                                                   std::chrono::milliseconds readyLimit = std::chrono::seconds(3));
    static QCoro::Task<std::shared_ptr<PluginIsolateWorker>> spawn(IsolateEntry entry, QString debugName, QVariantMap bootstrap) {
        return spawn(std::move(entry), std::move(debugName), std::move(bootstrap), Texts{});
    }

    ~PluginIsolateWorker() override;

    // The whole reply map; no time limit.
    QCoro::Task<QVariantMap> request(QString method, QVariantMap args);
    // Ends the worker and fails what is pending; a second call does nothing.
    QCoro::Task<void> dispose();

    bool isClosed() const { return closed_; }
    qint64 lastRequestId() const { return counter_; }

Q_SIGNALS:
    // Event maps without an integer id (the worker's log lines).
    void event(const QVariantMap& message);

private:
    struct Pending;
    static QCoro::Task<std::shared_ptr<PluginIsolateWorker>> spawnOnUiThread(IsolateEntry entry, QString debugName, QVariantMap bootstrap,
                                                                             Texts texts, std::chrono::milliseconds readyLimit);
    PluginIsolateWorker(isolate_detail::IsolateThread* thread, Texts texts);

    void onEvent(const QVariantMap& message);
    void markTerminated(const QString& message);
    void failPending(const std::exception_ptr& error);

    isolate_detail::IsolateThread* thread_;
    Texts texts_;
    qint64 counter_ = 0;
    std::map<qint64, std::shared_ptr<Pending>> pending_;
    bool closed_ = false;
    std::optional<PluginIsolateWorkerTerminatedException> terminated_;
};

namespace isolate_detail {

// The worker's thread object (it lives on the owner's thread); its signals are the ports.
class IsolateThread : public QThread {
    Q_OBJECT
public:
    IsolateThread(IsolateEntry entry, QVariantMap bootstrap) : entry_(std::move(entry)), bootstrap_(std::move(bootstrap)) {}

Q_SIGNALS:
    void ready();                              // the command port exists
    void command(const QVariantMap& message);  // owner to worker
    void event(const QVariantMap& message);    // worker to owner
    void crashed(const QString& error, const QString& stack);

protected:
    void run() override;

private:
    IsolateEntry entry_;
    QVariantMap bootstrap_;
};

// The worker's command port: runs the commands one at a time, in arrival order.
class CommandPort : public QObject {
    Q_OBJECT
public:
    CommandPort(IsolateCore& core, IsolateThread& thread) : core_(core), thread_(thread) {}
    void post(const QVariantMap& message);

private:
    QCoro::Task<void> drain();

    IsolateCore& core_;
    IsolateThread& thread_;
    QList<QVariantMap> queue_;
    bool running_ = false;
    bool ended_ = false;
};

}  // namespace isolate_detail

// The "id" of a reply as an integer, when it is one.
std::optional<qint64> isolateMessageId(const QVariantMap& message);

}  // namespace tovix
