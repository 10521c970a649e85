#include "features/grocery_sale/presentation/weight_scale/weight_scale_cubit.h"

#include "core/async/async.h"
#include "core/localization/translator.h"
#include "core/services/logging/log.h"

namespace tovix::grocery {

namespace {

struct ScaleFailureText {
    QString key;
    scales::ScaleWeightReadFailureType type;
};

ScaleFailureText scaleFailureOf(std::exception_ptr error) {
    using scales::ScaleWeightReadFailureType;
    try {
        std::rethrow_exception(error);
    } catch (const scales::ScaleWeightReadException& e) {
        switch (e.type) {
        case ScaleWeightReadFailureType::unstable: return {QStringLiteral("SCALES_ERROR_READ_WEIGHT_UNSTABLE"), e.type};
        // A reply that does not read is told with the disconnect's words, but keeps its type, so
        // the disconnected dialog is not opened for it.
        case ScaleWeightReadFailureType::disconnected:
        case ScaleWeightReadFailureType::parseFailed: return {QStringLiteral("SCALES_ERROR_READ_WEIGHT_DISCONNECTED"), e.type};
        case ScaleWeightReadFailureType::unknown: break;
        }
    } catch (...) {
    }
    return {QStringLiteral("UNEXPECTED_ERROR_OCCURRED"), ScaleWeightReadFailureType::unknown};
}

}  // namespace

WeightScaleCubit::WeightScaleCubit(std::shared_ptr<scales::ScaleWeightRepository> repository, std::chrono::milliseconds successShown)
    : bloc::Cubit<WeightScaleState>(QStringLiteral("WeightScaleCubit"), WeightScaleState{}),
      repository_(std::move(repository)),
      successShown_(successShown) {
    if (repository_) repository_->start();
}

QCoro::Task<void> WeightScaleCubit::readWeight(WeightScaleReadTarget target) {
    const auto& s = state();
    if (s.status == WeightScaleReadStatus::loading || s.isSuccessFor(target) || !repository_) co_return;
    emitState(WeightScaleState{WeightScaleReadStatus::loading, target, std::nullopt, std::nullopt, std::nullopt});
    QPointer<WeightScaleCubit> self(this);
    auto repository = repository_;
    std::exception_ptr failure;
    double weight = 0;
    try {
        auto reading = repository->readStableWeight();
        weight = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->isClosed()) co_return;
    if (failure) {
        self->reportError(failure);
        const auto text = scaleFailureOf(failure);
        self->emitState(WeightScaleState{WeightScaleReadStatus::failure, target, std::nullopt, tovix::tr(text.key), text.type});
        Log::e(QStringLiteral("Scale weight read failed"), failure);
        co_return;
    }
    if (weight <= 0) {
        const QString key = weight < 0 ? QStringLiteral("SCALES_ERROR_READ_WEIGHT_NEGATIVE") : QStringLiteral("SCALES_ERROR_READ_WEIGHT_EMPTY");
        self->emitState(WeightScaleState{WeightScaleReadStatus::failure, target, std::nullopt, tovix::tr(key), std::nullopt});
        co_return;
    }
    self->emitState(WeightScaleState{WeightScaleReadStatus::success, target, weight, std::nullopt, std::nullopt});
    co_await async::delay(self->successShown_);
    if (!self || self->isClosed()) co_return;
    if (self->state().status == WeightScaleReadStatus::success && self->state().target == target) {
        auto next = self->state();
        next.status = WeightScaleReadStatus::initial;
        self->emitState(std::move(next));
    }
}

QCoro::Task<void> WeightScaleCubit::closeScale() {
    QPointer<WeightScaleCubit> self(this);
    if (auto repository = repository_) {
        auto closing = repository->close();
        co_await std::move(closing);
    }
    if (self) self->close();
}

}  // namespace tovix::grocery
