// Cheque tabs with their local orders, lines put on by hand, by scan (also scale codes) or by
// favourite, quantities within the stock, line selection and the cheque's note and client.

#include "core/local_source/local_storage.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/helpers/sale_helpers.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/domain/sum_input_unit.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"

namespace tovix::grocery {

namespace {

// A missing number counts as 0, which lets the quantity sums below do without checks.
double cartNum(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

// Finds the cheque by id and not by index. If its tab was closed in the meantime the list comes
// back unchanged, so a late update cannot bring a closed cheque back.
QList<GroceryChequeEntity> withCheque(QList<GroceryChequeEntity> cheques, const GroceryChequeEntity& cheque) {
    for (auto& c : cheques) {
        if (c.chequeId == cheque.chequeId) {
            c = cheque;
            break;
        }
    }
    return cheques;
}

// Ties the tab to its order: the order id becomes the cheque id, by which start-up later looks the
// order up. Everything else starts at its default.
GroceryChequeEntity chequeForOrder(const sale::SaleOrderEntity& order) {
    GroceryChequeEntity c;
    c.chequeId = order.orderId.value_or(QString());
    c.chequeNumber = order.orderNumber.value_or(QString());
    return c;
}

// A list that is present but empty counts as no codes, the same as a missing one.
bool hasCodes(const std::optional<QList<QString>>& codes) { return codes && !codes->isEmpty(); }

// The cheque the start-up asked for, made or not, ends the screen's wait.
GrocceryState withCartSettled(GrocceryState s) {
    // Any other status passes through unchanged, so a cheque made in the middle of work does not
    // alter the cart status.
    if (s.grocceryCartStatus != SubmissionStatus::inProgress) return s;
    return withCartStatus(std::move(s), SubmissionStatus::success);
}

}  // namespace

// Events that need only the state are handled in place with lambdas that capture nothing; those
// that need services, settings or further events go to methods.
void GrocceryBloc::registerCartHandlers() {
    on<CreateChequeEvent>([this](CreateChequeEvent e, Emitter emit) { return onCreateCheque(e, emit); });
    on<SwitchChequeEvent>([](SwitchChequeEvent e, Emitter emit) -> QCoro::Task<void> {
        // The state holds one selected line for all tabs, so it goes back to the first line, as
        // the old index may not exist in the other cheque.
        emit(emit.state().copyWithTransients({.activeChequeIndex = e.index, .selectedItemIndex = 0}));
        co_return;
    });
    on<AddProductEvent>([this](AddProductEvent e, Emitter emit) { return onAddProduct(std::move(e), emit); });
    on<SelectProductEvent>([](SelectProductEvent e, Emitter emit) -> QCoro::Task<void> {
        const auto* c = emit.state().activeCheque();
        // An index outside the active cheque is ignored, which covers a tap on a line that has
        // just been removed.
        if (c && e.productIndex >= 0 && e.productIndex < c->items.size()) {
            emit(emit.state().copyWithTransients({.selectedItemIndex = e.productIndex}));
        }
        co_return;
    });
    on<SelectNextProductEvent>([](SelectNextProductEvent, Emitter emit) -> QCoro::Task<void> {
        const auto* c = emit.state().activeCheque();
        const int next = emit.state().selectedItemIndex + 1;
        // The selection stops at the last line and does not wrap: with 3 lines and index 2, next
        // is 3 and nothing is emitted. The handler for the previous line stops at 0 in the same
        // way.
        if (c && next < c->items.size()) emit(emit.state().copyWithTransients({.selectedItemIndex = next}));
        co_return;
    });
    on<SelectPreviousProductEvent>([](SelectPreviousProductEvent, Emitter emit) -> QCoro::Task<void> {
        const auto* c = emit.state().activeCheque();
        const int previous = emit.state().selectedItemIndex - 1;
        if (c && !c->items.isEmpty() && previous >= 0) emit(emit.state().copyWithTransients({.selectedItemIndex = previous}));
        co_return;
    });
    on<IncrementQuantityEvent>([this](IncrementQuantityEvent e, Emitter emit) { return onIncrement(e, emit); });
    on<DecrementQuantityEvent>([this](DecrementQuantityEvent e, Emitter emit) { return onDecrement(e, emit); });
    on<UpdateQuantityEvent>([this](UpdateQuantityEvent e, Emitter emit) { return onUpdateQuantity(std::move(e), emit); });
    on<AddProductByBarcodeEvent>([this](AddProductByBarcodeEvent e, Emitter emit) { return onAddByBarcode(std::move(e), emit); });
    on<DeleteChequeEvent>([this](DeleteChequeEvent e, Emitter emit) { return onDeleteCheque(e, emit); });
    on<DeleteItemPopupEvent>([](DeleteItemPopupEvent, Emitter emit) -> QCoro::Task<void> {
        // The action goes out as a pulse: a state that carries it, then one that names no change,
        // so that the same action can be asked for again later.
        emit(emit.state().copyWithTransients({.action = GrocceryAction::deleteProduct}));
        emit(emit.state().copyWithTransients({}));
        co_return;
    });
    on<DeleteItemFromChequeEvent>([this](DeleteItemFromChequeEvent e, Emitter emit) { return onDeleteLine(e, emit); });
    on<OpenProductCardEvent>([](OpenProductCardEvent, Emitter emit) -> QCoro::Task<void> {
        emit(emit.state().copyWithTransients({.action = GrocceryAction::openProductCard}));
        emit(emit.state().copyWithTransients({}));
        co_return;
    });
    on<SetQuantityErrorEvent>([](SetQuantityErrorEvent e, Emitter emit) -> QCoro::Task<void> {
        // Marks are kept by product id alone; the cheque and line index in the event are not used.
        // ClearQuantityErrorEvent removes the mark again.
        auto marks = emit.state().quantityErrorProducts;
        marks.insert(e.productId, true);
        emit(emit.state().copyWithTransients({.quantityErrorProducts = std::move(marks)}));
        co_return;
    });
    on<ClearQuantityErrorEvent>([](ClearQuantityErrorEvent e, Emitter emit) -> QCoro::Task<void> {
        auto marks = emit.state().quantityErrorProducts;
        marks.remove(e.productId);
        emit(emit.state().copyWithTransients({.quantityErrorProducts = std::move(marks)}));
        co_return;
    });
    on<SaleSessionChangedEvent>([](SaleSessionChangedEvent e, Emitter emit) -> QCoro::Task<void> {
        // A plain copy with three fields replaced. Open cheques, permissions and settings stay, so
        // a change of session data does not disturb a sale in progress.
        auto next = emit.state();
        next.user = std::move(e.user);
        next.shop = std::move(e.shop);
        next.cashBoxes = std::move(e.cashBoxes);
        emit(std::move(next));
        co_return;
    });
    on<SaveNoteEvent>([](SaveNoteEvent e, Emitter emit) -> QCoro::Task<void> {
        // The pointer leads into the current state, so the changed cheque is built from it before
        // the emit replaces that state.
        const auto* c = emit.state().activeCheque();
        if (!c) co_return;
        auto next = copyWithDiscount(*c, {.note = e.note});
        emit(emit.state().copyWithTransients({.cheques = withCheque(emit.state().cheques, next)}));
    });
    on<AddClientEvent>([](AddClientEvent e, Emitter emit) -> QCoro::Task<void> {
        const auto* c = emit.state().activeCheque();
        if (!c) co_return;
        auto next = copyWithDiscount(*c, {.customer = e.client});
        emit(emit.state().copyWithTransients({.cheques = withCheque(emit.state().cheques, next), .selectedItemIndex = 0}));
    });
    on<RemoveClientEvent>([](RemoveClientEvent, Emitter emit) -> QCoro::Task<void> {
        const auto* c = emit.state().activeCheque();
        if (!c) co_return;
        // An empty customer is passed on purpose: a field that is left out of the changes keeps
        // its value, so leaving it out would not remove the client.
        auto next = copyWithDiscount(*c, {.customer = CustomerEntity{}});
        emit(emit.state().copyWithTransients({.cheques = withCheque(emit.state().cheques, next), .selectedItemIndex = 0}));
    });
}

// Takes no emitter and lets failures through. Its callers wrap it in emit.await, tell cancellation
// from failure and choose the error to show.
QCoro::Task<sale::SaleOrderEntity> GrocceryBloc::createOrderForCheque() {
    // The cheque's order is made on the cash box in use, inside the open shift.
    QString shop = setting(QStringLiteral("currentShopId"));
    // The stored shop wins; the user's own current shop is used only when no shop is stored.
    if (shop.isEmpty() && state().user) shop = state().user->currentShopId.value_or(QString());
    auto creating = deps_.sales->createOrder(currentCashboxId(), setting(QStringLiteral("historyId")), shop);
    co_return co_await std::move(creating);
}

QCoro::Task<void> GrocceryBloc::onCreateCheque(CreateChequeEvent, Emitter emit) {
    const auto& cheques = emit.state().cheques;
    // Only the last tab is looked at. If it is still empty it is shown again instead of making
    // another order: with three tabs and an empty third one, the event switches to index 2.
    if (!cheques.isEmpty() && cheques.back().isEmptyCart()) {
        add(SwitchChequeEvent{int(cheques.size()) - 1});
        co_return;
    }
    sale::SaleOrderEntity order;
    try {
        auto creating = createOrderForCheque();
        order = co_await emit.await(std::move(creating));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        emit(withCartSettled(emit.state().copyWithTransients({.error = GrocceryError::orderCannotCreate})));
        co_return;
    }
    // The tabs are read again because others may have been opened or closed while the order was
    // being made. The new cheque goes to the end and becomes the active one.
    auto next = emit.state().cheques;
    next.push_back(chequeForOrder(order));
    const int index = int(next.size()) - 1;
    emit(withCartSettled(emit.state().copyWithTransients({.activeChequeIndex = index, .cheques = std::move(next), .selectedItemIndex = 0})));
}

QCoro::Task<void> GrocceryBloc::onDeleteCheque(DeleteChequeEvent event, Emitter emit) {
    // Must come before closeCheque, which asks for the favourites again at its end; that reload
    // should not work from figures older than this sale.
    if (event.afterSale && deps_.bookmarks) deps_.bookmarks->invalidateLastSoldCache();
    const auto* active = emit.state().activeCheque();
    // Without an id in the event the active cheque is meant. The id is copied because the state it
    // comes from may be replaced while closeCheque waits.
    const QString chequeId = event.chequeId.value_or(active ? active->chequeId : QString());
    // A paid cheque's invoices were settled by its payment.
    if (!event.afterSale) letGoOfInvoices(chequeId);
    auto closing = closeCheque(chequeId, emit);
    co_await std::move(closing);
}

// Shared way of closing a tab. Each way out asks for the favourites again, since closing a cheque
// frees the stock its lines had taken.
QCoro::Task<void> GrocceryBloc::closeCheque(QString chequeId, Emitter emit) {
    const auto& s = emit.state();
    const int index = s.chequeIndexOf(chequeId);
    // The screen is not left without a cheque: the old one stays until the new order exists, and
    // stays for good if making the order fails.
    if (s.cheques.size() <= 1) {
        // The last tab is replaced by a fresh cheque with a new order.
        sale::SaleOrderEntity order;
        try {
            auto creating = createOrderForCheque();
            order = co_await emit.await(std::move(creating));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            reportError(std::current_exception());
            emit(emit.state().copyWithTransients({.error = GrocceryError::orderCannotCreate}));
            add(GetBookmarkedProdcutsEvent{});
            co_return;
        }
        emit(emit.state().copyWithTransients({.activeChequeIndex = 0,
                                              .cheques = QList<GroceryChequeEntity>{chequeForOrder(order)},
                                              .searchItems = QList<SaleProductEntity>{},
                                              .searchedQuery = QString(),
                                              .selectedItemIndex = 0}));
    } else if (index >= 0) {
        auto next = s.cheques;
        next.removeAt(index);
        int active = s.activeChequeIndex;
        // Closing a tab at or before the active one moves the active index down by one. With A, B,
        // C and C active, closing A gives 1, which is still C; closing C gives 1, which is B.
        // Closing a tab after the active one leaves the index alone.
        if (index <= active) active = std::max(0, active - 1);
        emit(emit.state().copyWithTransients(
            {.activeChequeIndex = active, .cheques = std::move(next), .searchItems = QList<SaleProductEntity>{}, .searchedQuery = QString(), .selectedItemIndex = 0}));
    }
    add(GetBookmarkedProdcutsEvent{});
}

// Checks run in a fixed order: cheque type, exchange right, stock, marking codes, and only then is
// a line added or grown. Each refusal returns before the lines are touched. There is no wait in
// here, so the snapshot s stays valid up to the handler's own emits.
QCoro::Task<void> GrocceryBloc::onAddProduct(AddProductEvent event, Emitter emit) {
    const GrocceryState s = emit.state();
    const auto* active = s.activeCheque();
    if (!active) co_return;
    const GroceryChequeEntity cheque = *active;
    const SaleProductEntity product = event.product.product.value_or(SaleProductEntity{});
    if (cheque.saleType == SaleType::postponeSale) {
        emit(s.copyWithTransients({.error = GrocceryError::postponeCannotEdit}));
        co_return;
    }
    // A cheque that is not a plain sale takes new products only if it allows an exchange. The
    // error tells a parent paid in full by the named payment method from other reasons.
    if (cheque.saleType != SaleType::sale && !cheque.canExchange) {
        emit(s.copyWithTransients(
            {.error = cheque.parentFullyPaidByTovixPay ? GrocceryError::tovixPayExchangeNotAllowed : GrocceryError::cannotExchange}));
        co_return;
    }
    int existing = -1;
    // A line is recognised by its id. A match makes the product grow that line instead of adding a
    // second one.
    for (int i = 0; i < cheque.items.size(); ++i) {
        if (cheque.items[i].id == event.product.id) {
            existing = i;
            break;
        }
    }
    const bool negativeAllowed = allowNegativeBalance();
    // Shared by the stock check and the check for an empty quantity. For a favourite it also marks
    // the product; the index 0 is only a filler, as the mark is kept by product id.
    auto refuseStock = [&] {
        emit(s.copyWithTransients({.error = GrocceryError::quantityExceeded, .errorProduct = product}));
        if (event.fromBookmarked && product.id && !product.id->isEmpty()) add(SetQuantityErrorEvent{*product.id, cheque.chequeId, 0});
    };
    if (isStockExceeded(s, product, negativeAllowed)) {
        refuseStock();
        co_return;
    }
    SaleOrderItemEntity line = event.product;
    if (event.markingCodes) line.markingCodes = QList<QString>(event.markingCodes->begin(), event.markingCodes->end());
    // Codes already on the line are handed to the marking step, so that whoever collects the next
    // code knows which ones were used.
    const QList<QString> seeds = existing >= 0 ? cheque.items[existing].markingCodes.value_or(QList<QString>{}) : QList<QString>{};
    // A marked product waits for its codes when EPOS is on, or when its line already has some,
    // since a line must not mix units with and without codes. It is not added now: it is put in
    // pendingMarking, and a later event has to bring the codes. Units that can be split are
    // refused here.
    if ((s.eposEnabled || !seeds.isEmpty()) && product.isMarked == true && !hasCodes(line.markingCodes)) {
        const auto unit = product.measurementUnit ? product.measurementUnit->shortName : std::nullopt;
        if (SumInputUnits::isScalableUnit(unit)) {
            emit(s.copyWithTransients({.error = GrocceryError::markingNotSupportedForScalable}));
        } else {
            emit(s.copyWithTransients({.pendingMarking = GroceryPendingMarkingEntity{line, cheque.chequeId, QStringList(seeds.begin(), seeds.end())}}));
        }
        emit(emit.state().copyWithTransients({}));
        co_return;
    }
    QList<SaleOrderItemEntity> lines = cheque.items;
    if (existing < 0) {
        const double quantity = event.byValue ? *event.byValue : cartNum(line.measurementValue);
        // A line never starts at nothing: that is the stock running out.
        if (quantity <= 0) {
            refuseStock();
            co_return;
        }
        line.measurementValue = quantity;
        lines.prepend(line);
    } else {
        // The line is taken out and put back at the top, so the most recent product comes first
        // and selecting index 0 below points at it.
        SaleOrderItemEntity grown = lines.takeAt(existing);
        const double q = cartNum(grown.measurementValue);
        double next = q + 1;
        if (!isStockExemptType(product.productTypeId)) {
            const double step = event.byValue.value_or(1);
            const double left = grocery::availableAfterCartItem(s, product);
            // Less than one unit left: the line takes what is left, no more.
            next = (left >= 1 || negativeAllowed) ? q + step : q + std::min(step, left);
        }
        grown.measurementValue = next;
        // The incoming list replaces the old one and is not appended to it, so it has to include
        // the codes the line had before.
        if (hasCodes(line.markingCodes)) grown.markingCodes = line.markingCodes;
        lines.prepend(grown);
    }
    const auto updated = copyWithDiscount(cheque, {.items = lines});
    emit(emit.state().copyWithTransients({.action = GrocceryAction::productAdded,
                                          .cheques = withCheque(emit.state().cheques, updated),
                                          .searchItems = QList<SaleProductEntity>{},
                                          .searchedQuery = QString(),
                                          .selectedItemIndex = 0}));
    // A changed amount can push the cheque's discount past its limit, so the discount is checked
    // again in an event of its own. Cheques without a discount skip this.
    if (updated.discountType != DiscountType::none) add(RevalidateChequeDiscountEvent{updated.chequeId});
}

// Looks the code up as an ordinary barcode and, if it has the form of a scale label, also by the
// product number inside it. The lookups share one catch: if any of them fails, the failure is
// reported and nothing is added.
QCoro::Task<void> GrocceryBloc::onAddByBarcode(AddProductByBarcodeEvent event, Emitter emit) {
    const QString code = event.barcode;
    // A blank code is no scan.
    if (code.trimmed().isEmpty()) co_return;
    const QString shop = setting(QStringLiteral("currentShopId"));
    QList<SaleProductEntity> matches;
    ApplicationEntity scales;
    std::optional<SaleProductEntity> weighed;
    const ScaleInfo info = SaleHelpers::getScaleInfosFromScaleBarcode(code);
    try {
        auto finding = deps_.lookup->getByAnyBarcode(code, shop);
        matches = co_await emit.await(std::move(finding));
        auto reading = deps_.lookup->getApplication(sale::kScalesApplicationId);
        scales = co_await emit.await(std::move(reading));
        // The scale lookup needs both a scale code and an active scales application. Otherwise
        // weighed stays empty and the code is treated as a plain barcode.
        if (info.isScaleBarcode && scales.isCompanyStatusActive) {
            auto byCode = deps_.grocery->getByScaleCode(info.plu);
            weighed = co_await emit.await(std::move(byCode));
        }
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        co_return;
    }
    const bool negativeAllowed = allowNegativeBalance();
    QList<SaleProductEntity> sellable;
    for (const auto& p : matches) {
        // Products without stock are left out of the choice, except those whose type is exempt or
        // when a negative balance is allowed. A missing stock figure counts as 0.
        if (negativeAllowed || isStockExemptType(p.productTypeId) || p.totalActiveMeasurementValue.value_or(0) > 0) sellable.push_back(p);
    }
    auto chooseAmong = [&](const QList<SaleProductEntity>& found) {
        if (found.size() >= 2) {
            emitDuplicates(emit, found);
        } else if (found.size() == 1) {
            addProductToCart(found.front(), 1.0, std::nullopt);
        } else {
            // Gets the unfiltered matches: nothing can be sold, but the cashier should still learn
            // whether the product is out of stock or unknown.
            emitNoStockOrNotExisting(emit, matches, code);
        }
    };
    if (info.isScaleBarcode && scales.isCompanyStatusActive && weighed) {
        const double quantity = info.quantity.toDouble();
        QList<SaleProductEntity> others;
        for (const auto& p : sellable) {
            // The weighed product may also be found by its barcode; it is left out here so that it
            // does not appear twice in the choice.
            if (p.id != weighed->id) others.push_back(p);
        }
        // The code fits other products as well, so the cashier decides. The weighed product goes
        // last and carries the quantity from the label, so that the weight is not lost in the
        // choice.
        if (!others.isEmpty()) {
            auto last = *weighed;
            last.measurementValue = quantity;
            others.push_back(last);
            emitDuplicates(emit, others);
        } else {
            // The weighed quantity is passed as the available amount too, in place of the
            // product's own stock figure.
            addProductToCart(*weighed, quantity, quantity);
        }
        co_return;
    }
    chooseAmong(sellable);
}

// The quantity goes into the line and also into the event. A new line starts with it and an
// existing one grows by it: a label of 0.35 scanned twice gives 0.70, as long as at least one unit
// is left in stock.
void GrocceryBloc::addProductToCart(const SaleProductEntity& product, std::optional<double> quantity, std::optional<double> available) {
    const double q = quantity.value_or(1);
    const auto line = toCartProduct(product, available.value_or(product.totalActiveMeasurementValue.value_or(0)), q,
                                    state().wholeSaleEnabled);
    add(AddProductEvent{line, state().activeChequeIndex, true, q, std::nullopt});
}

void GrocceryBloc::emitDuplicates(const Emitter& emit, QList<SaleProductEntity> products) {
    emit(emit.state().copyWithTransients({.error = GrocceryError::duplicateProducts, .productsWithSameBarcode = std::move(products)}));
}

void GrocceryBloc::emitNoStockOrNotExisting(const Emitter& emit, const QList<SaleProductEntity>& all, const QString& code) {
    if (all.size() >= 2) {
        emitDuplicates(emit, all);
    } else if (all.size() == 1) {
        // A single match without stock still goes through onAddProduct, whose stock check refuses
        // it with the product named in the error.
        addProductToCart(all.front(), 1.0, std::nullopt);
    } else {
        emitNotExisting(emit, code);
    }
}

void GrocceryBloc::emitNotExisting(const Emitter& emit, const QString& code) {
    const auto& s = emit.state();
    const bool online = !deps_.storage || deps_.storage->internetConnection();
    // Creating the product is offered only with the feature flag and GS1 on. Then the right to
    // create products is enough by itself; the right to edit them counts only while online and
    // with multiple barcodes enabled. The flag function is tested first because calling an empty
    // std::function throws.
    const bool offered = deps_.quickCreateProductEnabled && deps_.quickCreateProductEnabled() && s.gs1Enabled &&
                         (isActive(s.permissions, QStringLiteral("product-create")) ||
                          (online && isActive(s.permissions, QStringLiteral("product-edit")) && s.multipleBarcodesEnabled));
    GrocceryChanges c;
    c.error = GrocceryError::notExistingProduct;
    // The error is shown in either case; the barcode is added only when the cashier may create the
    // product from it.
    if (offered) c.createProductBarcode = code;
    emit(s.copyWithTransients(std::move(c)));
}

void GrocceryBloc::addBookmarkedProductToCart(const SaleProductEntity& product) {
    const double stock = product.totalActiveMeasurementValue.value_or(0);
    double quantity = 1;
    // Less than a unit in stock: the line asks for what is left; services and kits are never
    // bounded by stock.
    if (stock < 1 && !isStockExemptType(product.productTypeId) && !allowNegativeBalance()) quantity = stock;
    const auto line = toCartProduct(product, stock, quantity, state().wholeSaleEnabled);
    // No explicit quantity is sent, so an existing line grows by one unit within the stock, while
    // a new one starts with the quantity set in the line.
    add(AddProductEvent{line, state().activeChequeIndex, true, std::nullopt, std::nullopt});
}

QCoro::Task<void> GrocceryBloc::onIncrement(IncrementQuantityEvent event, Emitter emit) {
    const GrocceryState s = emit.state();
    const auto* active = s.activeCheque();
    if (!active) co_return;
    if (active->saleType == SaleType::postponeSale) {
        emit(s.copyWithTransients({.error = GrocceryError::postponeCannotEdit}));
        co_return;
    }
    if (event.productIndex < 0 || event.productIndex >= active->items.size()) co_return;
    auto lines = active->items;
    SaleOrderItemEntity line = lines[event.productIndex];
    // The number of units on a line with marking codes is tied to its codes, so the plus key
    // leaves it alone; onDecrement does the same.
    if (hasCodes(line.markingCodes)) co_return;
    const SaleProductEntity product = line.product.value_or(SaleProductEntity{});
    const double q = cartNum(line.measurementValue);
    double next = q + 1;
    bool exceeded = false;
    if (!isStockExemptType(product.productTypeId)) {
        // The amount left already excludes what this line holds, so q is added back. With 5 in
        // stock, 3 on this line and 1 on another cheque, 1 is left and the limit is 4: the first
        // press gives 4, the next one is cut to 4 and shows the error.
        const double limit = grocery::availableAfterCartItem(s, product) + q;
        if (!allowNegativeBalance() && q + 1 > limit) {
            exceeded = true;
            next = limit;
        }
    }
    line.measurementValue = next;
    // The quantity no longer follows from a sum the cashier typed, so the record of that sum is
    // cleared.
    line.isSumInput = false;
    line.enteredSum = 0;
    lines[event.productIndex] = line;
    if (exceeded) {
        emit(s.copyWithTransients({.error = GrocceryError::quantityExceeded}));
        if (product.id && !product.id->isEmpty()) add(SetQuantityErrorEvent{*product.id, active->chequeId, event.productIndex});
    }
    const auto updated = copyWithDiscount(*active, {.items = lines});
    emit(emit.state().copyWithTransients({.cheques = withCheque(emit.state().cheques, updated)}));
    if (updated.discountType != DiscountType::none) add(RevalidateChequeDiscountEvent{updated.chequeId});
}

QCoro::Task<void> GrocceryBloc::onDecrement(DecrementQuantityEvent event, Emitter emit) {
    const GrocceryState s = emit.state();
    const auto* active = s.activeCheque();
    if (!active) co_return;
    if (active->saleType == SaleType::postponeSale) {
        emit(s.copyWithTransients({.error = GrocceryError::postponeCannotEdit}));
        co_return;
    }
    if (event.productIndex < 0 || event.productIndex >= active->items.size()) co_return;
    auto lines = active->items;
    SaleOrderItemEntity line = lines[event.productIndex];
    if (hasCodes(line.markingCodes)) co_return;
    const double q = cartNum(line.measurementValue);
    // A step that would reach 0 or less is not taken: 1.5 becomes 0.5, but 1 and 0.5 stay as they
    // are. Removing a line is left to onDeleteLine.
    line.measurementValue = q - 1 > 0 ? q - 1 : q;
    line.isSumInput = false;
    line.enteredSum = 0;
    lines[event.productIndex] = line;
    const auto updated = copyWithDiscount(*active, {.items = lines});
    emit(s.copyWithTransients({.cheques = withCheque(s.cheques, updated)}));
}

QCoro::Task<void> GrocceryBloc::onUpdateQuantity(UpdateQuantityEvent event, Emitter emit) {
    const GrocceryState s = emit.state();
    // The cheque is found by its id, not by the active tab, so a quantity entered in a sheet
    // reaches the right cheque even after a switch of tabs.
    const int index = s.chequeIndexOf(event.chequeId);
    if (index < 0) co_return;
    const GroceryChequeEntity cheque = s.cheques[index];
    if (cheque.saleType == SaleType::postponeSale) {
        emit(s.copyWithTransients({.error = GrocceryError::postponeCannotEdit}));
        co_return;
    }
    if (event.productIndex < 0 || event.productIndex >= cheque.items.size()) co_return;
    auto lines = cheque.items;
    SaleOrderItemEntity line = lines[event.productIndex];
    const SaleProductEntity product = line.product.value_or(SaleProductEntity{});
    const bool free = isStockExemptType(product.productTypeId) || allowNegativeBalance();
    // The line's own quantity is added back, as in onIncrement. For exempt products, or with a
    // negative balance allowed, the limit equals the request and cannot be exceeded.
    const double limit = free ? event.quantity : grocery::availableAfterCartItem(s, product) + cartNum(line.measurementValue);
    const bool exceeded = !free && event.quantity > limit;
    const double quantity = exceeded ? limit : event.quantity;
    if (exceeded) {
        emit(s.copyWithTransients({.error = GrocceryError::quantityExceeded}));
        // A quantity cut to the stock would no longer fit the list of codes that came with it, so
        // the whole change is dropped. Without codes the cut quantity is used.
        if (event.markingCodes) co_return;
    }
    // A line never holds nothing: a quantity of 0 or less leaves it as it was.
    if (quantity <= 0) co_return;
    // A quantity worked out from a sum keeps its full precision; one entered directly goes through
    // roundUp with 6 places.
    const double stored = event.isSumInput ? quantity : roundUp(quantity, 6);
    line.measurementValue = stored;
    // A free price line stores its total, so it has to follow the quantity: 1200 at 2.5 gives
    // 3000. The stored quantity is used, not the requested one.
    if (line.freePrice == true) line.totalPrice = cartNum(line.freePriceValue) * stored;
    line.isSumInput = event.isSumInput;
    line.enteredSum = event.enteredSum;
    if (event.markingCodes) line.markingCodes = QList<QString>(event.markingCodes->begin(), event.markingCodes->end());
    lines[event.productIndex] = line;
    const auto updated = copyWithDiscount(cheque, {.items = lines});
    emit(emit.state().copyWithTransients({.cheques = withCheque(emit.state().cheques, updated)}));
    if (updated.discountType != DiscountType::none) add(RevalidateChequeDiscountEvent{updated.chequeId});
}

QCoro::Task<void> GrocceryBloc::onDeleteLine(DeleteItemFromChequeEvent, Emitter emit) {
    const GrocceryState s = emit.state();
    const auto* active = s.activeCheque();
    if (!active) co_return;
    if (active->saleType == SaleType::postponeSale) {
        emit(s.copyWithTransients({.error = GrocceryError::postponeCannotEdit}));
        co_return;
    }
    // The line to delete is the selected one at this moment; the event itself names none. An index
    // past the end, as in an empty cheque, does nothing.
    const int index = s.selectedItemIndex;
    if (index < 0 || index >= active->items.size()) co_return;
    auto lines = active->items;
    lines.removeAt(index);
    const auto updated = copyWithDiscount(*active, {.items = lines});
    // The selection moves to the line above: deleting index 2 selects 1, and deleting index 0
    // keeps 0. A cheque that loses its last line stays open as an empty tab, which onCreateCheque
    // can use again if it is the last one.
    emit(s.copyWithTransients({.cheques = withCheque(s.cheques, updated), .selectedItemIndex = std::max(0, index - 1)}));
}

}  // namespace tovix::grocery
