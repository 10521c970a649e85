// Cheques moving in and out of the order store: returns started from a past order, parking
// the active cheque, reopening a parked order or draft, and writing the active cheque into its
// order before payment or parking.

#include "core/local_source/local_storage.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "core/services/logging/log.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/payment/domain/parent_payments.h"
#include "features/sale/data/mappers/sale_order_mapper.h"

namespace tovix::grocery {

namespace {

// An absent number counts as 0, so a caller that divides by the result has to test it first, as
// the return quantity handler does.
double returnNum(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

// A cheque opened from the store takes the empty last tab's place, else comes after the last
// tab; either way it becomes the active one.
GrocceryState withPlacedCheque(const GrocceryState& s, const GroceryChequeEntity& cheque) {
    // With three tabs and an empty last one, the cheque lands at index 2; if the last one has
    // items, it is added at index 3. An empty list takes the second way, since back() needs an
    // element.
    auto cheques = s.cheques;
    if (!cheques.isEmpty() && cheques.back().isEmptyCart()) {
        cheques.back() = cheque;
    } else {
        cheques.push_back(cheque);
    }
    // Taken before the list is moved into the new state.
    const int active = int(cheques.size()) - 1;
    return s.copyWithTransients({.activeChequeIndex = active, .cheques = std::move(cheques), .selectedItemIndex = 0});
}

// Tabs are matched by cheque number, not by order id. Starting a return and reopening an order
// both ask this before they send any request.
bool numberAlreadyOpen(const GrocceryState& s, const std::optional<QString>& orderNumber) {
    const QString number = orderNumber.value_or(QString());
    return std::any_of(s.cheques.begin(), s.cheques.end(), [&](const GroceryChequeEntity& c) { return c.chequeNumber == number; });
}

// An amount line read back from its order keeps the unit price after the discount in
// discountValue; the cart line holds it in discountPercent.
SaleOrderItemEntity restoreItemDiscount(SaleOrderItemEntity line, const std::optional<double>& saved) {
    // Only an amount discount is rebuilt; other lines stay as mapped. With saved at 10 the line
    // gets discountPercent 10 and the unit "amount"; with nothing saved both fields are cleared,
    // so no unit is left without its value.
    if (discountTypeOf(line.discountUnit) != DiscountType::amount) return line;
    if (saved) {
        line.discountPercent = *saved;
        line.discountUnit = QStringLiteral("amount");
    } else {
        line.discountPercent.reset();
        line.discountUnit = QString();
    }
    return line;
}

QString saleTypeText(SaleType type) { return tovix::toText(type); }

}  // namespace

// Events are moved into handlers that take them by value, so each coroutine owns its event for as
// long as it waits.
void GrocceryBloc::registerReturnHandlers() {
    on<CreateReturnSaleEvent>([this](CreateReturnSaleEvent e, Emitter emit) { return onCreateReturnSale(std::move(e), emit); });
    on<UpdateReturnItemQuantityEvent>(
        [this](UpdateReturnItemQuantityEvent e, Emitter emit) { return onUpdateReturnQuantity(std::move(e), emit); });
    on<CreateGroceryPostponeEvent>([this](CreateGroceryPostponeEvent e, Emitter emit) { return onCreatePostpone(std::move(e), emit); });
    on<SetPostponeOrderEvent>([this](SetPostponeOrderEvent e, Emitter emit) { return onSetPostponeOrder(std::move(e), emit); });
}

// A customer that cannot be read does not stop a return or a reopening: the error is reported, and
// those callers put an empty CustomerEntity on the cheque. A missing or empty id makes no request.
QCoro::Task<std::optional<CustomerEntity>> GrocceryBloc::customerOf(std::optional<QString> customerId) {
    if (!customerId || customerId->isEmpty()) co_return std::nullopt;
    // The bloc may be destroyed while the request waits, so sales is copied into the coroutine
    // beforehand and the bloc is reached only through self afterwards.
    QPointer<GrocceryBloc> self(this);
    auto sales = deps_.sales;
    try {
        auto reading = sales->getCustomer(*customerId);
        CustomerEntity customer = co_await std::move(reading);
        co_return customer;
    } catch (...) {
        if (self) self->reportError(std::current_exception());
    }
    co_return std::nullopt;
}

// Asks for the debt already returned, creates the return order, reads the customer and only then
// builds the cheque. The tabs change in the last step, so a failure on the way leaves them as they
// were and sets chequeCannotCreate.
QCoro::Task<void> GrocceryBloc::onCreateReturnSale(CreateReturnSaleEvent event, Emitter emit) {
    if (numberAlreadyOpen(emit.state(), event.order.orderNumber)) {
        emit(emit.state().copyWithTransients({.error = GrocceryError::orderAlreadyInCheque}));
        co_return;
    }
    sale::AvailableQuantities quantities;
    for (const auto& l : event.returnItems) quantities.insert(l.productId.value_or(QString()), l.measurementValue.value_or(0));
    // Refers into the by-value event parameter, which lives in the coroutine's frame, so the
    // reference stays valid across the waits.
    const OrderEntity& order = event.order;
    try {
        const auto payments = order.orderDetail && order.orderDetail->orderPayments ? payment::toParentPayments(*order.orderDetail->orderPayments)
                                                                                    : QList<payment::ParentPaymentEntity>{};
        const bool fullyPaid = sale::SaleBloc::isFullyPaidByTovixPay(order);
        // Sums the payments of this one kind: 70 paid with it and 30 paid another way give 70.
        double refundable = 0;
        for (const auto& p : payments) {
            if (isTovixPayPaymentTypeId(p.paymentTypeId)) refundable += p.paidAmount;
        }
        const QString orderId = order.id.value_or(QString());
        // Asked before the new return is created, so this return is not part of the sum. A debt of
        // 50 with 20 already returned leaves 30; an order without a debt starts from 0.
        auto returned = deps_.sales->getReturnedDebtAmount(orderId);
        const double alreadyReturned = co_await emit.await(std::move(returned));
        const double debtLeft = (order.debt ? order.debt->amount.value_or(0) : 0.0) - alreadyReturned;
        auto creating = deps_.sales->returnOrder(currentCashboxId(), event.returnItems, event.labels, orderId,
                                                 setting(QStringLiteral("currentShopId")));
        const sale::ReturnOrderResult result = co_await emit.await(std::move(creating));
        // The return is an order of its own: without a new id there is no return cheque.
        if (!result.order.orderId || result.order.orderId->isEmpty()) throw std::runtime_error("return order has no id");
        auto reading = customerOf(order.orderDetail ? order.orderDetail->customerId : std::nullopt);
        const auto customer = co_await emit.await(std::move(reading));
        const sale::SaleItems mapped = sale::mapOrderItemToEntity(result.returnItems, quantities, true);
        QList<SaleOrderItemEntity> lines;
        for (const auto& [key, line] : mapped) lines.push_back(line);

        GroceryChequeEntity cheque;
        cheque.chequeId = *result.order.orderId;
        cheque.chequeNumber = result.order.orderNumber.value_or(QString());
        cheque.discountType = discountTypeOf(result.order.discountUnit);
        cheque.discountValue = returnNum(result.order.discountValue);
        cheque.customer = customer.value_or(CustomerEntity{});
        cheque.note = result.order.comment.value_or(QString());
        cheque.saleType = SaleType::returnSale;
        cheque.canExchange = sale::SaleBloc::canExchangeReturnItems(mapped, order, event.hasCashboxEpos);
        // The returned amount can exceed the debt: 50 less 60 gives -10, and the cheque then
        // carries 0.
        cheque.debtAmount = debtLeft > 0 ? debtLeft : 0;
        cheque.tovixPayRefundableAmount = refundable;
        cheque.parentFullyPaidByTovixPay = fullyPaid;
        cheque.returnItems = std::move(lines);
        cheque.parentPayments = payments;
        cheque.soldReceipt = order.eposInfo;
        cheque.parentLoyaltyPayment = order.orderDetail ? order.orderDetail->loyaltyPayment.value_or(0) : 0.0;
        // Built on the state as it is after the waits, not on the one seen at the start, so tabs
        // opened or changed meanwhile are kept.
        emit(withPlacedCheque(emit.state(), cheque));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        emit(emit.state().copyWithTransients({.error = GrocceryError::chequeCannotCreate}));
    }
}

// A quantity of 0 removes the line, and removing the last line closes the cheque; another quantity
// is capped and rescales the line's price. An unknown cheque or an index outside its lines changes
// nothing.
QCoro::Task<void> GrocceryBloc::onUpdateReturnQuantity(UpdateReturnItemQuantityEvent event, Emitter emit) {
    const GrocceryState s = emit.state();
    const int index = s.chequeIndexOf(event.chequeId);
    if (index < 0) co_return;
    const GroceryChequeEntity cheque = s.cheques[index];
    if (event.productIndex < 0 || event.productIndex >= cheque.returnItems.size()) co_return;
    // Tested before the quantity is looked at, so removing a line is refused for such a cheque as
    // well.
    if (cheque.parentFullyPaidByTovixPay) {
        emit(s.copyWithTransients({.error = GrocceryError::tovixPayFullReturnOnly}));
        co_return;
    }
    auto lines = cheque.returnItems;
    if (event.quantity == 0) {
        lines.removeAt(event.productIndex);
        if (lines.isEmpty()) {
            // The return has nothing left: close exactly this cheque, whichever tab is active.
            auto closing = closeCheque(cheque.chequeId, emit);
            co_await std::move(closing);
            co_return;
        }
        const auto updated = copyWithDiscount(cheque, {.returnItems = lines});
        auto cheques = s.cheques;
        cheques[index] = updated;
        emit(s.copyWithTransients({.cheques = std::move(cheques)}));
        co_return;
    }
    SaleOrderItemEntity line = lines[event.productIndex];
    double quantity = event.quantity;
    const double available = returnNum(line.availableMeasurementValue);
    // Asking for 5 with 3 available reports quantityExceeded with the product and then goes on
    // with 3; the change itself is not dropped.
    if (quantity > available) {
        emit(s.copyWithTransients({.error = GrocceryError::quantityExceeded, .errorProduct = line.product}));
        quantity = available;
    }
    const double returned = returnNum(line.returnedMeasurementValue);
    // The new price follows from the line's present unit price: 30 for 3 pieces becomes 30 / 3 * 2
    // = 20 for 2. This has to come before returnedMeasurementValue is overwritten. A returned
    // quantity of 0 leaves the price alone, as there is nothing to divide by.
    if (returned != 0) line.totalPrice = returnNum(line.totalPrice) / returned * quantity;
    line.returnedMeasurementValue = quantity;
    lines[event.productIndex] = line;
    const auto updated = copyWithDiscount(cheque, {.returnItems = lines});
    // Read again because the quantityExceeded message may have been emitted since s was taken. The
    // cheque is also looked up by its id once more instead of trusting the earlier index.
    const GrocceryState now = emit.state();
    auto cheques = now.cheques;
    const int again = now.chequeIndexOf(cheque.chequeId);
    if (again < 0) co_return;
    cheques[again] = updated;
    emit(now.copyWithTransients({.cheques = std::move(cheques)}));
}

void GrocceryBloc::letGoOfInvoices(const QString& orderId) {
    if (!deps_.withdrawQrInvoices || orderId.isEmpty()) return;
    // Not awaited: the screen goes on; a withdrawal that fails leaves the pending payment for the
    // payment page or the next start.
    auto withdrawing = deps_.withdrawQrInvoices(orderId);
    Q_UNUSED(withdrawing);
}

// The active cheque is written into its order first, then its QR invoices are let go, and only
// then is the order parked, so the parked order holds the cheque's latest lines.
QCoro::Task<void> GrocceryBloc::onCreatePostpone(CreateGroceryPostponeEvent event, Emitter emit) {
    try {
        auto writing = currentOrder(event.cashboxId, event.cashboxName);
        const auto order = co_await emit.await(std::move(writing));
        // currentOrder reports failure by returning nothing, not by throwing, so the result has to
        // be tested here. Without an order id there is nothing to park.
        if (!order || !order->orderId) {
            emit(emit.state().copyWithTransients({.error = GrocceryError::postponeCannotCreate}));
            co_return;
        }
        // The server knows nothing of a park: the unpaid copy a QR payment's check registered
        // goes with its unpaid invoices (one whose outcome is unknown stays for the payment).
        letGoOfInvoices(*order->orderId);
        auto parking = deps_.sales->createPostpone(event.comment, *order->orderId, event.time);
        co_await emit.await(std::move(parking));
        // The order id may be new (a re-created order): the parked cheque is the one with it.
        emit(emit.state().copyWithTransients(
            {.action = GrocceryAction::postponeCreated, .showCheque = event.showCheque, .postponedChequeId = *order->orderId}));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        emit(emit.state().copyWithTransients({.error = GrocceryError::postponeCannotCreate}));
    }
}

// Turns a stored order back into an open cheque without writing anything to the store; the one
// request made here is for the customer.
QCoro::Task<void> GrocceryBloc::onSetPostponeOrder(SetPostponeOrderEvent event, Emitter emit) {
    const OrderEntity& order = event.order;
    if (numberAlreadyOpen(emit.state(), order.orderNumber)) {
        emit(emit.state().copyWithTransients({.error = GrocceryError::orderAlreadyInCheque}));
        co_return;
    }
    // The order set here is a cheque's from now on, with its QR payment.
    try {
        const QList<OrderItemEntity> orderLines =
            order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems : QList<OrderItemEntity>{};
        sale::AvailableQuantities quantities;
        // The discount values as the order holds them, by product id, kept aside for
        // restoreItemDiscount after the mapping. An absent value is stored as nullopt, which is
        // also what a lookup of an unknown key gives.
        QHash<QString, std::optional<double>> saved;
        for (const auto& l : orderLines) {
            const QString id = l.productId.value_or(QString());
            quantities.insert(id, l.measurementValue.value_or(0));
            saved.insert(id, l.discountValue ? std::optional<double>(*l.discountValue) : std::nullopt);
        }
        const sale::SaleItems mapped = sale::mapOrderItemToEntity(orderLines, quantities);
        auto reading = customerOf(order.orderDetail ? order.orderDetail->customerId : std::nullopt);
        const auto customer = co_await emit.await(std::move(reading));
        const double dv = order.orderDetail ? order.orderDetail->discountValue.value_or(0) : 0.0;
        // The unit counts only with a value above 0: a percent unit with 0 or no value gives none,
        // and the cheque's discountValue is then 0 too.
        const DiscountType kind = dv > 0 ? discountTypeOf(order.orderDetail->discountUnit) : DiscountType::none;
        GroceryChequeEntity cheque;
        for (const auto& [key, line] : mapped) cheque.items.push_back(restoreItemDiscount(line, saved.value(key)));
        cheque.chequeId = order.id.value_or(QString());
        cheque.chequeNumber = order.orderNumber.value_or(QString());
        cheque.discountType = kind;
        cheque.discountValue = kind == DiscountType::none ? 0 : dv;
        cheque.customer = customer.value_or(CustomerEntity{});
        cheque.note = order.orderDetail ? order.orderDetail->comment.value_or(QString()) : QString();
        // A parked order becomes a postponeSale and no draft; any other becomes a plain sale
        // marked as a draft. The type matters later, when currentOrder chooses the order type to
        // write.
        cheque.saleType = event.isPostpone ? SaleType::postponeSale : SaleType::sale;
        cheque.isDraft = !event.isPostpone;
        emit(withPlacedCheque(emit.state(), cheque));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        Log::d(QStringLiteral("stack trace: ") + LogError(std::current_exception()).safeText());
    }
}

// Gives back the cheque unchanged if its order exists, a copy with a new id and number if the
// order was created again, and nothing if that is not allowed, fails, or the bloc is gone. An
// error from the existence check itself passes to the caller; currentOrder catches it.
QCoro::Task<std::optional<GroceryChequeEntity>> GrocceryBloc::chequeWithLiveOrder(GroceryChequeEntity cheque) {
    QPointer<GrocceryBloc> self(this);
    auto sales = deps_.sales;
    auto checking = sales->orderExists(cheque.chequeId);
    const bool exists = co_await std::move(checking);
    if (exists) co_return cheque;
    // The bloc may have gone during the wait, and creating the order needs it.
    if (!self) co_return std::nullopt;
    if (!GrocceryHelper::canRecreateOrder(cheque)) {
        Log::w(QStringLiteral("GrocceryBloc: the order ") + cheque.chequeId + QStringLiteral(" of ") + saleTypeText(cheque.saleType) +
               QStringLiteral(" cheque ") + cheque.chequeNumber + QStringLiteral(" is gone and cannot be re-created"));
        co_return std::nullopt;
    }
    Log::w(QStringLiteral("GrocceryBloc: the order ") + cheque.chequeId + QStringLiteral(" of cheque ") + cheque.chequeNumber +
           QStringLiteral(" is gone — re-creating it"));
    sale::SaleOrderEntity order;
    try {
        auto creating = self->createOrderForCheque();
        order = co_await std::move(creating);
    } catch (...) {
        if (self) self->reportError(std::current_exception());
        co_return std::nullopt;
    }
    if (!self) co_return std::nullopt;
    const QString oldId = cheque.chequeId;
    // Only the id and number are new, so updateDiscount is false. oldId was kept above because the
    // tabs still hold the cheque under it.
    auto renewed = copyWithDiscount(cheque, {.chequeId = order.orderId.value_or(QString()),
                                             .chequeNumber = order.orderNumber.value_or(QString()),
                                             .updateDiscount = false});
    auto cheques = self->state().cheques;
    for (auto& c : cheques) {
        if (c.chequeId == oldId) c = renewed;
    }
    // There is no emitter here, so the renewed tabs go in as an event. The caller works on with
    // the returned cheque and need not wait until the event is handled.
    self->add(AddGroceryEvent{self->state().copyWithTransients({.cheques = std::move(cheques)})});
    co_return renewed;
}

// Failures come back as nullopt, with orderCannotUpdate queued while the bloc is alive, so callers
// test the result instead of catching.
QCoro::Task<std::optional<sale::SaleOrderEntity>> GrocceryBloc::currentOrder(QString cashboxId, QString cashboxName) {
    QPointer<GrocceryBloc> self(this);
    auto failWith = [self] {
        if (self) self->add(AddGroceryEvent{self->state().copyWithTransients({.error = GrocceryError::orderCannotUpdate})});
    };
    const auto* active = state().activeCheque();
    if (!active) {
        failWith();
        co_return std::nullopt;
    }
    // A copy, because activeCheque() returns a pointer and the state may be replaced during the
    // waits below.
    const GroceryChequeEntity noted = *active;
    auto sales = deps_.sales;
    auto storage = deps_.storage;
    try {
        auto keeping = chequeWithLiveOrder(noted);
        const auto cheque = co_await std::move(keeping);
        if (!cheque) {
            failWith();
            co_return std::nullopt;
        }
        QList<SaleOrderItemEntity> lines;
        for (const auto* list : {&cheque->items, &cheque->returnItems}) {
            for (auto line : *list) {
                // The free price replaces the price only if the flag is set and a value is
                // present. The next test is for an absent flag, not for false: it makes "not
                // given" an explicit false. Each line is a copy, so the open cheque is not
                // altered.
                if (line.freePrice == true && line.freePriceValue) line.price = line.freePriceValue;
                if (!line.freePrice) line.freePrice = false;
                lines.push_back(std::move(line));
            }
        }
        // A parked cheque is POSTPONE whatever it holds. Otherwise sold and returned lines
        // together make EXCHANGE, returned lines alone RETURN, and the rest stays SALE. The test
        // for both kinds has to come before the one for returned lines, or an exchange would be
        // written as a RETURN.
        QString orderType = QStringLiteral("SALE");
        if (cheque->saleType == SaleType::postponeSale) {
            orderType = QStringLiteral("POSTPONE");
        } else if (!cheque->items.isEmpty() && !cheque->returnItems.isEmpty()) {
            orderType = QStringLiteral("EXCHANGE");
        } else if (!cheque->returnItems.isEmpty()) {
            orderType = QStringLiteral("RETURN");
        }
        sale::SaleOrderEntity entity;
        entity.orderId = cheque->chequeId;
        entity.orderNumber = cheque->chequeNumber;
        entity.orderType = orderType;
        entity.discountUnit = cheque->discountType == DiscountType::percent  ? QStringLiteral("PERCENTAGE")
                              : cheque->discountType == DiscountType::amount ? QStringLiteral("CURRENCY")
                                                                             : QString();
        entity.discountValue = cheque->discountValue;
        entity.customer = cheque->customer;
        // std::abs makes the sign of the return total irrelevant: 100 sold with 30 or -30 returned
        // gives 70, and a return of 30 alone gives -30.
        entity.totalPrice = GrocceryHelper::getTotalPriceOfCheque(*cheque) - std::abs(GrocceryHelper::getTotalPriceOfReturnItems(*cheque));
        entity.comment = cheque->note;
        // Without storage, or with a value not set, these go out as empty strings and the order is
        // still written.
        const QString history = storage ? storage->historyId().value_or(QString()) : QString();
        const QString shopId = storage ? storage->currentShopId().value_or(QString()) : QString();
        const QString shopName = storage ? storage->currentShopName().value_or(QString()) : QString();
        auto writing = sales->updateOrder(entity, history, cashboxId, cashboxName, lines, shopId, shopName);
        sale::SaleOrderEntity stored = co_await std::move(writing);
        co_return stored;
    } catch (...) {
        Log::e(QStringLiteral("currentOrder error"), std::current_exception());
        if (self) self->reportError(std::current_exception());
        failWith();
    }
    co_return std::nullopt;
}

}  // namespace tovix::grocery
