#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/presentation/debt_editing_bloc.h"

#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"

#include <QPointer>

namespace tovix::clients_debt {

namespace {

using EditEmitter = DebtEditingBloc::Emitter;

template <class Fill>
void emitEditing(const EditEmitter& emit, Fill fill) {
    if (emit.isDone()) return;
    auto next = emit.state();
    fill(next);
    emit(std::move(next));
}

void failEdit(const EditEmitter& emit, const QString& message) {
    emitEditing(emit, [&](DebtEditingState& s) {
        s.editDebtStatus = SubmissionStatus::failure;
        s.errorMessage = message;
    });
}

// Each repayment's amount becomes the sum of its payments.
ClientDebtEntity withRecountedRepayments(ClientDebtEntity debt) {
    QList<ClientDebtTransactionEntity> transactions = debt.transactions.value_or(QList<ClientDebtTransactionEntity>{});
    for (auto& t : transactions) {
        double sum = 0.0;
        for (const auto& p : t.payments) sum += p.amount.value_or(0);
        t.amount = sum;
    }
    debt.transactions = transactions;
    return debt;
}

}  // namespace

DebtEditingState DebtEditingState::init(const ClientDebtEntity& debt, bool connected) {
    DebtEditingState s;
    s.clientDebt = debt;
    s.offline = !connected;
    if (debt.customer) {
        s.customer.id = debt.customer->id;
        s.customer.firstName = debt.customer->firstName;
        s.customer.lastName = debt.customer->lastName;
    }
    s.customer.balance = 0;
    s.customer.loyaltyProgramLevelId = QString();
    s.customer.dateOfBirth = QString();
    s.note = debt.comment.value_or(QString());
    s.seller = debt.createdBy;
    s.repaymentDate = parseDateTime(debt.repaymentDate);
    return s;
}

DebtEditingState DebtEditingState::copyWithSellerReset(const ClientDebtCreatedBy& next) const {
    auto out = *this;
    out.seller = next.id ? std::optional<ClientDebtCreatedBy>(next) : std::nullopt;
    return out;
}

UpdateClientDebtEntity updateRequestOf(const DebtEditingState& s) {
    UpdateClientDebtEntity e;
    const auto& d = s.clientDebt;
    e.amount = d.amount.value_or(0);
    e.comment = s.note;
    e.customerId = d.customer ? d.customer->id.value_or(QString()) : QString();
    if (s.repaymentDate) e.repaymentDate = s.repaymentDate->toString(QStringLiteral("yyyy-MM-dd"));
    if (d.transactions) {
        QList<UpdatedTransactionEntity> transactions;
        for (const auto& t : *d.transactions) {
            UpdatedTransactionEntity u{t.id.value_or(QString()), {}};
            for (const auto& p : t.payments) u.payments.push_back({p.id, p.amount, p.paymentType ? p.paymentType->id : std::nullopt});
            transactions.push_back(std::move(u));
        }
        e.transactions = std::move(transactions);
    }
    return e;
}

DebtEditingBloc::DebtEditingBloc(ClientDebtEntity debt, bool connected, Services services, QObject* parent)
    : Bloc(QStringLiteral("DebtEditingBloc"), DebtEditingState::init(debt, connected), parent), s_(std::move(services)) {
    if (s_.answers) waiter_ = new ConfirmationWaiter(s_.answers, this);

    on<GetDebtDetailsForEditEvent>([this](GetDebtDetailsForEditEvent e, Emitter emit) -> QCoro::Task<void> {
        emitEditing(emit, [](DebtEditingState& s) { s.getDebtStatus = SubmissionStatus::inProgress; });
        const bool online = !emit.state().offline;
        try {
            std::optional<ClientDebtEntity> loaded;
            if (online) {
                auto loading = s_.debts->getOnlineDebtDetails(e.debtId);
                loaded = co_await std::move(loading);
            } else {
                auto loading = s_.debts->getDebtById(e.debtId);
                loaded = co_await std::move(loading);
            }
            emitEditing(emit, [&](DebtEditingState& s) {
                s.getDebtStatus = SubmissionStatus::success;
                if (loaded) s.clientDebt = *loaded;
            });
            if (online && loaded) {
                auto writing = s_.debts->updateOfflineDebtDetails(*loaded);
                co_await std::move(writing);
            }
        } catch (...) {
            Log::e(QStringLiteral("debt edit load failed"), LogError(std::current_exception()));
            emitEditing(emit, [](DebtEditingState& s) {
                s.getDebtStatus = SubmissionStatus::failure;
                s.errorMessage = kErrorGettingDebtDetails;
            });
        }
    });

    on<GetUsersForDebtEditingEvent>([this](GetUsersForDebtEditingEvent, Emitter emit) -> QCoro::Task<void> {
        QPointer<DebtEditingBloc> self(this);
        try {
            auto reading = s_.debts->getCompanyUsers();
            const auto users = co_await std::move(reading);
            emitEditing(emit, [&](DebtEditingState& s) { s.users = users; });
        } catch (...) {
            if (self) self->reportError(std::current_exception());
        }
    });

    on<GetPaymentTypesForEditDebtEvent>([this](GetPaymentTypesForEditDebtEvent, Emitter emit) -> QCoro::Task<void> {
        try {
            auto reading = s_.paymentTypes->getAllCompanyPaymentTypes();
            const auto all = co_await std::move(reading);
            const auto types = getAvailablePaymentTypes(all);
            emitEditing(emit, [&](DebtEditingState& s) { s.paymentTypes = types; });
        } catch (...) {
            emitEditing(emit, [](DebtEditingState& s) { s.errorMessage = QStringLiteral("Error"); });
        }
    });

    on<SetRepaymentDateToDebtEvent>([](SetRepaymentDateToDebtEvent e, Emitter emit) -> QCoro::Task<void> {
        emitEditing(emit, [&](DebtEditingState& s) { s.repaymentDate = e.date; });
        co_return;
    });
    on<SetNewCommentToDebtEvent>([](SetNewCommentToDebtEvent e, Emitter emit) -> QCoro::Task<void> {
        emitEditing(emit, [&](DebtEditingState& s) { s.note = e.comment; });
        co_return;
    });
    on<SetNewSellerToDebtEvent>([](SetNewSellerToDebtEvent e, Emitter emit) -> QCoro::Task<void> {
        emitEditing(emit, [&](DebtEditingState& s) { s.seller = e.seller; });
        co_return;
    });
    on<RemoveCustomerDebtSellerEvent>([](RemoveCustomerDebtSellerEvent, Emitter emit) -> QCoro::Task<void> {
        if (!emit.isDone()) emit(emit.state().copyWithSellerReset(ClientDebtCreatedBy::empty()));
        co_return;
    });

    on<UpdateDebtTransactionPaymentEvent>([](UpdateDebtTransactionPaymentEvent e, Emitter emit) -> QCoro::Task<void> {
        for (const auto& p : e.updatedPayments) {
            if (p.amount.value_or(0) < 0) co_return;  // a negative amount is refused
        }
        emitEditing(emit, [&](DebtEditingState& s) {
            QList<ClientDebtTransactionEntity> transactions = s.clientDebt.transactions.value_or(QList<ClientDebtTransactionEntity>{});
            for (auto& t : transactions) {
                if (t.id == e.transaction.id) {
                    t.payments = e.updatedPayments;
                    break;
                }
            }
            s.clientDebt.transactions = transactions;
        });
    });

    on<UpdateDebtEvent>(
        [this](UpdateDebtEvent, Emitter emit) -> QCoro::Task<void> {
            if (s_.mayEdit && !s_.mayEdit()) co_return failEdit(emit, QStringLiteral("DEBT_NO_PERMISSION"));
            emitEditing(emit, [](DebtEditingState& s) { s.editDebtStatus = SubmissionStatus::inProgress; });
            const auto state = emit.state();
            QPointer<DebtEditingBloc> self(this);
            QString correlationId;
            const QString debtId = state.clientDebt.id.value_or(QString());
            const UpdateClientDebtEntity request = updateRequestOf(state);
            try {
                auto sending = s_.debts->updateDebt(debtId, request);
                const auto acknowledged = co_await std::move(sending);
                correlationId = acknowledged.message.value_or(QString());
            } catch (...) {
                Log::e(QStringLiteral("debt edit refused"), LogError(std::current_exception()));
                co_return failEdit(emit, kErrorUpdatingDebt);
            }
            if (!self || !waiter_) co_return failEdit(emit, kErrorUpdatingDebt);
            // An answer that came before the acknowledgement waits in the websocket's cache.
            auto waiting = waiter_->await(correlationId, s_.answerTimeout);
            const auto answer = co_await std::move(waiting);
            if (!self || answer.outcome == ConfirmationOutcome::cancelled) co_return;
            if (answer.ok()) {
                auto writing = s_.debts->updateOfflineDebtDetails(withRecountedRepayments(emit.state().clientDebt));
                co_await std::move(writing);
                emitEditing(emit, [](DebtEditingState& s) {
                    s.editDebtStatus = SubmissionStatus::success;
                    s.successmessage = kUpdatedSuccessfully;
                });
                emitEditing(emit, [](DebtEditingState& s) {
                    s.editDebtStatus = SubmissionStatus::initial;
                    s.successmessage.clear();
                });
                co_return;
            }
            const QString message = answer.outcome == ConfirmationOutcome::timedOut ? QStringLiteral("DEBT_EDIT_NO_ANSWER") : kErrorUpdatingDebt;
            emitEditing(emit, [&](DebtEditingState& s) {
                s.editDebtStatus = SubmissionStatus::failure;
                s.errorMessage = message;
                s.successmessage = kErrorUpdatingDebt;
            });
            emitEditing(emit, [](DebtEditingState& s) {
                s.editDebtStatus = SubmissionStatus::initial;
                s.successmessage.clear();
            });
        },
        bloc::EventMode::Droppable);

    on<UpdateOfflineDebtEvent>(
        [this](UpdateOfflineDebtEvent, Emitter emit) -> QCoro::Task<void> {
            if (s_.mayEdit && !s_.mayEdit()) co_return failEdit(emit, QStringLiteral("DEBT_NO_PERMISSION"));
            emitEditing(emit, [](DebtEditingState& s) { s.editDebtStatus = SubmissionStatus::inProgress; });
            const auto state = emit.state();
            auto edited = state.clientDebt;
            edited.comment = state.note;
            if (state.repaymentDate) edited.repaymentDate = state.repaymentDate->toString(QStringLiteral("yyyy-MM-dd"));
            edited.createdBy = state.seller ? *state.seller : ClientDebtCreatedBy{};
            QPointer<DebtEditingBloc> self(this);
            try {
                auto writing = s_.debts->updateDebtTransaction(edited, edited.orderId.value_or(QString()));
                const bool written = co_await std::move(writing);
                if (written) {
                    emitEditing(emit, [](DebtEditingState& s) {
                        s.editDebtStatus = SubmissionStatus::success;
                        s.successmessage = kUpdatedSuccessfully;
                    });
                } else {
                    emitEditing(emit, [&](DebtEditingState& s) {
                        s.editDebtStatus = SubmissionStatus::failure;
                        s.errorMessage = kErrorUpdatingDebt;
                        s.clientDebt = edited;
                    });
                }
            } catch (...) {
                if (self) self->reportError(std::current_exception());
                failEdit(emit, kErrorUpdatingDebt);
            }
        },
        bloc::EventMode::Droppable);
}

void DebtEditingBloc::onClosing() {
    if (waiter_) waiter_->cancelAll();
}

}  // namespace tovix::clients_debt
