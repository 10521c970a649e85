#pragma once

// What the driver's writes share: a failed step ends the run with its reason, waits process
// events, and each reported step is one line on stdout that the kill loop reads.

#include "coro_test.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace tovix::e2e {

inline void require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(what);
}

// Processes events until `condition` holds or `limit` passes.
inline bool await(const std::function<bool()>& condition, std::chrono::milliseconds written) {
    const auto limit = test::patient(written);
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        test::pumpEvents(std::chrono::milliseconds(5));
    }
    return true;
}

// "<word> <id>", flushed at once: the process may be killed right after.
inline void report(const char* word, const QString& id) {
    std::printf("%s %s\n", word, qPrintable(id));
    std::fflush(stdout);
}

}  // namespace tovix::e2e
