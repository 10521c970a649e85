// Handler registrations of the sale controller, split over two files to keep each one cheap
// to compile (every registration instantiates the controller base's dispatch for its event).

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc_internal.h"
#include "features/shared/gcc_workarounds.h"

#include "core/local_source/local_storage.h"

namespace tovix::sale {

// Binds the events that set what surrounds the order: statuses, shop, users, permissions, settings
// and payment data. Most inline handlers copy the state, replace one field and emit the copy.
// SetCompanyEvent and SetDiscountLimitSettingsEvent may also post a further event, and
// ClearStateEvent starts from a new state instead of a copy.
void SaleBloc::registerStateHandlers() {
    on<PrefetchTovixPayShopsEvent>([this](PrefetchTovixPayShopsEvent e, Emitter emit) { return onPrefetchTovixPayShops(e, emit); });
    on<ChangeStatusEvent>([](ChangeStatusEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // A partial update: a field the event leaves unset keeps its present value. An event
        // carrying just createOrderStatus changes that status and none of the others in this list.
        if (e.getUserSelfStatus) s.getUserSelfStatus = *e.getUserSelfStatus;
        if (e.createOrderStatus) s.createOrderStatus = *e.createOrderStatus;
        if (e.orderActionStatus) s.orderActionStatus = *e.orderActionStatus;
        if (e.addPromoCodeStatus) s.addPromoCodeStatus = *e.addPromoCodeStatus;
        if (e.deletePromoCodeStatus) s.deletePromoCodeStatus = *e.deletePromoCodeStatus;
        if (e.exitCashboxShift) s.exitCashboxShift = *e.exitCashboxShift;
        if (e.getCashboxStatus) s.getCashboxStatus = *e.getCashboxStatus;
        if (e.getHistoryDevice) s.getHistoryDevice = *e.getHistoryDevice;
        if (e.joinCashboxShift) s.joinCashboxShift = *e.joinCashboxShift;
        if (e.errorMessage) s.errorMessage = *e.errorMessage;
        if (e.productsWithSameBarcode) s.productsWithSameBarcode = *e.productsWithSameBarcode;
        if (e.hasProductsWithSameBarcode) s.hasProductsWithSameBarcode = *e.hasProductsWithSameBarcode;
        // Cleared by any ChangeStatusEvent, even one with no field set, so a barcode kept here
        // lasts only until the next status change.
        s.createProductBarcode.reset();
        emit(std::move(s));
        co_return;
    });
    on<SetChequesEvent>([](SetChequesEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.cheques = std::move(e.cheques);
        emit(std::move(s));
        co_return;
    });
    on<SetShopEvent>([this](SetShopEvent e, Emitter emit) { return onSetShop(std::move(e), emit); });
    on<SetLoyaltyProgramEvent>([](SetLoyaltyProgramEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.loyaltyProgram = std::move(e.loyaltyProgram);
        emit(std::move(s));
        co_return;
    });
    // Starts a new sale while keeping the session around it. The state is built from defaults and
    // selected fields are copied in, so the order, seller chips, total discount and remaining
    // statuses are dropped. A new SaleState field that has to survive a cleared sale must be added
    // to this list.
    on<ClearStateEvent>([this](ClearStateEvent, Emitter emit) -> QCoro::Task<void> {
        returnDebtAmount_ = 0;
        const auto& cur = emit.state();
        // Needs the id of the order being dropped, so it runs before the new state is emitted.
        letGoOfInvoices(cur.order.orderId);
        SaleState s;
        s.getUserSelfStatus = cur.getUserSelfStatus;
        s.user = cur.user;
        s.shop = cur.shop;
        s.loyaltyProgram = cur.loyaltyProgram;
        s.cheques = cur.cheques;
        s.cashBoxes = cur.cashBoxes;
        s.users = cur.users;
        s.permissions = cur.permissions;
        s.financesEnabled = cur.financesEnabled;
        // The switch and the user id come from storage, not from the current state; without
        // storage they become false and an empty string.
        s.wholesaleSwitch = deps_.storage ? deps_.storage->wholesale() : false;
        s.userId = deps_.storage ? deps_.storage->userId() : QString();
        s.cashBoxStatus = cur.cashBoxStatus;
        s.historyDevice = cur.historyDevice;
        s.cashboxHasEpos = cur.cashboxHasEpos;
        s.cashPaymentType = cur.cashPaymentType;
        s.discountUnit = cur.discountUnit;
        s.allowNegativeBalance = cur.allowNegativeBalance;
        s.gs1Enabled = cur.gs1Enabled;
        s.multipleBarcodesEnabled = cur.multipleBarcodesEnabled;
        s.discountLimitSettings = cur.discountLimitSettings;
        s.eposEnabled = cur.eposEnabled;
        s.totalDiscountSyncToken = cur.totalDiscountSyncToken;
        s.hasClosingRequest = cur.hasClosingRequest;
        s.isOnline = cur.isOnline;
        s.serverUnanswered = cur.serverUnanswered;
        s.cashboxReconnectRequired = cur.cashboxReconnectRequired;
        emit(std::move(s));
        co_return;
    });
    on<GetCashBoxesEvent>([this](GetCashBoxesEvent e, Emitter emit) { return onGetCashBoxes(std::move(e), emit); });
    on<SetUsersEvent>([](SetUsersEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.users = std::move(e.users);
        emit(std::move(s));
        co_return;
    });
    on<SetPermissions>([](SetPermissions e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.permissions = std::move(e.permissions);
        emit(std::move(s));
        co_return;
    });
    on<SetCompanyEvent>([this](SetCompanyEvent e, Emitter emit) -> QCoro::Task<void> {
        // Read before the emit, which overwrites it. Only a change from off to on posts
        // GetUserSelfEvent: false then true asks for the user, while true then true, or true then
        // false, does not.
        const bool wasEnabled = emit.state().financesEnabled;
        auto s = emit.state();
        s.financesEnabled = e.company.financesEnabled;
        emit(std::move(s));
        if (!wasEnabled && e.company.financesEnabled) add(GetUserSelfEvent{true});
        co_return;
    });
    on<SetAllowNegativeBalanceEvent>([](SetAllowNegativeBalanceEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.allowNegativeBalance = e.allowNegativeBalance;
        emit(std::move(s));
        co_return;
    });
    on<SetGs1EnabledEvent>([](SetGs1EnabledEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.gs1Enabled = e.gs1Enabled;
        emit(std::move(s));
        co_return;
    });
    on<SetMultipleBarcodesEnabledEvent>([](SetMultipleBarcodesEnabledEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.multipleBarcodesEnabled = e.multipleBarcodesEnabled;
        emit(std::move(s));
        co_return;
    });
    on<SetEposEnabledEvent>([](SetEposEnabledEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.eposEnabled = e.eposEnabled;
        emit(std::move(s));
        co_return;
    });
    on<SetDiscountLimitSettingsEvent>([this](SetDiscountLimitSettingsEvent e, Emitter emit) -> QCoro::Task<void> {
        // Held as a copy, because the old settings are still needed for the comparison after the
        // new state is emitted.
        const auto previous = emit.state().discountLimitSettings;
        auto s = emit.state();
        s.discountLimitSettings = e.settings;
        emit(std::move(s));
        const auto& now = emit.state();
        // The total discount is applied again only when settings are present, differ from the
        // previous ones and a total discount is active. Sending equal settings twice therefore
        // causes no second calculation, and removing the settings causes none either.
        if (e.settings && e.settings != previous && now.hasTotalDiscount) {
            // Repeats the current discount type and value, so the handler works on the same
            // discount under the new limits. It takes its turn in the cart chain like other cart
            // changes.
            add(SetTotalDiscountEvent{now.totalDiscountType, now.totalDiscount.toDouble(), true, ChequeDiscountTrigger::cartChanged});
        }
        co_return;
    });
    on<GetUserSelfEvent>([this](GetUserSelfEvent e, Emitter emit) { return onGetUserSelf(e, emit); });
    on<GetCashboxIntegration>([](GetCashboxIntegration e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // Looks only at the cash boxes already in the state, so they have to be loaded first.
        // Starting from false covers an unknown id and an empty list.
        s.cashboxHasEpos = false;
        for (const auto& box : s.cashBoxes) {
            if (box.id == e.cashboxId) {
                // A missing ePos counts as no: 1 gives true, while 0 or an unset value gives
                // false.
                s.cashboxHasEpos = box.ePos && *box.ePos == 1;
                break;
            }
        }
        emit(std::move(s));
        co_return;
    });
    on<GetSalePaymentTypesEvent>([this](GetSalePaymentTypesEvent e, Emitter emit) { return onGetSalePaymentTypes(std::move(e), emit); });
    on<QuickCashPayStartedEvent>([](QuickCashPayStartedEvent, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // Stays raised until QuickCashPayFinishedEvent lowers it, so whoever starts a quick
        // payment must also send the finishing event when the payment fails. ClearStateEvent does
        // not carry this flag over.
        s.quickCashPayInFlight = true;
        emit(std::move(s));
        co_return;
    });
    on<QuickCashPayFinishedEvent>([](QuickCashPayFinishedEvent, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.quickCashPayInFlight = false;
        emit(std::move(s));
        co_return;
    });
}

}  // namespace tovix::sale
