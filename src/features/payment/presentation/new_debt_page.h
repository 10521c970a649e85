#pragma once

// The side sheet in which part of a payment goes on the customer's account: the customer's
// debt summary, the customer, the amount (at most the unpaid part), the repayment date and a
// comment. Closes with the amount once the payment controller reports the debt stored.

#include "features/payment/presentation/make_payment_bloc.h"
#include "shared/domain/entities/shop_entity.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QDateEdit;
class QPushButton;

namespace tovix {
class CustomButton;
}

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
};

class NewDebtPage : public QWidget {
    Q_OBJECT
public:
    NewDebtPage(NewDebtInputs inputs, MakePaymentBloc* controller, QWidget* parent = nullptr);
    ~NewDebtPage() override;

    CreatedDebtEntity getDebt() const;
    bool giveEnabled() const;
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* commentField() const { return comment_; }
    void setRepaymentDate(const QDate& date);
    // Stands in for the customer search: the chosen customer goes to the controller.
    void chooseCustomer(const CustomerEntity& customer);
    void give();

Q_SIGNALS:
    void closedWith(std::optional<double> amount);

private:
    void render(const MakePaymentState& s);
    double amountValue() const;

    NewDebtInputs inputs_;
    MakePaymentBloc* controller_;
    std::optional<QDate> repaymentDate_;
    Subscription sub_;
    QLabel* activeDebt_ = nullptr;
    QLabel* lastDebt_ = nullptr;
    QLabel* lastRepayment_ = nullptr;
    QLabel* customer_ = nullptr;
    QPushButton* removeCustomer_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLineEdit* comment_ = nullptr;
    QDateEdit* date_ = nullptr;
    CustomButton* giveButton_ = nullptr;
    bool closed_ = false;
};

}  // namespace tovix::payment
