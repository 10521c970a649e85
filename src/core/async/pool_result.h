#pragma once

// runInPool() for a large result: the result is handed over moved, not copied. A decoded
// document of megabytes copied (and the copy freed) on the awaiting thread stalls its event loop.

#include "core/async/async.h"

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

}  // namespace tovix::async
