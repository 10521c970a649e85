#pragma once

// The one shared background worker: a single thread with an unbounded FIFO queue, for decoding
// large JSON answers and other work that must not hold up the UI thread. Jobs run one at a
// time in arrival order; their results come back to the awaiting thread's event loop.

#include "core/async/async.h"

#include <QThreadPool>

#include <stdexcept>

namespace tovix::async {

class BackgroundWorker {
public:
    static QThreadPool* pool();

    // Starts the worker and waits until it runs. The worker is set up once: a second call
    // fails. (Jobs submitted before this still run; the pool is made on first use.)
    static QCoro::Task<void> initialize();
    static bool isInitialized();

    template <class F>
    static auto execute(F fn) {
        return runInPool(std::move(fn), pool());
    }

    // fn(argument) on the worker; both must be plain data or free functions.
    template <class F, class A>
    static auto execute(F fn, A argument) {
        return runInPool([fn = std::move(fn), argument = std::move(argument)]() mutable { return fn(std::move(argument)); },
                         pool());
    }
};

}  // namespace tovix::async
