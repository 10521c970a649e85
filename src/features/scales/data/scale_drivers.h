#pragma once

// The two checkout scale drivers: the vendor reader (tried first) and the generic reader, each
// mapping its reader's failures to ScaleWeightReadException.

#include "features/scales/domain/scale_device_driver.h"

#include <exception>
#include <memory>

namespace tovix::scale_sdk {
class MertechScaleReader;
class ScaleReader;
}  // namespace tovix::scale_sdk

namespace tovix::scales {

class MertechScaleDriver final : public ScaleDeviceDriver {
public:
    explicit MertechScaleDriver(std::shared_ptr<scale_sdk::MertechScaleReader> reader) : reader_(std::move(reader)) {}
    // "mertech", or "mertech/<protocol>@<port>" while connected.
    QString id() const override;
    QCoro::Task<void> start() override;
    QCoro::Task<double> readStableWeight() override;
    QCoro::Task<void> close() override;

    static ScaleWeightReadException mapError(std::exception_ptr error);

private:
    std::shared_ptr<scale_sdk::MertechScaleReader> reader_;
};

class WeightSdkScaleDriver final : public ScaleDeviceDriver {
public:
    explicit WeightSdkScaleDriver(std::shared_ptr<scale_sdk::ScaleReader> reader) : reader_(std::move(reader)) {}
    QString id() const override { return QStringLiteral("weight_sdk"); }
    QCoro::Task<void> start() override;
    QCoro::Task<double> readStableWeight() override;
    QCoro::Task<void> close() override;

    static ScaleWeightReadException mapError(std::exception_ptr error);

private:
    std::shared_ptr<scale_sdk::ScaleReader> reader_;
    bool started_ = false;
};

// The text form of any failure.
QString scaleFailureText(const std::exception_ptr& error);

}  // namespace tovix::scales
