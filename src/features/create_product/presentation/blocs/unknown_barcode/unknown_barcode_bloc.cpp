/*
 * Answers a single event: it asks the repository for the scanned code and, on a hit, loads the
 * brands and turns both into a draft. The state starts out as loading, and a miss, a hit or an
 * error each end by clearing that flag, so a waiting view is released. Cancellation alone leaves
 * the state as it was.
 */
#include "features/create_product/presentation/blocs/unknown_barcode/unknown_barcode_bloc.h"

#include "features/create_product/domain/rules/product_form_rules.h"

namespace tovix::create_product {

UnknownBarcodeBloc::UnknownBarcodeBloc(std::shared_ptr<ProductRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("UnknownBarcodeBloc"), UnknownBarcodeState{}, parent), repository_(std::move(repository)) {
    on<UnknownBarcodeLookupRequested>([this](UnknownBarcodeLookupRequested e, Emitter emit) { return onLookup(std::move(e), emit); });
}

UnknownBarcodeBloc::~UnknownBarcodeBloc() { close(); }

QCoro::Task<void> UnknownBarcodeBloc::onLookup(UnknownBarcodeLookupRequested event, Emitter emit) {
    std::exception_ptr failure;
    try {
        const auto found = co_await emit.await(repository_->lookupProductByBarcode(event.barcode));
        if (!found) {
            auto s = emit.state();
            s.loading = false;
            emit(std::move(s));
            co_return;
        }
        const auto brands = co_await emit.await(repository_->loadBrands());
        auto s = emit.state();
        s.loading = false;
        s.draft = buildGs1ProductDraft(brands, *found);
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation has to leave the coroutine as it is: the general handler below would report
        // it as an error and emit once more.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    auto s = emit.state();
    s.loading = false;
    emit(std::move(s));
}

}  // namespace tovix::create_product
