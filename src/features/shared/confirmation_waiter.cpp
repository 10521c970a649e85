/*
 * Matches messages from a stream to coroutines waiting on a correlation id. A wait either takes
 * its answer from the cache without suspending, or enters pending_ with a timer and suspends.
 * After that a matching message, the timer, a second wait for the id or cancelAll() ends it. Each
 * of these removes the entry from pending_ before completing it, so a wait gets one result and
 * whatever comes later finds nothing to settle.
 */
#include "features/shared/confirmation_waiter.h"

#include "core/async/completer.h"
#include "core/debugging/log.h"
#include "core/network/websocket/web_socket_service.h"

#include <QTimer>

namespace tovix {

WebSocketConfirmationSource::WebSocketConfirmationSource(std::shared_ptr<net::WebSocketService> socket, QObject* parent)
    : ConfirmationSource(parent), socket_(std::move(socket)) {
    if (socket_) {
        QObject::connect(socket_.get(), &net::WebSocketService::message, this, &ConfirmationSource::message);
    }
}

std::map<QString, net::WebsocketData>& WebSocketConfirmationSource::correlationCache() {
    // Without a socket the caller still gets a valid map to search and erase in, so no null check
    // is needed there.
    return socket_ ? socket_->correlationCache() : empty_;
}

// Gives none unless the error is an object whose "message" is a string; the type checks come first
// because get<std::string>() throws on another type.
std::optional<QString> Confirmation::refusalMessage() const {
    if (!answer || !answer->error || !answer->error->is_object()) return std::nullopt;
    const auto it = answer->error->find("message");
    if (it == answer->error->end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

struct ConfirmationWaiter::Pending {
    async::Completer<Confirmation> done;
    QTimer* timer = nullptr;  // child of the waiter, deleted later: it may be firing now
};

ConfirmationWaiter::ConfirmationWaiter(ConfirmationSource* source, QObject* parent) : QObject(parent), source_(source) {
    if (source_) QObject::connect(source_, &ConfirmationSource::message, this, &ConfirmationWaiter::onMessage);
}

ConfirmationWaiter::~ConfirmationWaiter() {
    cancelAll();
}

std::optional<net::WebsocketData> ConfirmationWaiter::takeCached(const QString& correlationId) {
    if (!source_ || correlationId.isEmpty()) return std::nullopt;
    auto& cache = source_->correlationCache();
    const auto it = cache.find(correlationId);
    if (it == cache.end()) return std::nullopt;
    // Copied out before the erase, which invalidates the iterator.
    net::WebsocketData answer = it->second;
    cache.erase(it);
    return answer;
}

QCoro::Task<Confirmation> ConfirmationWaiter::await(QString correlationId, std::chrono::milliseconds timeout) {
    if (auto cached = takeCached(correlationId)) {
        const bool ok = cached->statusCode == net::StatusCode::success;
        co_return Confirmation{ok ? ConfirmationOutcome::confirmed : ConfirmationOutcome::refused, std::move(cached), true};
    }
    // A second wait for the same id replaces the first, which ends as cancelled.
    settle(correlationId, Confirmation{ConfirmationOutcome::cancelled, std::nullopt, false});
    auto pending = std::make_shared<Pending>();
    pending->timer = new QTimer(this);
    pending->timer->setSingleShot(true);
    // The lambda holds its own copy of the id, since it runs after await() has suspended. If the
    // answer came first, settle() no longer finds the id and does nothing.
    QObject::connect(pending->timer, &QTimer::timeout, this, [this, correlationId] {
        settle(correlationId, Confirmation{ConfirmationOutcome::timedOut, std::nullopt, false});
    });
    pending->timer->start(timeout);
    pending_[correlationId] = pending;
    auto done = pending->done;
    // Nothing after this point touches the waiter: the wait may have been ended by its destructor.
    Confirmation result = co_await done.wait();
    co_return result;
}

void ConfirmationWaiter::onMessage(const Json& map) {
    const QString id = net::correlationIdOf(map);
    // Messages nobody waits for are dropped here, before the cost of decoding them.
    if (id.isEmpty() || !pending_.count(id)) return;
    net::WebsocketData answer;
    try {
        answer = net::WebsocketData::fromMap(map);
    } catch (...) {
        // A message that cannot be decoded leaves the wait open, so a later message or the
        // time-out still ends it.
        return;
    }
    const bool ok = answer.statusCode == net::StatusCode::success;
    Confirmation result{ok ? ConfirmationOutcome::confirmed : ConfirmationOutcome::refused, std::move(answer), false};
    if (const auto code = map.find("status_code"); code != map.end()) result.statusCode = *code;
    Log::d(QStringLiteral("ConfirmationWaiter: confirmation taken [correlationId=") + id + QStringLiteral(", status=") +
           (result.statusCode ? QString::fromStdString(result.statusCode->dump()) : QStringLiteral("null")) + QLatin1Char(']'));
    settle(id, std::move(result));
    // The websocket stores the message in its cache right after delivering it; the settled
    // answer must not linger there.
    QPointer<ConfirmationSource> source = source_;
    // The zero timer fires once control is back in the event loop, after the delivery has
    // returned. The source may be deleted by then, hence the QPointer.
    QTimer::singleShot(0, this, [source, id] {
        if (source) source->correlationCache().erase(id);
    });
}

void ConfirmationWaiter::settle(const QString& id, Confirmation result) {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return;
    auto pending = it->second;
    // Erased before complete(), because the code resumed by it may wait for the same id again, and
    // a later erase would remove that new entry.
    pending_.erase(it);
    pending->timer->stop();
    pending->timer->deleteLater();
    pending->done.complete(std::move(result));
}

void ConfirmationWaiter::cancelAll() {
    // The map is emptied first, so that code resumed by complete() can begin or end waits without
    // disturbing this loop.
    auto all = std::move(pending_);
    pending_.clear();
    for (auto& [id, pending] : all) {
        pending->timer->stop();
        pending->timer->deleteLater();
        pending->done.complete(Confirmation{ConfirmationOutcome::cancelled, std::nullopt, false});
    }
}

}  // namespace tovix
