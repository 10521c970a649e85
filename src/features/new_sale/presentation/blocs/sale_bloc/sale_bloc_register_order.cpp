// Handler registrations of the sale controller, split over two files to keep each one cheap
// to compile (every registration instantiates the controller base's dispatch for its event).

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc_internal.h"
#include "features/shared/gcc_workarounds.h"

#include "core/local_source/local_storage.h"

namespace tovix::sale {

// Binds the events that build, change and restore an order to their handlers. Handlers passed to
// inCartOrder wait their turn in cartChain_; the others are called directly, outside that chain.
// The inline ones copy the current state, change the copy and emit it, so fields they don't touch
// keep their values.
void SaleBloc::registerOrderHandlers() {
    on<CreateOrderEvent>([this](CreateOrderEvent e, Emitter emit) { return onCreateOrder(std::move(e), emit); });
    on<AddItemEvent>([this](AddItemEvent e, Emitter emit) { return inCartOrder(&SaleBloc::onAddItem, std::move(e), emit); });
    on<ChangeWholesaleSwitchEvent>([this](ChangeWholesaleSwitchEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.wholesaleSwitch = e.value;
        emit(std::move(s));
        // ClearStateEvent reads the switch back from storage, so this write is what lets the
        // choice outlast a cleared sale.
        if (deps_.storage) deps_.storage->setWholesale(e.value);  // not awaited
        co_return;
    });
    on<SetDiscountEvent>([this](SetDiscountEvent e, Emitter emit) { return inCartOrder(&SaleBloc::onSetDiscount, std::move(e), emit); });
    on<SetCommentEvent>([](SetCommentEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.order.comment = e.comment;
        emit(std::move(s));
        co_return;
    });
    on<SetCustomerEvent>([this](SetCustomerEvent e, Emitter emit) { return onSetCustomer(std::move(e), emit); });
    on<RemoveCustomerEvent>([this](RemoveCustomerEvent e, Emitter emit) { return onRemoveCustomer(e, emit); });
    on<ReturnOrderEvent>([this](ReturnOrderEvent e, Emitter emit) { return onReturnOrder(std::move(e), emit); });
    on<PutReturnItemEvent>([this](PutReturnItemEvent e, Emitter emit) { return inCartOrder(&SaleBloc::onPutReturnItem, std::move(e), emit); });
    on<ClearItemsEvent>([this](ClearItemsEvent e, Emitter emit) { return inCartOrder(&SaleBloc::onClearItems, std::move(e), emit); });
    on<SelectSellerEvent>([this](SelectSellerEvent e, Emitter emit) -> QCoro::Task<void> {
        // Tested before the chip is appended below, because afterwards the list is no longer empty
        // and the takeover would not be requested. The posted ChangeSellerEvent goes through the
        // cart chain; a seller without an id is passed as an empty string.
        if (emit.state().sellers.isEmpty()) {
            // The first seller of a sale takes over what was credited to the cashier so far.
            add(ChangeSellerEvent{emit.state().userId, e.seller.id.value_or(QString())});
        }
        auto s = emit.state();
        bool found = false;
        // A seller has one chip at most: selecting the same seller with colour 2 and later with
        // colour 5 leaves a single chip with colour 5.
        for (auto& chip : s.sellers) {
            if (chip.seller == e.seller) {
                chip.colorIndex = e.colorIndex;
                found = true;
            }
        }
        if (!found) s.sellers.append(SellerChip{e.seller, e.colorIndex});
        emit(std::move(s));
        co_return;
    });
    on<SetSellerEvent>([](SetSellerEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.selectedSeller = std::move(e.seller);
        emit(std::move(s));
        co_return;
    });
    on<DeleteSellerEvent>([](DeleteSellerEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.sellers.removeIf([&](const SellerChip& chip) { return chip.seller == e.seller; });
        // The selection must not point at a seller who no longer has a chip, so it falls back to
        // emptyUser().
        if (s.selectedSeller == e.seller) s.selectedSeller = emptyUser();
        emit(std::move(s));
        co_return;
    });
    on<ChangeSellerEvent>([this](ChangeSellerEvent e, Emitter emit) { return inCartOrder(&SaleBloc::onChangeSeller, std::move(e), emit); });
    on<GetCustomerDebtEvent>([this](GetCustomerDebtEvent e, Emitter emit) { return onGetCustomerDebt(std::move(e), emit); });
    on<DeletePromoCodeEvent>([](DeletePromoCodeEvent e, Emitter emit) -> QCoro::Task<void> {
        // The local store keeps no promo-code operation: the code is taken off the open order
        // on the screen, and the order is stored without it when it is parked or paid.
        auto s = emit.state();
        // An order without a promo code list is left as it is, and the status still becomes
        // success, as it does for a code that is not in the list.
        if (s.order.promoCodes) s.order.promoCodes->removeAll(e.promoCode);
        s.deletePromoCodeStatus = SubmissionStatus::success;
        emit(std::move(s));
        co_return;
    });
    on<CreatePostponeEvent>([this](CreatePostponeEvent e, Emitter emit) { return onCreatePostpone(std::move(e), emit); });
    // Replaces the order on the screen with a stored one, either postponed or a draft. The new
    // order is built from the event alone, while the rest of the state is carried over from the
    // current one.
    on<SetPostponeOrder>([this](SetPostponeOrder e, Emitter emit) -> QCoro::Task<void> {
        if (deps_.sendAnalytics) {
            deps_.sendAnalytics(e.isPostpone ? QStringLiteral("new_sale_postpone_restored") : QStringLiteral("new_sale_draft_restored"));
        }
        QList<OrderItemEntity> lines;
        if (e.order.orderDetail && e.order.orderDetail->orderItems) lines = *e.order.orderDetail->orderItems;
        SaleItems items;
        // If the mapping throws, the error is reported and items stays empty; the order's id,
        // number, customer and total are still set below.
        try {
            items = mapOrderItemToEntity(lines, availableAmounts_);
        } catch (...) {
            reportError(std::current_exception());
        }
        const auto& cur = emit.state();
        // The order set here is the screen's from now on, with its QR payment.
        if (cur.order.orderId != e.order.id) letGoOfInvoices(cur.order.orderId);
        if (e.isPostpone && e.order.id) parked_.insert(*e.order.id);
        SaleOrderEntity order;
        order.orderId = e.order.id;
        order.orderNumber = e.order.orderNumber;
        order.orderType = e.order.orderType;
        order.customer = e.customer;
        if (e.order.orderDetail) {
            if (e.order.orderDetail->totalPrice) order.totalPrice = *e.order.orderDetail->totalPrice;
            order.comment = e.order.orderDetail->comment;
            order.promoCodes = e.order.orderDetail->promoCodes;
        }
        // Copied rather than moved, since sellersOfLines reads items right after this.
        order.items = items;
        auto s = cur;
        // The seller chips are rebuilt from the restored lines, so chips of the previous order
        // don't carry over.
        s.sellers = sellersOfLines(items, cur.userId, cur.users);
        s.order = std::move(order);
        if (e.customer) s.customer = *e.customer;
        s.isOrderPostpone = e.isPostpone;
        // The cart-wide discount belonged to the previous order. If the flag stayed set, a later
        // change of the discount limits would apply that discount to this order.
        s.hasTotalDiscount = false;
        s.totalDiscount = 0;
        s.totalDiscountType.clear();
        emit(std::move(s));
        co_return;
    });
    on<AddByBarcode>([this](AddByBarcode e, Emitter emit) { return inCartOrder(&SaleBloc::onAddByBarcode, std::move(e), emit); });
    on<DiscountLimitNoticeShownEvent>([](DiscountLimitNoticeShownEvent, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.discountLimitNotice.reset();
        emit(std::move(s));
        co_return;
    });
    on<GetCustomerEvent>([this](GetCustomerEvent e, Emitter emit) { return onGetCustomer(std::move(e), emit); });
    on<SetTotalDiscountEvent>([this](SetTotalDiscountEvent e, Emitter emit) { return inCartOrder(&SaleBloc::setTotalDiscount, std::move(e), emit); });
}

}  // namespace tovix::sale
