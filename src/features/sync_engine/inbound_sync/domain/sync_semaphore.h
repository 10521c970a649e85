/*
 * Limits how many coroutine actions run at once and serves the waiting callers in order of
 * arrival. A finished action passes its permit straight to the oldest waiter, and the free count
 * grows only when nobody waits. There is no locking, so all calls belong on one thread.
 */
#pragma once

// A first-in-first-out counting semaphore for coroutines on one event loop.

#include "core/async/completer.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace tovix::sync {

class SyncSemaphore {
public:
    // With zero permits no action ever starts, because only a finished action releases one.
    explicit SyncSemaphore(int permits) : state_(std::make_shared<State>()) { state_->free = permits; }

    // Waits for a permit, runs the action and gives the permit back whether it completed or failed.
    template <class T = void>
    QCoro::Task<T> withPermit(std::type_identity_t<std::function<QCoro::Task<T>()>> action) {
        // The local copy keeps the state alive across suspensions, even if the semaphore object is
        // destroyed meanwhile.
        auto state = state_;
        if (state->free > 0) {
            --state->free;
        } else {
            auto waiter = std::make_shared<async::Completer<void>>();
            state->waiters.push_back(waiter);
            co_await waiter->wait();  // the releaser handed its permit over
        }
        // The exception is held back so that the permit is released before the caller sees the
        // failure.
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                auto running = action();
                co_await std::move(running);
            } catch (...) {
                failure = std::current_exception();
            }
            release(state);
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            try {
                auto running = action();
                value = co_await std::move(running);
            } catch (...) {
                failure = std::current_exception();
            }
            release(state);
            if (failure) std::rethrow_exception(failure);
            T out = std::move(*value);
            co_return out;
        }
    }

    int available() const { return state_->free; }

private:
    struct State {
        int free = 0;
        std::deque<std::shared_ptr<async::Completer<void>>> waiters;
    };
    static void release(const std::shared_ptr<State>& state) {
        if (!state->waiters.empty()) {
            // The waiter leaves the queue before it is completed, so code resumed by complete()
            // finds the queue up to date.
            auto next = state->waiters.front();
            state->waiters.pop_front();
            next->complete();
        } else {
            ++state->free;
        }
    }
    std::shared_ptr<State> state_;
};

}  // namespace tovix::sync
