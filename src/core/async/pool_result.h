#pragma once

// runInPool() for a large result: the result is handed over moved, not copied. A decoded
// document of megabytes copied (and the copy freed) on the awaiting thread stalls its event loop.

#include "core/async/async.h"

#include <QThreadPool>

#include <memory>
#include <utility>

namespace tovix::async {

template <class F>
auto runInPoolMoved(F fn) -> QCoro::Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto running = runInPool([fn = std::move(fn)]() mutable { return std::make_shared<R>(fn()); });
    std::shared_ptr<R> held = co_await std::move(running);
    co_return std::move(*held);
}

// Frees `value` on a pool thread: a structure of a great many small allocations (a load's
// written rows) would hold its owner's thread while it is freed.
template <class T>
void releaseInPool(T value) {
    auto* held = new T(std::move(value));
    QThreadPool::globalInstance()->start([held] { delete held; });
}

}  // namespace tovix::async
