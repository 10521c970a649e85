// The cart side of the sale controller: scans, lines, line and receipt discounts, sellers and
// returns. Every handler here runs inside the cart chain (one at a time, in arrival order).

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc_internal.h"
#include "features/shared/gcc_workarounds.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/helpers/sale_helpers.h"
#include "features/sale/data/datasources/sale_db_client.h"

#include <cmath>

namespace tovix::sale {

using namespace sale_bloc_detail;

// Callers wait here for the same chain the cart handlers run in, so work still queued counts as
// unsettled, including the receipt discount that onAddItem queues after a line is stored.
QCoro::Task<void> SaleBloc::cartSettled() {
    // The chain, not the controller, is kept: the controller may close meanwhile.
    auto chain = cartChain_;
    auto settling = chain->settle();
    co_await std::move(settling);
}

// ---- adding by barcode ----

QCoro::Task<void> SaleBloc::onAddByBarcode(AddByBarcode event, Emitter emit) {
    // The scan goes through ever wider lookups: main, additional and scale codes first, then any
    // barcode, then the offer to create the product. Two or more matches at either stage are
    // handed to the cashier to choose from, and exactly one is added through onAddItem. A blank
    // code ends here without touching the state.
    const QString code = event.barcode;
    if (code.trimmed().isEmpty()) co_return;
    std::exception_ptr failure;
    try {
        const SaleState& st = emit.state();
        const QString shopId = st.user.currentShopId.value_or(QString());
        const QString orderId = st.order.orderId.value_or(QString());

        auto lookup = deps_.lookup->scanBarcode(code, orderId, shopId);
        const SaleBarcodeScan scan = co_await emit.await(std::move(lookup));
        const QList<SaleProductEntity>& mainList = scan.all;
        const bool scalesActive = scan.scalesActive;
        const ScaleInfo reading = tovix::SaleHelpers::getScaleInfosFromScaleBarcode(code);
        const double readQuantity = reading.quantity.toDouble();
        // The weight read from the code counts only when the lookup found nothing, or found a
        // single product that has a scale PLU of 1 or more. Otherwise an ordinary product whose
        // barcode merely looks like a scale code would be added by a false weight.
        const bool useScaleQuantity = mainList.isEmpty() || (mainList.size() == 1 && mainList.first().scalePlu.value_or(0) >= 1);

        QList<SaleProductEntity> candidates;
        // One product can be found by its scale code, main code and additional code at once.
        // Keeping each id once stops it from counting as two candidates, which would open the
        // same-barcode choice for a single product.
        auto appendNew = [&candidates](const QList<SaleProductEntity>& products) {
            for (const auto& p : products) {
                const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const SaleProductEntity& c) { return c.id == p.id; });
                if (!seen) candidates.append(p);
            }
        };
        std::optional<SaleScanResult> scaleHit;
        // The scale lookup runs first so that its product leads the candidates. It needs both a
        // code that reads as a scale barcode and scales that are active; otherwise scaleHit stays
        // empty and the later branch decides the quantity.
        if (reading.isScaleBarcode && scalesActive) {
            auto scaleLookup = deps_.lookup->searchByScaleCode(orderId, reading.plu, readQuantity, shopId);
            scaleHit = co_await emit.await(std::move(scaleLookup));
            appendNew(scaleHit->products);
        }
        const SaleScanResult& byMain = scan.byMain;
        const SaleScanResult& byAdditional = scan.byAdditional;
        appendNew(byMain.products);
        appendNew(byAdditional.products);

        auto sameBarcode = [&emit](QList<SaleProductEntity> products) {
            auto s = emit.state();
            s.orderActionStatus = SubmissionStatus::failure;
            s.hasProductsWithSameBarcode = true;
            s.productsWithSameBarcode = std::move(products);
            emit(std::move(s));
        };

