#pragma once

// What the benchmarks that drive controllers and repositories share: one application object
// for the event loop, a task run to its end, a wait on the loop, and the median, 95th
// percentile and worst of a series as counters.

#include "bench_task_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace tovix::bench {

using Clock = std::chrono::steady_clock;

inline double millisSince(Clock::time_point start) { return millisecondsSince(start); }

inline QCoreApplication& app() { return benchApplication(); }

template <class T>
T wait(QCoro::Task<T> task) {
    return ::tovix::bench::waitFor(std::move(task));
}

inline void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

inline void report(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["worst_ms"] = ms.back();
}

}  // namespace tovix::bench
