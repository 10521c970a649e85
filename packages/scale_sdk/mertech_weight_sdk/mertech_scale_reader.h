#pragma once

// The vendor scale reader as the UI thread sees it: a worker client made by a factory, the
// connection found by the last start, and the worker's failures as the vendor exceptions.

#include "core/services/plugin_isolate_worker.h"
#include "scale_sdk/mertech_weight_sdk/mertech_protocols.h"
#include "scale_sdk/mertech_weight_sdk/mertech_scale_reader_core.h"
#include "scale_sdk/serial/serial_port.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tovix::scale_sdk {

struct MertechWorkerResponse {
    QVariant result;
    std::optional<QVariantMap> error;
};

class MertechWorkerClient {
public:
    virtual ~MertechWorkerClient() = default;
    virtual QCoro::Task<MertechWorkerResponse> request(QString method, QVariantMap args) = 0;
    virtual QCoro::Task<void> dispose() = 0;
};

class MertechWorkerClientFactory {
public:
    virtual ~MertechWorkerClientFactory() = default;
    virtual QCoro::Task<std::shared_ptr<MertechWorkerClient>> create() = 0;
};

// Over one PluginIsolateWorker; its log events go to the diagnostic log function.
class MertechPluginWorkerClientFactory : public MertechWorkerClientFactory {
public:
    explicit MertechPluginWorkerClientFactory(std::function<void(QString)> logDiagnostic = defaultLogDiagnostic, IsolateEntry entry = mertechScaleWorkerMain)
        : logDiagnostic_(std::move(logDiagnostic)), entry_(std::move(entry)) {}
    QCoro::Task<std::shared_ptr<MertechWorkerClient>> create() override;
    // "Mertech scale worker: " and the text, to the application log at error level.
    static void defaultLogDiagnostic(QString text);

private:
    std::function<void(QString)> logDiagnostic_;
    IsolateEntry entry_;
};

struct MertechScaleConnection {
    QString portName;
    MertechProtocol protocol = MertechProtocol::pos2m;
    bool operator==(const MertechScaleConnection&) const = default;
};

struct MertechScaleReaderOptions {
    std::chrono::microseconds readTimeout{500000};
    std::chrono::microseconds retryTimeout{1000000};
    std::chrono::microseconds retryInterval{100000};
    SerialPortListing listing;
    // The POS2-M password, read at each start.
    std::function<QCoro::Task<MertechScalePassword>()> password;
};

// Held by a shared pointer in the program: a call under way keeps the reader alive to its end, so
// the worker's late answer never resumes a reader its owner has let go of.
class MertechScaleReader : public std::enable_shared_from_this<MertechScaleReader> {
public:
    MertechScaleReader(std::shared_ptr<MertechWorkerClientFactory> factory, MertechScaleReaderOptions options = {});

    QCoro::Task<void> start();
    QCoro::Task<double> readStableWeight();
    QCoro::Task<void> close();
    const std::optional<MertechScaleConnection>& connection() const { return connection_; }
    bool isStarted() const { return started_; }

private:
    QCoro::Task<QVariant> request(QString method, QVariantMap args);
    QCoro::Task<void> disposeWorkerClient();

    std::shared_ptr<MertechWorkerClientFactory> factory_;
    MertechScaleReaderOptions options_;
    std::shared_ptr<MertechWorkerClient> client_;
    bool started_ = false;
    std::optional<MertechScaleConnection> connection_;
};

std::exception_ptr deserializeMertechError(const QVariantMap& error);

}  // namespace tovix::scale_sdk
