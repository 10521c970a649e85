/*
 * Pairs websocket answers with the calls that wait for them, by correlation id. awaitResponse
 * takes an answer already in the service's cache, or else waits on a completer kept in pending_.
 * That completer ends through onMessage and deliver, through its timer, or through
 * abortPendingResponses or dispose. An id is entered in registrations_ and pending_ together and
 * must leave both together.
 */
#include "core/network/websocket/ws_rpc_client.h"

#include "core/async/async.h"
#include "core/debugging/log.h"

namespace tovix::net {

namespace {

// Whole seconds, cut off rather than rounded: 1500 ms reads "1" and 900 ms reads "0".
QString seconds(std::chrono::milliseconds t) {
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(t).count());
}

}  // namespace

// The base class is initialised before the members, so the message is built while id and s still
// hold their text; the moves come afterwards.
WsRpcTimeoutException::WsRpcTimeoutException(QString id, QString s, std::chrono::milliseconds t)
    : std::runtime_error((QStringLiteral("WsRpcTimeoutException: no answer for ") + s + QStringLiteral(" in ") + seconds(t) +
                          QStringLiteral("s [correlationId=") + id + QLatin1Char(']'))
                             .toStdString()),
      correlationId(std::move(id)), slug(std::move(s)), timeout(t) {}

WsRpcDisposedException::WsRpcDisposedException(QString id)
    : std::runtime_error(
          (QStringLiteral("WsRpcDisposedException: client disposed while waiting [correlationId=") + id + QLatin1Char(']'))
              .toStdString()),
      correlationId(std::move(id)) {}

ArgumentError::ArgumentError(QString n, QString m)
    : std::invalid_argument((QStringLiteral("Invalid argument (") + n + QStringLiteral("): ") + m).toStdString()),
      name(std::move(n)), message(std::move(m)) {}

WsRpcClient::WsRpcClient(WebSocketService* service, QObject* parent) : QObject(parent), service_(service) {
    subscription_ = QObject::connect(service, &WebSocketService::message, this, &WsRpcClient::onMessage);
}

WsRpcClient::~WsRpcClient() {
    dispose();
}

QCoro::Task<WsRpcResponse> WsRpcClient::awaitResponse(QString id, QString slug, std::chrono::milliseconds timeout) {
    if (disposed_) throw WsRpcDisposedException(id);
    if (id.isEmpty()) throw ArgumentError(QStringLiteral("correlationId"), QStringLiteral("must not be empty"));

    if (service_) {
        auto& cache = service_->correlationCache();
        // The answer came before the call. It is copied out before erase invalidates the iterator,
        // and it serves one call only: a second call with this id finds no cached answer and
        // waits.
        if (auto it = cache.find(id); it != cache.end()) {
            WsRpcResponse early{it->second};
            cache.erase(it);
            co_await async::delay(std::chrono::milliseconds(0));
            co_return early;
        }
    }
    // A second call for an id already awaited joins the first wait, so its own slug and timeout
    // have no effect. The local shared_ptr keeps the completer alive when the map entry is erased
    // during the wait.
    if (auto it = pending_.find(id); it != pending_.end()) {
        auto shared = it->second.completer;
        co_return co_await shared->wait();
    }

    registrations_[id] = slug;
    Wait wait;
    wait.completer = std::make_shared<async::Completer<WsRpcResponse>>();
    wait.slug = slug;
    auto* timer = new QTimer(this);
    wait.timer = timer;
    timer->setSingleShot(true);
    auto completer = wait.completer;
    // The callback holds the completer itself and does not depend on the map entry, so a waiter
    // whose id was forgotten still gets its time-out.
    QObject::connect(timer, &QTimer::timeout, this, [this, id, slug, timeout, completer, timer] {
        timer->deleteLater();
        if (completer->isCompleted()) return;
        // After forget(id) a new call may have registered the same id. Comparing completers keeps
        // the old timer from removing the newer wait.
        if (auto it = pending_.find(id); it != pending_.end() && it->second.completer == completer) forget(id);
        Log::e(QStringLiteral("WsRpcClient: timed out after ") + seconds(timeout) + QStringLiteral("s [correlationId=") + id +
               QStringLiteral(", slug=") + slug + QLatin1Char(']'));
        completer->completeError(std::make_exception_ptr(WsRpcTimeoutException(id, slug, timeout)));
    });
    timer->start(timeout);
    pending_.emplace(id, std::move(wait));
    co_return co_await completer->wait();
}

