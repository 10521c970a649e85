#pragma once

// The few asynchronous shapes the whole program leans on: single-flight, a sequential chain,
// a cancellable delay and running a function on the thread pool.
//
// co_return rule: the QCoro we build against moves out of any non-const lvalue handed to
// co_return, whatever the task's result type. `co_return member_;`, `co_return it->second;` or
// a captured variable is emptied by the return. Return locals and parameters as they are;
// anything else as an explicit copy: `co_return T(member_);`.

#include "core/async/completer.h"

#include <QCoroTask>
#include <QThreadPool>

#include <chrono>
#include <functional>

namespace tovix::async {

// One shared pending result handed to every concurrent caller. A call made after the pending
// one finished starts a new run.
template <class T = void>
class SingleFlight {
public:
    bool isRunning() const { return pending_ != nullptr; }

    QCoro::Task<T> run(std::function<QCoro::Task<T>()> fn) {
        if (auto pending = pending_) {
            if constexpr (std::is_void_v<T>) {
                co_await pending->wait();
                co_return;
            } else {
                co_return co_await pending->wait();
            }
        }
        auto mine = std::make_shared<Completer<T>>();
        pending_ = mine;
        auto* self = this;
        try {
            if constexpr (std::is_void_v<T>) {
                auto running = fn();  // named: GCC 12 mishandles temporaries awaited inside try
                co_await std::move(running);
                self->release(mine);
                mine->complete();
                co_return;
            } else {
                auto running = fn();
                T value = co_await std::move(running);
                self->release(mine);
                mine->complete(value);
                co_return value;
            }
        } catch (...) {
            self->release(mine);
            mine->completeError(std::current_exception());
            throw;
        }
    }

private:
    void release(const std::shared_ptr<Completer<T>>& mine) {
        if (pending_ == mine) pending_.reset();
    }
    std::shared_ptr<Completer<T>> pending_;
};

// Operations run one after another in call order; a failed link does not stop the next.
// The chain may be destroyed while links are pending: they still run in order.
class SequentialChain {
public:
    template <class T>
    QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> fn) {
        auto previous = tail_;
        auto mine = std::make_shared<Completer<void>>();
        tail_ = mine;
        if (previous) co_await previous->wait();  // a link's completer never carries an error
        try {
            if constexpr (std::is_void_v<T>) {
                auto running = fn();  // named: GCC 12 mishandles temporaries awaited inside try
                co_await std::move(running);
                mine->complete();
                co_return;
            } else {
                auto running = fn();
                T value = co_await std::move(running);
                mine->complete();
                co_return value;
            }
        } catch (...) {
            mine->complete();
            throw;
        }
    }

    // Resolves once every link enqueued so far has finished.
    QCoro::Task<void> drain() {
        if (auto tail = tail_) co_await tail->wait();
    }

    // Resolves once nothing is left to run, links enqueued meanwhile included (a link that
    // queues another as it ends). The caller keeps the chain alive until then.
    QCoro::Task<void> settle() {
        while (auto tail = tail_) {
            if (tail->isCompleted()) break;
            co_await tail->wait();
        }
    }

private:
    std::shared_ptr<Completer<void>> tail_;
};

// A cancellation flag that can be shared and triggered from any thread.
class CancelToken {
public:
    CancelToken();
    void cancel() const;
    bool isCancelled() const;
    // Runs `fn` once when cancelled (at once if already cancelled). Returns an id for removal.
    int onCancel(std::function<void()> fn) const;
    void removeCallback(int id) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Waits `duration` on the calling thread's event loop. Returns true when the time passed,
// false when the token was cancelled first.
QCoro::Task<bool> delay(std::chrono::milliseconds duration, CancelToken token = CancelToken());

// Runs `fn` on a pool thread and hands its result (or exception) back to the awaiting thread.
// The one waiter takes the result moved: a decoded document of megabytes copied (and the copy
// freed) on the awaiting thread would stall its event loop.
template <class F>
auto runInPool(F fn, QThreadPool* pool = nullptr) -> QCoro::Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto done = std::make_shared<Completer<void>>();
    auto slot = std::make_shared<std::optional<detail::Stored<R>>>();
    (pool ? pool : QThreadPool::globalInstance())->start([done, slot, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
            } else {
                slot->emplace(fn());
            }
            done->complete();
        } catch (...) {
            done->completeError(std::current_exception());
        }
    });
    co_await done->wait();
    if constexpr (!std::is_void_v<R>) co_return std::move(**slot);
}

}  // namespace tovix::async
