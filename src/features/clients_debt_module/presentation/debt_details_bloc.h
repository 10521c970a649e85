#pragma once

// One debt's details: fresh from the server only when the device is online and the debt's sale
// has reached it (a fresh copy is stored), otherwise the local copy. Online, an earlier payment
// or edit of the debt whose outcome is still open is checked against the server.

#include "core/bloc/controller.h"
#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "shared/presentation/submission_status.h"

#include <functional>
#include <memory>

namespace tovix::clients_debt {

struct DebtDetailsState {
    SubmissionStatus getOrderStatus = SubmissionStatus::initial;
    ClientDebtEntity clientDebt;
    QString errorMessage;  // a message key, shown once
    QString errorText;     // the failure's own text, for the message's argument
    // A write of the debt the server has not shown the outcome of yet.
    std::optional<PendingDebtPaymentEntity> unsettled;
    bool checking = false;
    QString notice;  // a message key shown once, then cleared
    bool operator==(const DebtDetailsState&) const = default;
};
TOVIX_VALUE(DebtDetailsState, getOrderStatus, clientDebt, errorMessage, errorText, unsettled, checking, notice)

struct GetCurrentDebtDetailsEvent {
    QString debtId;
    // The debt as just saved: shown before the reload, and kept where the reload finds none.
    std::optional<ClientDebtEntity> saved = std::nullopt;
};
// Asks the server again about the debt's open write.
// `asked`: by the cashier, whose check settles on what the server shows now.
struct CheckDebtWritesEvent {
    bool asked = false;
};

class DebtDetailsBloc : public bloc::Bloc<DebtDetailsState> {
public:
    struct Services {
        std::shared_ptr<ClientDebtRepository> debts;
        std::function<const OutboundStatusSnapshot*()> outbound;  // none: nothing queued
        std::function<bool()> online;
        std::chrono::milliseconds settleAfter = PendingDebtPayments::kSettleAfter;
    };

    DebtDetailsBloc(ClientDebtEntity debt, Services services, QObject* parent = nullptr);

    // The debt's sale still waits in the outbound queue, so it is edited locally.
    bool canEditWithoutConnection() const;

private:
    OutboundEntityStatus statusOfGivenDebt() const;
    QCoro::Task<void> reviewWrites(Emitter emit, bool asked = false);

    ClientDebtEntity given_;
    Services s_;
    PendingDebtPayments writes_;
};

}  // namespace tovix::clients_debt
