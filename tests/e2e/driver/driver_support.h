#pragma once

// What the driver's writes share: a failed step ends the run with its reason, waits process
// events, and each reported step is one line on stdout that the kill loop reads (its progress:
// the loop stops a driver only once it says nothing new for long).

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

// The run's clock, from the driver's start.
inline QElapsedTimer& runClock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}

// "step <what> <ms>": the step the run has reached and when. The kill loop takes a driver that
// says nothing new for long for stuck, and names the last step it said.
inline void step(const QString& what) { report("step", what + QLatin1Char(' ') + QString::number(runClock().elapsed()) + QStringLiteral(" ms")); }

}  // namespace tovix::e2e
