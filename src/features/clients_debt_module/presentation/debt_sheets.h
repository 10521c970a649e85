#pragma once

// The debt sheets: one debt's details and history, the payment of a debt or of a customer's
// debts, the edit of a debt, and the bulk repayment's list of debtors. Each is awaited and gives
// true (or the edited debt) when something changed.

#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/shared/confirmation_waiter.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

namespace tovix::clients_debt {

struct DebtScreenServices {
    std::shared_ptr<ClientDebtRepository> debts;
    std::shared_ptr<payment::CompanyPaymentTypesRepository> paymentTypes;
    std::function<bool()> online;        // the stored connection flag
    std::function<QString()> currency;   // the retail currency
    std::function<QString()> userId;
    std::function<bool()> mayRepay;      // the "order-debt" right
    std::function<const OutboundStatusSnapshot*()> outbound;
    ConfirmationSource* answers = nullptr;
};

// "dd.MM.yyyy" of a stored date, "-" when missing or unreadable.
QString debtDayText(const std::optional<QString>& stored);
QString debtMoney(std::optional<double> amount, const QString& currency);

// Without a connection the dialog that the action needs one is shown instead.
QCoro::Task<bool> actionRequiresInternetConnection(QWidget* context, bool online, bool forceEnable = false);

// Closes with true after a payment went through.
QCoro::Task<bool> openDebtPayment(QWidget* context, DebtScreenServices services, std::optional<ClientDebtEntity> debt,
                                  std::optional<CustomerWithDebtEntity> customer);
// Closes with true when the debt was paid or edited meanwhile.
QCoro::Task<bool> openDebtDetails(QWidget* context, DebtScreenServices services, ClientDebtEntity debt);
QCoro::Task<std::optional<ClientDebtEntity>> openDebtEditing(QWidget* context, DebtScreenServices services, ClientDebtEntity debt);
QCoro::Task<bool> openBulkRepayment(QWidget* context, DebtScreenServices services);

}  // namespace tovix::clients_debt
