#pragma once

// The generic scale reader as the UI thread sees it: its worker starts with it, requests wait
// for the worker's ready message (at most 3 s), and failures come back as the scale exceptions
// the worker raised.

#include "core/services/plugin_isolate_worker.h"
#include "scale_sdk/weight_sdk/scale_reader_core.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tovix::scale_sdk {

class ScaleReader {
public:
    explicit ScaleReader(ScaleReaderCoreConfig config = {}, IsolateEntry entry = scaleReaderWorkerMain,
                         std::chrono::milliseconds readTimeout = std::chrono::milliseconds(500));
    ~ScaleReader();

    QCoro::Task<void> start();
    QCoro::Task<double> readStableWeight();
    // Stops the reader and ends the worker; the next request starts a fresh one.
    QCoro::Task<void> close();

private:
    struct WorkerStart;
    void startWorker();
    QCoro::Task<QVariant> sendWorkerRequest(QString method, QVariantMap args);

    ScaleReaderCoreConfig config_;
    IsolateEntry entry_;
    std::chrono::milliseconds readTimeout_;
    std::shared_ptr<WorkerStart> start_;
};

// The decoded form of a worker's serialised error.
std::exception_ptr deserializeScaleError(const QVariantMap& error);

}  // namespace tovix::scale_sdk