        if (candidates.size() >= 2) {
            sameBarcode(candidates);
            co_return;
        }
        if (candidates.size() == 1) {
            // With a single candidate and a scale match, that candidate is the scale's product, so
            // the scale's own line is used in place of those from the barcode scan.
            if (scaleHit && !scaleHit->products.isEmpty()) {
                const SaleOrderItemEntity line = scaleHit->item.value_or(SaleOrderItemEntity{});
                const QString productId = line.productId.value_or(QString());
                AddItemEvent add;
                add.productId = productId;
                // onAddItem takes the new total of the line, not the increment. With 1.2 already
                // on the line and 0.35 read from the code, 1.55 is passed; a product not yet in
                // the cart starts from zero.
                add.measurementValue = num(line.measurementValue) + readQuantity;
                add.availableAmount = num(availableAmounts_.value(productId));
                add.freePrice = line.freePrice;
                if (line.price) add.price = line.price->toDouble();
                add.sortByLastAdd = true;
                // The line is added by a direct call, within the current step of the cart chain.
                // Sent as an event, it would wait behind scans already queued, and the next scan
                // of the same product would compute its quantity from the old line.
                auto adding = onAddItem(add, emit);  // named: see async.h
                co_await std::move(adding);
                co_return;
            }
            // A match by main barcode takes precedence over one by additional barcode when the
            // line to raise is chosen.
            const SaleOrderItemEntity line = (!byMain.products.isEmpty() ? byMain.item : byAdditional.item).value_or(SaleOrderItemEntity{});
            const QString productId = line.productId.value_or(QString());
            const auto* stored = emit.state().order.items.find(productId);
            const bool hasCodes = stored && stored->markingCodes && !stored->markingCodes->isEmpty();
            const bool isMarked = line.product && line.product->isMarked.value_or(false);
            // A marked product is not added by its plain barcode when EPOS is on or when its line
            // already holds marking codes. The product is put in the state instead, and the line
            // keeps its quantity.
            if ((emit.state().eposEnabled || hasCodes) && isMarked) {
                auto s = emit.state();
                s.errorMessage = QStringLiteral("marked_product");
                s.markedProduct = candidates.first();
                emit(s);
                // The error is raised in one state and removed in the next, so it acts as a
                // signal: a second scan of a marked product changes the message again instead of
                // leaving it the same. markedProduct stays set.
                s.errorMessage.clear();
                emit(std::move(s));
                co_return;
            }
            AddItemEvent add;
            add.productId = productId;
            // An ordinary scan adds one: 2 on the line becomes 3. A scale code whose weight counts
            // adds the weight instead, so 2 with a reading of 0.5 becomes 2.5.
            add.measurementValue = num(line.measurementValue) + ((reading.isScaleBarcode && useScaleQuantity) ? readQuantity : 1.0);
            add.availableAmount = num(availableAmounts_.value(productId));
            if (line.product) add.isMarked = line.product->isMarked;
            add.freePrice = line.freePrice;
            if (line.price) add.price = line.price->toDouble();
            add.sortByLastAdd = true;
            auto adding = onAddItem(add, emit);  // named: see async.h
            co_await std::move(adding);
            co_return;
        }

        // Reached only when no candidate was found above. This lookup is not given the order, so
        // the quantity already in the cart has to come from the state's own line below.
        auto anyLookup = deps_.lookup->getByAnyBarcode(code, shopId);
        const QList<SaleProductEntity> anyList = co_await emit.await(std::move(anyLookup));
        if (anyList.size() >= 2) {
            sameBarcode(anyList);
            co_return;
        }
        if (anyList.size() == 1) {
            const auto& product = anyList.first();
            const QString productId = product.id.value_or(QString());
            const auto* stored = emit.state().order.items.find(productId);
            AddItemEvent add;
            add.productId = productId;
            // A stored line of 4 becomes 5, and a product without a line starts at 1.
            add.measurementValue = (stored ? num(stored->measurementValue) : 0.0) + 1.0;
            add.availableAmount = product.totalActiveMeasurementValue.value_or(0);
            add.isMarked = product.isMarked;
            add.sortByLastAdd = true;
            auto adding = onAddItem(add, emit);  // named: see async.h
            co_await std::move(adding);
            co_return;
        }

