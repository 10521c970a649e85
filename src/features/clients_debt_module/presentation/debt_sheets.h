#pragma once

// The debt sheets: one debt's details and history, the payment of a debt or of a customer's
// debts, the edit of a debt, and the bulk repayment's list of debtors. Each is awaited and gives
// true (or the edited debt) when something changed.

#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/shared/confirmation_waiter.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace tovix {
class CustomerSearchRepository;
}  // namespace tovix

namespace tovix::clients_debt {

struct DebtScreenServices {
    std::shared_ptr<ClientDebtRepository> debts;
    std::shared_ptr<payment::CompanyPaymentTypesRepository> paymentTypes;
    std::function<bool()> online;              // the stored connection flag
    std::function<QString()> currency;         // the retail currency
    std::function<QString()> defaultCurrency;  // the company's default one; the retail one when not set
    std::function<QString()> userId;
    std::function<bool()> mayRepay;  // the "order-debt" right
    std::function<const OutboundStatusSnapshot*()> outbound;
    ConfirmationSource* answers = nullptr;
    std::shared_ptr<CustomerSearchRepository> customers;    // the filter's customer picker
    std::function<void(const ClientDebtEntity&)> openSale;  // the debt's sale in the sales history
    // True when the user's rights keep the debts from coming down to this till: the page then
    // says so instead of showing an empty list (unset: they come down).
    std::function<QCoro::Task<bool>()> debtsWithheld;

    // Repaying and editing debts are offered only with the right (unset: no check).
    bool repayAllowed() const { return !mayRepay || mayRepay(); }
    // How long after a write its absence on the server means it was never made.
    std::chrono::milliseconds settleAfter = PendingDebtPayments::kSettleAfter;
};

// "dd.MM.yyyy" of a stored date, "-" when missing or unreadable.
QString debtDayText(const std::optional<QString>& stored);
// "dd.MM.yyyy | HH:mm:ss" of a stored moment on the shop's clock, empty when missing or unreadable.
QString debtMomentText(const std::optional<QString>& stored);
QString debtMoney(std::optional<double> amount, const QString& currency);
// A debt's figure on its card: the amount, or what is left of it once part was repaid
// ("105 000 UZS из 150 000 UZS").
QString debtCardAmount(const ClientDebtEntity& debt, const QString& currency);
// The translated name of a status, empty for "all".
QString debtStatusName(ClientDebtStatus status);

// The split of one repayment over payment types while a debt is edited. The payments never add
// up to more than the repayment; an amount below 0 is refused.
struct RepaymentSplit {
    double transactionAmount = 0;
    QList<ClientDebtPaymentEntity> payments;

    double total() const;
    double left() const { return transactionAmount - total(); }
    // Room left and no payment at 0.
    bool canAddNewType() const;
    // The new payment takes the whole remainder.
    void addType(const Option& type);
    // Payment `index` becomes `value`, or the most that fits; a value below 0 keeps the old
    // amount. Gives the amount kept.
    double change(int index, double value);
};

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
