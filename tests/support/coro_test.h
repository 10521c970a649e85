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

namespace detail {
template <class T>
struct Outcome {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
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

template <class T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->loop) out->loop->quit();
}
}  // namespace detail

// Runs the event loop until `task` finishes; rethrows its exception. On time-out the test fails
// and TestTimeout is thrown (the coroutine is abandoned).
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = 10s) {
    auto out = std::make_shared<detail::Outcome<T>>();
    QEventLoop loop;
    out->loop = &loop;
    auto driver = detail::drive(std::move(task), out);
    QElapsedTimer clock;
    clock.start();
    while (!out->done) {
        const auto left = limit.count() - clock.elapsed();
        if (left <= 0) {
            out->loop = nullptr;
            ADD_FAILURE() << "coroutine did not finish within " << limit.count() << " ms";
            throw TestTimeout();
        }
        detail::spinFor(int(left), loop);
    }
    out->loop = nullptr;
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return std::move(*out->value);
}

// Processes events until `condition` holds; false (and a test failure) on time-out.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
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
