#pragma once

// The handlers the create and the edit controller share over their own states: SKU generation
// and the once-per-field load of custom field suggestions.

#include "core/bloc/controller.h"
#include "features/create_product/domain/repositories/product_repository.h"
#include "shared/presentation/submission_status.h"

#include <exception>
#include <functional>
#include <memory>

namespace tovix::create_product {

// skuStatus in progress, then success with a non-empty SKU, else failure; a throw is reported
// and keeps generatedSku.
template <class Emitter>
QCoro::Task<void> generateSkuInto(Emitter emit, std::shared_ptr<ProductRepository> repository, std::function<void(std::exception_ptr)> report) {
    {
        auto s = emit.state();
        s.skuStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        const auto sku = co_await emit.await(repository->generateSku());
        auto s = emit.state();
        s.skuStatus = sku && !sku->isEmpty() ? SubmissionStatus::success : SubmissionStatus::failure;
        s.generatedSku = sku;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure);
    auto s = emit.state();
    s.skuStatus = SubmissionStatus::failure;
    emit(std::move(s));
}

// Suggestions are asked for once per field; a result that arrives after closing is dropped.
template <class Emitter>
QCoro::Task<void> loadSuggestionsOnce(Emitter emit, std::shared_ptr<ProductRepository> repository, QString characteristicId) {
    {
        auto s = emit.state();
        if (s.customFieldValues.contains(characteristicId) || s.loadingCustomFieldIds.contains(characteristicId)) co_return;
        s.loadingCustomFieldIds.ids.insert(characteristicId);
        emit(std::move(s));
    }
    const auto values = co_await emit.await(repository->loadCustomFieldValues(characteristicId));
    auto s = emit.state();
    s.customFieldValues.byField.insert(characteristicId, values);
    s.loadingCustomFieldIds.ids.remove(characteristicId);
    emit(std::move(s));
}

}  // namespace tovix::create_product
