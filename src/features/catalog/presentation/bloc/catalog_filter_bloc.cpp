/*
 * Edits a working copy of the catalogue filter, one field per update event, and hands it to the
 * owner's callback only when an apply event is handled. Updates change nothing outside this state
 * until then. A reset clears the working copy and queues an apply itself, so both routes end in
 * the same handler.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/bloc/catalog_filter_bloc.h"

namespace tovix::catalog {

namespace {

using FilterEmitter = CatalogFilterBloc::Emitter;

// Event is named by the caller because it cannot be deduced from the lambda; Change is deduced and
// copied into the handler.
template <class Event, class Change>
auto filterUpdate(Change change) {
    return [change](Event event, FilterEmitter emit) -> QCoro::Task<void> {
        // The whole state is copied but only its filter is passed on, so an update cannot touch
        // the state's other member.
        CatalogFilterState next = emit.state();
        change(next.filter, event);
        emit(std::move(next));
        // Needed although nothing is awaited: it makes the lambda a coroutine, which is how it
        // yields a Task.
        co_return;
    };
}

}  // namespace

// The applied filter fills both members, so editing starts from what is in force.
CatalogFilterBloc::CatalogFilterBloc(CatalogSearchFilter applied, ApplyCallback onApply, QObject* parent)
    : Bloc(QStringLiteral("CatalogFilterBloc"), CatalogFilterState{applied, applied}, parent), onApply_(std::move(onApply)) {
    using F = CatalogSearchFilter;
    // Values replace the old ones and are not merged: selecting A and then sending only B leaves
    // B, so events carry the full selection.
    on<UpdateShopsEvent>(filterUpdate<UpdateShopsEvent>([](F& f, const UpdateShopsEvent& e) { f.shopIds = e.selectedShops; }));
    on<UpdateBrandsEvent>(filterUpdate<UpdateBrandsEvent>([](F& f, const UpdateBrandsEvent& e) { f.brands = e.selectedBrands; }));
    on<UpdateCategoriesEvent>(
        filterUpdate<UpdateCategoriesEvent>([](F& f, const UpdateCategoriesEvent& e) { f.categories = e.selectedCategories; }));
    on<UpdateSuppliersEvent>(filterUpdate<UpdateSuppliersEvent>([](F& f, const UpdateSuppliersEvent& e) { f.suppliers = e.selectedSuppliers; }));
    on<UpdateSupplyPriceEvent>(filterUpdate<UpdateSupplyPriceEvent>([](F& f, const UpdateSupplyPriceEvent& e) { f.supplyPriceFilter = e.filter; }));
    on<UpdateRetailPriceEvent>(filterUpdate<UpdateRetailPriceEvent>([](F& f, const UpdateRetailPriceEvent& e) { f.retailPriceFilter = e.filter; }));
    on<UpdateWholesalePriceEvent>(
        filterUpdate<UpdateWholesalePriceEvent>([](F& f, const UpdateWholesalePriceEvent& e) { f.wholesalePriceFilter = e.filter; }));
    on<UpdateSkusEvent>(filterUpdate<UpdateSkusEvent>([](F& f, const UpdateSkusEvent& e) { f.skus = e.skus; }));
    on<UpdateMeasurmentUnitEvent>(
        filterUpdate<UpdateMeasurmentUnitEvent>([](F& f, const UpdateMeasurmentUnitEvent& e) { f.mesurmentUnitIds = e.measurmentUnits; }));
    on<UpdateFreePriceToggle>(filterUpdate<UpdateFreePriceToggle>([](F& f, const UpdateFreePriceToggle& e) { f.showFreePrice = e.toggle; }));
    on<UpdateSyncStatusesEvent>(
        filterUpdate<UpdateSyncStatusesEvent>([](F& f, const UpdateSyncStatusesEvent& e) { f.syncStatuses = e.syncStatuses; }));
    on<ResetFiltersEvent>([this](ResetFiltersEvent, Emitter emit) -> QCoro::Task<void> {
        CatalogFilterState next = emit.state();
        // Back to the defaults, not to the filter passed in at construction.
        next.filter = CatalogSearchFilter{};
        emit(std::move(next));
        // Reset applies at once.
        add(ApplyFiltersEvent{});
        co_return;
    });
    on<ApplyFiltersEvent>([this](ApplyFiltersEvent, Emitter emit) -> QCoro::Task<void> {
        // Without a callback, applying does nothing. The filter is read from the state when this
        // runs, so a reset must emit before it queues the apply.
        if (onApply_ && !emit.isDone()) onApply_(emit.state().filter);
        co_return;
    });
}

}  // namespace tovix::catalog
