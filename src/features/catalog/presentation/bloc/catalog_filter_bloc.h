/*
 * Pairs the filter being edited with the one already applied, so comparing the two tells whether
 * there is anything left to apply. Each edit event carries the value for one part of the filter,
 * and the reset and apply events carry nothing, since the state already holds both copies. The
 * callback given to the constructor takes a whole filter, not a single edit.
 */
#pragma once

// The filter panel's edits, held apart until the user applies or resets them.

#include "core/bloc/controller.h"
#include "features/catalog/domain/entities/catalog_search_filter.h"

#include <functional>

namespace tovix::catalog {

struct CatalogFilterState {
    CatalogSearchFilter filter;
    CatalogSearchFilter appliedFilter;
    bool operator==(const CatalogFilterState&) const = default;

    bool isFilterEmpty() const { return filter.isFilterEmpty(); }
    // Turning an edit back to its applied value makes this false again, because the two copies are
    // compared by value and no record of edits is kept.
    bool isFilterUpdated() const { return filter != appliedFilter; }
};

struct UpdateShopsEvent {
    QList<Option> selectedShops;
};
struct UpdateBrandsEvent {
    QList<Option> selectedBrands;
};
struct UpdateCategoriesEvent {
    QList<Option> selectedCategories;
};
struct UpdateSuppliersEvent {
    QList<Option> selectedSuppliers;
};
struct UpdateSupplyPriceEvent {
    PriceFilter filter;
};
struct UpdateRetailPriceEvent {
    PriceFilter filter;
};
struct UpdateWholesalePriceEvent {
    PriceFilter filter;
};
struct UpdateSkusEvent {
    QList<Option> skus;
};
struct UpdateMeasurmentUnitEvent {
    QList<Option> measurmentUnits;
};
struct UpdateFreePriceToggle {
    ShowFreePrice toggle = ShowFreePrice::all;
};
struct UpdateSyncStatusesEvent {
    QList<CatalogSyncStatus> syncStatuses;
};
struct ResetFiltersEvent {};
struct ApplyFiltersEvent {};

class CatalogFilterBloc : public bloc::Bloc<CatalogFilterState> {
public:
    using ApplyCallback = std::function<void(const CatalogSearchFilter&)>;
    CatalogFilterBloc(CatalogSearchFilter applied, ApplyCallback onApply, QObject* parent = nullptr);

private:
    ApplyCallback onApply_;
};

}  // namespace tovix::catalog
