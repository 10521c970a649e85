/*
 * Builds the first state, restores the saved one, and turns keys, connectivity changes and local
 * data watches into events. Those callbacks do not edit the state themselves: they add events, and
 * the handlers emit new states from them. The constructor therefore sets up persistence and
 * handlers before it starts the local data watches. At start-up the restored cheques are checked
 * against their orders while the cart shows its loader, and a new cheque is requested if none is
 * left. Handlers that wait rethrow HandlerCancelled before their general catch, so that a
 * cancelled run does not go on to emit.
 */
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"
#include "shared/domain/entities/payment_type_entity.h"

#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"

#include <QSet>
#include <Qt>

namespace tovix::grocery {

namespace {


// Given to the product search together with Restartable: each newer query starts the wait again,
// so fast typing leads to one search for the last text instead of one per letter.
constexpr auto kGroceryQuietTime = std::chrono::milliseconds(300);

}  // namespace

// A type must pass three tests in turn: its id is not a hidden base one, it is active and not held
// back from the payment page, and it is either flagged as cash or has one of the two fixed ids.
// The result keeps the order of the input, which matters because the selection is stored as an
// index.
QList<PaymentTypeEntity> quickPaymentOptions(const QList<PaymentTypeEntity>& types) {
    QList<PaymentTypeEntity> out;
    for (const auto& t : types) {
        const QString typeId = t.paymentTypeId.value_or(QString());
        if (isHiddenBasePaymentTypeId(typeId)) continue;
        if (t.dontShowInMakePayment == true || t.isActive != true) continue;
        if (t.isCashPaymentType == true || typeId == kUzcardPaymentTypeId || typeId == kHumoPaymentTypeId) out.push_back(t);
    }
    return out;
}

// Changes the one field on its own copy and leaves the rest alone, so an error or action already
// placed in the state by copyWithTransients survives the call.
GrocceryState withCartStatus(GrocceryState s, SubmissionStatus status) {
    s.grocceryCartStatus = status;
    return s;
}

// Also used by onRefresh to start over. Whatever is not assigned here, the cheques among them,
// keeps the default of GrocceryState.
GrocceryState GrocceryBloc::initialState(const GrocerySession& session, bool showScreenKeyboard, bool wholesale) {
    GrocceryState s;
    s.user = session.user;
    s.shop = session.shop;
    s.loyaltyProgram = session.loyaltyProgram;
    s.cashBoxes = session.cashBoxes;
    s.users = session.users;
    s.permissions = session.permissions;
    s.userId = session.userId;
    s.financesEnabled = session.financesEnabled;
    s.showScreenKeyboard = showScreenKeyboard;
    s.wholeSaleEnabled = wholesale;
    return s;
}

// The base is built before deps_, so the two storage settings are read from the parameter before
// it is moved from. Without a storage both count as off.
GrocceryBloc::GrocceryBloc(GrocceryBlocDeps deps, GrocerySession session)
    : bloc::Bloc<GrocceryState>(QStringLiteral("GrocceryBloc"),
                                initialState(session, deps.storage && deps.storage->showScreenKeyboard(),
                                             deps.storage && deps.storage->wholesale())),
      deps_(std::move(deps)) {
    // The persistence callbacks hold their own shared pointer to the storage and ask for the
    // wholesale setting at each save or load, so they follow a later toggle and do not depend on
    // deps_.
    auto storage = deps_.storage;
    auto wholesale = [storage] { return storage && storage->wholesale(); };
    enablePersistence(
        QStringLiteral("GrocceryBloc"), [wholesale](const GrocceryState& s) { return grocceryStateToJson(s, wholesale()); },
        [wholesale](const Json& j) -> std::optional<GrocceryState> { return grocceryStateFromJson(j, wholesale()); });
    if (deps_.listenKeys) subscriptions_.push_back(deps_.listenKeys([this](int key) { onKey(key); }));
    registerHandlers();
    if (deps_.listenConnectivity) {
        subscriptions_.push_back(deps_.listenConnectivity([this](bool connected) {
            // Only a regained connection matters. The isClosed test covers a signal that arrives
            // while the controller is shutting down.
            if (!connected || isClosed()) return;
            QPointer<GrocceryBloc> self(this);
            // The task is not awaited and can outlive this callback and the controller. It
            // therefore takes what it needs as parameters, which a coroutine keeps in its own
            // frame, whereas captures would vanish with the local lambda. The QPointer turns null
            // when the controller is destroyed.
            auto retry = [](QPointer<GrocceryBloc> bloc, std::shared_ptr<CompanyBookmarkRepository> bookmarks) -> QCoro::Task<void> {
                try {
                    if (bookmarks) {
                        auto retrying = bookmarks->retryFailed();
                        co_await std::move(retrying);
                    }
                } catch (...) {
                    if (bloc) bloc->reportError(std::current_exception());
                }
                // Reached after a failed retry as well, so the favourites are reloaded whenever
                // the connection returns.
                if (bloc) bloc->add(GetBookmarkedProdcutsEvent{});
            };
            retry(self, deps_.bookmarks);
        }));
    }
    // Comes after registerHandlers so that an event added by a watch finds its handler in place.
    watchLocalData();
}

// Closing must happen here: once this destructor is done, subscriptions_ is destroyed and a
// virtual call would no longer reach the onClosing of this class.
GrocceryBloc::~GrocceryBloc() { close(); }

// The callbacks behind these subscriptions capture a bare this, so they have to be let go before
// the object is.
void GrocceryBloc::onClosing() { subscriptions_.clear(); }

// Gives an empty string both without a storage and for a key that has no value, so callers cannot
// tell the two apart.
QString GrocceryBloc::setting(const QString& key) const {
    if (!deps_.storage) return {};
    return deps_.storage->store().get(key).value_or(QString());
}

QString GrocceryBloc::currentCashboxId() const { return state().user ? state().user->currentCashboxId : QString(); }

bool GrocceryBloc::allowNegativeBalance() const { return deps_.storage && deps_.storage->allowNegativeBalance(); }

double GrocceryBloc::availableAfterCartItem(const SaleProductEntity& product) const {
    return grocery::availableAfterCartItem(state(), product);
}

// The price event goes first and the quantity second. Just one of free price and discount is sent:
// a free price of 1200 with a discount of 5 sends only the free price. The quantity event carries
// no marking codes, so onUpdateQuantity leaves the line's codes alone and cuts an excessive
// quantity to the stock instead of refusing it.
void GrocceryBloc::applyProductSheetResult(const ProductSheetResponse& result, const QString& chequeId, int lineIndex) {
    if (result.freePrice > 0) {
        add(UpdateFreePriceEvent{result.freePrice});
    } else {
        add(UpdateDiscountEvent{result.discount, result.discountType});
    }
    add(UpdateQuantityEvent{lineIndex, chequeId, result.quantity, result.isSumInput, result.enteredSum, std::nullopt});
}

// Both sources are optional, and without one its settings stay as they are in the state. Failures
// of a watch go to reportError and do not touch the state.
void GrocceryBloc::watchLocalData() {
    auto report = [this](std::exception_ptr e) { reportError(e); };
    if (deps_.reference) {
        subscriptions_.push_back(deps_.reference->listenUserPermissions(
            [this](PermissionMap p) { add(SetGroceryPermissionsEvent{std::move(p)}); }, report));
        subscriptions_.push_back(deps_.reference->watchGs1Enabled([this](bool v) { add(SetGroceryGs1EnabledEvent{v}); }, report));
        subscriptions_.push_back(
            deps_.reference->watchMultipleBarcodesEnabled([this](bool v) { add(SetGroceryMultipleBarcodesEnabledEvent{v}); }, report));
        subscriptions_.push_back(deps_.reference->watchEposEnabled([this](bool v) { add(SetGroceryEposEnabledEvent{v}); }, report));
    }
    if (deps_.discountLimits) {
        subscriptions_.push_back(deps_.discountLimits->watchSettings(
            [this](std::optional<DiscountLimitSettings> s) { add(SetGroceryDiscountLimitSettingsEvent{std::move(s)}); }, report));
    }
}

void GrocceryBloc::onKey(int key) {
    if (isClosed()) return;
    const auto& s = state();
    switch (key) {
    case Qt::Key_Down: add(SelectNextProductEvent{}); return;
    case Qt::Key_Up: add(SelectPreviousProductEvent{}); return;
    case Qt::Key_Right: add(IncrementQuantityEvent{s.selectedItemIndex, s.activeChequeIndex}); return;
    case Qt::Key_Left: add(DecrementQuantityEvent{s.selectedItemIndex, s.activeChequeIndex}); return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Asks for confirmation only when the active cheque has a line to delete; the line itself
        // is removed by a later DeleteItemFromChequeEvent.
        if (const auto* c = s.activeCheque(); c && !c->items.isEmpty()) add(DeleteItemPopupEvent{});
        return;
    default: break;
    }
    if (key < Qt::Key_F1 || key > Qt::Key_F12) return;
    // F1 to F12 become slots 0 to 11, so F3 picks the third entry. The slots refer to the
    // favourites, or to the products of a favourite category while one is open. A key beyond the
    // end of the list does nothing.
    const int slot = key - Qt::Key_F1;
    if (!s.selectedFavoriteCategory) {
        if (slot >= s.favorites.size()) return;
        const auto& f = s.favorites[slot];
        if (f.type == GroceryFavoriteType::category && f.category) {
            add(OpenFavoriteCategoryEvent{*f.category});
        } else if (f.product) {
            addBookmarkedProductToCart(*f.product);
        }
    } else if (slot < s.categoryProducts.size()) {
        addBookmarkedProductToCart(s.categoryProducts[slot]);
    }
}

// The four groups registered first live in their own methods. Handlers that only copy a value into
// the state are written in place and capture nothing of the controller.
void GrocceryBloc::registerHandlers() {
    registerCartHandlers();
    registerDiscountHandlers();
    registerReturnHandlers();
    registerFavoriteHandlers();
    on<GroceryInitialEvent>([this](GroceryInitialEvent e, Emitter emit) { return onInit(e, emit); });
    on<GetPaymentTypesEvent>([this](GetPaymentTypesEvent e, Emitter emit) { return onGetPaymentTypes(std::move(e), emit); });
    on<SelectPaymentTypeEvent>([](SelectPaymentTypeEvent e, Emitter emit) -> QCoro::Task<void> {
        emit(emit.state().copyWithTransients({.selectedPaymentIndex = e.index}));
        co_return;
    });
    on<SearchGrocceryProductEvent>([this](SearchGrocceryProductEvent e, Emitter emit) { return onSearchProduct(std::move(e), emit); },
                                   bloc::EventMode::Restartable, kGroceryQuietTime);
    // Restartable without a quiet time: the search starts at once, and a newer query voids the
    // states of the older one.
    on<SearchGroceryClientEvent>([this](SearchGroceryClientEvent e, Emitter emit) { return onSearchClient(std::move(e), emit); },
                                 bloc::EventMode::Restartable);
    on<SubmitGroceryClientSearchEvent>(
        [this](SubmitGroceryClientSearchEvent e, Emitter emit) { return onSubmitClientSearch(std::move(e), emit); });
    // Captures the storage and not the controller. The new value is worked out once, so the screen
    // and the stored setting get the same one.
    on<ScreenKeyboardToggleEvent>([storage = deps_.storage](ScreenKeyboardToggleEvent, Emitter emit) -> QCoro::Task<void> {
        const bool next = !emit.state().showScreenKeyboard;
        emit(emit.state().copyWithTransients({.showScreenKeyboard = next}));
        if (storage) storage->setShowScreenKeyboard(next);
        co_return;
    });
    on<WholeSaleToggleEvent>([this](WholeSaleToggleEvent e, Emitter emit) { return onWholeSaleToggle(e, emit); });
    on<RefreshGroceryEvent>([this](RefreshGroceryEvent e, Emitter emit) { return onRefresh(e, emit); });
    on<SetGroceryPermissionsEvent>([](SetGroceryPermissionsEvent e, Emitter emit) -> QCoro::Task<void> {
        emit(emit.state().copyWithTransients({.permissions = std::move(e.permissions)}));
        co_return;
    });
    on<SetGroceryGs1EnabledEvent>([](SetGroceryGs1EnabledEvent e, Emitter emit) -> QCoro::Task<void> {
        emit(emit.state().copyWithTransients({.gs1Enabled = e.gs1Enabled}));
        co_return;
    });
    on<SetGroceryMultipleBarcodesEnabledEvent>([](SetGroceryMultipleBarcodesEnabledEvent e, Emitter emit) -> QCoro::Task<void> {
        emit(emit.state().copyWithTransients({.multipleBarcodesEnabled = e.multipleBarcodesEnabled}));
        co_return;
    });
    on<SetGroceryEposEnabledEvent>([](SetGroceryEposEnabledEvent e, Emitter emit) -> QCoro::Task<void> {
        emit(emit.state().copyWithTransients({.eposEnabled = e.eposEnabled}));
        co_return;
    });
    // Replaces the whole state with the given one, cheques included, where the other handlers
    // change single fields.
    on<AddGroceryEvent>([](AddGroceryEvent e, Emitter emit) -> QCoro::Task<void> {
        emit(std::move(e.state));
        co_return;
    });
}

QCoro::Task<void> GrocceryBloc::onInit(GroceryInitialEvent, Emitter emit) {
    // Started and not awaited: it reports its own failures, and the cheque check below does not
    // have to wait for a sync.
    refreshProductSettings();
    // Until every cheque is known to be open still, the screen shows its loader, not a cart that
    // may lose a tab (or have none yet) a moment later.
    emit(withCartStatus(emit.state(), SubmissionStatus::inProgress));
    // A copy, because the loop waits inside its body and the list in the state may be replaced
    // meanwhile.
    const QList<GroceryChequeEntity> cheques = emit.state().cheques;
    QSet<QString> dropped;
    try {
        for (const auto& c : cheques) {
            const bool exists = co_await emit.await(deps_.sales->orderExists(c.chequeId));
            // A payment cut by the power and completed at the start paid the order behind the
            // cheque: it is not paid again.
            bool paid = false;
            if (exists) paid = co_await emit.await(deps_.sales->orderPaid(c.chequeId));
            if (paid) {
                Log::w(QStringLiteral("GrocceryBloc: dropping cheque ") + c.chequeNumber + QStringLiteral(" — its order ") + c.chequeId +
                       QStringLiteral(" is paid"));
                dropped.insert(c.chequeId);
            } else if (!exists && GrocceryHelper::canRecreateOrder(c) && !c.items.isEmpty()) {
                // Its lines live only here: the cheque stays, and its order is made again when it
                // is paid or parked.
                Log::w(QStringLiteral("GrocceryBloc: keeping cheque ") + c.chequeNumber + QStringLiteral(" — its order ") + c.chequeId +
                       QStringLiteral(" is gone, its lines are not"));
            } else if (!exists) {
                Log::w(QStringLiteral("GrocceryBloc: dropping cheque ") + c.chequeNumber + QStringLiteral(" — its order ") + c.chequeId +
                       QStringLiteral(" is gone"));
                dropped.insert(c.chequeId);
            }
        }
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        // The orders could not be read: every cheque stays as it was rather than be dropped unseen.
        reportError(std::current_exception());
        // Also forgets cheques already marked in this run: if the third lookup fails, the first
        // two stay too.
        dropped.clear();
    }
    // The cashier may have switched tabs or changed a cheque while the orders were looked up: the
    // cheques as they are now lose only the dropped ones, and the tab on screen stays active.
    const GrocceryState now = emit.state();
    // The active tab is remembered by id because dropping cheques shifts the indexes. With tabs A,
    // B, C and C active, dropping A leaves B, C and active becomes 1. If the active cheque itself
    // is dropped, active stays 0.
    const QString activeId =
        now.activeChequeIndex >= 0 && now.activeChequeIndex < now.cheques.size() ? now.cheques[now.activeChequeIndex].chequeId : QString();
    QList<GroceryChequeEntity> kept;
    int active = 0;
    for (const auto& c : now.cheques) {
        if (dropped.contains(c.chequeId)) continue;
        if (c.chequeId == activeId) active = int(kept.size());
        kept.push_back(c);
    }
    const bool none = kept.isEmpty();
    // With no cheque left the loader stays until the new one is made.
    emit(withCartStatus(now.copyWithTransients({.activeChequeIndex = active, .cheques = std::move(kept), .searchItems = QList<SaleProductEntity>{}}),
                        none ? SubmissionStatus::inProgress : SubmissionStatus::success));
    // onCreateCheque ends the loader through withCartSettled, whether or not the order could be
    // made.
    if (none) add(CreateChequeEvent{});
}

// Runs outside the handlers, so there is no emitter to cancel it. After the wait the controller
// may be gone: self is tested before use, and run is a copy of the function rather than a member.
// Without a storage the connection is taken to be up.
QCoro::Task<void> GrocceryBloc::refreshProductSettings() {
    if (!deps_.runResource || (deps_.storage && !deps_.storage->internetConnection())) co_return;
    QPointer<GrocceryBloc> self(this);
    auto run = deps_.runResource;
    try {
        auto running = run(sync::SyncResource::productSettings);
        const sync::InboundSyncResult result = co_await std::move(running);
        if (result.isFailure() && self) {
            // Prefers the exception that the sync recorded and wraps the message in a new one if
            // there is none.
            self->reportError(result.error ? result.error : std::make_exception_ptr(std::runtime_error(result.message.toStdString())));
        }
    } catch (...) {
        if (self) self->reportError(std::current_exception());
    }
}

QCoro::Task<void> GrocceryBloc::onGetPaymentTypes(GetPaymentTypesEvent event, Emitter emit) {
    QList<PaymentTypeEntity> types;
    try {
        auto reading = deps_.paymentTypes->getCompanyPaymentTypes(event.cashboxId);
        types = co_await emit.await(std::move(reading));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        emit(emit.state().copyWithTransients({.error = GrocceryError::paymentTypesCannotFetch}));
        co_return;
    }
    // The quick options must be picked before types is moved into the state on the next line. The
    // selection returns to 0 because an old index means nothing in a new list.
    auto options = quickPaymentOptions(types);
    emit(emit.state().copyWithTransients({.optionalPaymentTypes = std::move(options), .paymentTypes = std::move(types), .selectedPaymentIndex = 0}));
}

QCoro::Task<void> GrocceryBloc::onSearchProduct(SearchGrocceryProductEvent event, Emitter emit) {
    // An empty query still goes through Restartable, so clearing the field also voids a search
    // that is running, and its late result cannot fill the list again.
    if (event.query.isEmpty()) {
        emit(emit.state().copyWithTransients(
            {.searchItems = QList<SaleProductEntity>{}, .searchStatus = SubmissionStatus::initial, .searchedQuery = QString()}));
        co_return;
    }
    emit(emit.state().copyWithTransients({.searchStatus = SubmissionStatus::inProgress, .searchedQuery = event.query}));
    QList<SaleProductEntity> found;
    try {
        // Asks for the first page of up to 100 products in the current shop.
        auto searching = deps_.search->search(100, 1, event.query, setting(QStringLiteral("currentShopId")));
        const auto page = co_await emit.await(std::move(searching));
        found = page.products;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    emit(emit.state().copyWithTransients(
        {.searchItems = std::move(found), .searchStatus = SubmissionStatus::success, .searchedQuery = event.query}));
}

QCoro::Task<void> GrocceryBloc::onSearchClient(SearchGroceryClientEvent event, Emitter emit) {
    if (event.query.isEmpty()) {
        emit(emit.state().copyWithTransients({.clientSearchResults = QList<CustomerEntity>{}, .clientSearchStatus = SubmissionStatus::initial}));
        co_return;
    }
    emit(emit.state().copyWithTransients({.clientSearchStatus = SubmissionStatus::inProgress}));
    try {
        auto searching = deps_.grocery->searchClient(10, 1, event.query);
        auto found = co_await emit.await(std::move(searching));
        // The customers are the second member of the returned pair.
        emit(emit.state().copyWithTransients({.clientSearchResults = std::move(found.second), .clientSearchStatus = SubmissionStatus::success}));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        emit(emit.state().copyWithTransients({.clientSearchResults = QList<CustomerEntity>{}, .clientSearchStatus = SubmissionStatus::failure}));
    }
}

QCoro::Task<void> GrocceryBloc::onSubmitClientSearch(SubmitGroceryClientSearchEvent event, Emitter emit) {
    try {
        auto searching = deps_.grocery->searchClient(10, 1, event.query);
        auto found = co_await emit.await(std::move(searching));
        // A client is chosen only on exactly one match. No match or several leave the state
        // untouched, so the cashier has to pick from the list.
        if (found.second.size() != 1) co_return;
        // The client is sent as a pulse: one state that names it, then one that names no change.
        emit(emit.state().copyWithTransients({.submittedClient = found.second.front()}));
        emit(emit.state().copyWithTransients({}));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
}

QCoro::Task<void> GrocceryBloc::onWholeSaleToggle(WholeSaleToggleEvent, Emitter emit) {
    const bool next = !emit.state().wholeSaleEnabled;
    // The setting is stored before the state is emitted, because saving a state reads the
    // wholesale mode from the storage. In the other order the new state would be saved under the
    // old mode.
    if (deps_.storage) co_await emit.await(deps_.storage->setWholesale(next));
    emit(emit.state().copyWithTransients({.wholeSaleEnabled = next}));
}

QCoro::Task<void> GrocceryBloc::onRefresh(RefreshGroceryEvent, Emitter emit) {
    // A reference to the live state, so everything to be kept is read from it before the emit at
    // the end replaces it.
    const auto& s = emit.state();
    GrocerySession kept{s.user, s.shop, s.loyaltyProgram, s.cashBoxes, s.users, s.permissions, QString(), s.financesEnabled};
    GrocceryState fresh = initialState(kept, true, false);
    // These four come from the local data watches and are not part of the session, so initialState
    // cannot fill them and they are carried over by hand.
    fresh.gs1Enabled = s.gs1Enabled;
    fresh.multipleBarcodesEnabled = s.multipleBarcodesEnabled;
    fresh.eposEnabled = s.eposEnabled;
    fresh.discountLimitSettings = s.discountLimitSettings;
    emit(std::move(fresh));
    co_return;
}

}  // namespace tovix::grocery
