#pragma once

// The checkout scale behind ScaleWeightRepository: the first driver of the list whose start
// succeeds is used until it reports a disconnected scale; then the list is tried once more
// within the same read. The selection is shared by every caller that arrives while it runs.

#include "core/async/async.h"
#include "features/scales/domain/scale_device_driver.h"
#include "features/scales/domain/scale_weight_repository.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tovix::scales {

// Held by a shared pointer in the program: a detection or read under way keeps the repository
// alive to its end, so a driver's late answer never resumes one its owner has let go of.
class AutoDetectScaleWeightRepository final : public ScaleWeightRepository,
                                              public std::enable_shared_from_this<AutoDetectScaleWeightRepository> {
public:
    // message, error text
    using LogFn = std::function<void(const QString&, const QString&)>;

    explicit AutoDetectScaleWeightRepository(std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers, LogFn logError = {}, LogFn logInfo = {});

    QCoro::Task<void> start() override;
    QCoro::Task<double> readStableWeight() override;
    QCoro::Task<void> close() override;

    // For the equipment settings: the drivers in the order they are tried, and a detection run
    // that answers the id of the connected driver (none when no scale answered).
    QStringList driverIds() const;
    QCoro::Task<std::optional<QString>> detect();
    std::optional<QString> activeDriverId() const;

private:
    QCoro::Task<std::shared_ptr<ScaleDeviceDriver>> ensureDriver();
    QCoro::Task<double> readFromDriver();
    QCoro::Task<void> selectDriver();
    QCoro::Task<void> invalidateActiveDriver();

    const std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers_;
    LogFn logError_;
    LogFn logInfo_;
    std::shared_ptr<ScaleDeviceDriver> active_;
    async::SingleFlight<void> selection_;
};

// Any failure as a ScaleWeightReadException: kept when it is one, else unknown with its text.
ScaleWeightReadException asScaleError(std::exception_ptr error);

}  // namespace tovix::scales
