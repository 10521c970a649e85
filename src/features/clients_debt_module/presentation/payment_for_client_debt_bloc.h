#pragma once

// The payment of one debt, or the bulk repayment of one customer's debts, split over payment
// types and sent to the server at once; afterwards the stored debts follow the server's copies.
// A payment is sent once: while one is on its way a second press is dropped, and an accepted
// payment ends in success even when the refresh after it fails. A payment whose answer never
// came is checked against the server; while that cannot tell, no second payment of that debt
// (or bulk repayment of its customer) goes out.

#include "core/bloc/controller.h"
#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "features/payment/domain/payment_repositories.h"
#include "shared/presentation/submission_status.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tovix::clients_debt {

inline const QString kPaymentMadeSuccessfully = QStringLiteral("Payment made successfully");

struct SelectedDebtPayment {
    PaymentTypeEntity paymentType;
    double amount = 0;
    bool operator==(const SelectedDebtPayment&) const = default;
};
TOVIX_VALUE(SelectedDebtPayment, paymentType, amount)

struct PaymentForClientDebtState {
    double totalPrice = 0;
    double payAmount = 0;
    QList<PaymentTypeEntity> paymentTypes;
    QList<SelectedDebtPayment> selectedPaymentTypes;  // in the order of choice, one per payment type id
    QString errorMessage;                             // a message key
    // Why a payment was refused (a message key, or empty), with the server's own words for
    // "{error}" when it gave them.
    QString errorReason;
    QString errorText;
    SubmissionStatus status = SubmissionStatus::initial;
    std::optional<ClientDebtEntity> debt;
    QString successMessage;
    // A message key shown once beside the success: the payment went through, the refresh did not.
    QString warningMessage;
    std::optional<UserEntity> currentUser;
    std::optional<CustomerDebtStatisticsEntity> customerDebtStatistics;
    // A write of this debt (or customer) the server has not shown the outcome of: no payment
    // until a check settles it.
    std::optional<PendingDebtPaymentEntity> unsettledPayment;
    bool checkingPayment = false;
    // A message key shown once (what a check found), then cleared.
    QString notice;

    double amountOf(const PaymentTypeEntity& type) const;
    bool operator==(const PaymentForClientDebtState&) const = default;
};
TOVIX_VALUE(PaymentForClientDebtState, totalPrice, payAmount, paymentTypes, selectedPaymentTypes, errorMessage, errorReason, errorText, status, debt,
            successMessage, warningMessage, currentUser, customerDebtStatistics, unsettledPayment, checkingPayment, notice)

struct FetchPaymentTypesEvent {};
struct SelectPaymentTypeForDebtEvent {
    PaymentTypeEntity paymentType;
    double payAmount = 0;
};
struct ChangeDebtPayAmountEvent {
    double payAmount = 0;
    PaymentTypeEntity paymentType;
};
struct RemoveDebtPaymentTypeEvent {
    PaymentTypeEntity paymentType;
};
struct FetchDebtDetailsEvent {
    QString debtId;
};
struct MakePaymentForDebtEvent {};
struct FetchCurrentUserDetailsEvent {};
struct FetchCurretCustomerDebtStatisticsEvent {
    QString customerId;
};
struct BulkdRepaymentEvent {
    QString customerId;
};
// Asks the server again about the open write of the debt or customer.
// `asked`: by the cashier, whose check settles on what the server shows now.
struct CheckDebtPaymentEvent {
    bool asked = false;
};

// The debt after a payment accepted by the server: the new transaction appended, the paid
// amount the sum of the transactions, and "fully_paid" once that covers the amount.
ClientDebtEntity debtAfterPayment(const ClientDebtEntity& debt, const ClientDebtTransactionEntity& payment);

class PaymentForClientDebtBloc : public bloc::Bloc<PaymentForClientDebtState> {
public:
    struct Services {
        std::shared_ptr<payment::CompanyPaymentTypesRepository> paymentTypes;
        std::shared_ptr<ClientDebtRepository> debts;
        std::function<QString()> userId;
        // The "order-debt" right, asked again before every payment.
        std::function<bool()> mayRepay;
        std::function<QDateTime()> nowUtc;
        std::chrono::milliseconds settleAfter = PendingDebtPayments::kSettleAfter;
    };

    PaymentForClientDebtBloc(Services services, double totalPrice, QObject* parent = nullptr);

private:
    QCoro::Task<void> pay(Emitter emit);
    QCoro::Task<void> repayInBulk(Emitter emit, QString customerId);
    // Settles what it can of the earlier writes of the debt or customer; true when none is open
    // and none was found made meanwhile.
    QCoro::Task<bool> mayWrite(Emitter emit, bool asked = false);
    // Records the write, sends it and, with no answer to tell its outcome, checks the server:
    // true when the server answered that it took the write, else the state shows the outcome.
    QCoro::Task<bool> send(Emitter emit, PendingDebtPaymentEntity write, std::function<QCoro::Task<DebtOperationEntity>()> request);
    // A write the server refused (or that never left): what is owed is read again, the choice is
    // held to it, and the state says why.
    QCoro::Task<void> explainRefusal(Emitter emit, std::exception_ptr refusal, PendingDebtPaymentKind kind, double amount);
    PendingDebtPaymentEntity newWrite(PendingDebtPaymentKind kind, const PaymentForClientDebtState& s) const;
    void applyReview(const Emitter& emit, const DebtWriteReview& review);
    static void holdSelectionToTotal(PaymentForClientDebtState& s);
    static void selectAmount(PaymentForClientDebtState& s, const PaymentTypeEntity& type, double amount);

    Services s_;
    PendingDebtPayments writes_;
    QString debtId_;      // the debt paid, once loaded
    QString customerId_;  // its customer, or the customer repaid in bulk
    QString ownWriteId_;  // this sheet's own write whose outcome a check is to tell
};

}  // namespace tovix::clients_debt