QCoro::Task<bool> WsRpcClient::awaitTransport() {
    // service_ is a QPointer and turns null when the service is destroyed, which counts here as no
    // transport.
    if (!service_) co_return false;
    co_return co_await service_->awaitConnection(std::chrono::seconds(8));
}

void WsRpcClient::onMessage(const Json& map) {
    const QString id = correlationIdOf(map);
    if (id.isEmpty()) {
        QStringList keys;
        if (map.is_object()) {
            for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
        }
        Log::d(QStringLiteral("WsRpcClient: a message without a correlation id arrived, keys=[") + keys.join(QStringLiteral(", ")) +
               QLatin1Char(']'));
        return;
    }
    if (registrations_.count(id) || pending_.count(id)) {
        Log::d(QStringLiteral("WsRpcClient: answer received [correlationId=") + id + QLatin1Char(']'));
        try {
            // fromMap can throw, for example on a numeric correlation id, and an exception must
            // not leave a Qt slot. The failed id is forgotten but its timer keeps running, so the
            // waiter ends by time-out and not with the parse error.
            deliver(id, WebsocketData::fromMap(map));
        } catch (...) {
            Log::e(QStringLiteral("WsRpcClient: failed to parse message [correlationId=") + id + QLatin1Char(']'),
                   LogError(std::current_exception()));
            forget(id);
        }
        return;
    }
    // Shift and debt confirmations have waiters of their own on the same stream; this only says
    // that no call of this client waits for the answer.
    Log::d(QStringLiteral("WsRpcClient: an answer for ") + id + QStringLiteral(" is not awaited by a call of this client"));
}

// An answer left in the cache would be handed to a later awaitResponse with the same id. Because
// this is the timer's context object, the second erase does not run once the client is destroyed.
void WsRpcClient::dropFromCache(const QString& id) {
    if (service_) service_->correlationCache().erase(id);
    // The service caches a message right after publishing it: remove it once more after that.
    QTimer::singleShot(0, this, [this, id] {
        if (service_) service_->correlationCache().erase(id);
    });
}

// All bookkeeping is finished before the completer is completed, so code that runs on completion
// and waits for the same id again does not meet the old entry.
void WsRpcClient::deliver(const QString& id, const WebsocketData& data) {
    std::shared_ptr<async::Completer<WsRpcResponse>> completer;
    if (auto it = pending_.find(id); it != pending_.end()) {
        completer = it->second.completer;
        stopTimer(it->second);
        pending_.erase(it);
    }
    registrations_.erase(id);
    dropFromCache(id);
    if (completer) completer->complete(WsRpcResponse{data});
}

void WsRpcClient::stopTimer(Wait& wait) {
    // The timer is deleted by the event loop, not at once. If it still fires before that, its
    // callback finds the completer completed and returns.
    if (wait.timer) wait.timer->deleteLater();
    wait.timer.clear();
}

void WsRpcClient::forget(const QString& id) {
    registrations_.erase(id);
    pending_.erase(id);
    dropFromCache(id);
}

void WsRpcClient::abortPendingResponses() {
    if (pending_.empty()) return;
    Log::w(QStringLiteral("WsRpcClient: abandoning ") + QString::number(pending_.size()) +
           QStringLiteral(" awaited answer(s) \u2014 the session is over"));
    // The waits are moved to a local map first, since completing one may lead to a new call that
    // changes pending_ during the loop. The client stays usable: disposed_ and the subscription
    // are untouched.
    auto waits = std::move(pending_);
    pending_.clear();
    for (auto& [id, wait] : waits) {
        registrations_.erase(id);
        stopTimer(wait);
        if (!wait.completer->isCompleted()) wait.completer->completeError(std::make_exception_ptr(WsRpcDisposedException(id)));
    }
}

void WsRpcClient::dispose() {
    if (disposed_) return;
    // Set before any waiter is failed, so a waiter that reacts by calling awaitResponse gets
    // WsRpcDisposedException instead of a new wait.
    disposed_ = true;
    QObject::disconnect(subscription_);
    auto waits = std::move(pending_);
    pending_.clear();
    registrations_.clear();
    for (auto& [id, wait] : waits) {
        stopTimer(wait);
        if (!wait.completer->isCompleted()) wait.completer->completeError(std::make_exception_ptr(WsRpcDisposedException(id)));
    }
}

}  // namespace tovix::net
