#include "core/async/background_worker.h"

namespace tovix::async {

QThreadPool* BackgroundWorker::pool() {
    static QThreadPool* p = [] {
        auto* pool = new QThreadPool();
        pool->setMaxThreadCount(1);  // one worker: jobs run in submission order
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    return p;
}

}  // namespace tovix::async