        const SaleState& now = emit.state();
        const bool canCreate = tovix::isActive(now.permissions, QStringLiteral("product-create"));
        const bool online = deps_.storage ? deps_.storage->internetConnection() : true;
        // Linking the code to an existing product needs the edit permission, several barcodes per
        // product and a connection. Without a storage object the till counts as online.
        const bool canLink = tovix::isActive(now.permissions, QStringLiteral("product-edit")) && now.multipleBarcodesEnabled && online;
        const bool quickCreate = deps_.quickCreateProductEnabled && deps_.quickCreateProductEnabled();
        auto s = now;
        s.orderActionStatus = SubmissionStatus::failure;
        // Offering creation takes the feature flag, GS1 and at least one of the two rights, to
        // create or to link. If one of these is lacking, the cashier gets the plain "does not
        // exist" message. Both outcomes carry the failure status.
        if (quickCreate && now.gs1Enabled && (canCreate || canLink)) {
            s.createProductBarcode = code;
        } else {
            s.errorMessage = tovix::tr(QStringLiteral("PRODUCT_DOES_NOT_EXIST_IN_CATALOG"));
        }
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation must pass through untouched. Caught by the general handler below, it would
        // be treated as a failed scan.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The emitter may have finished while the lookup was running, and then there is no state left
    // to report the error in.
    if (emit.isDone()) co_return;
    Log::e(QStringLiteral("add by barcode error"), failure);
    auto s = emit.state();
    s.orderActionStatus = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(failure);
    emit(std::move(s));
}

// ---- adding and clearing lines ----

