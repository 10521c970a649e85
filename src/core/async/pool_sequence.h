#pragma once

// Functions run on the pool one after another without the caller waiting for each: add() waits
// only for the function before it (whose failure it throws) and starts the new one, so the caller
// goes on (reads the next slice, say) while it runs; drain() waits for the last. The sequence must
// outlive its tasks; use it from one thread.

#include "core/async/async.h"

#include <functional>
#include <optional>
#include <utility>

namespace tovix::async {

class PoolSequence {
public:
    QCoro::Task<void> add(std::function<void()> fn) {
        auto waiting = drain();
        co_await std::move(waiting);
        running_.emplace(runInPool(std::move(fn)));
    }

    QCoro::Task<void> drain() {
        if (!running_) co_return;
        QCoro::Task<void> last = std::move(*running_);
        running_.reset();
        co_await std::move(last);
    }

private:
    std::optional<QCoro::Task<void>> running_;
};

}  // namespace tovix::async
