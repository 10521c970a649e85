#pragma once

// The one controller through which the program reads the checkout scale: a screen part names
// what the weight is for (a target), one stable weight is read at a time and the outcome is
// published in the state for the parts that listen. A success shows for 800 ms.

#include "core/bloc/controller.h"
#include "features/grocery_sale/domain/grocery_entities.h"
#include "features/scales/domain/scale_weight_repository.h"

#include <chrono>
#include <memory>

namespace tovix::grocery {

enum class WeightScaleReadMode { draft,
                                 immediate };
TOVIX_ENUM(WeightScaleReadMode, draft, immediate)

enum class WeightScaleReadStatus { initial,
                                   loading,
                                   success,
                                   failure };
TOVIX_ENUM(WeightScaleReadStatus, initial, loading, success, failure)

struct WeightScaleReadTarget {
    int productIndex = 0;  // in the sale lines, or in the return lines for returnSale
    QString chequeId;
    SaleType saleType = SaleType::sale;
    WeightScaleReadMode mode = WeightScaleReadMode::immediate;
    bool operator==(const WeightScaleReadTarget&) const = default;
};
TOVIX_VALUE(WeightScaleReadTarget, productIndex, chequeId, saleType, mode)

struct WeightScaleState {
    WeightScaleReadStatus status = WeightScaleReadStatus::initial;
    std::optional<WeightScaleReadTarget> target;
    std::optional<double> weight;  // kilograms, on success
    std::optional<QString> error;  // translated, on failure
    std::optional<scales::ScaleWeightReadFailureType> failureType;
    bool operator==(const WeightScaleState&) const = default;

    bool isLoadingFor(const WeightScaleReadTarget& t) const { return status == WeightScaleReadStatus::loading && target == t; }
    bool isSuccessFor(const WeightScaleReadTarget& t) const { return status == WeightScaleReadStatus::success && target == t; }
};

class WeightScaleCubit : public bloc::Cubit<WeightScaleState> {
public:
    // Starts the scale's driver choice without waiting for it.
    explicit WeightScaleCubit(std::shared_ptr<scales::ScaleWeightRepository> repository,
                              std::chrono::milliseconds successShown = std::chrono::milliseconds(800));

    // Callers do not wait: they watch the state. Ignored while a read runs, and while the
    // success of the same target is still shown.
    QCoro::Task<void> readWeight(WeightScaleReadTarget target);
    // Closes the scale, then the controller.
    QCoro::Task<void> closeScale();

private:
    std::shared_ptr<scales::ScaleWeightRepository> repository_;
    std::chrono::milliseconds successShown_;
};

}  // namespace tovix::grocery
