#pragma once

// The sales history's filter panel: shops, payment types, the receipt sum range, seller,
// cashier and fiscal receipt, edited as a working copy and handed back on apply or reset.

#include "core/shared_ui/fields/custom_text_field.h"
#include "features/all_sales/domain/all_sales_entities.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"

#include <QFrame>

#include <functional>

namespace tovix {
class AppSwitch;
class CustomButton;
class MultiSelectableSearch;
class SearchOption;
}  // namespace tovix

namespace tovix::all_sales {

// A bound typed with spaces; none when it does not read as a number.
std::optional<double> salesSumBound(const QString& text);

class FilterWidget : public QFrame {
    Q_OBJECT
public:
    FilterWidget(QList<PaymentTypeEntity> paymentTypes, QList<UserEntity> users, QList<ShopEntity> shops, FilterModel applied,
                 std::function<void(FilterModel)> onApply, QWidget* parent = nullptr);

    // The working copy as apply would hand it.
    FilterModel working() const;
    MultiSelectableSearch* shopsField() const { return shops_; }
    MultiSelectableSearch* paymentsField() const { return payments_; }
    SearchOption* sellerField() const { return seller_; }
    SearchOption* cashierField() const { return cashier_; }
    QLineEdit* fromField() const { return from_->input(); }
    QLineEdit* toField() const { return to_->input(); }
    AppSwitch* typeSwitch() const { return switch_; }
    CustomButton* resetButton() const { return reset_; }
    CustomButton* applyButton() const { return apply_; }
    // Never squeezed below its own height: where the page is short the panel scrolls instead.
    QSize minimumSizeHint() const override;

private:
    void refreshReset();

    FilterModel work_;
    int position_ = 0;
    std::function<void(FilterModel)> onApply_;
    MultiSelectableSearch* shops_ = nullptr;
    MultiSelectableSearch* payments_ = nullptr;
    SearchOption* seller_ = nullptr;
    SearchOption* cashier_ = nullptr;
    CustomTextField* from_ = nullptr;
    CustomTextField* to_ = nullptr;
    AppSwitch* switch_ = nullptr;
    CustomButton* reset_ = nullptr;
    CustomButton* apply_ = nullptr;
};

}  // namespace tovix::all_sales
