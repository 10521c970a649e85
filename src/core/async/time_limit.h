#pragma once

// A time limit on asynchronous work, independent of any time-out of its own.

#include "core/async/async.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace tovix::async {

// The time limit of withTimeLimit ran out before the work finished.
class TimeLimitExceeded : public std::runtime_error {
public:
    explicit TimeLimitExceeded(std::chrono::milliseconds limit)
        : std::runtime_error("no result within " + std::to_string(limit.count()) + " ms") {}
};

namespace detail {

template <class T>
QCoro::Task<void> completeFrom(QCoro::Task<T> work, std::shared_ptr<Completer<T>> completer, CancelToken done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            completer->complete();
        } else {
            completer->complete(co_await std::move(work));
        }
    } catch (...) {
        completer->completeError(std::current_exception());
    }
    done.cancel();
}

template <class T>
QCoro::Task<void> expireAfter(std::chrono::milliseconds limit, std::shared_ptr<Completer<T>> completer, CancelToken done) {
    auto waiting = delay(limit, done);
    if (co_await std::move(waiting)) completer->completeError(std::make_exception_ptr(TimeLimitExceeded(limit)));
}

}  // namespace detail

// The result of `work`, or TimeLimitExceeded once `limit` passes first. Work that runs over
// goes on to its end unobserved (a coroutine cannot be stopped from outside), so it must own
// what it uses: a coroutine that takes its objects by shared pointer, not a bare member call.
template <class T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> work, std::chrono::milliseconds limit) {
    auto completer = std::make_shared<Completer<T>>();
    CancelToken done;
    // Both run on unawaited: each frame frees itself when it ends.
    detail::completeFrom<T>(std::move(work), completer, done);
    detail::expireAfter<T>(limit, completer, done);
    if constexpr (std::is_void_v<T>) {
        co_await completer->wait();
    } else {
        co_return co_await completer->wait();
    }
}

}  // namespace tovix::async
