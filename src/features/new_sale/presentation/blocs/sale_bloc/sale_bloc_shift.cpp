// The cash-box shift of the sale controller: reading the shift, finding this device in it,
// joining it (confirmed on the websocket) and leaving it.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc_internal.h"
#include "features/shared/gcc_workarounds.h"

#include "core/async/async.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "features/shared/confirmation_waiter.h"
#include "features/new_sale/presentation/pages/sale_gate.h"

#include <QPointer>

namespace tovix::sale {

namespace {

// The tag a pending join carries in pendingSocketRequests_, keyed by its correlation id.
// waitForJoinHistoryConfirmation inserts it before the wait and removes it after.
const QString kJoinHistory = QStringLiteral("joinHistory");

// For log lines: a missing id prints as null, so it can be told from an id that is present but
// empty.
QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// A JSON string comes back bare and everything else as its JSON text: the string "busy" gives busy
// without quotes, the number 5 gives 5.
QString jsonText(const Json& j) {
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    return QString::fromStdString(j.dump());
}

QString joinFailedText() { return tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED")); }

}  // namespace

// Picks the most specific text there is. No error or a JSON null gives the general join text, an
// object gives its message, and anything else is shown whole. For example {"message":"Busy"} gives
// Busy, while {"code":7} has no message and gives {"code":7}.
QString SaleBloc::websocketErrorMessage(const std::optional<Json>& error) {
    if (!error || error->is_null()) return joinFailedText();
    if (error->is_object()) {
        const auto it = error->find("message");
        // A message that is null counts as absent, so the whole object is shown instead.
        if (it != error->end() && !it->is_null()) return jsonText(*it);
    }
    return jsonText(*error);
}

// Success needs an integer status_code of exactly 200. The string "200", the number 201 or a
// missing code all give a failure, with its text taken from the error field.
JoinConfirmation SaleBloc::joinConfirmationFromSocketPayload(const Json& message) {
    const auto code = message.find("status_code");
    // The type test must come before get, which throws when the value is not a number.
    if (code != message.end() && code->is_number_integer() && code->get<long long>() == 200) return {QString(), true};
    std::optional<Json> error;
    // Without an error field the optional stays empty and websocketErrorMessage falls back to the
    // general text.
    if (const auto e = message.find("error"); e != message.end()) error = *e;
    return {websocketErrorMessage(error), false};
}

void SaleBloc::registerShiftHandlers() {
    // Made only when there is a socket; waitForJoinHistoryConfirmation reads a null waiter_ as
    // having no websocket.
    if (deps_.socket) waiter_ = new ConfirmationWaiter(deps_.socket, this);
    on<GetCashboxStatus>([this](GetCashboxStatus e, Emitter emit) { return onGetCashboxStatus(std::move(e), emit); });
    on<GetHistoryDevice>([this](GetHistoryDevice e, Emitter emit) { return onGetHistoryDevice(std::move(e), emit); });
    on<JoinCashboxShift>([this](JoinCashboxShift e, Emitter emit) { return onJoinCashboxShift(std::move(e), emit); });
    on<ExitCashboxShift>([this](ExitCashboxShift e, Emitter emit) { return onExitCashboxShift(std::move(e), emit); });
}

QCoro::Task<OrderSyncCounts> SaleBloc::getOrderSyncCounts() {
    // With no counter supplied the result is all zeros, which a caller cannot tell from a company
    // without orders.
    if (!deps_.orderSyncCounts) co_return OrderSyncCounts{};
    auto counting = deps_.orderSyncCounts();
    const OrderSyncCounts counts = co_await std::move(counting);
    co_return counts;
}

// Publishes inProgress, reads the shift, stores the history id of an open one and then publishes
// success. The failure path leaves cashBoxStatus as it was.
QCoro::Task<void> SaleBloc::onGetCashboxStatus(GetCashboxStatus event, Emitter emit) {
    // The controller can be destroyed during any co_await. The QPointer then turns null, so it is
    // tested before members are used again, and the dependencies needed later are copied into
    // locals first.
    QPointer<SaleBloc> self(this);
    const auto shift = deps_.shift;
    const auto storage = deps_.storage;
    {
        auto s = emit.state();
        s.getCashboxStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        auto reading = shift->getCashBoxStatus(event.cashboxId);
        const CashBoxStatusEntity status = co_await std::move(reading);
        if (!self) co_return;
        const bool open = status.history.actionType == ActionType::open;
        Log::i(QStringLiteral("[cashbox-gate] GetCashboxStatus: cashboxId=") + new_sale::quotedCashboxId(event.cashboxId) + QStringLiteral(" ok=true action=") +
               (open ? QStringLiteral("open") : QStringLiteral("close")) + QStringLiteral(" historyId=") + orNull(status.history.id));
        // A closed shift, or an open one without an id, leaves the stored history id unchanged.
        if (open && status.history.id && storage) {
            // The id is stored before success is published, so whoever reacts to that status
            // already finds it in storage.
            auto writing = storage->setHistoryId(*status.history.id);
            co_await std::move(writing);
            if (!self) co_return;
        }
        const bool online = storage ? storage->internetConnection() : true;
        if (emit.isDone()) co_return;
        // The state is taken afresh after the waits. Reusing the copy from the start would undo
        // what other handlers published in the meantime.
        auto s = emit.state();
        s.getCashboxStatus = SubmissionStatus::success;
        s.cashBoxStatus = status;
        s.isOnline = online;
        // An answer that says the shift is closed is still an answer, so it clears the flag too.
        s.serverUnanswered = false;
        emit(std::move(s));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // Reported before the isDone test, so the error is not lost when the state can no longer be
    // published.
    reportError(failure);
    if (emit.isDone()) co_return;
    // Only an answer saying the shift is closed closes it here. A failed read (an error status,
    // a time-out, a cut line, a body that does not decode) keeps the last known shift, as
    // offline does: otherwise every sale in a service outage would end on the shift page, which
    // cannot open a shift then either.
    Log::w(QStringLiteral("[cashbox-gate] GetCashboxStatus: cashboxId=") + new_sale::quotedCashboxId(event.cashboxId) +
           QStringLiteral(" ok=false, the last known shift stays: ") + net::errorMessage(failure));
    auto s = emit.state();
    s.getCashboxStatus = SubmissionStatus::failure;
    // The connection and the server's answer are kept apart: a connected device whose read failed
    // gets isOnline true together with serverUnanswered true.
    s.isOnline = storage ? storage->internetConnection() : true;
    s.serverUnanswered = true;
    emit(std::move(s));
}

QCoro::Task<void> SaleBloc::onGetHistoryDevice(GetHistoryDevice event, Emitter emit) {
    QPointer<SaleBloc> self(this);
    const auto shift = deps_.shift;
    {
        auto s = emit.state();
        s.getHistoryDevice = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        auto reading = shift->getCashboxHistory(event.deviceId, event.historyId);
        const std::optional<HistoryDeviceEntity> device = co_await std::move(reading);
        if (!self || emit.isDone()) co_return;
        auto s = emit.state();
        s.getHistoryDevice = SubmissionStatus::success;
        if (device) s.historyDevice = device;
        s.serverUnanswered = false;
        emit(std::move(s));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    reportError(failure);
    if (emit.isDone()) co_return;
    auto s = emit.state();
    s.getHistoryDevice = SubmissionStatus::failure;
    // Unlike a failed GetCashboxStatus, this one also puts its text in the state; isOnline is not
    // touched here.
    s.errorMessage = net::errorMessage(failure);
    // Not found and not asked are two things: the device stays as last known and the sale goes on.
    s.serverUnanswered = true;
    emit(std::move(s));
}

// The steps run strictly in order: request, websocket confirmation, reading the shift, local
// settings, binding the cash box, new state. Success is published only after the last one, and a
// refusal or an exception on the way ends in failure.
QCoro::Task<void> SaleBloc::onJoinCashboxShift(JoinCashboxShift event, Emitter emit) {
    QPointer<SaleBloc> self(this);
    const auto shift = deps_.shift;
    const auto storage = deps_.storage;
    const QString cashboxId = event.cashboxId;
    // Kept as a fallback for the binding step, in case the emitter is done by then.
    const QString boundBefore = emit.state().user.currentCashboxId;
    {
        auto s = emit.state();
        s.joinCashboxShift = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    Log::i(QStringLiteral("[cashbox-gate] JoinCashboxShift: requested=") + new_sale::quotedCashboxId(cashboxId) + QStringLiteral(" bound=") + new_sale::quotedCashboxId(boundBefore) +
           QStringLiteral(" joining=") + new_sale::quotedCashboxId(cashboxId));
    std::exception_ptr failure;
    try {
        auto joining = shift->joinOrExitCashboxShift(cashboxId, false);
        const QString correlationId = co_await std::move(joining);
        if (!self) co_return;
        // The request returning is not yet a join. Until the confirmation succeeds, the shift is
        // not read and no setting is written.
        auto waiting = waitForJoinHistoryConfirmation(correlationId);
        const JoinConfirmation confirmation = co_await std::move(waiting);
        if (!self) co_return;
        Log::i(QStringLiteral("[cashbox-gate] join confirmation: success=") + boolText(confirmation.isSuccess) + QStringLiteral(" message=") +
               confirmation.errorMessage);
        if (!confirmation.isSuccess) {
            if (emit.isDone()) co_return;
            auto s = emit.state();
            s.joinCashboxShift = SubmissionStatus::failure;
            s.errorMessage = confirmation.errorMessage;
            emit(std::move(s));
            co_return;
        }
        auto reading = shift->getCashBoxStatus(cashboxId);
        const CashBoxStatusEntity status = co_await std::move(reading);
        if (!self) co_return;
        // Even a confirmed join needs a shift that reads as open and has an id, because the id is
        // dereferenced below.
        if (status.history.actionType != ActionType::open || !status.history.id) {
            if (emit.isDone()) co_return;
            auto s = emit.state();
            s.joinCashboxShift = SubmissionStatus::failure;
            s.errorMessage = tovix::tr(QStringLiteral("CASHBOX_OPEN_SHIFT_LOAD_FAILED"));
            emit(std::move(s));
            co_return;
        }
        // The device is joined on the server: the settings follow even when the screen has gone.
        if (storage) {
            // These writes go through the local copy of storage, so they need no live controller.
            // They run one after another, and one that throws skips the rest and leads to the
            // failure path.
            auto writingHistory = storage->setHistoryId(*status.history.id);
            co_await std::move(writingHistory);
            auto clearing = storage->clearClosingRequestedHistoryId();
            co_await std::move(clearing);
            auto reconnect = storage->setCashboxReconnectRequired(false);
            co_await std::move(reconnect);
        }
        if (!self) co_return;
        const QString bound = emit.isDone() ? boundBefore : emit.state().user.currentCashboxId;
        // A failed rebind on the server does not surface here, but a failed local save does and
        // turns the join into a failure.
        auto binding = bindCurrentCashbox(cashboxId, bound);
        co_await std::move(binding);
        if (!self || emit.isDone()) co_return;
        auto s = emit.state();
        s.joinCashboxShift = SubmissionStatus::success;
        s.user.currentCashboxId = cashboxId;
        s.cashBoxStatus = status;
        // This record is built locally, not read from the server: id and deviceName stay empty,
        // and deviceId is 0 without storage.
        HistoryDeviceEntity device;
        device.isClosable = false;
        device.deviceId = storage ? storage->deviceIdBack() : 0;
        s.historyDevice = device;
        // These two flags mirror the values just cleared in storage, so the screen and the
        // settings agree.
        s.hasClosingRequest = false;
        s.cashboxReconnectRequired = false;
        emit(std::move(s));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    reportError(failure);
    if (emit.isDone()) co_return;
    auto s = emit.state();
    s.joinCashboxShift = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(failure);
    emit(std::move(s));
}

// A refusal, a time-out and a cancelled wait all come back as isSuccess false with a text, not as
// exceptions. The id is taken by value so that it outlives the suspension.
QCoro::Task<JoinConfirmation> SaleBloc::waitForJoinHistoryConfirmation(QString correlationId) {
    QPointer<SaleBloc> self(this);
    const auto timeout = deps_.joinConfirmationTimeout;
    if (!waiter_) {
        // No websocket: nothing can confirm, the wait ends by its time limit.
        auto waiting = async::delay(timeout);
        co_await std::move(waiting);
        co_return JoinConfirmation{joinFailedText(), false};
    }
    pendingSocketRequests_.insert(correlationId, kJoinHistory);
    auto waiting = waiter_->await(correlationId, timeout);
    const Confirmation confirmation = co_await std::move(waiting);
    // Removed whatever the outcome was; a destroyed controller has taken the collection with it.
    if (self) pendingSocketRequests_.remove(correlationId);
    switch (confirmation.outcome) {
    case ConfirmationOutcome::confirmed:
    case ConfirmationOutcome::refused: {
        if (!confirmation.fromCache) Log::d(QStringLiteral("listened websocket: sale_bloc join_history"));
        // ok() decides, not the case label, as both outcomes share this branch. Without an answer,
        // or with an answer that has no error, the text is the general one.
        if (confirmation.ok()) co_return JoinConfirmation{QString(), true};
        const std::optional<Json> error = confirmation.answer ? confirmation.answer->error : std::nullopt;
        co_return JoinConfirmation{websocketErrorMessage(error), false};
    }
    case ConfirmationOutcome::timedOut:
    case ConfirmationOutcome::cancelled:
        break;
    }
    co_return JoinConfirmation{joinFailedText(), false};
}

// An empty id does nothing. With "A" already bound, only the local save runs; with "B" bound,
// changeCashBox("A") runs first and then the save.
QCoro::Task<void> SaleBloc::bindCurrentCashbox(QString cashboxId, QString boundCashboxId) {
    if (cashboxId.isEmpty()) co_return;
    QPointer<SaleBloc> self(this);
    const auto shift = deps_.shift;
    if (cashboxId != boundCashboxId) {
        std::exception_ptr failure;
        try {
            auto changing = shift->changeCashBox(cashboxId);
            co_await std::move(changing);
            Log::i(QStringLiteral("[cashbox-gate] current cashbox rebound on the backend: cashboxId=") + new_sale::quotedCashboxId(cashboxId));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The join itself stands; the local record is still updated below.
            if (self) reportError(failure);
            Log::w(QStringLiteral("[cashbox-gate] backend rebind of the current cashbox failed: ") + net::errorMessage(failure));
        }
    }
    // Runs whether or not the rebind succeeded. An exception from here is not caught and reaches
    // onJoinCashboxShift.
    auto saving = shift->saveCurrentCashboxId(cashboxId);
    co_await std::move(saving);
    Log::i(QStringLiteral("[cashbox-gate] current cashbox saved to the local user record: cashboxId=") + new_sale::quotedCashboxId(cashboxId));
}

// Leaving waits for no websocket confirmation: the request returning without an exception is
// enough. The result goes out twice, as state for the page and through exitOutcomes_.
QCoro::Task<void> SaleBloc::onExitCashboxShift(ExitCashboxShift event, Emitter emit) {
    QPointer<SaleBloc> self(this);
    const auto shift = deps_.shift;
    const auto storage = deps_.storage;
    {
        auto s = emit.state();
        s.exitCashboxShift = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        auto leaving = shift->joinOrExitCashboxShift(event.cashboxId, true);
        co_await std::move(leaving);
        if (event.historyId && storage) {
            // Written only after the server took the request, and before the self test, so the
            // record is kept even if the controller has gone.
            auto writing = storage->setClosingRequestedHistoryId(*event.historyId);
            co_await std::move(writing);
        }
        if (!self) co_return;
        if (!emit.isDone()) {
            // Read back from storage instead of taken from the event: without a historyId in the
            // event, an id stored earlier still counts.
            const bool closing = storage && storage->closingRequestedHistoryId().has_value();
            auto s = emit.state();
            s.exitCashboxShift = SubmissionStatus::success;
            s.hasClosingRequest = closing;
            emit(std::move(s));
        }
        // Outside the isDone test, so listeners get the outcome even when no state can be
        // published. When one is, it goes out first.
        exitOutcomes_.notify(ExitOutcome{true, QString()});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    reportError(failure);
    const QString message = net::errorMessage(failure);
    if (!emit.isDone()) {
        auto s = emit.state();
        s.exitCashboxShift = SubmissionStatus::failure;
        s.errorMessage = message;
        emit(std::move(s));
    }
    // The failure counterpart, also sent regardless of isDone, with the same text the state
    // received.
    exitOutcomes_.notify(ExitOutcome{false, message});
}

}  // namespace tovix::sale
