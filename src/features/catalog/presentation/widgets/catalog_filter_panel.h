#pragma once

// The filter panel: selections, price ranges, the free-price switch and sync statuses, held
// by its own controller until applied or reset.

#include "features/catalog/presentation/bloc/catalog_bloc.h"
#include "features/catalog/presentation/bloc/catalog_filter_bloc.h"

#include <QWidget>

#include <functional>

class QLineEdit;

namespace tovix {
class AppSwitch;
class AppTextButton;
class CustomButton;
class CustomTextField;
class MultiSelectableSearch;
}  // namespace tovix

namespace tovix::catalog {

class CatalogFilterPanel : public QWidget {
    Q_OBJECT
public:
    // Opened from the state's lists and filter in force; `onApply` gets the edited filter.
    CatalogFilterPanel(const CatalogState& state, CatalogFilterBloc::ApplyCallback onApply, QWidget* parent = nullptr);
    ~CatalogFilterPanel() override;

    CatalogFilterBloc* bloc() const { return bloc_; }
    CustomButton* applyButton() const { return apply_; }
    CustomButton* resetAllButton() const { return resetAll_; }
    MultiSelectableSearch* brandSelector() const { return brands_; }
    QLineEdit* retailFrom() const;
    QLineEdit* retailTo() const;
    AppSwitch* freePriceSwitch() const { return freeSwitch_; }
    AppTextButton* freePriceReset() const { return freeReset_; }
    // Where the keys go when a button that holds them is disabled (Reset with nothing left to
    // reset, Apply with nothing new): given the button, the page hands them to its list or search.
    void setKeysHome(std::function<void(QWidget*)> home) { keysHome_ = std::move(home); }

private:
    void render(const CatalogFilterState& state);

    CatalogFilterBloc* bloc_ = nullptr;
    Subscription subscription_;
    MultiSelectableSearch* shops_ = nullptr;
    MultiSelectableSearch* categories_ = nullptr;
    MultiSelectableSearch* skus_ = nullptr;
    MultiSelectableSearch* brands_ = nullptr;
    MultiSelectableSearch* suppliers_ = nullptr;
    MultiSelectableSearch* units_ = nullptr;
    MultiSelectableSearch* sync_ = nullptr;
    CustomTextField* supplyFrom_ = nullptr;
    CustomTextField* supplyTo_ = nullptr;
    CustomTextField* retailFrom_ = nullptr;
    CustomTextField* retailTo_ = nullptr;
    CustomTextField* wholesaleFrom_ = nullptr;
    CustomTextField* wholesaleTo_ = nullptr;
    AppSwitch* freeSwitch_ = nullptr;
    AppTextButton* freeReset_ = nullptr;
    CustomButton* resetAll_ = nullptr;
    CustomButton* apply_ = nullptr;
    std::function<void(QWidget*)> keysHome_;
};

}  // namespace tovix::catalog
