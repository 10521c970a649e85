/*
 * Carries the waiting side of the async helpers: resuming a coroutine on its own thread,
 * cancelling through shared state, and a delay built from both. The delay lets a timer and a
 * cancel callback race for one completer, whose first completion decides the result.
 */
#include "core/async/async.h"

#include <QTimer>

#include <map>

namespace tovix::async {

namespace detail {

void resumeOnThread(QPointer<QAbstractEventDispatcher> dispatcher, std::coroutine_handle<> handle) {
    if (dispatcher) {
        // Queued even when the completing thread is the waiter's own, so the coroutine never runs
        // inside complete().
        QMetaObject::invokeMethod(
            dispatcher.data(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
        // The waiter's thread has no event loop (a bare pool thread): resume here.
        handle.resume();
    }
}

}  // namespace detail

struct CancelToken::State {
    std::mutex mutex;
    bool cancelled = false;
    int nextId = 1;
    std::map<int, std::function<void()>> callbacks;
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const {
    std::map<int, std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        // Taken out under the lock and run after it, so a callback may use the same token without
        // deadlocking on the mutex.
        callbacks.swap(state_->callbacks);
    }
    for (auto& [id, fn] : callbacks) fn();
}

bool CancelToken::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

int CancelToken::onCancel(std::function<void()> fn) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled) {
            const int id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(fn));
            return id;
        }
    }
    fn();
    // Real ids start at 1, so passing 0 to removeCallback() removes nothing.
    return 0;
}

void CancelToken::removeCallback(int id) const {
    std::lock_guard lock(state_->mutex);
    state_->callbacks.erase(id);
}

QCoro::Task<bool> delay(std::chrono::milliseconds duration, CancelToken token) {
    if (token.isCancelled()) co_return false;
    auto completer = std::make_shared<Completer<bool>>();
    QPointer<QTimer> timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [completer, t = timer] {
        completer->complete(true);
        if (t) t->deleteLater();
    });
    const int callbackId = token.onCancel([completer, timer] {
        completer->complete(false);
        // The timer belongs to the waiting thread; stop and free it there.
        if (!timer) return;
        // A timer may only be stopped from its own thread, and cancel() can come from another. If
        // the token is cancelled just before the start below, this queued stop still runs after
        // it.
        QMetaObject::invokeMethod(
            timer.data(), [timer] {
                if (timer) {
                    timer->stop();
                    timer->deleteLater();
                }
            },
            Qt::QueuedConnection);
    });
    timer->start(duration);
    const bool elapsed = co_await completer->wait();
    // Otherwise a long-lived token would gather one callback per finished delay.
    token.removeCallback(callbackId);
    co_return elapsed;
}

}  // namespace tovix::async
