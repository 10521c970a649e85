/*
 * Sets up the sale controller and handles its user, cash-box, payment-type, order-opening, parking
 * and customer events. Subscriptions to local data do not write the state themselves: they add
 * events, and the handlers copy the current state, change the copy and emit it. Loading the user
 * is the hub, since it publishes the user first and then adds the events that load what depends on
 * the cash box and shop. The members shops_, parked_ and paymentTypesRequestSeq_ carry what must
 * outlast a single handler: the last shop list, the orders already parked and the number of the
 * newest payment-type load.
 */
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc_internal.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "features/shared/gcc_workarounds.h"

#include "core/async/time_limit.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"

namespace tovix::sale {

namespace {

// Reads the stored settings at once, so the first state already holds them. Without storage the
// defaults of SaleState stay, and a storage with no discount unit gives PERCENTAGE.
SaleState firstState(const SaleBlocDeps& deps) {
    SaleState first;
    if (deps.storage) {
        first.wholesaleSwitch = deps.storage->wholesale();
        first.userId = deps.storage->userId();
        first.discountUnit = deps.storage->discountUnit().value_or(QStringLiteral("PERCENTAGE"));
    }
    first.financesEnabled = deps.financesEnabled;
    return first;
}
}  // namespace

// The base class is built before deps_, so firstState reads deps before it is moved from.
SaleBloc::SaleBloc(SaleBlocDeps deps, QObject* parent)
    : Bloc(QStringLiteral("SaleBloc"), firstState(deps), parent), deps_(std::move(deps)) {
    // Handlers first: a stream may deliver its current value while it is being subscribed.
    registerHandlers();
    watchLocalData();
}

// Also runs after onClosing has cancelled; the list is empty by then and the second call does
// nothing.
SaleBloc::~SaleBloc() { cancelSubscriptions(); }

void SaleBloc::onClosing() { cancelSubscriptions(); }

void SaleBloc::registerHandlers() {
    registerStateHandlers();
    registerOrderHandlers();
    registerShiftHandlers();
}

// ---- local data ----

void SaleBloc::watchLocalData() {
    auto* ref = deps_.reference.get();
    // Two ways to take a stream's error: the cheques, shops, users and discount-limit streams
    // report it, while the others drop it and the state keeps its last value.
    auto report = [this](std::exception_ptr e) { reportError(e); };
    auto ignore = [](std::exception_ptr) {};
    if (ref) {
        const QString companyId = deps_.storage ? deps_.storage->companyId() : QString();
        localDataSubscriptions_.push_back(ref->listenCompany(
            companyId, [this](SaleCompanyEntity c) { add(SetCompanyEvent{c}); }, ignore));
        localDataSubscriptions_.push_back(ref->listenUserPermissions([this](PermissionMap p) { add(SetPermissions{std::move(p)}); }, ignore));
        localDataSubscriptions_.push_back(ref->listenCheques([this](QList<ChequeEntity> c) { add(SetChequesEvent{std::move(c)}); }, report));
        localDataSubscriptions_.push_back(
            ref->listenLoyaltyProgram([this](LoyaltyProgramEntity p) { add(SetLoyaltyProgramEvent{std::move(p)}); }, ignore));
        localDataSubscriptions_.push_back(ref->watchShops(
            [this](QList<ShopEntity> shops) {
                // Kept in a member because the shops may arrive before the user is known;
                // onGetUserSelf then calls chooseCurrentShop again over the same list.
                shops_ = std::move(shops);
                chooseCurrentShop();
            },
            report));
        localDataSubscriptions_.push_back(ref->watchUsers(
            [this](QList<UserEntity> users) {
                // The shop is read when the list is delivered, not when the subscription is made.
                // With current shop B, a user of shops A and B is kept and a user of A alone is
                // dropped; while no current shop is known, the result is an empty list.
                const auto shopId = state().user.currentShopId;
                QList<UserEntity> inShop;
                for (const auto& u : users) {
                    const bool works = std::any_of(u.shops.begin(), u.shops.end(), [&](const ShopEntity& s) { return shopId && s.id == shopId; });
                    if (works) inShop.append(u);
                }
                add(SetUsersEvent{std::move(inShop)});
            },
            report));
        localDataSubscriptions_.push_back(
            ref->watchAllowNegativeBalance([this](bool v) { add(SetAllowNegativeBalanceEvent{v}); }, ignore));
        localDataSubscriptions_.push_back(ref->watchGs1Enabled([this](bool v) { add(SetGs1EnabledEvent{v}); }, ignore));
        localDataSubscriptions_.push_back(
            ref->watchMultipleBarcodesEnabled([this](bool v) { add(SetMultipleBarcodesEnabledEvent{v}); }, ignore));
        localDataSubscriptions_.push_back(ref->watchEposEnabled([this](bool v) { add(SetEposEnabledEvent{v}); }, ignore));
    }
    if (deps_.discountLimits) {
        localDataSubscriptions_.push_back(deps_.discountLimits->watchSettings(
            [this](std::optional<DiscountLimitSettings> s) { add(SetDiscountLimitSettingsEvent{std::move(s)}); }, report));
    }
}

// Adds nothing when the user has no current shop or the list lacks it, so the state's shop then
// stays as it was.
void SaleBloc::chooseCurrentShop() {
    const auto shopId = state().user.currentShopId;
    for (const auto& shop : shops_) {
        if (shopId && shop.id == shopId) add(SetShopEvent{shop});
    }
}

// Clearing the list lets watchLocalData fill it again, as onGetUserSelf does after a load from the
// API; without the cancel each stream would deliver twice.
void SaleBloc::cancelSubscriptions() {
    for (auto& sub : localDataSubscriptions_) sub.cancel();
    localDataSubscriptions_.clear();
}

// The outcome is only reported, never emitted into the state.
QCoro::Task<void> SaleBloc::refreshProductSettings() {
    // Only a stored false stops the run; a value that was never stored lets it go on.
    if (deps_.storage && deps_.storage->store().getBool(storage_keys::internetConnection) == std::optional<bool>(false)) co_return;
    if (!deps_.runProductSettingsSync) co_return;
    QPointer<SaleBloc> self(this);
    try {
        auto running = deps_.runProductSettingsSync();
        const bool ok = co_await std::move(running);
        if (!ok && self) reportError(std::make_exception_ptr(std::runtime_error("product settings refresh failed")));
    } catch (...) {
        if (self) reportError(std::current_exception());
    }
}

// An empty result means the setting could not be learned: the device is offline, there is no sync
// to run, the run failed or stayed incomplete, or there is no reader. A caller must not take it
// for false.
QCoro::Task<std::optional<bool>> SaleBloc::refreshFinancesEnabled() {
    if (deps_.storage && deps_.storage->store().getBool(storage_keys::internetConnection) == std::optional<bool>(false)) co_return std::nullopt;
    if (!deps_.runCompanySync) co_return std::nullopt;
    // The controller may be gone when the run ends: nothing below reads it.
    const auto read = deps_.readFinancesEnabled;
    // Read before the first suspension, like the reader above, because deps_ belongs to the
    // controller.
    const QString companyId = deps_.storage ? deps_.storage->companyId() : QString();
    std::optional<QString> incomplete;
    std::optional<bool> finances;
    try {
        // The limit covers the sync alone, not the read that follows it.
        auto running = async::withTimeLimit(deps_.runCompanySync(), kCompanyRefreshLimit);
        incomplete = co_await std::move(running);
        // The sync answers with a text when it did not complete and with nothing when it did, so
        // the setting is read only when incomplete is empty.
        if (!incomplete && read) {
            auto reading = read(companyId);
            finances = co_await std::move(reading);
        }
    } catch (...) {
        // Logged directly rather than through reportError, which would need the controller to be
        // alive.
        Log::e(QStringLiteral("company refresh failed"), LogError(std::current_exception()));
        co_return std::nullopt;
    }
    if (incomplete) Log::w(QStringLiteral("company refresh did not complete: ") + *incomplete);
    co_return finances;
}

QCoro::Task<void> SaleBloc::onSetShop(SetShopEvent event, Emitter emit) {
    if (deps_.storage) {
        // The name is stored before the shop is published. A shop without a name stores an empty
        // one, which replaces the name of the shop before it.
        auto writing = deps_.storage->setCurrentShopName(event.shop.name.value_or(QString()));
        co_await emit.await(std::move(writing));
    }
    // Taken after the wait, so that changes other handlers made meanwhile are not overwritten.
    auto s = emit.state();
    s.shop = std::move(event.shop);
    emit(std::move(s));
}

// ---- user and cash boxes ----

QCoro::Task<void> SaleBloc::onGetUserSelf(GetUserSelfEvent event, Emitter emit) {
    // Without storage the device counts as online, here and in the second reading below.
    const bool onlineBefore = deps_.storage ? deps_.storage->internetConnection() : true;
    Log::i(QStringLiteral("[cashbox-gate] GetUserSelfEvent: getFromApi=%1 online=%2")
               .arg(event.getFromApi ? QStringLiteral("true") : QStringLiteral("false"),
                    onlineBefore ? QStringLiteral("true") : QStringLiteral("false")));
    {
        auto s = emit.state();
        s.getUserSelfStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        auto loading = deps_.reference->getUserSelf(event.getFromApi);
        UserEntity user = co_await emit.await(std::move(loading));
        // After a shop change the user stays bound to the old shop's cash box: its shift is not
        // this shop's, so the cashier chooses one of this shop's cash boxes instead of selling
        // into the other shop's shift.
        if (!user.currentCashboxId.isEmpty() && user.currentShopId && !user.currentShopId->isEmpty()) {
            QStringList shopIds;
            for (const auto& shop : user.shops) shopIds.append(shop.id.value_or(QString()));
            // The user's own list may lack the current shop; adding it makes the lookup cover that
            // shop as well.
            if (!shopIds.contains(*user.currentShopId)) shopIds.append(*user.currentShopId);
            auto reading = deps_.reference->getCashBoxes(shopIds, *user.currentShopId);
            const QList<CashboxEntity> ofShop = co_await emit.await(std::move(reading));
            const bool ofThisShop =
                std::any_of(ofShop.begin(), ofShop.end(), [&](const CashboxEntity& b) { return b.id == user.currentCashboxId; });
            // An empty list proves nothing, so the binding is kept then. For a user bound to cash
            // box 7, a shop with boxes 3 and 5 clears the binding, while a shop with 5 and 7, or
            // with none stored, keeps it.
            if (!ofShop.isEmpty() && !ofThisShop) {
                Log::i(QStringLiteral("[cashbox-gate] cashboxId=\"%1\" is not of shopId=%2: no cash box is bound here")
                           .arg(user.currentCashboxId, *user.currentShopId));
                user.currentCashboxId.clear();
            }
        }
        // Read again, since the connection may have changed while the user and the cash boxes were
        // loading.
        const bool online = deps_.storage ? deps_.storage->internetConnection() : true;
        const bool closing = deps_.storage && deps_.storage->closingRequestedHistoryId().has_value();
        const bool reconnect = deps_.storage && deps_.storage->cashboxReconnectRequired();
        auto s = emit.state();
        // Decided after the check above may have cleared the cash box. The shift status goes to in
        // progress in the same emit as the user's success, so no state in between shows a loaded
        // user with an old shift status.
        const bool statusFollows = online && s.financesEnabled && !user.currentCashboxId.isEmpty();
        s.getUserSelfStatus = SubmissionStatus::success;
        if (statusFollows) s.getCashboxStatus = SubmissionStatus::inProgress;
        s.user = user;
        s.hasClosingRequest = closing;
        s.cashboxReconnectRequired = reconnect;
        s.isOnline = online;
        // Must be worked out before s is moved into the emit.
        const bool shopKnown = s.shop.id && s.shop.id == user.currentShopId;
        emit(std::move(s));
        // The shops may have come before the user did: without its shop the sale could not offer
        // the shop's payment service.
        if (!shopKnown) chooseCurrentShop();
        // These follow the emit because their handlers may read the new user from the state, as
        // onGetCashBoxes does for the shop ids. The cash-box id passed on is empty if the binding
        // was cleared above.
        add(GetCashboxIntegration{user.currentCashboxId});
        add(GetSalePaymentTypesEvent{user.currentCashboxId});
        add(GetCashBoxesEvent{user.currentShopId});
        if (event.getFromApi) {
            // Subscribing anew lets the streams deliver against the user just published; the users
            // stream, for one, filters by that user's shop.
            cancelSubscriptions();
            watchLocalData();
        }
        if (deps_.storage) {
            auto writing = deps_.storage->setCurrentShopId(user.currentShopId.value_or(QString()));
            co_await emit.await(std::move(writing));
        }
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        // A cancelled handler is not a failed load, so it must not reach the general catch below
        // and show an error.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    auto s = emit.state();
    // The user from the last successful load stays in the state. The two flags come from storage,
    // so they are brought up to date even though the load failed.
    s.getUserSelfStatus = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(failure);
    s.hasClosingRequest = deps_.storage && deps_.storage->closingRequestedHistoryId().has_value();
    s.cashboxReconnectRequired = deps_.storage && deps_.storage->cashboxReconnectRequired();
    emit(std::move(s));
}

// Takes the shop ids from the state, so the user must have been emitted before this event is
// handled. On failure the earlier list and flag remain and the error is only reported.
QCoro::Task<void> SaleBloc::onGetCashBoxes(GetCashBoxesEvent event, Emitter emit) {
    QStringList shopIds;
    for (const auto& shop : emit.state().user.shops) shopIds.append(shop.id.value_or(QString()));
    try {
        auto loading = deps_.reference->getCashBoxes(shopIds, event.shopId.value_or(QString()));
        const auto boxes = co_await emit.await(std::move(loading));
        auto s = emit.state();
        // Stays false when the user's cash box is not in the list. For the bound box, an ePos of 1
        // gives true, while 0 or an absent value gives false.
        s.cashboxHasEpos = false;
        for (const auto& box : boxes) {
            if (box.id && *box.id == s.user.currentCashboxId) {
                s.cashboxHasEpos = box.ePos && *box.ePos == 1;
                break;
            }
        }
        s.cashBoxes = boxes;
        emit(std::move(s));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (!emit.isDone()) reportError(std::current_exception());
    }
}

// Picks the payment type used for cash, or none. Hidden base types, types marked not to be shown
// and inactive ones are ruled out first; an absent isActive counts as inactive, an absent
// dontShowInMakePayment as shown.
std::optional<PaymentTypeEntity> SaleBloc::resolveCashPaymentType(const QList<PaymentTypeEntity>& types) {
    QList<PaymentTypeEntity> candidates;
    for (const auto& t : types) {
        const auto id = t.paymentTypeId.value_or(QString());
        if (isHiddenBasePaymentTypeId(id)) continue;
        if (t.dontShowInMakePayment.value_or(false) || !t.isActive.value_or(false)) continue;
        candidates.append(t);
    }
    // The fixed id wins over the cash flag wherever it stands: if a flagged type comes first and
    // the fixed id second, the second is returned. The flag decides only when no candidate has
    // that id.
    for (const auto& t : candidates) {
        if (t.paymentTypeId == QStringLiteral("00ed9cff-9576-432f-849b-7bbcc2fed640")) return t;
    }
    for (const auto& t : candidates) {
        if (t.isCashPaymentType.value_or(false)) return t;
    }
    return std::nullopt;
}

QCoro::Task<void> SaleBloc::onGetSalePaymentTypes(GetSalePaymentTypesEvent event, Emitter emit) {
    if (!deps_.getCompanyPaymentTypes) co_return;
    // Numbers the loads so that only the newest may write. If load 1 for one cash box answers
    // after load 2 for another has started, 1 no longer equals the counter 2 and its answer is
    // dropped.
    const qint64 mine = ++paymentTypesRequestSeq_;
    // A reload for the same cash box skips this, so its payment type stays usable until the answer
    // comes.
    if (lastPaymentTypesCashboxId_ != event.cashboxId) {
        lastPaymentTypesCashboxId_ = event.cashboxId;
        auto s = emit.state();
        s.cashPaymentType.reset();  // no payment type of another cash box stays in use meanwhile
        emit(std::move(s));
    }
    try {
        auto loading = deps_.getCompanyPaymentTypes(event.cashboxId);
        const auto types = co_await emit.await(std::move(loading));
        if (mine != paymentTypesRequestSeq_) co_return;  // a newer load has started
        auto s = emit.state();
        s.cashPaymentType = resolveCashPaymentType(types);
        emit(std::move(s));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (emit.isDone()) co_return;
        // An older load that fails must not clear the type a newer one has set; its error is
        // reported all the same.
        if (mine == paymentTypesRequestSeq_) {
            auto s = emit.state();
            s.cashPaymentType.reset();
            emit(std::move(s));
        }
        reportError(std::current_exception());
    }
}

// Changes no state: the fetched result is not used here and a failure is only reported.
QCoro::Task<void> SaleBloc::onPrefetchTovixPayShops(PrefetchTovixPayShopsEvent, Emitter emit) {
    if (!deps_.prefetchTovixPayShops) co_return;
    try {
        auto fetching = deps_.prefetchTovixPayShops();
        co_await emit.await(std::move(fetching));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (!emit.isDone()) reportError(std::current_exception());
    }
}

// ---- order: opening, parking ----

QCoro::Task<void> SaleBloc::onCreateOrder(CreateOrderEvent event, Emitter emit) {
    // In a grocery sale no order is created here: both statuses turn to success at once and the
    // state's order stays as it is.
    if (deps_.isGrocerySale) {
        auto s = emit.state();
        s.createOrderStatus = SubmissionStatus::success;
        s.orderActionStatus = SubmissionStatus::success;
        emit(std::move(s));
        co_return;
    }
    {
        auto s = emit.state();
        s.createOrderStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    std::exception_ptr failure;
    try {
        auto creating = deps_.sales->createOrder(event.cashBoxId, event.historyId.value_or(QString()), event.shopId.value_or(QString()));
        const SaleOrderEntity created = co_await emit.await(std::move(creating));
        auto s = emit.state();
        s.createOrderStatus = SubmissionStatus::success;
        s.orderActionStatus = SubmissionStatus::success;
        // Built from blank with only the id, number and type of the created order and a zero
        // discount, so no lines or totals of the previous order carry over.
        SaleOrderEntity order;
        order.orderId = created.orderId;
        order.orderNumber = created.orderNumber;
        order.orderType = created.orderType;
        order.discountValue = 0;
        s.order = std::move(order);
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing may be emitted once the emitter is done, and the error is then not reported either.
    if (emit.isDone()) co_return;
    reportError(failure);
    auto s = emit.state();
    s.createOrderStatus = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(failure);
    emit(std::move(s));
}

void SaleBloc::letGoOfInvoices(const std::optional<QString>& orderId) {
    // Does nothing without a withdrawal function or without an order id.
    if (!deps_.withdrawQrInvoices || !orderId || orderId->isEmpty()) return;
    // A parked order's invoices were let go of as it was parked; an undecided one stays for its
    // payment.
    if (parked_.contains(*orderId)) return;
    // Not awaited: the screen goes on; a withdrawal that fails leaves the pending payment for the
    // payment page or the next start.
    auto withdrawing = deps_.withdrawQrInvoices(*orderId);
    Q_UNUSED(withdrawing);
}

QCoro::Task<void> SaleBloc::onCreatePostpone(CreatePostponeEvent event, Emitter emit) {
    {
        auto s = emit.state();
        s.createPostponeStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    const QString orderId = emit.state().order.orderId.value_or(QString());
    std::exception_ptr failure;
    try {
        // A park of an order the store does not hold would otherwise report success while
        // nothing was parked.
        auto checking = deps_.sales->orderExists(orderId);
        // An order without an id counts as missing, whatever the store would answer.
        const bool exists = !orderId.isEmpty() && co_await emit.await(std::move(checking));
        if (!exists) {
            auto s = emit.state();
            s.createPostponeStatus = SubmissionStatus::failure;
            s.errorMessage = tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_ORDER_NOT_FOUND"));
            emit(std::move(s));
            co_return;
        }
        // The server knows nothing of a park: the unpaid copy a QR payment's check registered
        // goes with its unpaid invoices (one whose outcome is unknown stays for the payment).
        letGoOfInvoices(orderId);
        // Runs after the invoices are let go of. If it fails, the id is not yet in parked_, so
        // another attempt withdraws them again.
        auto parking = deps_.sales->createPostpone(event.comment, orderId, event.time);
        co_await emit.await(std::move(parking));
        // Must come after letGoOfInvoices, which skips any order found in this set.
        parked_.insert(orderId);
        auto s = emit.state();
        s.createPostponeStatus = SubmissionStatus::success;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    auto s = emit.state();
    s.createPostponeStatus = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(failure);
    emit(std::move(s));
}

// Collects the sellers of the lines for display, in line order and without repeats, leaving out
// the current user and lines without a seller id.
QList<SellerChip> SaleBloc::sellersOfLines(const SaleItems& lines, const QString& userId, const QList<UserEntity>& users) {
    constexpr int kSellerColors = 4;
    QList<SellerChip> out;
    for (const auto& [key, line] : lines) {
        if (!line.seller || !line.seller->id) continue;
        UserEntity u;
        u.id = line.seller->id;
        u.name = line.seller->name;
        u.firstName = line.seller->firstName;
        u.lastName = line.seller->lastName;
        if (*u.id == userId) continue;
        if (std::any_of(out.begin(), out.end(), [&](const SellerChip& c) { return c.seller == u; })) continue;
        // The colour follows the seller's position in the users list and wraps after four:
        // position 5 gives 5 % 4 = 1. A seller who is not in the list gets 0, the same as the
        // first user.
        qint64 index = 0;
        for (qsizetype i = 0; i < users.size(); ++i) {
            if (users[i].id == u.id) {
                index = i % kSellerColors;
                break;
            }
        }
        out.append(SellerChip{u, index});
    }
    return out;
}

// ---- customer ----

QCoro::Task<void> SaleBloc::onSetCustomer(SetCustomerEvent event, Emitter emit) {
    std::exception_ptr failure;
    try {
        auto setting = deps_.sales->setCustomer(event.customer.id.value_or(QString()), emit.state().order.orderId.value_or(QString()),
                                                availableAmounts_);
        const SaleOrderEntity answer = co_await emit.await(std::move(setting));
        auto s = emit.state();
        s.customer = event.customer;
        // The merge does not take a customer from the answer, so the customer is set on the order
        // separately, matching the one in the state.
        s.order = mergedOrder(s.order, answer);
        s.order.customer = event.customer;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Shows the message in the state without also reporting the error.
    failAction(emit, failure, false);
}

QCoro::Task<void> SaleBloc::onRemoveCustomer(RemoveCustomerEvent, Emitter emit) {
    std::exception_ptr failure;
    try {
        auto removing = deps_.sales->removeCustomer(emit.state().order.orderId.value_or(QString()), availableAmounts_);
        const SaleOrderEntity answer = co_await emit.await(std::move(removing));
        auto s = emit.state();
        // The customer is held twice, in the state and in its order, and both copies have to be
        // emptied together.
        s.customer = CustomerEntity{};
        s.order = mergedOrder(s.order, answer);
        s.order.customer = CustomerEntity{};
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    failAction(emit, failure, false);
}

// Fills only the state's customer and leaves the order's own copy alone. On failure the previous
// customer stays.
QCoro::Task<void> SaleBloc::onGetCustomer(GetCustomerEvent event, Emitter emit) {
    try {
        auto reading = deps_.sales->getCustomer(event.customerId);
        const CustomerEntity customer = co_await emit.await(std::move(reading));
        auto s = emit.state();
        s.customer = customer;
        emit(std::move(s));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        if (!emit.isDone()) reportError(std::current_exception());
    }
}

QCoro::Task<void> SaleBloc::onGetCustomerDebt(GetCustomerDebtEvent event, Emitter emit) {
    std::exception_ptr failure;
    try {
        auto reading = deps_.reference->getClientDebt(event.customerId);
        const CustomerDebtEntity debt = co_await emit.await(std::move(reading));
        auto s = emit.state();
        s.customerDebt = debt;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    auto s = emit.state();
    // Emptied on failure so that the debt of a customer looked up earlier is not taken for this
    // one's. No error text is set.
    s.customerDebt = CustomerDebtEntity{};
    emit(std::move(s));
}

// ---- shared helpers ----

SaleOrderEntity SaleBloc::mergedOrder(const SaleOrderEntity& current, const SaleOrderEntity& answer, const QString& productId,
                                      bool sortByLastAdd) {
    // Hands over only the discount, the two sets of lines and the total from the answer. Its id,
    // number and customer are not passed on, so an answer without them cannot blank those of the
    // current order.
    SaleOrderChanges changes;
    changes.discountUnit = answer.discountUnit;
    changes.discountValue = answer.discountValue;
    changes.items = answer.items;
    changes.duplicateItems = answer.duplicateItems;
    changes.totalPrice = answer.totalPrice;
    changes.productId = productId;
    changes.sortByLastAdd = sortByLastAdd;
    return current.copyWithItems(changes);
}

// The common end of a failed order action. Once the emitter is done it returns before reporting,
// so a late failure leaves no trace in the state or the reports.
void SaleBloc::failAction(const Emitter& emit, std::exception_ptr error, bool report) {
    if (emit.isDone()) return;
    if (report) reportError(error);
    auto s = emit.state();
    s.orderActionStatus = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(error);
    emit(std::move(s));
}

double SaleBloc::calculatePriceItems() const {
    double sum = 0;
    auto addAll = [&](const SaleItems& items) {
        for (const auto& [key, line] : items) {
            sum += line.price.value_or(0).toDouble() * line.measurementValue.value_or(0).toDouble();
        }
    };
    addAll(state().order.items);
    addAll(state().order.duplicateItems);
    return sum;
}

// Sums quantities rather than counting lines: 2 pieces and 0.35 of a weighed product give 2.35.
double SaleBloc::cartProductsCount() const {
    double sum = 0;
    for (const auto* items : {&state().order.items, &state().order.duplicateItems}) {
        for (const auto& [key, line] : *items) sum += line.measurementValue.value_or(0).toDouble();
    }
    return sum;
}

// Uses the returned quantity, not the quantity sold, and gives a negative amount: two returned at
// 300 make -600.
double SaleBloc::calculatePriceReturnItems() const {
    double sum = 0;
    for (const auto& [key, line] : state().returnItems) {
        sum += line.price.value_or(0).toDouble() * line.returnedMeasurementValue.value_or(0).toDouble();
    }
    return -sum;
}

}  // namespace tovix::sale
