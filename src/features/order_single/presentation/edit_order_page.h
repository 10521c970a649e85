#pragma once

#include "core/bloc/owned.h"

// Editing a stored order: on one tab its sale time, customer, cashier, seller and comment, on
// the other the split of its payments. Saving stores the order and queues it for the server;
// the page closes with true after a save.

#include "features/order_single/presentation/edit_order_bloc.h"
#include "features/order_single/presentation/order_page.h"

#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace tovix {
class CustomButton;
class CustomSwitch;
class CustomTextField;
class CustomerSearch;
class CustomerSearchRepository;
class DateSelectOverlay;
class ScreenKeyboardListenerBloc;
class SearchOption;
}  // namespace tovix

namespace tovix::payment {
class PaymentScreenKeyboard;
class PaymentTypesWidget;
class SelectedPaymentTypesWidget;
}  // namespace tovix::payment

namespace tovix::order_single {

// Payment types never offered when payments are edited.
bool isHiddenFromEdit(const PaymentTypeEntity& type);
// The order's present payments as the split's seed: balance, credit, then each payment.
QList<PaymentTypeEntity> seedPayments(const OrderEntity& order, const QString& balanceName, const QString& creditName);

struct EditOrderPageInputs {
    OrderEntity order;
    Permissions permissions;
    QList<UserEntity> users;
    QList<PaymentTypeEntity> paymentTypes;
    int retailPrecision = 0;
    QString currency = QStringLiteral("UZS");
    std::shared_ptr<OrderRepository> repository;
    // The customer search's store; without one the customer is shown but not changed.
    std::shared_ptr<CustomerSearchRepository> customers;
    std::function<QDateTime()> now;
};

class EditOrderPage : public QWidget {
    Q_OBJECT
public:
    explicit EditOrderPage(EditOrderPageInputs inputs, QWidget* parent = nullptr);
    ~EditOrderPage() override;

    EditOrderBloc* bloc() const { return bloc_.get(); }
    const Details& details() const { return details_; }
    bool isReturn() const { return isReturn_; }
    int tabIndex() const { return tabIndex_; }
    CustomButton* saveButton() const { return save_; }
    CustomButton* cancelButton() const { return cancel_; }
    CustomSwitch* tabSwitch() const { return switch_; }
    DateSelectOverlay* dateField() const { return date_; }
    SearchOption* cashierField() const { return cashier_; }
    SearchOption* sellerField() const { return seller_; }
    CustomTextField* commentField() const { return comment_; }
    QLabel* lockNote() const { return lockNote_; }
    payment::PaymentTypesWidget* offeredTypes() const { return offered_; }
    payment::SelectedPaymentTypesWidget* selectedTypes() const { return selected_; }
    ScreenKeyboardListenerBloc* screenKeyboard() const { return keyboard_.get(); }
    payment::PaymentScreenKeyboard* keypad() const { return keypad_; }
    QLabel* toPay() const { return toPay_; }

    void setTab(int index);
    void saveNow();

Q_SIGNALS:
    void closeRequested(bool saved);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A tap on the page outside the keypad puts the keypad away.
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Now on the shop's clock, as the date field shows times.
    QDateTime shopNow() const;
    void onState(const EditOrderState& state);
    void render(const EditOrderState& state);
    QWidget* buildDetails();
    QWidget* buildPayments();
    void showKeypad();

    EditOrderPageInputs in_;
    bloc::Owned<EditOrderBloc> bloc_;
    // The page's amounts take the on-screen keypad's keys through it.
    std::unique_ptr<ScreenKeyboardListenerBloc> keyboard_;
    Subscription stateSubscription_;
    Subscription keyboardSubscription_;
    Details details_;
    CustomerEntity orderCustomer_;
    bool isReturn_ = false;
    // The stored sale time did not parse: the shown time is sent only once the cashier sets it.
    bool dateKnown_ = true;
    int tabIndex_ = 0;
    QList<PaymentTypeEntity> offeredList_;

    CustomSwitch* switch_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
    DateSelectOverlay* date_ = nullptr;
    CustomerSearch* customer_ = nullptr;
    QLabel* customerName_ = nullptr;
    QLabel* lockNote_ = nullptr;
    SearchOption* cashier_ = nullptr;
    SearchOption* seller_ = nullptr;
    CustomTextField* comment_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* toPay_ = nullptr;
    payment::PaymentTypesWidget* offered_ = nullptr;
    QScrollArea* paymentsScroll_ = nullptr;
    payment::SelectedPaymentTypesWidget* selected_ = nullptr;
    payment::PaymentScreenKeyboard* keypad_ = nullptr;
    CustomButton* cancel_ = nullptr;
    CustomButton* save_ = nullptr;
};

}  // namespace tovix::order_single
