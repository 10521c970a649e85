#pragma once

// Conversions away from the caller's thread. `compute` runs nothing itself: it hands the job to a
// process-wide hook that start-up sets once, right after the shared background worker started.

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix::api {

// Runs a job elsewhere and completes when it has run; an error of the job is raised again.
using ComputeHook = std::function<QCoro::Task<void>(std::function<void()> job)>;

class ComputeHookUnsetError : public std::logic_error {
public:
    ComputeHookUnsetError() : std::logic_error("compute: the background execution hook is not set") {}
};

void setComputeHook(ComputeHook hook);
const ComputeHook& computeHook();
// The hook over the application's shared background worker.
ComputeHook backgroundWorkerHook();

// fn(value) through the hook. The worker gets its own copy of the value and hands back a new result.
template <class R, class A>
QCoro::Task<R> compute(R (*fn)(const A&), A value) {
    const ComputeHook& hook = computeHook();
    if (!hook) throw ComputeHookUnsetError();
    auto result = std::make_shared<std::optional<R>>();
    std::function<void()> job = [fn, value = std::move(value), result] { result->emplace(fn(value)); };
    auto running = hook(std::move(job));
    co_await std::move(running);
    co_return std::move(**result);
}

}  // namespace tovix::api
