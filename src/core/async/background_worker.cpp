/*
 * Keeps one lazily made single-thread pool and a flag that lets it be initialised once.
 */
#include "core/async/background_worker.h"

#include <atomic>

namespace tovix::async {

namespace {
std::atomic<bool> initialized{false};
}

QThreadPool* BackgroundWorker::pool() {
    static QThreadPool* p = [] {
        auto* pool = new QThreadPool();
        pool->setMaxThreadCount(1);  // one worker: jobs run in submission order
        // The idle thread never expires, so later jobs reuse it.
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    return p;
}

QCoro::Task<void> BackgroundWorker::initialize() {
    if (initialized.exchange(true)) throw std::logic_error("The shared background worker is already initialized");
    // The empty job queues behind earlier ones, so its end proves the worker runs.
    auto probe = execute([] {});
    co_await std::move(probe);
}

bool BackgroundWorker::isInitialized() {
    return initialized.load();
}

}  // namespace tovix::async
