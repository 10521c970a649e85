#pragma once

// The result of one body run on the database thread, awaited on the caller's thread. The value
// is moved out (rows need not be copyable) and the waiter resumes on its own event loop.

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tovix::sql::detail {

// Set on the database thread when a body posts something to the application's thread besides
// its change notice (a progress report): the body's caller then resumes behind it, so that it
// never hears the end of a build before the build's own reports.
inline thread_local bool postedToCaller = false;

template <class R>
class DbCall {
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

public:
    template <class F>
    void complete(F&& produce) {
        try {
            if constexpr (std::is_void_v<R>) {
                produce();
                set([&] { value_.emplace(); });
            } else {
                Stored v = produce();
                set([&] { value_.emplace(std::move(v)); });
            }
        } catch (...) {
            set([&] { error_ = std::current_exception(); });
        }
    }
    void fail(std::exception_ptr error) {
        set([&] { error_ = std::move(error); });
    }
    // The body's change notice is on its way to the caller's thread: the caller resumes behind
    // it, even when the body was done before the caller came to wait (as it does behind what
    // the body posted through `postedToCaller`).
    void noticePosted() {
        std::lock_guard lock(mutex_);
        noticed_ = true;
    }

    struct Awaiter {
        DbCall* call;
        bool await_ready() const noexcept {
            std::lock_guard lock(call->mutex_);
            return call->done_ && !call->noticed_;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            std::lock_guard lock(call->mutex_);
            auto* dispatcher = QAbstractEventDispatcher::instance();
            if (call->done_) {
                if (!dispatcher) return false;
                QMetaObject::invokeMethod(
                    dispatcher, [h] { h.resume(); }, Qt::QueuedConnection);
                return true;
            }
            call->waiter_ = h;
            call->dispatcher_ = dispatcher;
            return true;
        }
        R await_resume() {
            std::lock_guard lock(call->mutex_);
            if (call->error_) std::rethrow_exception(call->error_);
            if constexpr (!std::is_void_v<R>) return std::move(*call->value_);
        }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    template <class S>
    void set(S&& store) {
        std::coroutine_handle<> waiter;
        QPointer<QAbstractEventDispatcher> dispatcher;
        {
            std::lock_guard lock(mutex_);
            store();
            done_ = true;
            if (std::exchange(postedToCaller, false)) noticed_ = true;
            waiter = std::exchange(waiter_, nullptr);
            dispatcher = dispatcher_;
        }
        if (!waiter) return;
        if (dispatcher) QMetaObject::invokeMethod(
            dispatcher.data(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        else waiter.resume();
    }

    std::mutex mutex_;
    bool done_ = false;
    bool noticed_ = false;
    std::optional<Stored> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
    QPointer<QAbstractEventDispatcher> dispatcher_;
};

}  // namespace tovix::sql::detail
