#pragma once

#include "core/bloc/owned.h"

// Editing a stored order: on one tab its sale time, customer, cashier, seller and comment, on
// the other the split of its payments. Saving stores the order and queues it for the server;
// the page closes with true after a save.

#include "features/order_single/presentation/edit_order_bloc.h"
#include "features/order_single/presentation/order_page.h"

#include <QAbstractTableModel>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTableView;

namespace tovix {
class CustomButton;
class CustomSwitch;
class CustomTextField;
class CustomerSearch;
class CustomerSearchRepository;
class DateSelectOverlay;
class SearchOption;
}  // namespace tovix

namespace tovix::payment {
class PaymentTypesWidget;
}  // namespace tovix::payment

namespace tovix::order_single {

// Payment types never offered when payments are edited.
bool isHiddenFromEdit(const PaymentTypeEntity& type);
// The order's present payments as the split's seed: balance, credit, then each payment.
QList<PaymentTypeEntity> seedPayments(const OrderEntity& order, const QString& balanceName, const QString& creditName);

// The split being edited: type, amount (typed in place where the type allows it).
class PaymentSplitModel : public QAbstractTableModel {
    Q_OBJECT
public:
    PaymentSplitModel(EditOrderBloc* bloc, bool isReturn, QObject* parent = nullptr);
    void setSplit(const payment::PaymentSelection& split);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    const payment::PaymentSelection& split() const { return split_; }

Q_SIGNALS:
    void limitExceeded(double limit);

private:
    EditOrderBloc* bloc_;
    bool isReturn_;
    payment::PaymentSelection split_;
};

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
    QTableView* splitView() const { return splitView_; }
    PaymentSplitModel* splitModel() const { return splitModel_; }
    QLabel* toPay() const { return toPay_; }

    void setTab(int index);
    void saveNow();

Q_SIGNALS:
    void closeRequested(bool saved);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Now on the shop's clock, as the date field shows times.
    QDateTime shopNow() const;
    void onState(const EditOrderState& state);
    void render(const EditOrderState& state);
    QWidget* buildDetails();
    QWidget* buildPayments();

    EditOrderPageInputs in_;
    bloc::Owned<EditOrderBloc> bloc_;
    Subscription stateSubscription_;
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
    QTableView* splitView_ = nullptr;
    PaymentSplitModel* splitModel_ = nullptr;
    CustomButton* cancel_ = nullptr;
    CustomButton* save_ = nullptr;
};

}  // namespace tovix::order_single
