#pragma once

// One way of reaching a checkout scale; the auto-detecting repository tries them in order.
// Every failure of start and readStableWeight is a ScaleWeightReadException.

#include "features/scales/domain/scale_weight_repository.h"

namespace tovix::scales {

class ScaleDeviceDriver {
public:
    virtual ~ScaleDeviceDriver() = default;
    // Names the driver in logs; may change once it is connected.
    virtual QString id() const = 0;
    virtual QCoro::Task<void> start() = 0;
    virtual QCoro::Task<double> readStableWeight() = 0;
    virtual QCoro::Task<void> close() = 0;
};

}  // namespace tovix::scales
