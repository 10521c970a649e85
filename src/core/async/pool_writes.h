#pragma once

// Items written on one pool thread at a time, in the order queued, each straight after the one
// before on the same thread: going back to the calling thread between items would leave the
// writer waiting for it on a busy machine. queue() waits while `ahead` items are waiting
// already, so the producer stays only a few items ahead. A failed write drops what waits and
// comes out of the next queue() and of drain(). Copies share one queue.

#include "core/async/completer.h"

#include <QCoroTask>
#include <QThreadPool>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace tovix::async {

template <class T>
class PoolWrites {
public:
    PoolWrites(std::function<void(T)> write, std::size_t ahead) : state_(std::make_shared<State>()) {
        state_->write = std::move(write);
        state_->ahead = ahead;
    }

    QCoro::Task<void> queue(T item) {
        const std::shared_ptr<State> s = state_;
        for (;;) {
            std::shared_ptr<Completer<void>> room;
            std::exception_ptr failure;
            {
                std::lock_guard lock(s->mutex);
                failure = s->failure;
                if (!failure && s->waiting.size() < s->ahead) {
                    s->waiting.push_back(std::move(item));
                    if (!s->running) {
                        s->running = true;
                        QThreadPool::globalInstance()->start([s] { writeWaiting(s); });
                    }
                    co_return;
                }
                if (!failure) {
                    if (!s->room) s->room = std::make_shared<Completer<void>>();
                    room = s->room;
                }
            }
            if (failure) std::rethrow_exception(failure);
            co_await room->wait();
        }
    }

    // Once every queued item is written.
    QCoro::Task<void> drain() {
        const std::shared_ptr<State> s = state_;
        for (;;) {
            std::shared_ptr<Completer<void>> idle;
            std::exception_ptr failure;
            {
                std::lock_guard lock(s->mutex);
                if (!s->running) {
                    failure = s->failure;
                } else {
                    if (!s->idle) s->idle = std::make_shared<Completer<void>>();
                    idle = s->idle;
                }
            }
            if (!idle) {
                if (failure) std::rethrow_exception(failure);
                co_return;
            }
            co_await idle->wait();
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::function<void(T)> write;
        std::size_t ahead = 1;
        std::deque<T> waiting;
        bool running = false;
        std::exception_ptr failure;
        std::shared_ptr<Completer<void>> room;
        std::shared_ptr<Completer<void>> idle;
    };

    static void writeWaiting(const std::shared_ptr<State>& s) {
        for (;;) {
            T item;
            std::shared_ptr<Completer<void>> room;
            std::shared_ptr<Completer<void>> idle;
            bool done = false;
            {
                std::lock_guard lock(s->mutex);
                if (s->failure) s->waiting.clear();
                done = s->waiting.empty();
                if (done) {
                    s->running = false;
                    idle = std::exchange(s->idle, nullptr);
                } else {
                    item = std::move(s->waiting.front());
                    s->waiting.pop_front();
                }
                room = std::exchange(s->room, nullptr);
            }
            if (room) room->complete();
            if (done) {
                if (idle) idle->complete();
                return;
            }
            try {
                s->write(std::move(item));
            } catch (...) {
                std::lock_guard lock(s->mutex);
                s->failure = std::current_exception();
            }
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace tovix::async
