#pragma once

// Functions run on the pool one after another without the caller waiting for each: add() waits
// only for the function before it (whose failure it throws) and starts the new one, so the caller
// goes on (reads the next slice, say) while it runs; drain() waits for the last. The sequence must
// outlive its tasks; use it from one thread.

#include "core/async/async.h"

#include <exception>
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

// Awaits a read that queues its writes on `writes` (a PoolSequence, a PoolWrites or anything else
// whose drain() waits for what was queued), then the writes under way, which finish whatever the
// read did; a failed read wins over a failed write.
template <class Writes>
QCoro::Task<void> awaitReadThenWrites(QCoro::Task<void> reading, Writes& writes) {
    std::exception_ptr failure;
    try {
        co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        auto waiting = writes.drain();
        co_await std::move(waiting);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tovix::async
