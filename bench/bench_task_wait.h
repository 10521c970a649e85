#pragma once

// Runs a coroutine to its end on a local event loop, for benchmarks that time the async
// repositories; the first call creates the program's QCoreApplication unless the benchmark made
// an application of its own.

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

namespace tovix::bench {

inline QCoreApplication& benchApplication() {
    // A benchmark that needs a GUI application makes its own first; its loop serves the same.
    if (QCoreApplication* existing = QCoreApplication::instance()) return *existing;
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

inline double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <class T>
T waitFor(QCoro::Task<T> task) {
    benchApplication();
    using Slot = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Slot> out;
    std::exception_ptr error;
    QEventLoop loop;
    auto drive = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                out.emplace(true);
            } else {
                out.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        loop.quit();
    };
    auto running = drive();
    if (!out && !error) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*out);
}

}  // namespace tovix::bench
