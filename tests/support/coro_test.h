#pragma once

// Running coroutines and waiting for conditions in tests, with a time limit that fails the test
// instead of hanging it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix::test {

using namespace std::chrono_literals;

struct TestTimeout : std::runtime_error {
    TestTimeout() : std::runtime_error("timed out waiting for a coroutine") {}
};

// How much longer than written every wait of a test may last: a sanitized program runs several
// times slower, and a machine running other work slows every step again. Three times under the
// sanitizers; TOVIX_TEST_PATIENCE (a factor) sets it for a loaded machine. A bound is the time a
// test gives up after, never what it waits for, so a longer one costs nothing while the state
// comes in time.
inline double patience() {
    static const double factor = [] {
        double f = 1.0;
#if defined(__SANITIZE_ADDRESS__)
        f = 3.0;
#endif
        bool ok = false;
        const double set = qEnvironmentVariable("TOVIX_TEST_PATIENCE").toDouble(&ok);
        if (ok && set > 0) f = set;
        return f;
    }();
    return factor;
}

// `limit` stretched by patience().
inline std::chrono::milliseconds patient(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(qint64(double(limit.count()) * patience()));
}

namespace detail {
// What a run shares with its driver, which may outlive an abandoned run; one type for every
// result type, so that only the driver and the value slot are built per type.
struct Outcome {
    bool done = false;
    bool abandoned = false;
    std::exception_ptr error;
    QEventLoop* loop = nullptr;
};

// Runs the event loop for at most `ms`, returning earlier when something quits it.
inline void spinFor(int ms, QEventLoop& loop) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

// `slot` lives in the run's frame; it is written only while the run still waits.
template <class T>
using Slot = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

template <class T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Outcome> out, Slot<T>* slot) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            auto value = co_await std::move(task);
            if (!out->abandoned) slot->emplace(std::move(value));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->loop) out->loop->quit();
}

// Spins until the driver is done; on time-out the test fails and TestTimeout is thrown.
inline void waitForDriver(Outcome& out, std::chrono::milliseconds written) {
    const auto limit = patient(written);
    QEventLoop loop;
    out.loop = &loop;
    QElapsedTimer clock;
    clock.start();
    while (!out.done) {
        const auto left = limit.count() - clock.elapsed();
        if (left <= 0) {
            out.loop = nullptr;
            out.abandoned = true;
            ADD_FAILURE() << "coroutine did not finish within " << limit.count() << " ms";
            throw TestTimeout();
        }
        spinFor(int(left), loop);
    }
    out.loop = nullptr;
    if (out.error) std::rethrow_exception(out.error);
}
}  // namespace detail

// Runs the event loop until `task` finishes; rethrows its exception. On time-out the test fails
// and TestTimeout is thrown (the coroutine is abandoned).
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = 10s) {
    auto out = std::make_shared<detail::Outcome>();
    if constexpr (std::is_void_v<T>) {
        auto driver = detail::drive<void>(std::move(task), out, nullptr);
        detail::waitForDriver(*out, limit);
    } else {
        std::optional<T> value;
        auto driver = detail::drive<T>(std::move(task), out, &value);
        detail::waitForDriver(*out, limit);
        return std::move(*value);
    }
}

// Processes events until `condition` holds; false (and a test failure) on time-out.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds written = 5s) {
    const auto limit = patient(written);
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) {
            ADD_FAILURE() << "condition not met within " << limit.count() << " ms";
            return false;
        }
        QEventLoop loop;
        detail::spinFor(5, loop);
    }
    return true;
}

// Processes events for `duration`.
inline void pumpEvents(std::chrono::milliseconds duration) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < duration.count()) {
        QEventLoop loop;
        detail::spinFor(int(std::max<qint64>(1, duration.count() - clock.elapsed())), loop);
    }
}

}  // namespace tovix::test
