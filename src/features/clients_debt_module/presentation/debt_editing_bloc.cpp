/*
 * Edits one debt and saves it, either to the server or to the local store when the edit is a local
 * one. Field changes only alter the state; a save turns that state into a request or an edited
 * debt. An online save first reviews earlier open writes, records its own write, sends it, waits
 * for a confirmation and, if none settles it, compares with the server's copy. The id of a write
 * left open is kept, so a later review can still report how that save ended. Results go out as a
 * short-lived status that falls back to initial after being shown.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/presentation/debt_editing_bloc.h"

#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"

#include <QPointer>

#include <algorithm>
#include <QTimer>
#include <QUuid>

namespace tovix::clients_debt {

namespace {

using EditEmitter = DebtEditingBloc::Emitter;

// Copies the current state, lets `fill` change it and emits the copy, so a handler that waited
// does not write back old values of other fields. A finished emitter is skipped, which lets
// callers use this right after a `co_await`.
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
    // A payment without an amount counts as 0, so payments of 100, none and 50 give a repayment of
    // 150, and a repayment without payments becomes 0. A debt with no repayment list leaves here
    // with an empty one.
    QList<ClientDebtTransactionEntity> transactions = debt.transactions.value_or(QList<ClientDebtTransactionEntity>{});
    for (auto& t : transactions) {
        double sum = 0.0;
        for (const auto& p : t.payments) sum += p.amount.value_or(0);
        t.amount = sum;
    }
    debt.transactions = transactions;
    return debt;
}

// The debt as the edit leaves it: its comment and repayment date (its own date when none was
// chosen), and its seller where the edit carries one (the local edit; the server's takes none).
ClientDebtEntity editedDebtOf(const DebtEditingState& state, bool withSeller) {
    // Starts from the whole loaded debt, so fields the edit does not touch are carried over
    // unchanged.
    auto edited = state.clientDebt;
    edited.comment = state.note;
    if (state.repaymentDate) edited.repaymentDate = state.repaymentDate->toString(QStringLiteral("yyyy-MM-dd"));
    // A removed seller is written as an empty creator; keeping the loaded one here would undo the
    // removal.
    if (withSeller) edited.createdBy = state.seller ? *state.seller : ClientDebtCreatedBy{};
    return edited;
}

}  // namespace

// Fills the editable fields from the debt once. Comment, seller and date then live beside
// `clientDebt`, and a later load replaces only the debt, not these fields. `offline` is fixed here
// from the connection at opening.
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
    // A seller without an id means no seller at all, which is how the removal event clears the
    // field.
    out.seller = next.id ? std::optional<ClientDebtCreatedBy>(next) : std::nullopt;
    return out;
}

// Builds the server's request from the edited fields and the debt's current repayments. The seller
// is not part of it. Repayments are sent whole, with the id, amount and payment type id of their
// payments; a missing repayment list or date is left unset rather than sent as empty.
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
    : Bloc(QStringLiteral("DebtEditingBloc"), DebtEditingState::init(debt, connected), parent),
      s_(std::move(services)),
      writes_(s_.debts, PendingDebtPayments::Options{s_.settleAfter, {}}) {
    // Without a source of answers there is no waiter, and an acknowledged edit goes straight to
    // the comparison with the server's copy.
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
                // Only the debt is replaced, so a comment, seller or date changed while the load
                // ran is kept. When nothing is found, the debt given at opening stays.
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
        // An earlier write of this debt left open is checked now.
        if (online && !emit.isDone()) co_await reviewWrites(emit);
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
            // One negative amount refuses the whole change: payments of 100 and -5 leave the state
            // as it was, the 100 included. Zero and a missing amount pass.
            if (p.amount.value_or(0) < 0) co_return;  // a negative amount is refused
        }
        emitEditing(emit, [&](DebtEditingState& s) {
            QList<ClientDebtTransactionEntity> transactions = s.clientDebt.transactions.value_or(QList<ClientDebtTransactionEntity>{});
            for (auto& t : transactions) {
                if (t.id == e.transaction.id) {
                    // Only the payments change here. The repayment's own amount keeps its old
                    // value until a confirmed online save recounts it.
                    t.payments = e.updatedPayments;
                    break;
                }
            }
            s.clientDebt.transactions = transactions;
        });
    });

    // A second save event that arrives while one is running is dropped, so a double press does not
    // send the edit twice.
    on<UpdateDebtEvent>([this](UpdateDebtEvent, Emitter emit) -> QCoro::Task<void> { co_await saveOnline(emit); }, bloc::EventMode::Droppable);
    on<CheckDebtEditEvent>([this](CheckDebtEditEvent e, Emitter emit) -> QCoro::Task<void> { co_await reviewWrites(emit, e.asked); },
                           bloc::EventMode::Droppable);

    on<UpdateOfflineDebtEvent>(
        [this](UpdateOfflineDebtEvent, Emitter emit) -> QCoro::Task<void> {
            // The right is asked for at the moment of saving, not at opening. Without a `mayEdit`
            // function the edit is allowed.
            if (s_.mayEdit && !s_.mayEdit()) co_return failEdit(emit, QStringLiteral("DEBT_NO_PERMISSION"));
            emitEditing(emit, [](DebtEditingState& s) { s.editDebtStatus = SubmissionStatus::inProgress; });
            // Taken before the wait, so what is written and what is shown afterwards are the same
            // debt, even if a field changes meanwhile.
            const auto edited = editedDebtOf(emit.state(), true);
            QPointer<DebtEditingBloc> self(this);
            try {
                auto writing = s_.debts->updateDebtTransaction(edited, edited.orderId.value_or(QString()));
                const bool written = co_await std::move(writing);
                if (written) {
                    // The sheet hands back what was saved, so the details show it at once.
                    emitEditing(emit, [&](DebtEditingState& s) {
                        s.editDebtStatus = SubmissionStatus::success;
                        s.successmessage = kUpdatedSuccessfully;
                        s.clientDebt = edited;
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

// Saves through the server in a fixed order: review, record, send, wait, settle. The write is
// recorded before it is sent and ended only once its outcome is known, so leaving at any wait
// after the recording keeps it open for a later review.
QCoro::Task<void> DebtEditingBloc::saveOnline(Emitter emit) {
    if (s_.mayEdit && !s_.mayEdit()) co_return failEdit(emit, QStringLiteral("DEBT_NO_PERMISSION"));
    emitEditing(emit, [](DebtEditingState& s) { s.editDebtStatus = SubmissionStatus::inProgress; });
    QPointer<DebtEditingBloc> self(this);
    auto writes = writes_;  // the controller may go while this waits
    auto reviewing = reviewWrites(emit);
    // An earlier write that still blocks stops the save here. The review has by then set the
    // status back to initial, so the form does not stay in progress.
    if (!co_await std::move(reviewing) || !self) co_return;
    // Read after the review, so a field changed while it ran still gets into the request. Later
    // changes do not: this one copy serves the request and the local debt stored at the end.
    const auto state = emit.state();
    const QString debtId = state.clientDebt.id.value_or(QString());
    const UpdateClientDebtEntity request = updateRequestOf(state);
    PendingDebtPaymentEntity write;
    write.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    write.kind = PendingDebtPaymentKind::edit;
    write.debtId = debtId;
    write.customerId = request.customerId;
    write.amount = request.amount;
    write.edit = request;
    write.known = {knownPositionOf(state.clientDebt)};
    write.sentAt = writes.nowUtc();
    const OutgoingDebtWrite out(write.id);
    try {
        // Recording must finish first. If the edit were sent without a record and the outcome got
        // lost, no later review would know there was a write to check.
        auto recording = writes.begin(write);
        co_await std::move(recording);
    } catch (...) {
        Log::e(QStringLiteral("debt edit not recorded, so not sent"), LogError(std::current_exception()));
        co_return failEdit(emit, kErrorUpdatingDebt);
    }
    // A confirmation, a refusal, or neither: then the server's copy tells.
    enum class Outcome { confirmed,
                         refused,
                         unknown } outcome = Outcome::unknown;
    QString correlationId;
    bool acknowledged = false;
    try {
        auto sending = s_.debts->updateDebt(debtId, request);
        const auto answer = co_await std::move(sending);
        correlationId = answer.message.value_or(QString());
        // An acknowledgement is not yet a confirmation: the outcome stays unknown until the answer
        // with this correlation id says otherwise.
        acknowledged = true;
    } catch (const DebtWriteOutcomeUnknown&) {
        outcome = Outcome::unknown;
    } catch (...) {
        Log::e(QStringLiteral("debt edit refused"), LogError(std::current_exception()));
        outcome = Outcome::refused;
    }
    if (!self) co_return;  // still pending: the next opening checks it
    if (acknowledged && waiter_) {
        // An answer that came before the acknowledgement waits in the websocket's cache.
        auto waiting = waiter_->await(correlationId, s_.answerTimeout);
        const auto answer = co_await std::move(waiting);
        // A cancelled wait, as at closing, says nothing about the edit, so the write is left open
        // rather than ended as refused.
        if (!self || answer.outcome == ConfirmationOutcome::cancelled) co_return;
        // An answer that is neither a confirmation nor a refusal leaves the outcome unknown, and
        // the check below decides.
        if (answer.ok()) outcome = Outcome::confirmed;
        else if (answer.outcome == ConfirmationOutcome::refused) outcome = Outcome::refused;
    }
    if (outcome == Outcome::unknown) {
        // Marks the write as this form's own, so `applyReview` reports it as the result of the
        // save. If the check cannot settle it, the id stays for the next review.
        ownWriteId_ = write.id;
        auto checking = writes.check(write);
        const DebtWriteCheck check = co_await std::move(checking);
        if (self) applyReview(emit, DebtWriteReview::of(write, check));
        co_return;
    }
    // Reached only with a clear outcome. Ending the write comes before the local copy is stored,
    // so a failure to store does not leave a confirmed edit open.
    auto ending = writes.end(write.id, outcome == Outcome::confirmed ? PendingDebtPaymentState::answered : PendingDebtPaymentState::refused);
    co_await std::move(ending);
    if (!self) co_return;
    // A refusal at sending leaves the status at failure. One that comes after the acknowledgement
    // takes the longer way below, where the failure is shown and the status then returns to
    // initial.
    if (outcome == Outcome::refused && !acknowledged) co_return failEdit(emit, kErrorUpdatingDebt);
    if (outcome == Outcome::confirmed) {
        // The local copy takes the edit the server confirmed, not the debt as it was loaded: a
        // debt read from the store would show the old comment and date, and the next edit start
        // from them.
        const ClientDebtEntity saved = withRecountedRepayments(editedDebtOf(state, false));
        auto writing = s_.debts->updateOfflineDebtDetails(saved);
        co_await std::move(writing);
        emitEditing(emit, [&](DebtEditingState& s) {
            s.editDebtStatus = SubmissionStatus::success;
            s.successmessage = kUpdatedSuccessfully;
            s.clientDebt = saved;
        });
    } else {
        emitEditing(emit, [](DebtEditingState& s) {
            s.editDebtStatus = SubmissionStatus::failure;
            s.errorMessage = kErrorUpdatingDebt;
            s.successmessage = kErrorUpdatingDebt;
        });
    }
    // Back to initial, so the next save's success or failure is a change of state again. The error
    // message is not cleared here.
    emitEditing(emit, [](DebtEditingState& s) {
        s.editDebtStatus = SubmissionStatus::initial;
        s.successmessage.clear();
    });
}

// Checks the debt's earlier writes and tells whether a new one may go out: true when nothing
// blocks it, false when a write is still open or the bloc has gone. The state takes the result
// before the caller goes on.
QCoro::Task<bool> DebtEditingBloc::reviewWrites(Emitter emit, bool asked) {
    auto writes = writes_;
    const auto s = emit.state();
    const QString debtId = s.clientDebt.id.value_or(QString());
    const QString customerId = s.clientDebt.customer ? s.clientDebt.customer->id.value_or(QString()) : QString();
    QPointer<DebtEditingBloc> self(this);
    emitEditing(emit, [](DebtEditingState& st) { st.checkingEdit = true; });
    auto reviewing = writes.review(debtId, customerId, asked);
    const DebtWriteReview review = co_await std::move(reviewing);
    if (!self) co_return false;
    applyReview(emit, review);
    co_return !review.blocked();
}

// Turns a review into state in two emissions, the result first and then its reset. It serves the
// check on opening, the one before a save, the one after an unclear save and the timed ones, so it
// has to tell this form's own write from earlier ones.
void DebtEditingBloc::applyReview(const Emitter& emit, const DebtWriteReview& review) {
    const bool own = review.settled(ownWriteId_);
    // Settled alone does not mean made: the own write counts as applied only if it is among the
    // confirmed ones, otherwise the edit is reported as not applied.
    const bool ownMade = own && std::any_of(review.confirmed.begin(), review.confirmed.end(),
                                            [&](const PendingDebtPaymentEntity& w) { return w.id == ownWriteId_; });
    // Forgotten once settled, so a later review does not report the same save again.
    if (own) ownWriteId_.clear();
    emitEditing(emit, [&](DebtEditingState& s) {
        s.unsettledEdit = review.unsettled;
        s.checkingEdit = false;
        if (ownMade) {
            s.editDebtStatus = SubmissionStatus::success;
            s.successmessage = kUpdatedSuccessfully;
            s.notice = QStringLiteral("DEBT_EDIT_CONFIRMED_BY_SERVER");
            // The server's copy holds the edit (the check stored it): the sheet hands it back.
            if (review.debt) s.clientDebt = *review.debt;
        } else if (own) {
            s.editDebtStatus = SubmissionStatus::failure;
            s.errorMessage = QStringLiteral("DEBT_EDIT_NOT_APPLIED");
            s.successmessage = kErrorUpdatingDebt;
        } else {
            // A save that is blocked goes back to initial and can be tried again. Without a block
            // the status stays in progress, because `saveOnline` is about to send.
            if (s.editDebtStatus == SubmissionStatus::inProgress && review.blocked()) s.editDebtStatus = SubmissionStatus::initial;
            s.notice = review.notice();
        }
    });
    emitEditing(emit, [&](DebtEditingState& s) {
        // The status is reset only if it was set for the own write; resetting it otherwise would
        // end the progress of a save that is still going on. The notice is emptied in both cases,
        // so it is shown once.
        if (own) {
            s.editDebtStatus = SubmissionStatus::initial;
            s.successmessage.clear();
        }
        s.notice.clear();
    });
    // Adds 250 to the wait the review asks for, so 2000 gives 2250 ms. The timer is bound to this
    // bloc and does not fire once it is destroyed.
    if (review.checkAgainIn) QTimer::singleShot(review.checkAgainIn->count() + 250, this, [this] { add(CheckDebtEditEvent{}); });
}

// Ends the wait for an answer at closing; `saveOnline` treats a cancelled wait as an open outcome
// and returns without ending the write.
void DebtEditingBloc::onClosing() {
    if (waiter_) waiter_->cancelAll();
}

}  // namespace tovix::clients_debt
