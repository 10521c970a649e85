#pragma once

// The side sheet in which part of a payment goes on the customer's account: the customer's
// debt summary, the customer, the amount (at most the unpaid part), the repayment date and a
// comment. Closes with the amount once the payment controller reports the debt stored.

#include "features/payment/presentation/make_payment_bloc.h"
#include "shared/domain/entities/shop_entity.h"

#include <QDate>
#include <QLineEdit>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tovix {
class CustomButton;
class CustomerSearch;
class CustomerSearchRepository;
class CustomTextField;
class CustomTitleClose;
class DateSelectOverlay;
class PaymentDetails;
}  // namespace tovix

namespace tovix::payment {

struct NewDebtInputs {
    double maximum = 0;
    QString orderId;
    bool editing = false;
    sale::SaleOrderEntity order;
    ShopEntity shop;
    QString cashierName;
    double currentAmount = 0;
    QString userId;
    QString currency = QStringLiteral("UZS");
    // The customer card's balance line (shown while the service is reachable).
    bool showBalance = true;
    // Where the customer search looks; the session's when none.
    std::shared_ptr<CustomerSearchRepository> customers;
};

class NewDebtPage : public QWidget {
    Q_OBJECT
public:
    NewDebtPage(NewDebtInputs inputs, MakePaymentBloc* controller, QWidget* parent = nullptr);
    ~NewDebtPage() override;

    CreatedDebtEntity getDebt() const;
    bool giveEnabled() const;
    QLineEdit* amountField() const;
    QLineEdit* commentField() const;
    CustomButton* giveButton() const { return giveButton_; }
    CustomButton* cancelButton() const { return cancel_; }
    CustomTitleClose* title() const { return title_; }
    DateSelectOverlay* dateField() const { return date_; }
    // The three summary values: active debt, last debt, last repayment.
    QStringList summaryTexts() const;
    // The customer search while no customer is chosen; none otherwise.
    CustomerSearch* customerSearch() const { return search_; }
    QAbstractButton* removeCustomerButton() const { return removeCustomer_; }
    void setRepaymentDate(const QDate& date);
    // What the customer search does with a chosen customer.
    void chooseCustomer(const CustomerEntity& customer);
    void give();

Q_SIGNALS:
    void closedWith(std::optional<double> amount);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void render(const MakePaymentState& s);
    void showCustomer(const MakePaymentState& s);
    double amountValue() const;
    void finish(std::optional<double> amount);

    NewDebtInputs inputs_;
    MakePaymentBloc* controller_;
    std::optional<QDate> repaymentDate_;
    Subscription sub_;
    CustomTitleClose* title_ = nullptr;
    PaymentDetails* activeDebt_ = nullptr;
    PaymentDetails* lastDebt_ = nullptr;
    PaymentDetails* lastRepayment_ = nullptr;
    QVBoxLayout* customerBox_ = nullptr;
    QWidget* customerPart_ = nullptr;
    CustomerSearch* search_ = nullptr;
    QAbstractButton* removeCustomer_ = nullptr;
    std::optional<QString> shownCustomerId_;
    bool customerShown_ = false;
    CustomTextField* amount_ = nullptr;
    CustomTextField* comment_ = nullptr;
    DateSelectOverlay* date_ = nullptr;
    CustomButton* cancel_ = nullptr;
    CustomButton* giveButton_ = nullptr;
    bool closed_ = false;
};

}  // namespace tovix::payment
