#pragma once

// The generic reader's worker side: finds the port whose device answers the poll, polls it every
// 100 ms and keeps the latest answer in a WeightStore.

#include "core/services/plugin_isolate_worker.h"
#include "scale_sdk/serial/serial_port.h"
#include "scale_sdk/weight_sdk/weight_frame.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace tovix::scale_sdk {

struct ScaleReaderCoreConfig {
    bool debug = false;
    Micros pollInterval{100000};
    Micros retryTimeout{1000000};
    Micros retryInterval{100000};
    SerialPortListing listing;

    // "debug", "pollIntervalMicros", "retryTimeoutMicros", "retryIntervalMicros" and the listing.
    QVariantMap toMap() const;
    static ScaleReaderCoreConfig fromMap(const QVariantMap& map);
};

class ScaleReaderCore final : public IsolateCore {
public:
    static constexpr char kPollCommand = 'P';

    ScaleReaderCore(ScaleReaderCoreConfig config, std::function<void(QString)> log, ScaleClock clock = steadyMicros);
    ~ScaleReaderCore() override;

    QCoro::Task<QVariant> handle(QString method, QVariantMap args) override;
    QVariantMap serializeError(std::exception_ptr error) const override;

    QString detectScalePort(Micros readTimeout);
    void start(std::optional<QString> portName, Micros readTimeout);
    void stop();
    QCoro::Task<double> readStableWeight(std::optional<Micros> timeout, std::optional<Micros> interval);

private:
    void openPortAndStartPolling(const QString& name, Micros readTimeout);
    void pollOnce(bool throwOnError);
    void probePort(const QString& name, Micros readTimeout);
    SerialPortConfig lineConfig(const QString& name, Micros readTimeout) const;

    ScaleReaderCoreConfig config_;
    std::function<void(QString)> log_;
    ScaleClock clock_;
    SerialPortManager ports_;
    WeightStore store_;
    MemoryScalePortCache cache_;
    SerialPort* open_ = nullptr;
    QTimer timer_;
    bool polling_ = false;
};

// The worker's entry: the bootstrap map is the configuration.
std::unique_ptr<IsolateCore> scaleReaderWorkerMain(const QVariantMap& bootstrap, std::function<void(QString)> log);

}  // namespace tovix::scale_sdk
