#pragma once

// Teardown and maintenance sequences are lists of guarded steps: each step runs in turn, a
// failure is logged as owner ": " step " failed" and the next step still runs.

#include "core/debugging/log.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

namespace tovix::async {

// Runs `fn` (plain or asynchronous); never fails. An absent function is skipped.
template <class F>
QCoro::Task<void> guardedStep(QString owner, QString step, F fn) {
    if constexpr (std::is_constructible_v<bool, const F&>) {
        if (!fn) co_return;
    }
    std::exception_ptr failure;
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<F&>, QCoro::Task<void>>) {
            auto running = fn();
            co_await std::move(running);
        } else {
            fn();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(owner + QStringLiteral(": ") + step + QStringLiteral(" failed"), LogError(failure));
}

}  // namespace tovix::async