QCoro::Task<void> SaleBloc::onAddItem(AddItemEvent event, Emitter emit) {
    {
        auto s = emit.state();
        s.orderActionStatus = SubmissionStatus::inProgress;
        emit(std::move(s));
    }
    // Recorded before any await because the whole map goes to the store with the write, and later
    // scans read the amount back from it.
    availableAmounts_[event.productId] = event.availableAmount;
    const bool allowNegative = deps_.storage ? deps_.storage->allowNegativeBalance() : false;
    Log::d(QStringLiteral("_onAddItem: productId=%1, measurementValue=%2, availableAmount=%3, allowNegativeBalance=%4")
               .arg(event.productId)
               .arg(event.measurementValue)
               .arg(event.availableAmount)
               .arg(allowNegative ? QStringLiteral("true") : QStringLiteral("false")));
    std::exception_ptr failure;
    try {
        std::optional<double> price = event.price;
        std::optional<DiscountLimitNotice> pending;
        const bool freePrice = event.freePrice.value_or(false);
        // Only a free price above zero is checked against the limits. A refusal ends the add
        // before anything is stored, while a clamp lets it go on with the allowed price.
        if (freePrice && price && *price > 0) {
            auto checking = checkFreePrice(event.productId, *price, emit);
            const DiscountLimitDecision decision = co_await emit.await(std::move(checking));
            if (const auto* refused = std::get_if<DiscountRejected>(&decision)) {
                auto s = emit.state();
                // A refused price is not a failed action: the status leaves inProgress as success,
                // and the notice alone tells the cashier why no line appeared.
                s.orderActionStatus = SubmissionStatus::success;
                s.discountLimitNotice = newDiscountLimitNotice(refused->violation, refused->productNames);
                emit(std::move(s));
                co_return;
            }
            if (const auto* cut = std::get_if<DiscountClamped>(&decision)) {
                price = cut->value;
                // The notice is held back until the store has accepted the line, so that the
                // cashier is not told of a cut price that was never written.
                pending = newDiscountLimitNotice(DiscountLimitViolation::maxDiscountExceeded, cut->productNames);
            }
        }
        const SaleState& st = emit.state();
        const auto* existing = st.order.items.find(event.productId);
        // A line already in the cart keeps the price mode it was sold with. The screen's wholesale
        // switch decides only for new lines, or for lines that never recorded a mode.
        const bool wholesale = existing && existing->usedWholesalePrice ? *existing->usedWholesalePrice : st.wholesaleSwitch;
        // The line goes to the seller chosen on the screen, else to the signed-in user from
        // storage.
        QString sellerId = st.selectedSeller.id.value_or(QString());
        if (!st.selectedSeller.id) sellerId = deps_.storage ? deps_.storage->userId() : QString();
        const QString orderId = st.order.orderId.value_or(QString());
        auto adding = deps_.sales->addItem(allowNegative, event.codes.value_or(QStringList()), event.measurementValue, orderId, price,
                                           availableAmounts_, event.productId, sellerId, freePrice, wholesale);
        const SaleOrderEntity answer = co_await emit.await(std::move(adding));
        Log::d(QStringLiteral("_onAddItem success: items.length=%1").arg(answer.items.size()));

        // A line with a free price and a receipt discount do not stand together: the discount is
        // cleared in the store and in the state. The second answer is merged, since it is newer
        // than the one from the add. Returning here also skips the step below that would apply the
        // discount again.
        if (emit.state().hasTotalDiscount && freePrice && price.value_or(0) > 0) {
            auto clearing = deps_.sales->clearOrderTotalDiscount(orderId, availableAmounts_);
            const SaleOrderEntity cleared = co_await emit.await(std::move(clearing));
            auto s = emit.state();
            s.orderActionStatus = SubmissionStatus::success;
            s.order = mergedOrder(s.order, cleared, event.productId, event.sortByLastAdd);
            if (answer.orderType) s.order.orderType = answer.orderType;
            s.hasTotalDiscount = false;
            s.totalDiscount = 0;
            s.totalDiscountType.clear();
            s.discountLimitNotice = pending;
            emit(std::move(s));
            co_return;
        }
        auto s = emit.state();
        s.orderActionStatus = SubmissionStatus::success;
        s.order = mergedOrder(s.order, answer, event.productId, event.sortByLastAdd);
        // The store makes a return an exchange once goods are sold against it; the payment needs
        // the type the order is stored with.
        if (answer.orderType) s.order.orderType = answer.orderType;
        if (pending) s.discountLimitNotice = pending;
        emit(std::move(s));

        const SaleState& now = emit.state();
        // The receipt discount was computed for the old cart, so it is applied again to the new
        // one. It goes as an event and runs as its own step of the chain. The cartChanged trigger
        // makes setTotalDiscount drop a discount that the limits no longer allow, rather than cut
        // it. An empty cart gets a zero percentage.
        if (now.hasTotalDiscount || now.totalDiscountType == kPercentage) {
            const bool empty = now.order.items.isEmpty();
            add(SetTotalDiscountEvent{empty ? kPercentage : now.totalDiscountType, empty ? 0.0 : now.totalDiscount.toDouble(), true,
                                      ChequeDiscountTrigger::cartChanged});
        }
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    // The error is reported once for all kinds, and then rethrown below only to pick the words the
    // cashier reads.
    reportError(failure);
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const NotEnoughProduct& e) {
        Log::d(QStringLiteral("_onAddItem caught: type=NotEnoughProduct, message=") + e.message);
        if (deps_.sendAnalytics) deps_.sendAnalytics(QStringLiteral("new_sale_not_enough_product"));
        message = Translator::instance().tr(QStringLiteral("PRODUCT_QUANTITY_EXCEEDS_STOCK"), {},
                                            {{QStringLiteral("value"), e.available.value_or(QString())}});
    } catch (const OrderGone&) {
        // The order under the screen is gone (deleted on this till or withdrawn with the server's
        // copy): a cart on it would refuse every line. The screen starts a new sale and says so.
        Log::w(QStringLiteral("_onAddItem: the order ") + emit.state().order.orderId.value_or(QString()) +
               QStringLiteral(" is gone; a new sale starts"));
        message = tovix::tr(QStringLiteral("SALE_ORDER_GONE_NEW_SALE"));
        add(ClearStateEvent{});
        add(GetUserSelfEvent{false});
    } catch (const net::DbException& e) {
        // The store's own words are for the log; the cashier reads the program's.
        Log::d(QStringLiteral("_onAddItem caught: type=DbException, message=") + e.message);
        message = tovix::tr(QStringLiteral("SALE_ADD_TO_CART_FAILED"));
    } catch (...) {
        message = net::errorMessage(failure);
        Log::d(QStringLiteral("_onAddItem caught: message=") + message);
    }
    auto s = emit.state();
    s.orderActionStatus = SubmissionStatus::failure;
    s.errorMessage = message;
    emit(std::move(s));
}

QCoro::Task<void> SaleBloc::onClearItems(ClearItemsEvent event, Emitter emit) {
    // The emptied order stays the screen's, and with it any QR payment begun on it: its invoice
    // is settled when the order is paid, or at a start that finds no screen holding it.
    std::exception_ptr failure;
    try {
        auto clearing = deps_.sales->clearItems(event.orderId.value_or(QString()));
        const SaleOrderEntity answer = co_await emit.await(std::move(clearing));
        auto s = emit.state();
        SaleOrderEntity emptied = answer;
        // The lines are dropped whatever the answer holds, so the merge leaves an empty cart. The
        // sellers go too, as they belonged to those lines.
        emptied.items = SaleItems{};
        s.order = mergedOrder(s.order, emptied);
        s.selectedSeller = emptyUser();
        s.sellers.clear();
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is handled with reporting switched off, unlike in the discount and seller
    // handlers, which keep the default.
    failAction(emit, failure, false);
}

}  // namespace tovix::sale
