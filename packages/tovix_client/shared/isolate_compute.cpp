#include "tovix_client/shared/isolate_compute.h"

#include "core/async/background_worker.h"

namespace tovix::api {

namespace {
ComputeHook& hookSlot() {
    static ComputeHook hook;
    return hook;
}
}  // namespace

void setComputeHook(ComputeHook hook) {
    hookSlot() = std::move(hook);
}

const ComputeHook& computeHook() {
    return hookSlot();
}

ComputeHook backgroundWorkerHook() {
    return [](std::function<void()> job) -> QCoro::Task<void> {
        auto running = async::BackgroundWorker::execute(std::move(job));
        co_await std::move(running);
    };
}

}  // namespace tovix::api
