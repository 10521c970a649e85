#pragma once

// The handlers the create and the edit controller share over their own states: SKU generation,
// the once-per-field load of custom field suggestions, the negative-margin check of a save and
// the failure a save, delete or quick creation ends with.

#include "core/bloc/controller.h"
#include "features/create_product/domain/repositories/product_repository.h"
#include "features/create_product/domain/rules/product_card_rules.h"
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

// `status` set to `value` on the current state.
template <class Emitter, class S>
void emitStatus(Emitter& emit, SubmissionStatus S::*status, SubmissionStatus value) {
    auto s = emit.state();
    s.*status = value;
    emit(std::move(s));
}

// The required-field flags of a save, set on `s`; true when any of them is raised. `quantity` is
// what the form counts as stock (the edit page adds what was already sold).
template <class S, class Values>
bool flagMissingFields(S& s, const Values& v, double quantity) {
    s.errorName = v.name.trimmed().isEmpty();
    s.errorSku = v.sku.trimmed().isEmpty();
    s.errorBarcode = v.barcode.trimmed().isEmpty();
    s.errorSupply = v.supplyPrice <= 0;
    s.errorRetail = v.retailPrice <= 0;
    // A stock of 0 is a stock: a new product often arrives with the goods receipt that follows.
    s.errorQuantity = quantity < 0;
    return s.errorName || s.errorSku || s.errorBarcode || s.errorSupply || s.errorRetail || s.errorQuantity;
}

// `status` failure with `message`, from the current state.
template <class Emitter, class S>
void emitFailure(Emitter& emit, SubmissionStatus S::*status, std::optional<QString> message) {
    auto s = emit.state();
    s.*status = SubmissionStatus::failure;
    s.errorMessage = std::move(message);
    emit(std::move(s));
}

// A caught failure: reported, then `status` failure with its short message.
template <class Emitter, class S>
void emitCaughtFailure(Emitter& emit, SubmissionStatus S::*status, std::exception_ptr failure, const QString& context,
                       const std::function<void(std::exception_ptr)>& report) {
    report(failure);
    emitFailure(emit, status, failureMessage(failure, context));
}

// The failure a product save ends with: a local refusal (validation, duplicate, locked) is shown
// as its message and not reported; anything else is reported with its short message. A duplicate
// names the product it collides with where the state keeps one.
template <class Emitter, class S>
void emitSaveFailure(Emitter& emit, SubmissionStatus S::*status, std::exception_ptr failure, const QString& context,
                     const std::function<void(std::exception_ptr)>& report) {
    auto refusal = localSaveRefusal(failure);
    if (!refusal) {
        emitCaughtFailure(emit, status, failure, context, report);
        return;
    }
    auto s = emit.state();
    s.*status = SubmissionStatus::failure;
    s.errorMessage = std::move(refusal);
    if constexpr (requires { s.duplicateProductId; }) {
        try {
            std::rethrow_exception(failure);
        } catch (const LocalDuplicateProductException& e) {
            s.duplicateProductId = e.existingProductId;
        } catch (...) {
        }
    }
    emit(std::move(s));
}

// True when the save must stop because the retail price is below cost and that is not permitted.
inline QCoro::Task<bool> negativeMarginBlocked(std::shared_ptr<ProductRepository> repository, double retailPrice, double supplyPrice) {
    auto rating = repository->loadExchangeRate();
    const double rate = co_await std::move(rating);
    auto asking = repository->checkPermitNegativeMargin();
    const bool permitted = co_await std::move(asking);
    co_return shouldBlockNegativeMargin(permitted, rate, retailPrice, supplyPrice);
}

}  // namespace tovix::create_product
