/*
 * Splits the work between a core that talks to the scale and a tracker that judges its samples.
 * The core's timer fills the tracker, and a read takes its answer from there, so start() must have
 * succeeded before a weight can be read. stop() clears the tracker and closes the port, after
 * which start() may be called again.
 */
#pragma once

// The vendor reader's worker side: tries every port with every protocol, keeps the scale's port
// open, takes a sample every 100 ms and tracks when the weight has settled.

#include "core/services/plugin_isolate_worker.h"
#include "scale_sdk/mertech_weight_sdk/mertech_protocols.h"
#include "scale_sdk/serial/serial_port.h"
#include "scale_sdk/weight_sdk/weight_frame.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace tovix::scale_sdk {

// Holds the current run of equal stable weights. weight_ means something only while stableSince_
// has a value.
class MertechStableWeightTracker {
public:
    void record(const MertechWeightSample& sample, qint64 nowMicros);
    // Ends the run but keeps the last sample's time and stableCount_, which a waiting read
    // compares with its starting value.
    void invalidateStability() {
        stableSince_.reset();
        equalCount_ = 0;
    }
    void reset() { *this = MertechStableWeightTracker(); }

    double weight() const { return weight_; }
    std::optional<qint64> lastSample() const { return lastSample_; }
    std::optional<qint64> stableSince() const { return stableSince_; }
    qint64 stableCount() const { return stableCount_; }
    qint64 equalCount() const { return equalCount_; }

private:
    double weight_ = 0;
    std::optional<qint64> lastSample_;
    std::optional<qint64> stableSince_;
    // Counts stable samples across changes of weight, while equalCount_ covers the current run
    // only.
    qint64 stableCount_ = 0;
    qint64 equalCount_ = 0;
};

struct MertechConnection {
    QString portName;
    MertechProtocol protocol = MertechProtocol::pos2m;
};

class MertechScaleReaderCore final : public IsolateCore {
public:
    MertechScaleReaderCore(std::function<void(QString)> log, ScaleClock clock = steadyMicros);
    ~MertechScaleReaderCore() override;

    QCoro::Task<QVariant> handle(QString method, QVariantMap args) override;
    QVariantMap serializeError(std::exception_ptr error) const override;

    MertechConnection start(std::optional<QString> portName);
    QCoro::Task<double> readStableWeight();
    void stop();

private:
    MertechConnection detectConnection(const std::optional<QString>& portName);
    SerialPort& openPort(const QString& name);
    void pollOnce(bool throwOnError);
    MertechWeightSample readSample(SerialPort& port, MertechProtocol protocol);
    MertechWeightSample readPos2M(SerialPort& port);
    MertechWeightSample readCasMPassive(SerialPort& port);
    MertechWeightSample readCasM(SerialPort& port);
    QByteArray readCompleteFrame(SerialPort& port, std::optional<QByteArray> (*extract)(const QByteArray&), const QString& label,
                                 QByteArray initial = {});
    MertechWeightSample parseCasMFrame(const QByteArray& frame, const QString& context);

    std::function<void(QString)> log_;
    ScaleClock clock_;
    std::unique_ptr<SerialPortManager> ports_;
    // Not owned: it points to a port inside ports_ and must be null before that port is closed or
    // the manager replaced.
    SerialPort* open_ = nullptr;
    // Set and cleared along with open_.
    std::optional<MertechProtocol> protocol_;
    // Needs a running event loop on the core's thread to fire.
    QTimer timer_;
    bool polling_ = false;
    Micros readTimeout_{500000};
    Micros retryTimeout_{1000000};
    Micros retryInterval_{100000};
    MertechScalePassword password_;
    MertechStableWeightTracker tracker_;
    CasMBccValidator validator_;
};

// The worker's entry: the bootstrap map must hold the owner's token.
std::unique_ptr<IsolateCore> mertechScaleWorkerMain(const QVariantMap& bootstrap, std::function<void(QString)> log);
// The bootstrap map the owner hands to a new worker.
QVariantMap mertechWorkerBootstrap();

}  // namespace tovix::scale_sdk
