/*
 * Turns the edit page's events into changes of one EditProductState. The constructor binds each
 * event type to a handler. A handler that calls the repository first publishes a progress mark,
 * awaits the result, then takes a fresh copy of the state, changes its own fields and emits it.
 * Because handlers overlap, that fresh copy keeps one from undoing what another emitted meanwhile.
 * In load, save and delete, cancellation is rethrown and other exceptions end as a failure status.
 */
#include "features/create_product/presentation/blocs/edit_product/edit_product_bloc.h"

#include "core/localization/translator.h"
#include "features/create_product/domain/rules/product_card_rules.h"
#include "features/create_product/presentation/blocs/product_card_handlers.h"

namespace tovix::create_product {

QString editProductLoadEventText(const EditProductLoadEvent&) { return QStringLiteral("EditProductEvent.load()"); }
// The whole edited product goes into the text through toText, not just its id.
QString editProductSaveEventText(const EditProductSaveEvent& e) { return QStringLiteral("EditProductEvent.save(values: ") + toText(e.values) + QLatin1Char(')'); }
QString editProductDeleteEventText(const EditProductDeleteEvent&) { return QStringLiteral("EditProductEvent.delete()"); }
QString editProductGenerateSkuEventText(const EditProductGenerateSkuEvent&) { return QStringLiteral("EditProductEvent.generateSku()"); }
// An id of "c1" gives "EditProductEvent.loadCustomFieldValues(characteristicId: c1)"; the id is
// inserted as it is, without quotes.
QString editProductLoadCustomFieldValuesEventText(const EditProductLoadCustomFieldValuesEvent& e) {
    return QStringLiteral("EditProductEvent.loadCustomFieldValues(characteristicId: ") + e.characteristicId + QLatin1Char(')');
}
QString editProductResetSaveStatusEventText(const EditProductResetSaveStatusEvent&) { return QStringLiteral("EditProductEvent.resetSaveStatus()"); }
QString editProductResetDeleteStatusEventText(const EditProductResetDeleteStatusEvent&) {
    return QStringLiteral("EditProductEvent.resetDeleteStatus()");
}

EditProductBloc::EditProductBloc(QString productId, std::shared_ptr<ProductRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("EditProductBloc"), EditProductState{}, parent), productId_(std::move(productId)), repository_(std::move(repository)) {
    // These lambdas are plain functions that return the member coroutine's task. The coroutine
    // copies its arguments into its own frame, so nothing after a suspension reads the lambda's
    // captures.
    on<EditProductLoadEvent>([this](EditProductLoadEvent, Emitter emit) { return onLoad(emit); });
    on<EditProductSaveEvent>([this](EditProductSaveEvent e, Emitter emit) { return onSave(std::move(e), emit); });
    on<EditProductDeleteEvent>([this](EditProductDeleteEvent, Emitter emit) { return onDelete(emit); });
    on<EditProductGenerateSkuEvent>([this](EditProductGenerateSkuEvent, Emitter emit) { return onGenerateSku(emit); });
    on<EditProductLoadCustomFieldValuesEvent>(
        [this](EditProductLoadCustomFieldValuesEvent e, Emitter emit) { return onLoadCustomFieldValues(std::move(e), emit); });
    // A coroutine lambda is fine here because it captures nothing. Only the status goes back to
    // initial; errorMessage and the field flags stay as the last save left them.
    on<EditProductResetSaveStatusEvent>([](EditProductResetSaveStatusEvent, Emitter emit) -> QCoro::Task<void> {
        emitStatus(emit, &EditProductState::saveStatus, SubmissionStatus::initial);
        co_return;
    });
    on<EditProductResetDeleteStatusEvent>([](EditProductResetDeleteStatusEvent, Emitter emit) -> QCoro::Task<void> {
        emitStatus(emit, &EditProductState::deleteStatus, SubmissionStatus::initial);
        co_return;
    });
}

// Closing happens in this destructor's body because productId_ and repository_ still exist here;
// they are destroyed before the base destructor runs.
EditProductBloc::~EditProductBloc() { close(); }

// Loads in two phases so that the form can open before the slower-changing parts are there:
// product, order count, lists and rate first, then custom fields and the category tree. Only a
// failure of the first phase fails loadStatus.
QCoro::Task<void> EditProductBloc::onLoad(Emitter emit) {
    emitStatus(emit, &EditProductState::loadStatus, SubmissionStatus::inProgress);
    std::exception_ptr failure;
    try {
        const auto product = co_await emit.await(repository_->loadOfflineProduct(productId_));
        // No product means it can no longer be edited here. That is an expected outcome, so it
        // gets a message but no error report, and neither phase goes on.
        if (!product) {
            emitFailure(emit, &EditProductState::loadStatus, tovix::tr(QStringLiteral("PRODUCT_EDIT_LOCKED")));
            co_return;
        }
        // The calls run one after another and their results wait in locals. If any of them throws,
        // none of these values reaches the state.
        const auto units = co_await emit.await(repository_->loadUnits());
        const auto shops = co_await emit.await(repository_->loadShops());
        const auto brands = co_await emit.await(repository_->loadBrands());
        const auto suppliers = co_await emit.await(repository_->loadSuppliers());
        const double rate = co_await emit.await(repository_->loadExchangeRate());
        const int orders = co_await emit.await(repository_->loadOfflineProductOrderCount(productId_));
        // Read after the last await, so a SKU or suggestions that arrived during the loading are
        // kept. Both statuses change in one emission: no listener sees the load succeeded with the
        // references still initial.
        auto s = emit.state();
        s.loadStatus = SubmissionStatus::success;
        s.referencesStatus = SubmissionStatus::inProgress;
        s.product = product;
        s.orderCount = orders;
        s.units = units;
        s.shops = shops;
        s.brands = brands;
        s.suppliers = suppliers;
        s.exchangeRate = rate;
        emit(std::move(s));
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation must pass the catch-all below, or a closed page would be reported as a
        // failed load.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportError(failure);
        emitFailure(emit, &EditProductState::loadStatus, tovix::tr(QStringLiteral("PRODUCT_EDIT_LOAD_FAILED")));
        co_return;
    }
    try {
        const auto fields = co_await emit.await(repository_->loadCustomFields());
        const auto tree = co_await emit.await(repository_->loadCategoryTree());
        auto s = emit.state();
        s.referencesStatus = SubmissionStatus::success;
        s.customFields = fields;
        s.categoryTree = tree;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only when the second phase threw. loadStatus stays success, so the product remains
    // editable, and errorMessage is not set.
    reportError(failure);
    emitStatus(emit, &EditProductState::referencesStatus, SubmissionStatus::failure);
}

// Checks the required fields, then the margin, then writes, and stops at the first step that
// refuses. The values come from the event; state.product is neither read nor updated.
QCoro::Task<void> EditProductBloc::onSave(EditProductSaveEvent event, Emitter emit) {
    // This reference stays valid across the awaits because event is a by-value parameter and lives
    // in the coroutine frame.
    const auto& v = event.values;
    {
        auto s = emit.state();
        // The quantity may be negative as long as it is covered by what was sold: -2 with 5 sold
        // gives 3 and passes, while -6 with 5 sold gives -1 and raises errorQuantity.
        if (flagMissingFields(s, v, v.quantity.toDouble() + v.soldQuantity)) {
            s.saveStatus = SubmissionStatus::failure;
            s.errorMessage = tovix::tr(QStringLiteral("FILL_ALL_FIELDS"));
            emit(std::move(s));
            co_return;
        }
        // The flags are emitted first, with saveStatus unchanged, so old field errors are gone
        // before the save shows as in progress.
        emit(s);
        s.saveStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        // The check asks the repository for the current rate and the permission instead of using
        // state.exchangeRate. If either call throws, the save ends in the catch below and nothing
        // is written.
        if (co_await emit.await(negativeMarginBlocked(repository_, v.retailPrice.toDouble(), v.supplyPrice.toDouble()))) {
            emitFailure(emit, &EditProductState::saveStatus, tovix::tr(QStringLiteral("NEGATIVE_MARGINALITY_ERROR")));
            co_return;
        }
        co_await emit.await(repository_->updateOfflineProduct(event.values));
        auto s = emit.state();
        s.saveStatus = SubmissionStatus::success;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // EditProductState has no duplicateProductId, so a duplicate is shown here by its message
    // alone.
    emitSaveFailure(emit, &EditProductState::saveStatus, failure, QStringLiteral("edit: product save failed"),
                    [this](std::exception_ptr e) { reportError(e); });
}

// Works from productId_ alone, so it does not depend on a finished load.
QCoro::Task<void> EditProductBloc::onDelete(Emitter emit) {
    emitStatus(emit, &EditProductState::deleteStatus, SubmissionStatus::inProgress);
    std::exception_ptr failure;
    try {
        co_await emit.await(repository_->deleteOfflineProduct(productId_));
        auto s = emit.state();
        s.deleteStatus = SubmissionStatus::success;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (const OfflineProductLockedException&) {
        // A locked product is a known refusal: it gets its own message and is not reported. Its
        // catch has to stand before the catch-all to be reached.
        emitFailure(emit, &EditProductState::deleteStatus, tovix::tr(QStringLiteral("PRODUCT_DELETE_LOCKED")));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    emitCaughtFailure(emit, &EditProductState::deleteStatus, failure, QStringLiteral("edit: product delete failed"),
                      [this](std::exception_ptr e) { reportError(e); });
}

// Not a coroutine itself: it hands back the template's task. The reporting lambda is converted to
// a by-value std::function, which lives in that task's frame.
QCoro::Task<void> EditProductBloc::onGenerateSku(Emitter emit) {
    return generateSkuInto(emit, repository_, [this](std::exception_ptr e) { reportError(e); });
}

// The id is moved into the task, which therefore does not depend on this event. A field already
// loaded or being loaded ends without a repository call.
QCoro::Task<void> EditProductBloc::onLoadCustomFieldValues(EditProductLoadCustomFieldValuesEvent event, Emitter emit) {
    return loadSuggestionsOnce(emit, repository_, std::move(event.characteristicId));
}

}  // namespace tovix::create_product
