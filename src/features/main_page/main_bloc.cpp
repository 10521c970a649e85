/*
 * Feeds local data into the state by events: each repository stream adds an event, and the handler
 * for that event copies the state, changes its part and emits the copy. A shop change runs in
 * stages: ask the server, wait for the confirmation with the returned correlation id, write the
 * shop's id and name and the user's record, then emit success. Reconciliation, the integrations
 * query and the cashbox binding emit no state of their own.
 */
#include "features/main_page/main_bloc.h"
#include "features/shared/gcc_workarounds.h"

#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "features/shared/cashbox_gate_log.h"

namespace tovix::main_page {

namespace {


// The shop the server confirms in the answer's data, else the one asked for.
QString confirmedShopId(const Confirmation& answer, const QString& requested) {
    // The tests run from the outside in, so each value is known to exist before it is read. With
    // shop "A" requested, data of {"shop_id":"B"} gives "B"; a missing field or a number such as
    // {"shop_id":7} gives "A", as does a confirmation from the cache.
    if (answer.fromCache || !answer.answer || !answer.answer->data || !answer.answer->data->is_object()) return requested;
    const auto it = answer.answer->data->find("shop_id");
    if (it == answer.answer->data->end() || !it->is_string()) return requested;
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

MainBloc::MainBloc(std::shared_ptr<MainRepository> repository, std::function<QCoro::Task<void>()> reconcile,
                   std::shared_ptr<LocalStorage> storage, ConfirmationSource* confirmations, std::chrono::milliseconds shopConfirmationTimeout)
    : Bloc(QStringLiteral("MainBloc"), MainState{}),
      repository_(std::move(repository)),
      reconcile_(std::move(reconcile)),
      storage_(std::move(storage)),
      shopTimeout_(shopConfirmationTimeout),
      waiter_(new ConfirmationWaiter(confirmations, this)) {
    watchLocalData();
    on<SetCompanyEvent>([](SetCompanyEvent e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.company = e.company;
        emit(std::move(next));
        co_return;
    });
    on<SetCompanyCurrenciesEvent>([this](SetCompanyCurrenciesEvent e, Emitter emit) -> QCoro::Task<void> {
        const auto& c = e.companyCurrencies;
        // Written without waiting: the state follows at once.
        storage_->setRetailCurrency(c.retailCurrency.value_or(QStringLiteral("UZS")));
        storage_->setRetailPrecision(c.retailPrecision.value_or(0));
        storage_->setSupplyCurrency(c.supplyCurrency.value_or(QStringLiteral("USD")));
        auto next = emit.state();
        // The state keeps the entity as it came. The defaults UZS, 0 and USD go only to the
        // storage, so a currency the company has not set is still empty here.
        next.companyCurrencies = c;
        emit(std::move(next));
        co_return;
    });
    on<SetUserSelf>([this](SetUserSelf e, Emitter emit) { return onSetUserSelf(std::move(e), emit); });
    on<SetShopsEvent>([](SetShopsEvent e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.shops = e.shops;
        emit(std::move(next));
        co_return;
    });
    on<SetPermissions>([](SetPermissions e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.permissions = e.permissions;
        // The status starts as inProgress in MainState, so the first permissions to arrive also
        // end the loading.
        next.getPermissionsStatus = SubmissionStatus::success;
        emit(std::move(next));
        co_return;
    });
    on<ChangeShopEvent>([this](ChangeShopEvent e, Emitter emit) { return onChangeShops(std::move(e), emit); });
    on<ChangeStatus>([](ChangeStatus e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        // An absent field means "leave as it is": an event with only changeShopStatus does not
        // touch the other two statuses.
        if (e.changeShopStatus) next.changeShopStatus = *e.changeShopStatus;
        if (e.getPermissionsStatus) next.getPermissionsStatus = *e.getPermissionsStatus;
        if (e.getUserStatus) next.getUserStatus = *e.getUserStatus;
        emit(std::move(next));
        co_return;
    });
    on<ReconcileTovixPayPayments>([this](ReconcileTovixPayPayments, Emitter emit) { return onReconcile(emit); });
}

MainBloc::~MainBloc() {
    // Closing has to happen here: once the base destructor runs, a virtual call no longer reaches
    // this class's onClosing() and the members it uses are gone.
    close();
}

void MainBloc::onClosing() {
    // The streams are dropped before the waits are cancelled, so local data adds no further events
    // while the bloc shuts down.
    subscriptions_.clear();
    waiter_->cancelAll();
}

void MainBloc::watchLocalData() {
    // The callbacks hold this guarded pointer instead of `this`, so one that fires after the bloc
    // is destroyed does nothing.
    QPointer<MainBloc> self(this);
    subscriptions_.push_back(repository_->getCompany(storage_->companyId()).listen([self](const CompanyEntity& v) {
        if (self) self->add(SetCompanyEvent{v});
    }));
    subscriptions_.push_back(repository_->getCompanyCurrencies().listen([self](const CompanyCurrenciesEntity& v) {
        if (self) self->add(SetCompanyCurrenciesEvent{v});
    }));
    subscriptions_.push_back(repository_->watchUserSelf().listen([self](const UserEntity& v) {
        if (self) self->add(SetUserSelf{v});
    }));
    subscriptions_.push_back(repository_->watchShops().listen(
        [self](const QList<ShopEntity>& v) {
            if (self) self->add(SetShopsEvent{v});
        },
        [self](std::exception_ptr error) {
            // An error adds no event, so the state keeps the last list of shops it received.
            if (self) self->reportError(error);
        }));
    subscriptions_.push_back(repository_->getUserPermissions().listen([self](const PermissionsBySlug& v) {
        if (self) self->add(SetPermissions{v});
    }));
}

// Saves the user's current shop first and publishes the user afterwards. A failed save is reported
// but does not hold the user back, since the state can still show who is signed in.
QCoro::Task<void> MainBloc::onSetUserSelf(SetUserSelf event, Emitter emit) {
    std::exception_ptr failure;
    try {
        auto saving = repository_->saveCurrentShop(event.user.currentShopId.value_or(QString()), event.user.shopName.value_or(QString()));
        co_await emit.await(std::move(saving));
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation has to leave the handler. Without this branch the general catch below would
        // take it for a failed save, and the handler would go on to emit.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) reportError(failure);
    // Read after the wait, so changes made by other handlers in the meantime are kept.
    auto next = emit.state();
    next.user = event.user;
    next.getUserStatus = SubmissionStatus::success;
    emit(std::move(next));
}

// Success is emitted only at the very end, after the confirmation and all local writes; a failed
// request or confirmation emits failure and leaves the stored shop alone.
QCoro::Task<void> MainBloc::onChangeShops(ChangeShopEvent event, Emitter emit) {
    const auto& user = emit.state().user;
    Log::i(kCashboxGateLog + QStringLiteral("shop change requested: from=") + user.currentShopId.value_or(QStringLiteral("null")) + QStringLiteral(" to=") +
           event.newShopId + QStringLiteral(" boundCashboxId=\"") + user.currentCashboxId + QStringLiteral("\" storedShopId=") +
           storage_->currentShopId().value_or(QString()));
    auto asking = repository_->changeShops(event.newShopId);
    const ChangeShopAnswer answer = co_await emit.await(std::move(asking));
    // Runs as soon as the request is answered, before the answer is examined, so a refused change
    // clears the persisted states too.
    repository_->clearPersistedStates();
    auto fail = [&emit] {
        auto next = emit.state();
        next.changeShopStatus = SubmissionStatus::failure;
        emit(std::move(next));
    };
    // Without a correlation id there is nothing to match a confirmation against, so this counts as
    // a failure even when no error came with it.
    if (answer.failure || !answer.correlationId) {
        fail();
        co_return;
    }
    auto waiting = waiter_->await(*answer.correlationId, shopTimeout_);
    const Confirmation confirmation = co_await emit.await(std::move(waiting));
    // onClosing() cancels the waits; the shell is going away then, so no failure is shown for it.
    if (confirmation.outcome == ConfirmationOutcome::cancelled) co_return;
    if (!confirmation.ok()) {
        // Refused or never confirmed: the stored current shop stays the one the server knows.
        fail();
        co_return;
    }
    const QString shopId = confirmedShopId(confirmation, event.newShopId);
    if (confirmation.fromCache) {
        Log::i(kCashboxGateLog + QStringLiteral("shop change confirmed from cache: shopId=") + event.newShopId);
    } else {
        // dump() writes any JSON value as text, so the log does not depend on whether the status
        // is a number or a string.
        const QString code = confirmation.statusCode ? QString::fromStdString(confirmation.statusCode->dump()) : QStringLiteral("null");
        const QString data = confirmation.answer && confirmation.answer->data ? QString::fromStdString(confirmation.answer->data->dump())
                                                                              : QStringLiteral("null");
        Log::i(kCashboxGateLog + QStringLiteral("shop change confirmed over websocket: status=") + code + QStringLiteral(" data=") + data);
    }
    // The chosen shop becomes the stored current shop only now that the server has confirmed it.
    std::optional<QString> shopName;
    // The name in the event belongs to the requested shop only. If "A" was requested and the
    // server confirmed "B", the name is looked up among the known shops, and it becomes an empty
    // string if "B" is not there or has no name.
    if (shopId == event.newShopId) shopName = event.newShopName;
    for (const auto& shop : emit.state().shops) {
        if (!shopName && shop.id == shopId) shopName = shop.name.value_or(QString());
    }
    // Each write is awaited before the next begins, so the id, the name and the user's record are
    // all done when success is emitted.
    auto storingId = storage_->setCurrentShopId(shopId);
    co_await emit.await(std::move(storingId));
    auto storingName = storage_->setCurrentShopName(shopName.value_or(QString()));
    co_await emit.await(std::move(storingName));
    auto rewriting = repository_->changeUserShopInDb(shopId);
    co_await emit.await(std::move(rewriting));
    auto next = emit.state();
    next.changeShopStatus = SubmissionStatus::success;
    emit(std::move(next));
}

QCoro::Task<void> MainBloc::onReconcile(Emitter) {
    // The callback is optional, and calling an empty std::function would throw.
    if (!reconcile_) co_return;
    std::exception_ptr failure;
    try {
        auto running = reconcile_();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The outcome does not touch the state; a failure is only reported.
    if (failure) reportError(failure);
}

QCoro::Task<ShopIntegrations> MainBloc::shopIntegrations() {
    QPointer<MainBloc> self(this);
    // Copied before the wait, so the answer concerns the shop that was current at the time of the
    // call.
    const std::optional<QString> currentShopId = state().user.currentShopId;
    auto reading = repository_->getShops();
    const QList<ShopEntity> shops = co_await std::move(reading);
    for (const auto& shop : shops) {
        // An empty current id equals no shop id, so every shop is skipped and the result is false.
        if (shop.id != currentShopId) continue;
        // Only the first cash box counts: with the first inactive and the second active the result
        // is false. The emptiness test must stay in front of first(), which needs at least one
        // element.
        const bool webKassa = shop.cashBoxes && !shop.cashBoxes->isEmpty() && shop.cashBoxes->first().webKassa == Status::active;
        co_return ShopIntegrations{webKassa};
    }
    co_return ShopIntegrations{false};
}

QCoro::Task<void> MainBloc::bindCurrentCashbox(QString cashboxId) {
    auto binding = repository_->bindCurrentCashbox(cashboxId);
    // No catch here: an exception from the repository reaches whoever awaits this task.
    co_await std::move(binding);
}

}  // namespace tovix::main_page
