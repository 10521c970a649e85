#pragma once

// A call that waits until the test lets it go, for fakes whose answers the test holds back.

#include "core/async/completer.h"

#include <QCoroTask>

#include <deque>

namespace tovix::test {

class Gate {
public:
    QCoro::Task<void> pass() {
        if (!closed_) co_return;
        async::Completer<void> c;
        waiting_.push_back(c);
        co_await c.wait();
    }
    void close() { closed_ = true; }
    // Lets the oldest waiting call go; false when none waits.
    bool releaseOne() {
        if (waiting_.empty()) return false;
        auto c = waiting_.front();
        waiting_.pop_front();
        c.complete();
        return true;
    }
    void open() {
        closed_ = false;
        while (releaseOne()) {
        }
    }
    int waiting() const { return int(waiting_.size()); }

private:
    bool closed_ = false;
    std::deque<async::Completer<void>> waiting_;
};

}  // namespace tovix::test
