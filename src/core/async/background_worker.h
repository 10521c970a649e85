#pragma once

// The one shared background worker: a single thread with an unbounded FIFO queue, for decoding
// large JSON answers and other work that must not hold up the UI thread.

#include "core/async/async.h"

#include <QThreadPool>

namespace tovix::async {

class BackgroundWorker {
public:
    static QThreadPool* pool();

    template <class F>
    static auto execute(F fn) {
        return runInPool(std::move(fn), pool());
    }
};

}  // namespace tovix::async
