/*
 * Reads the cash boxes of a shop and the status of the chosen one, and opens or joins a shift on
 * it. Each handler copies the current state, changes its own fields and emits the copy, taking a
 * fresh copy after a wait because the state may have moved on meanwhile. Opening and joining have
 * two stages: the repository's request returns a correlation id, and the waiter then gives the
 * confirmation for that id, or a timeout. The last two methods emit no state; they return what
 * they read to their caller, one of them by calling the other repeatedly.
 */
#include "features/open_cashbox/open_cashbox_bloc.h"
#include "features/shared/gcc_workarounds.h"

#include "core/async/async.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "features/shared/cashbox_gate_log.h"

namespace tovix::open_cashbox {

namespace {


// Rethrowing is the way to look inside an exception_ptr, so it must not be null here. Anything not
// derived from std::exception gets the fixed text.
QString textOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

OpenCashboxBloc::OpenCashboxBloc(std::shared_ptr<OpenCashboxRepository> repository, std::shared_ptr<LocalStorage> storage,
                                 ConfirmationSource* source, OpenCashboxTiming timing)
    : Bloc(QStringLiteral("OpenCashboxBloc"), [] {
          OpenCashboxState s;
          // The list counts as loading from the first state on, before any event has been handled.
          s.getCashBoxesStatus = SubmissionStatus::inProgress;
          return s;
      }()),
      repository_(std::move(repository)), storage_(std::move(storage)), timing_(timing), waiter_(new ConfirmationWaiter(source, this)) {
    on<GetCashBoxesEvent>([this](GetCashBoxesEvent e, Emitter emit) { return onGetCashBoxes(std::move(e), emit); });
    on<GetCashBoxStatusEvent>([this](GetCashBoxStatusEvent e, Emitter emit) { return onGetStatus(std::move(e), emit); });
    on<DoOpenCashBoxEvent>([this](DoOpenCashBoxEvent e, Emitter emit) { return onOpen(std::move(e), emit); });
    on<JoinCashboxShift>([this](JoinCashboxShift e, Emitter emit) { return onJoin(std::move(e), emit); });
    // This lambda is itself a coroutine and captures nothing, so it needs nothing from its closure
    // after a suspension. The ones above capture `this` but only return the task of a member
    // coroutine, which owns its event by value.
    on<ChangeStatusEvent>([](ChangeStatusEvent e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        // A status absent from the event keeps its value, so either one can be changed alone.
        if (e.openStatus) next.openCashBoxStatus = *e.openStatus;
        if (e.joinStatus) next.joinCashboxShiftStatus = *e.joinStatus;
        emit(std::move(next));
        co_return;
    });
}

OpenCashboxBloc::~OpenCashboxBloc() {
    // Closed here while waiter_ and the other members still exist; in the base class's destructor
    // they would be gone already.
    close();
}

void OpenCashboxBloc::onClosing() {
    // Pending confirmations end now; their timers never fire for a closed controller.
    waiter_->cancelAll();
}

// The flag is compared as a number, so 1 and 1.0 both count and any other value does not. A
// missing or empty id, or one that is not in the loaded list, gives false.
bool OpenCashboxBloc::isCashboxEpos(const std::optional<QString>& cashboxId) const {
    if (!cashboxId || cashboxId->isEmpty()) return false;
    for (const auto& box : state().cashBoxes) {
        if (box.id == cashboxId) return box.ePos && box.ePos->toDouble() == 1;
    }
    return false;
}

QCoro::Task<void> OpenCashboxBloc::onGetCashBoxes(GetCashBoxesEvent event, Emitter emit) {
    auto busy = emit.state();
    busy.getCashBoxesStatus = SubmissionStatus::inProgress;
    emit(std::move(busy));
    const QString shopId = event.shopId.value_or(QString());
    // The error is carried out of the catch block because the fallback below has to co_await,
    // which the language forbids inside a handler.
    std::exception_ptr failure;
    try {
        auto loading = repository_->getCashBoxes(1000, shopId);
        const QList<CashboxEntity> boxes = co_await emit.await(std::move(loading));
        QStringList ids;
        for (const auto& b : boxes) ids << b.id.value_or(QString());
        Log::i(kCashboxGateLog + QStringLiteral("open-cashbox screen: cashboxes of shopId=") + shopId + QStringLiteral(" ok=true ids=[") +
               ids.join(QStringLiteral(", ")) + QLatin1Char(']'));
        auto next = emit.state();
        next.getCashBoxesStatus = SubmissionStatus::success;
        next.cashBoxes = boxes;
        next.storedCashBoxes = false;
        // Both reads share readError. If the status read has failed, the text is its reason and
        // stays on the page although the list has now arrived; onGetStatus() does the same the
        // other way round.
        if (next.getCashboxStatus != SubmissionStatus::failure) next.readError.clear();
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    // The server cannot be read: the cash boxes this till holds, so a shift can still be chosen,
    // and the reason on the page.
    std::optional<QList<CashboxEntity>> stored;
    // A list that is already in the state is kept when a refresh fails; the stored one is read
    // only when there is nothing to show.
    if (emit.state().cashBoxes.isEmpty()) {
        try {
            auto reading = repository_->getStoredCashBoxes(shopId);
            stored = co_await emit.await(std::move(reading));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            // Reported but not shown: readError below gets the reason of the server read, which
            // came first.
            reportError(std::current_exception());
        }
    }
    auto next = emit.state();
    // The status is failure even when stored cash boxes fill the list; storedCashBoxes tells the
    // page where they came from.
    next.getCashBoxesStatus = SubmissionStatus::failure;
    if (stored && !stored->isEmpty()) {
        next.cashBoxes = *stored;
        next.storedCashBoxes = true;
    }
    next.readError = net::errorMessage(failure);
    emit(std::move(next));
}

QCoro::Task<void> OpenCashboxBloc::onGetStatus(GetCashBoxStatusEvent event, Emitter emit) {
    // Only the cash box asked for last is shown: an answer for one chosen before comes too late.
    statusFor_ = event.cashboxId;
    if (!event.cashboxId) {
        const auto& was = emit.state();
        // Clearing the choice starts from a default state, which drops the cash box status and the
        // results of opening and joining; only the list is carried over.
        OpenCashboxState reset;
        reset.cashBoxes = was.cashBoxes;
        // A list the server did not give stays known as such, with why.
        if (was.getCashBoxesStatus == SubmissionStatus::failure) {
            reset.getCashBoxesStatus = was.getCashBoxesStatus;
            reset.storedCashBoxes = was.storedCashBoxes;
            reset.readError = was.readError;
        }
        emit(std::move(reset));
        co_return;
    }
    auto busy = emit.state();
    busy.getCashboxStatus = SubmissionStatus::inProgress;
    emit(std::move(busy));
    std::exception_ptr failure;
    try {
        auto loading = repository_->getCashBoxStatus(*event.cashboxId);
        const CashBoxStatusEntity status = co_await emit.await(std::move(loading));
        // If A is asked for and then B, statusFor_ is B when A's answer comes, and A's handler
        // leaves without emitting. The in-progress mark is then B's handler's to settle.
        if (statusFor_ != event.cashboxId) co_return;
        auto next = emit.state();
        next.getCashboxStatus = SubmissionStatus::success;
        next.cashBoxStatus = status;
        if (next.getCashBoxesStatus != SubmissionStatus::failure) next.readError.clear();
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    // A late failure is reported all the same, but must not put its error over the cash box chosen
    // since.
    if (statusFor_ != event.cashboxId) co_return;
    auto next = emit.state();
    next.getCashboxStatus = SubmissionStatus::failure;
    next.readError = net::errorMessage(failure);
    emit(std::move(next));
}

QCoro::Task<void> OpenCashboxBloc::onOpen(DoOpenCashBoxEvent event, Emitter emit) {
    auto busy = emit.state();
    busy.openCashBoxStatus = SubmissionStatus::inProgress;
    // Joining is marked as under way together with opening. A confirmed open leaves it so, for the
    // join that may follow; only failOpen puts it back to initial.
    busy.joinCashboxShiftStatus = SubmissionStatus::inProgress;
    emit(std::move(busy));
    // The message replaces the previous one even when it is none, so a timeout does not show the
    // text of an earlier refusal.
    auto failOpen = [&](std::optional<QString> message) {
        auto next = emit.state();
        next.openCashBoxStatus = SubmissionStatus::failure;
        next.joinCashboxShiftStatus = SubmissionStatus::initial;
        next.errorMessage = message;
        emit(std::move(next));
    };

    const auto& status = emit.state().cashBoxStatus;
    // The EPOS is opened only when the last known action on this cash box is a close. With no
    // status loaded the step is skipped and the open request goes out directly.
    if (isCashboxEpos(event.cashBoxId) && status && status->history.actionType == ActionType::close) {
        std::exception_ptr eposFailure;
        try {
            auto opening = repository_->openEposCashbox();
            co_await emit.await(std::move(opening));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            eposFailure = std::current_exception();
        }
        if (eposFailure) {
            reportError(eposFailure);
            failOpen(QStringLiteral("Epos error: ") + textOf(eposFailure));
            // Ends before the open request is sent: if the EPOS did not open, no shift is asked
            // for.
            co_return;
        }
    }

    std::exception_ptr failure;
    try {
        const QString companyId = storage_->companyId();
        const QString userId = storage_->userId();
        auto acting = repository_->cashBoxAction(QStringLiteral("open"), event.amount, QStringLiteral("debit"), event.cashBoxId.value_or(QString()),
                                                 event.comment, companyId, event.currencyId.value_or(QString()), userId);
        const QString correlationId = co_await emit.await(std::move(acting));
        // The repository's answer only names the request. Whether the shift is open is known when
        // the confirmation for this id comes, or is given up after confirmationTimeout.
        auto waiting = waiter_->await(correlationId, timing_.confirmationTimeout);
        const Confirmation answer = co_await emit.await(std::move(waiting));
        switch (answer.outcome) {
        case ConfirmationOutcome::confirmed: {
            // Cleared before success is emitted, so whoever reacts to the success finds the
            // storage up to date. Here it depends on fromCache; onJoin() clears it after every
            // confirmation.
            if (answer.fromCache) {
                auto clearing = storage_->clearClosingRequestedHistoryId();
                co_await emit.await(std::move(clearing));
            }
            auto next = emit.state();
            next.openCashBoxStatus = SubmissionStatus::success;
            emit(std::move(next));
            break;
        }
        case ConfirmationOutcome::refused:
            failOpen(answer.refusalMessage());
            break;
        case ConfirmationOutcome::timedOut:
            failOpen(std::nullopt);
            break;
        // Nothing is emitted: onClosing() cancels the waits, and there is no result to show.
        case ConfirmationOutcome::cancelled:
            break;
        }
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    failOpen(net::errorMessage(failure));
}

QCoro::Task<void> OpenCashboxBloc::onJoin(JoinCashboxShift event, Emitter emit) {
    Log::i(kCashboxGateLog + QStringLiteral("open-cashbox screen: join requested for cashboxId=\"") + event.cashboxId + QLatin1Char('"'));
    auto busy = emit.state();
    busy.joinCashboxShiftStatus = SubmissionStatus::inProgress;
    emit(std::move(busy));
    auto setJoin = [&](SubmissionStatus s, std::optional<QString> why = std::nullopt) {
        auto next = emit.state();
        next.joinCashboxShiftStatus = s;
        // Only a failure touches the message, and a failure without a reason, such as a timeout,
        // clears it.
        if (s == SubmissionStatus::failure) next.errorMessage = why;
        emit(std::move(next));
    };
    std::exception_ptr failure;
    try {
        auto joining = repository_->joinCashboxShift(event.cashboxId, event.deviceName, false);
        const QString correlationId = co_await emit.await(std::move(joining));
        auto waiting = waiter_->await(correlationId, timing_.confirmationTimeout);
        const Confirmation answer = co_await emit.await(std::move(waiting));
        if (!answer.fromCache && answer.answer) {
            const QString code = answer.statusCode ? QString::fromStdString(answer.statusCode->dump()) : QStringLiteral("null");
            Log::i(kCashboxGateLog + QStringLiteral("open-cashbox screen: join confirmed over websocket (status=") + code + QLatin1Char(')'));
        }
        switch (answer.outcome) {
        case ConfirmationOutcome::confirmed: {
            // Both writes are awaited before success is emitted. If one of them throws, the
            // catch-all below turns the join into a failure.
            auto clearing = storage_->clearClosingRequestedHistoryId();
            co_await emit.await(std::move(clearing));
            auto flag = storage_->setCashboxReconnectRequired(false);
            co_await emit.await(std::move(flag));
            setJoin(SubmissionStatus::success);
            break;
        }
        case ConfirmationOutcome::refused:
            setJoin(SubmissionStatus::failure, answer.refusalMessage());
            break;
        case ConfirmationOutcome::timedOut:
            setJoin(SubmissionStatus::failure);
            break;
        case ConfirmationOutcome::cancelled:
            break;
        }
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    setJoin(SubmissionStatus::failure, net::errorMessage(failure));
}

// Answers its caller directly and leaves the state alone. A failed read is reported and comes back
// as none, so the caller can try again without handling exceptions.
QCoro::Task<std::optional<CashBoxStatusEntity>> OpenCashboxBloc::getCashboxStatus(QString cashboxId) {
    std::exception_ptr failure;
    try {
        auto loading = repository_->getCashBoxStatus(cashboxId);
        CashBoxStatusEntity status = co_await std::move(loading);
        co_return status;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OpenCashboxBloc::openedShiftHistoryId(QString cashboxId) {
    // The object may be destroyed during a pause or a read. The guarded pointer is checked after
    // each wait, and the timing values are copied beforehand so that the loop needs no member for
    // them.
    QPointer<OpenCashboxBloc> self(this);
    // At least one read is made even when the setting is 0. With 3 attempts there are 3 reads and
    // 2 pauses, as the first read does not wait.
    const int attempts = std::max(1, timing_.statusAttempts);
    const auto pause = timing_.statusRetryPause;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            auto waiting = async::delay(pause);
            co_await std::move(waiting);
        }
        if (!self || self->isClosed()) co_return std::nullopt;
        auto reading = self->getCashboxStatus(cashboxId);
        const std::optional<CashBoxStatusEntity> status = co_await std::move(reading);
        if (!self || self->isClosed()) co_return std::nullopt;
        // Right after an open the status may still show the previous close; that, a failed read
        // and an empty id all just use up an attempt.
        if (status && status->history.actionType == ActionType::open && status->history.id && !status->history.id->isEmpty()) {
            co_return std::optional<QString>(*status->history.id);
        }
    }
    // Reached only when all attempts are used up; a closed or destroyed object returns earlier and
    // logs no warning.
    Log::w(kCashboxGateLog + QStringLiteral("open-cashbox screen: the opened shift could not be read; the device is not joined"));
    co_return std::nullopt;
}

}  // namespace tovix::open_cashbox
