#pragma once

// The filter panel: selections, price ranges, the free-price switch and sync statuses, held
// by its own controller until applied or reset.

#include "features/catalog/presentation/bloc/catalog_bloc.h"
#include "features/catalog/presentation/bloc/catalog_filter_bloc.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tovix {
class MultiSelectableSearch;
}

namespace tovix::catalog {

class CatalogFilterPanel : public QWidget {
    Q_OBJECT
public:
    // Opened from the state's lists and filter in force; `onApply` gets the edited filter.
    CatalogFilterPanel(const CatalogState& state, CatalogFilterBloc::ApplyCallback onApply, QWidget* parent = nullptr);
    ~CatalogFilterPanel() override;

    CatalogFilterBloc* bloc() const { return bloc_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* resetAllButton() const { return resetAll_; }
    MultiSelectableSearch* brandSelector() const { return brands_; }
    QLineEdit* retailFrom() const { return retailFrom_; }
    QLineEdit* retailTo() const { return retailTo_; }
    QPushButton* freePriceOn() const { return freeOn_; }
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
    QLineEdit* supplyFrom_ = nullptr;
    QLineEdit* supplyTo_ = nullptr;
    QLineEdit* retailFrom_ = nullptr;
    QLineEdit* retailTo_ = nullptr;
    QLineEdit* wholesaleFrom_ = nullptr;
    QLineEdit* wholesaleTo_ = nullptr;
    QPushButton* freeOn_ = nullptr;
    QPushButton* freeOff_ = nullptr;
    QPushButton* freeReset_ = nullptr;
    QPushButton* resetAll_ = nullptr;
    QPushButton* apply_ = nullptr;
    std::function<void(QWidget*)> keysHome_;
};

}  // namespace tovix::catalog
