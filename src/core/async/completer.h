#pragma once

// A one-shot result that any number of coroutines can await, from any thread. Each waiter is
// resumed on its own thread's event loop (never inline inside complete()), so completing from
// a worker thread is safe and completing never re-enters the caller.

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tovix::async {

namespace detail {

void resumeOnThread(QPointer<QAbstractEventDispatcher> dispatcher, std::coroutine_handle<> handle);

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct CompleterState {
    std::mutex mutex;
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    bool done = false;
    struct Waiter {
        std::coroutine_handle<> handle;
        QPointer<QAbstractEventDispatcher> dispatcher;
    };
    std::vector<Waiter> waiters;

    // Returns the waiters to resume; the caller resumes them outside the lock.
    std::vector<Waiter> finish() {
        std::vector<Waiter> out;
        out.swap(waiters);
        return out;
    }
};

}  // namespace detail

template <class T = void>
class Completer {
public:
    using State = detail::CompleterState<T>;

    Completer() : state_(std::make_shared<State>()) {}

    bool isCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }

    // The first completion wins; later ones are ignored.
    template <class U = T>
    requires(!std::is_void_v<U>) bool complete(U value) {
        return finish([&](State& s) { s.value.emplace(std::move(value)); });
    }

    template <class U = T>
    requires std::is_void_v<U>
    bool complete() {
        return finish([](State& s) { s.value.emplace(); });
    }

    bool completeError(std::exception_ptr error) {
        return finish([&](State& s) { s.error = std::move(error); });
    }

    struct Awaiter {
        std::shared_ptr<State> state;

        bool await_ready() const noexcept {
            std::lock_guard lock(state->mutex);
            return state->done;
        }
        bool await_suspend(std::coroutine_handle<> handle) {
            std::lock_guard lock(state->mutex);
            if (state->done) return false;
            state->waiters.push_back({handle, QPointer<QAbstractEventDispatcher>(QAbstractEventDispatcher::instance())});
            return true;
        }
        T await_resume() const {
            std::lock_guard lock(state->mutex);
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return *state->value;
        }
    };

    // Each call gives a fresh awaitable; awaiting copies the value out.
    Awaiter operator co_await() const { return Awaiter{state_}; }
    Awaiter wait() const { return Awaiter{state_}; }

private:
    template <class F>
    bool finish(F&& set) {
        std::vector<typename State::Waiter> waiters;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->done) return false;
            set(*state_);
            state_->done = true;
            waiters = state_->finish();
        }
        for (auto& w : waiters) detail::resumeOnThread(w.dispatcher, w.handle);
        return true;
    }

    std::shared_ptr<State> state_;
};

}  // namespace tovix::async
