/*
 * Loads one debt for display and keeps track of its writes whose outcome is open. A load picks the
 * server or the local store, shows the result, stores a server copy locally and then, online, has
 * the open writes reviewed. A review can replace the shown debt, leave a notice and set a timer
 * that asks for the next review. Since the bloc may be gone after a wait, the code checks for that
 * before it touches the state again.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/presentation/debt_details_bloc.h"

#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"

#include <QPointer>
#include <QTimer>

namespace tovix::clients_debt {

DebtDetailsBloc::DebtDetailsBloc(ClientDebtEntity debt, Services services, QObject* parent)
    : Bloc(QStringLiteral("DebtDetailsBloc"), DebtDetailsState{SubmissionStatus::initial, debt, {}, {}}, parent),
      given_(std::move(debt)),
      s_(std::move(services)),
      writes_(s_.debts, PendingDebtPayments::Options{s_.settleAfter, {}}) {
    on<CheckDebtWritesEvent>([this](CheckDebtWritesEvent e, Emitter emit) -> QCoro::Task<void> { co_await reviewWrites(emit, e.asked); },
                             bloc::EventMode::Droppable);
    on<GetCurrentDebtDetailsEvent>([this](GetCurrentDebtDetailsEvent e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.getOrderStatus = SubmissionStatus::inProgress;
        // The saved debt goes into the state before the load, so it is on screen meanwhile and
        // stays if the load returns nothing.
        if (e.saved) next.clientDebt = *e.saved;
        emit(next);
        QPointer<DebtDetailsBloc> self(this);
        try {
            // Both conditions count: a debt whose sale is still queued is read locally even with a
            // connection. Without an `online` function the device counts as offline.
            const bool online = s_.online && s_.online() && statusOfGivenDebt() == OutboundEntityStatus::synced;
            std::optional<ClientDebtEntity> loaded;
            if (online) {
                auto loading = s_.debts->getOnlineDebtDetails(e.debtId);
                loaded = co_await std::move(loading);
            } else {
                auto loading = s_.debts->getDebtById(e.debtId);
                loaded = co_await std::move(loading);
            }
            if (emit.isDone()) co_return;
            auto done = emit.state();
            done.getOrderStatus = SubmissionStatus::success;
            if (loaded) done.clientDebt = *loaded;
            emit(done);
            if (online && loaded) {
                auto writing = s_.debts->updateOfflineDebtDetails(*loaded);
                co_await std::move(writing);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            Log::e(QStringLiteral("debt details load failed"), LogError(error));
            if (!self || emit.isDone()) co_return;
            auto failed = emit.state();
            failed.getOrderStatus = SubmissionStatus::failure;
            // The cashier reads the program's words: a server out of reach is said so; any other
            // failure is named by the key alone, not by the library's text.
            failed.errorText = net::serverUnavailableMessage(error).value_or(QString());
            failed.errorMessage = failed.errorText.isEmpty() ? QStringLiteral("DEBT_DETAILS_LOAD_FAILED") : QStringLiteral("DEBT_DETAILS_LOAD_FAILED_WITH_ERROR");
            emit(failed);
            // The key is sent once and emptied at once, so the same failure next time is again a
            // change of state that listeners can see.
            failed.errorMessage.clear();
            emit(failed);
        }
        // Online, a write of the debt left open is checked, however the load went.
        if (self && !emit.isDone() && s_.online && s_.online()) co_await reviewWrites(emit);
    });
}

// Shows that a check runs, waits for the review and puts its result into the state as it is then,
// not as it was before the wait. The ids are taken beforehand; a missing id or customer goes as an
// empty string.
QCoro::Task<void> DebtDetailsBloc::reviewWrites(Emitter emit, bool asked) {
    auto writes = writes_;  // the controller may go while this waits
    const auto debt = emit.state().clientDebt;
    const QString debtId = debt.id.value_or(QString());
    const QString customerId = debt.customer ? debt.customer->id.value_or(QString()) : QString();
    QPointer<DebtDetailsBloc> self(this);
    if (emit.isDone()) co_return;
    auto checking = emit.state();
    checking.checking = true;
    emit(checking);
    auto reviewing = writes.review(debtId, customerId, asked);
    const DebtWriteReview review = co_await std::move(reviewing);
    if (!self || emit.isDone()) co_return;
    auto next = emit.state();
    next.checking = false;
    next.unsettled = review.unsettled;
    if (review.debt) next.clientDebt = *review.debt;
    next.notice = review.notice();
    emit(next);
    next.notice.clear();
    emit(next);
    // The 250 is added to the wait the review names: 3000 becomes 3250 ms. With `this` as the
    // timer's context, a destroyed bloc gets no late call.
    if (review.checkAgainIn) QTimer::singleShot(review.checkAgainIn->count() + 250, this, [this] { add(CheckDebtWritesEvent{}); });
}

// Judges the debt given at construction, not the one loaded since. Without a queue snapshot the
// status recorded in the debt itself decides.
OutboundEntityStatus DebtDetailsBloc::statusOfGivenDebt() const {
    const OutboundStatusSnapshot* snapshot = s_.outbound ? s_.outbound() : nullptr;
    return snapshot ? given_.resolveOutboundStatus(*snapshot) : given_.recordedOutboundStatus();
}

bool DebtDetailsBloc::canEditWithoutConnection() const {
    const auto status = statusOfGivenDebt();
    return status == OutboundEntityStatus::sending || status == OutboundEntityStatus::blocked;
}

}  // namespace tovix::clients_debt
