/*
 * Declares a form widget that gets its filter, option lists and currency once, through the
 * constructor. No public member replaces them later, so showing another filter means building
 * another panel, which is what the page does. Edits gather in the cubit, and the outside world
 * hears of them through the two signals.
 */
#pragma once

// The fold-out filter form of the customers page. It edits a working copy in its own cubit and
// hands it back only on apply.

#include "features/customers_list/presentation/customers_list_filter_cubit.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace tovix {
class CustomButton;
class DateSelectOverlay;
class MultiSelectableSearch;
class SearchOption;
}  // namespace tovix

namespace tovix::customers_list {

class CustomersListFilterPanel : public QWidget {
    Q_OBJECT
public:
    CustomersListFilterPanel(CustomersListFilterEntity filter, QList<CustomerGroupEntity> groups, QList<ShopEntity> shops, QString currency,
                             QWidget* parent = nullptr);

    // Borrowed pointer: the panel owns the cubit, so it is gone once the panel is deleted.
    CustomersListFilterCubit* cubit() const { return cubit_.get(); }
    CustomButton* applyButton() const { return apply_; }
    CustomButton* resetButton() const { return reset_; }
    MultiSelectableSearch* groupsField() const { return groups_; }
    MultiSelectableSearch* tagsField() const { return tags_; }
    MultiSelectableSearch* shopsField() const { return shops_; }
    DateSelectOverlay* birthdayField() const { return birthday_; }
    QLineEdit* amountFrom() const { return amountFrom_; }
    QLineEdit* amountTo() const { return amountTo_; }
    QLineEdit* noPurchaseAmount() const { return noPurchaseAmount_; }
    QComboBox* noPurchaseUnit() const { return noPurchaseUnit_; }
    SearchOption* genderField() const { return gender_; }

    // A typed amount with its blanks removed, or none when it is no number.
    static std::optional<double> amountOf(const QString& text);

Q_SIGNALS:
    // The type is spelled with its full namespace because moc records signal signatures as text,
    // and string-based connections compare that text.
    void applied(const tovix::customers_list::CustomersListFilterEntity& filter);
    // Carries no filter, so the listener chooses what a reset filter is and must supply a new
    // panel to show it.
    void resetRequested();

private:
    void render();
    QWidget* dateRange(const QString& labelKey, std::optional<CustomersDateRangeEntity> value, QDate last,
                       std::function<void(std::optional<CustomersDateRangeEntity>)> write, DateSelectOverlay** field);
    void noPurchaseChanged();
    MultiSelectableSearch* groupField(CustomerGroupType type);

    std::unique_ptr<CustomersListFilterCubit> cubit_;
    QList<CustomerGroupEntity> groupOptions_;
    QList<ShopEntity> shopOptions_;
    MultiSelectableSearch* groups_ = nullptr;
    MultiSelectableSearch* tags_ = nullptr;
    MultiSelectableSearch* shops_ = nullptr;
    DateSelectOverlay* birthday_ = nullptr;
    DateSelectOverlay* lastPurchase_ = nullptr;
    DateSelectOverlay* registration_ = nullptr;
    QLineEdit* amountFrom_ = nullptr;
    QLineEdit* amountTo_ = nullptr;
    QLineEdit* noPurchaseAmount_ = nullptr;
    QComboBox* noPurchaseUnit_ = nullptr;
    SearchOption* gender_ = nullptr;
    CustomButton* apply_ = nullptr;
    CustomButton* reset_ = nullptr;
    // Declared after cubit_ on purpose to keep: members are destroyed in reverse order, so the
    // subscription goes before the cubit it was declared behind.
    Subscription subscription_;
};

}  // namespace tovix::customers_list
