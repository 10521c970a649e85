#pragma once

// The edit of one debt: its repayment date, comment and seller, and the split of each
// repayment over payment types. Online the edit goes to the server, whose outcome arrives on the
// websocket by correlation id. An edit whose outcome does not come (no answer within a minute, a
// lost reply) is checked against the server's copy of the debt, and no second edit goes out
// while that cannot tell; while the debt's sale is still queued the debt and its order are
// rewritten locally.

#include "core/bloc/controller.h"
#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/shared/confirmation_waiter.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/presentation/submission_status.h"

#include <chrono>
#include <memory>

namespace tovix::clients_debt {

inline const QString kUpdatedSuccessfully = QStringLiteral("updated-successfully");
inline const QString kErrorUpdatingDebt = QStringLiteral("Error updating debt");
inline const QString kErrorGettingDebtDetails = QStringLiteral("Error getting debt details");

struct DebtEditingState {
    SubmissionStatus editDebtStatus = SubmissionStatus::initial;
    QList<UserEntity> users;
    QList<PaymentTypeEntity> paymentTypes;
    QString errorMessage;
    SubmissionStatus getDebtStatus = SubmissionStatus::initial;
    ClientDebtEntity clientDebt;
    bool offline = false;
    CustomerEntity customer;
    QString note;
    std::optional<ClientDebtCreatedBy> seller;
    std::optional<QDateTime> repaymentDate;
    QString successmessage;
    // A write of this debt the server has not shown the outcome of: no edit until a check settles it.
    std::optional<PendingDebtPaymentEntity> unsettledEdit;
    bool checkingEdit = false;
    QString notice;  // a message key shown once, then cleared

    static DebtEditingState init(const ClientDebtEntity& debt, bool connected);
    // No seller when the given one has no id.
    DebtEditingState copyWithSellerReset(const ClientDebtCreatedBy& seller) const;
    bool operator==(const DebtEditingState&) const = default;
};
TOVIX_VALUE(DebtEditingState, editDebtStatus, users, paymentTypes, errorMessage, getDebtStatus, clientDebt, offline, customer, note, seller,
            repaymentDate, successmessage, unsettledEdit, checkingEdit, notice)

struct GetDebtDetailsForEditEvent {
    QString debtId;
};
struct GetPaymentTypesForEditDebtEvent {};
struct GetUsersForDebtEditingEvent {};
struct SetRepaymentDateToDebtEvent {
    QDateTime date;
};
struct SetNewCommentToDebtEvent {
    QString comment;
};
struct SetNewSellerToDebtEvent {
    ClientDebtCreatedBy seller;
};
struct RemoveCustomerDebtSellerEvent {};
struct UpdateDebtTransactionPaymentEvent {
    QList<ClientDebtPaymentEntity> updatedPayments;
    ClientDebtTransactionEntity transaction;
};
struct UpdateDebtEvent {};
struct UpdateOfflineDebtEvent {};
// Asks the server again about the debt's open write.
// `asked`: by the cashier, whose check settles on what the server shows now.
struct CheckDebtEditEvent {
    bool asked = false;
};

// The edit the server is sent: amount, comment, customer, date and every repayment's split.
UpdateClientDebtEntity updateRequestOf(const DebtEditingState& state);

class DebtEditingBloc : public bloc::Bloc<DebtEditingState> {
public:
    static constexpr std::chrono::seconds kAnswerTimeout{60};

    struct Services {
        std::shared_ptr<payment::CompanyPaymentTypesRepository> paymentTypes;
        std::shared_ptr<ClientDebtRepository> debts;
        ConfirmationSource* answers = nullptr;  // the session's websocket
        std::function<bool()> mayEdit;          // the "order-debt" right
        std::chrono::milliseconds answerTimeout = kAnswerTimeout;
        std::chrono::milliseconds settleAfter = PendingDebtPayments::kSettleAfter;
    };

    DebtEditingBloc(ClientDebtEntity debt, bool connected, Services services, QObject* parent = nullptr);

private:
    void onClosing() override;
    QCoro::Task<void> saveOnline(Emitter emit);
    // Checks the debt's open writes; true when none is left open.
    QCoro::Task<bool> reviewWrites(Emitter emit, bool asked = false);
    void applyReview(const Emitter& emit, const DebtWriteReview& review);

    Services s_;
    PendingDebtPayments writes_;
    ConfirmationWaiter* waiter_ = nullptr;
    QString ownWriteId_;  // this sheet's own edit whose outcome a check is to tell
};

}  // namespace tovix::clients_debt
