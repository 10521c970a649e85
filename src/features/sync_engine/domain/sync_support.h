#pragma once

// What the outbound engine needs of its surroundings: the queue clock, the online state, the
// pass lock and the cancellation flag of a pass.

#include "core/async/completer.h"
#include "core/async/subscription.h"

#include <QCoroTask>
#include <QDateTime>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tovix {

// The queue's clock: the machine clock in UTC, never corrected by the server time difference.
class SyncClock {
public:
    virtual ~SyncClock() = default;
    virtual QDateTime nowUtc() const = 0;
};

class SystemSyncClock : public SyncClock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

// The online state as the sync engines see it.
class SyncConnectivity {
public:
    virtual ~SyncConnectivity() = default;
    virtual bool isOnline() const = 0;
    [[nodiscard]] virtual Subscription onChange(std::function<void(bool online)> fn) = 0;
};

// One flag, never reset once cancelled; copies share it.
class SyncCancellationToken {
public:
    SyncCancellationToken() : flag_(std::make_shared<bool>(false)) {}
    void cancel() const { *flag_ = true; }
    bool isCancelled() const { return *flag_; }

private:
    std::shared_ptr<bool> flag_;
};

// A first-in-first-out counting semaphore for coroutines on one event loop.
class SyncSemaphore {
public:
    explicit SyncSemaphore(int permits) : state_(std::make_shared<State>()) { state_->free = permits; }

    // Waits for a permit, runs the action and gives the permit back whether it completed or failed.
    QCoro::Task<void> withPermit(std::function<QCoro::Task<void>()> action) {
        auto state = state_;
        if (state->free > 0) {
            --state->free;
        } else {
            auto waiter = std::make_shared<async::Completer<void>>();
            state->waiters.push_back(waiter);
            co_await waiter->wait();  // the releaser handed its permit over
        }
        std::exception_ptr failure;
        try {
            auto running = action();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        release(state);
        if (failure) std::rethrow_exception(failure);
    }

    int available() const { return state_->free; }

private:
    struct State {
        int free = 0;
        std::deque<std::shared_ptr<async::Completer<void>>> waiters;
    };
    static void release(const std::shared_ptr<State>& state) {
        if (!state->waiters.empty()) {
            auto next = state->waiters.front();
            state->waiters.pop_front();
            next->complete();
        } else {
            ++state->free;
        }
    }
    std::shared_ptr<State> state_;
};

}  // namespace tovix
