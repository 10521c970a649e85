// Line and receipt discounts of the sale controller under the company's limits, the seller
// moves and the returns. Every handler here runs inside the cart chain.

#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc_internal.h"
#include "shared/domain/models/order_tovix_pay_coverage.h"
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

// ---- discounts ----

double SaleBloc::baseUnitPrice(const SaleOrderItemEntity& line) {
    // Gives the unit price that discounts are measured from. A free price was typed by hand and is
    // no such base, so the product's own price is used: with 8 000 typed, retail 10 000 and
    // wholesale 9 000, the result is 10 000, or 9 000 on a wholesale line. If the product has no
    // price above zero, the typed 8 000 serves.
    if (!line.freePrice.value_or(false)) return num(line.price);
    double chosen = 0;
    if (line.product) {
        const double wholesale = line.product->wholesalePrice.value_or(0);
        chosen = line.usedWholesalePrice.value_or(false) && wholesale > 0 ? wholesale : line.product->retailPrice.value_or(0);
    }
    return chosen > 0 ? chosen : num(line.price);
}

double SaleBloc::discountBaseSum() const {
    double sum = 0;
    // Lines held as duplicates are sold too, so both lists count. Leaving one out would make the
    // base too small, and a valid "CURRENCY" discount would be taken for none in setTotalDiscount.
    for (const auto* items : {&state().order.items, &state().order.duplicateItems}) {
        for (const auto& [key, line] : *items) sum += baseUnitPrice(line) * num(line.measurementValue);
    }
    return sum;
}

// An active "discount-limit" permission lifts the limits from the user; it does not impose them.
bool SaleBloc::isDiscountLimitBypassed(const SaleState& s) const { return tovix::isActive(s.permissions, QStringLiteral("discount-limit")); }

bool SaleBloc::isDiscountLimitEnforced(const SaleState& s) const {
    // A true result also means that the settings are present, which the discount checks below rely
    // on when they dereference them.
    return s.discountLimitSettings && s.discountLimitSettings->discountLimitEnabled && !isDiscountLimitBypassed(s);
}

int SaleBloc::retailPrecision() const { return deps_.storage ? int(deps_.storage->retailPrecision()) : 0; }

DiscountLimitNotice SaleBloc::newDiscountLimitNotice(DiscountLimitViolation violation, QStringList names) {
    // The growing number makes each notice differ from the one before, so the same refusal twice
    // in a row still changes the state.
    return DiscountLimitNotice{++discountLimitNoticeSequence_, violation, std::move(names)};
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkItemDiscount(QString productId, QString unit, double value, Emitter emit) {
    // The discount is allowed without a lookup when limits are not enforced or no source of price
    // bases was given. A product that has no basis is allowed as well, so missing data never
    // blocks a sale.
    if (!isDiscountLimitEnforced(emit.state()) || !deps_.discountLimits) co_return DiscountLimitDecision{DiscountAllowed{}};
    auto reading = deps_.discountLimits->getPriceBases(QStringList{productId});
    const auto bases = co_await emit.await(std::move(reading));
    auto it = bases.constFind(productId);
    if (it == bases.constEnd()) co_return DiscountLimitDecision{DiscountAllowed{}};
    DiscountPriceBasis basis = *it;
    const SaleState& st = emit.state();
    // The basis holds the retail price, but a wholesale line is sold from another one. Replacing
    // it makes the policy measure the discount from the price the line really started at.
    if (const auto* line = lineOf(st.order, productId); line && line->usedWholesalePrice.value_or(false)) basis.retailPrice = baseUnitPrice(*line);
    const auto settings = *st.discountLimitSettings;
    auto decision = DiscountLimitPolicy::checkItemDiscount(basis, retailPrecision(), settings, discountValueKindOf(unit), value);
    co_return decision;
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkChequeDiscount(QString unit, double value, Emitter emit) {
    if (!isDiscountLimitEnforced(emit.state()) || !deps_.discountLimits) co_return DiscountLimitDecision{DiscountAllowed{}};
    QList<SaleOrderItemEntity> eligible;
    QStringList ids;
    for (const auto* items : {&emit.state().order.items, &emit.state().order.duplicateItems}) {
        for (const auto& [key, line] : *items) {
            // Lines with a returned quantity, or with nothing sold, take no part in the check of
            // the receipt discount.
            if (num(line.returnedMeasurementValue) == 0 && num(line.measurementValue) > 0) {
                eligible.append(line);
                ids.append(line.productId.value_or(QString()));
            }
        }
    }
    auto reading = deps_.discountLimits->getPriceBases(ids);
    const auto bases = co_await emit.await(std::move(reading));
    QList<DiscountLimitLine> lines;
    for (const auto& line : eligible) {
        auto it = bases.constFind(line.productId.value_or(QString()));
        // A line without a basis is left out of the policy's input, and the remaining lines are
        // still checked.
        if (it == bases.constEnd()) continue;
        lines.append(DiscountLimitLine{*it, baseUnitPrice(line), num(line.measurementValue)});
    }
    const auto settings = *emit.state().discountLimitSettings;
    auto decision = DiscountLimitPolicy::checkChequeDiscount(DiscountValueKind::percentage, lines, retailPrecision(), settings,
                                                             discountValueKindOf(unit), value);
    co_return decision;
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkFreePrice(QString productId, double price, Emitter emit) {
    const SaleState& st = emit.state();
    // Free prices have a switch of their own, freePriceLimit. It works whether or not
    // discountLimitEnabled is set, so isDiscountLimitEnforced cannot be used here; only the bypass
    // permission is shared.
    if (!st.discountLimitSettings || !st.discountLimitSettings->freePriceLimit || isDiscountLimitBypassed(st) || !deps_.discountLimits) {
        co_return DiscountLimitDecision{DiscountAllowed{}};
    }
    auto reading = deps_.discountLimits->getPriceBases(QStringList{productId});
    const auto bases = co_await emit.await(std::move(reading));
    auto it = bases.constFind(productId);
    if (it == bases.constEnd()) co_return DiscountLimitDecision{DiscountAllowed{}};
    const DiscountPriceBasis basis = *it;
    const auto settings = *emit.state().discountLimitSettings;
    auto decision = DiscountLimitPolicy::checkFreePrice(basis, retailPrecision(), settings, price);
    co_return decision;
}

QCoro::Task<void> SaleBloc::onSetDiscount(SetDiscountEvent event, Emitter emit) {
    std::exception_ptr failure;
    try {
        QString unit = event.discountUnit;
        double value = event.discountValue;
        const SaleState& st = emit.state();
        if (const auto* line = lineOf(st.order, event.productId);
            line && unit == kCurrency && isDiscountLimitEnforced(st) && line->usedWholesalePrice.value_or(false)) {
            const double base = baseUnitPrice(*line);
            if (value > 0 && value <= base) {
                value = base > 0 ? (1 - value / base) * 100 : 0;
                unit = kPercentage;
            }
        }
        std::optional<DiscountLimitNotice> notice;
        if (unit == kPercentage || unit == kCurrency) {
            auto checking = checkItemDiscount(event.productId, unit, value, emit);
            const DiscountLimitDecision decision = co_await emit.await(std::move(checking));
            // A refusal leaves the line and any receipt discount as they were, because neither has
            // been written yet at this point.
            if (const auto* refused = std::get_if<DiscountRejected>(&decision)) {
                auto s = emit.state();
                s.discountLimitNotice = newDiscountLimitNotice(refused->violation, refused->productNames);
                emit(std::move(s));
                co_return;
            }
            if (const auto* cut = std::get_if<DiscountClamped>(&decision)) {
                notice = newDiscountLimitNotice(DiscountLimitViolation::maxDiscountExceeded, cut->productNames);
                if (unit == kPercentage) {
                    value = cut->value;
                } else {
                    const auto* line = lineOf(emit.state().order, event.productId);
                    // The state is read again after the check. If the line is no longer there,
                    // only the notice is shown and nothing is stored.
                    if (!line) {
                        auto s = emit.state();
                        s.discountLimitNotice = notice;
                        emit(std::move(s));
                        co_return;
                    }
                    const double base = baseUnitPrice(*line);
                    // A clamped price below the base can be stored as it is. One at or above the
                    // base would express no discount, so the entered price is turned into a
                    // percentage and cut to the limit: 7 000 from 10 000 is 30 percent, stored as
                    // 20 when the product limit is 20. A negative result becomes 0.
                    if (cut->value < base) {
                        value = cut->value;
                    } else {
                        value = base > 0 ? (1 - event.discountValue / base) * 100 : 0;
                        const double limit = emit.state().discountLimitSettings ? emit.state().discountLimitSettings->productDiscountLimit : 0;
                        if (limit > 0 && value > limit) value = limit;
                        if (value < 0) value = 0;
                        unit = kPercentage;
                    }
                }
            }
        }
        // A line discount replaces the receipt discount, which is cleared first. The direct call
        // keeps this inside the current chain step; an event would run only after the line
        // discount was written. The stored unit goes back to percentage along with it.
        if (emit.state().hasTotalDiscount) {
            auto clearing = setTotalDiscount(SetTotalDiscountEvent{kPercentage, 0, false, ChequeDiscountTrigger::manual}, emit);
            co_await std::move(clearing);
            if (deps_.storage) {
                auto storing = deps_.storage->setDiscountUnit(kPercentage);
                co_await emit.await(std::move(storing));
            }
        }
        auto setting = deps_.sales->setDiscount(unit, value, emit.state().order.orderId.value_or(QString()), availableAmounts_, event.productId);
        const SaleOrderEntity answer = co_await emit.await(std::move(setting));
        auto s = emit.state();
        s.order = mergedOrder(s.order, answer);
        if (notice) s.discountLimitNotice = notice;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    failAction(emit, failure);
}

QCoro::Task<void> SaleBloc::setTotalDiscount(SetTotalDiscountEvent event, Emitter emit) {
    const QString unit = event.discountUnit;
    double value = event.discountValue;
    // The two units read in opposite directions. A percentage discounts when it is above zero,
    // while a "CURRENCY" value is the sum left to pay and discounts only when below the lines'
    // base: with lines worth 100 000, 90 000 is a discount and 100 000 is none. An inactive value
    // skips the limits and is written as a removal.
    const bool active = unit == kPercentage ? value > 0 : value < discountBaseSum();
    std::optional<DiscountLimitNotice> notice;
    bool raiseToken = false;
    if (active) {
        DiscountLimitDecision decision;
        try {
            auto checking = checkChequeDiscount(unit, value, emit);
            decision = co_await emit.await(std::move(checking));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            // When the limits cannot be read, the error is only reported and the previous receipt
            // discount stays in place.
            if (!emit.isDone()) reportError(std::current_exception());
            co_return;
        }
        const bool allowed = std::holds_alternative<DiscountAllowed>(decision);
        // After a change of the cart, a discount that no longer fits is removed whole, even where
        // the policy offers a smaller one, since the cashier did not just enter it. The nested
        // call passes zero percent, which is inactive, so it skips this check and cannot recurse
        // further.
        if (!allowed && event.trigger == ChequeDiscountTrigger::cartChanged) {
            auto clearing = setTotalDiscount(SetTotalDiscountEvent{kPercentage, 0, false, ChequeDiscountTrigger::manual}, emit);
            co_await std::move(clearing);
            auto s = emit.state();
            s.discountLimitNotice = newDiscountLimitNotice(DiscountLimitViolation::chequeDiscountReset, {});
            emit(std::move(s));
            co_return;
        }
        if (const auto* refused = std::get_if<DiscountRejected>(&decision)) {
            auto s = emit.state();
            s.discountLimitNotice = newDiscountLimitNotice(refused->violation, refused->productNames);
            // The discount in the state has not changed, so the raised token is what shows that
            // the entered value was not taken. The clamped case raises it too, once the smaller
            // value is stored.
            s.totalDiscountSyncToken += 1;
            emit(std::move(s));
            co_return;
        }
        if (const auto* cut = std::get_if<DiscountClamped>(&decision)) {
            value = cut->value;
            notice = newDiscountLimitNotice(DiscountLimitViolation::maxDiscountExceeded, cut->productNames);
            raiseToken = true;
        }
    }
    // An active discount always counts as entered by the user. For a removal the event decides:
    // with false the unit in totalDiscountType is emptied, with true it stays, and a kept
    // percentage makes onAddItem apply the discount again after the next add.
    const bool userEntered = active ? true : event.isUserEntered;
    std::exception_ptr failure;
    try {
        auto writing = deps_.sales->setTotalDiscount(unit, value, active, emit.state().order.orderId.value_or(QString()), availableAmounts_,
                                                     userEntered);
        const SaleOrderEntity answer = co_await emit.await(std::move(writing));
        auto s = emit.state();
        s.order = mergedOrder(s.order, answer);
        s.hasTotalDiscount = active;
        s.totalDiscount = active ? value : 0.0;
        s.totalDiscountType = userEntered ? unit : QString();
        s.discountUnit = unit;
        if (notice) s.discountLimitNotice = notice;
        if (raiseToken) s.totalDiscountSyncToken += 1;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    failAction(emit, failure);
}

// ---- sellers ----

QCoro::Task<void> SaleBloc::onChangeSeller(ChangeSellerEvent event, Emitter emit) {
    std::exception_ptr failure;
    try {
        // The store moves the lines from the old seller to the new one, and its answer is merged
        // into the order. The state's selectedSeller and sellers are not changed here.
        auto changing = deps_.sales->changeSeller(event.newSellerId, event.oldSellerId, emit.state().order.orderId.value_or(QString()),
                                                  availableAmounts_);
        const SaleOrderEntity answer = co_await emit.await(std::move(changing));
        auto s = emit.state();
        s.order = mergedOrder(s.order, answer);
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    failAction(emit, failure);
}

// ---- returns ----

bool SaleBloc::isFullyPaidByTovixPay(const OrderEntity& order) { return tovix::isFullyPaidByTovixPay(order); }

// Decides whether goods may be sold against the return. A parent paid in full by Tovix Pay rules
// it out first, with or without EPOS. Without EPOS everything else may be exchanged. With it, one
// line whose product has a filled CLASS_CODE or PACKAGE_CODE_OFD field is enough to refuse; an
// empty field does not count.
bool SaleBloc::canExchangeReturnItems(const SaleItems& lines, const OrderEntity& parent, bool cashboxHasEpos) {
    if (isFullyPaidByTovixPay(parent)) return false;
    if (!cashboxHasEpos) return true;
    for (const auto& [key, line] : lines) {
        if (!line.product || !line.product->customFields) continue;
        for (const auto& field : *line.product->customFields) {
            const auto name = field.customFieldSystemName.value_or(QString());
            if ((name == QLatin1String("CLASS_CODE") || name == QLatin1String("PACKAGE_CODE_OFD")) &&
                !field.customFieldValue.value_or(QString()).isEmpty()) {
                return false;
            }
        }
    }
    return true;
}

namespace {
// Returned goods are money going out, so the sum is negated: lines of 5 000 and 3 000 give -8 000.
double totalPriceReturnItems(const SaleItems& lines) {
    double sum = 0;
    for (const auto& [key, line] : lines) sum += num(line.totalPrice);
    return -sum;
}
}  // namespace

QCoro::Task<void> SaleBloc::onReturnOrder(ReturnOrderEvent event, Emitter emit) {
    // The quantity sold becomes the available amount of each product, as no more than that can be
    // returned. It must be set before the mapping below, which is given this map.
    for (const auto& line : event.returnItems) availableAmounts_[line.productId.value_or(QString())] = line.measurementValue.value_or(0);
    const QString parentId = event.order.id.value_or(QString());
    std::exception_ptr failure;
    try {
        auto reading = deps_.sales->getReturnedDebtAmount(parentId);
        const double returned = co_await emit.await(std::move(reading));
        const double parentDebt = event.order.debt ? event.order.debt->amount.value_or(0) : 0;
        // What is left of the parent's debt after earlier returns, never below zero: a debt of 50
        // 000 with 20 000 returned leaves 30 000, and with 60 000 returned leaves 0.
        returnDebtAmount_ = parentDebt - returned > 0 ? parentDebt - returned : 0;

        SaleItems mapped;
        SaleOrderEntity order = emit.state().order;
        // A grocery return is built here from the event alone, and the order keeps its current id.
        // Otherwise the store creates the return, and the state takes over its id, number and
        // type.
        if (deps_.isGrocerySale) {
            QList<OrderItemEntity> lines;
            for (auto line : event.returnItems) {
                const auto codes = event.labels.value(line.productId.value_or(QString()));
                const double sold = line.measurementValue.value_or(0);
                if (!codes.isEmpty()) {
                    // Each marking code stands for one returned piece. A line of 3 sold for 30 000
                    // with two codes has a unit price of 10 000, so it returns 2 for 20 000.
                    // Without codes the whole sold quantity is returned at the full total. A
                    // missing quantity divides by 1.
                    const double perUnit = line.totalPrice.value_or(0) / (line.measurementValue ? sold : 1.0);
                    line.returnedMeasurementValue = double(codes.size());
                    line.totalPrice = perUnit * double(codes.size());
                    line.markingCodes = codes;
                } else {
                    line.returnedMeasurementValue = sold;
                }
                // Cleared last, because the unit price and the returned quantity above are worked
                // out from the sold quantity.
                line.measurementValue = 0;
                lines.append(line);
            }
            mapped = mapOrderItemToEntity(lines, availableAmounts_, true);
            order.totalPrice = totalPriceReturnItems(mapped);
            order.orderNumber = event.order.orderNumber;
            order.orderType = QStringLiteral("RETURN");
        } else {
            auto creating = deps_.sales->returnOrder(event.cashBoxId, event.returnItems, event.labels, parentId, event.shopId);
            const ReturnOrderResult result = co_await emit.await(std::move(creating));
            mapped = mapOrderItemToEntity(result.returnItems, availableAmounts_, true);
            order.orderId = result.order.orderId;
            order.orderNumber = result.order.orderNumber;
            order.orderType = result.order.orderType;
            order.totalPrice = totalPriceReturnItems(mapped);
        }
        auto s = emit.state();
        s.order = std::move(order);
        s.returnItems = mapped;
        s.returnOrder = event.order;
        // A parent without EPOS data leaves the state's earlier value in place.
        if (event.order.eposInfo) s.eposInfo = event.order.eposInfo;
        s.canExchange = canExchangeReturnItems(mapped, event.order, s.cashboxHasEpos);
        s.selectedSeller = emptyUser();
        s.sellers.clear();
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) co_return;
    reportError(failure);
    // A failed start must not leave half a return on the screen, so the debt, customer, parent
    // order, lines and total are all reset along with the error.
    returnDebtAmount_ = 0;
    auto s = emit.state();
    s.orderActionStatus = SubmissionStatus::failure;
    s.errorMessage = net::errorMessage(failure);
    s.order.totalPrice = 0;
    s.customer = CustomerEntity{};
    s.returnOrder = OrderEntity{};
    s.returnItems = SaleItems{};
    emit(std::move(s));
}

QCoro::Task<void> SaleBloc::onPutReturnItem(PutReturnItemEvent event, Emitter emit) {
    // A parent paid in full by Tovix Pay can only be refunded whole, so changing a single returned
    // quantity is refused before the store is called.
    if (isFullyPaidByTovixPay(emit.state().returnOrder)) {
        auto s = emit.state();
        s.orderActionStatus = SubmissionStatus::failure;
        s.errorMessage = tovix::tr(QStringLiteral("TOVIX_PAY_REFUND_FULL_ONLY"));
        emit(std::move(s));
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto putting = deps_.sales->putReturnItem(event.amount, emit.state().order.orderId.value_or(QString()), event.productId);
        const ReturnItemsResult result = co_await emit.await(std::move(putting));
        std::optional<SaleItems> mapped;
        // The store has already answered here, so a failure to map its lines is caught apart from
        // a refused write and gets its own message. The lines shown before stay in the state.
        try {
            mapped = mapOrderItemToEntity(result.returnItems, availableAmounts_, true);
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("put return item error"), e);
            auto s = emit.state();
            s.orderActionStatus = SubmissionStatus::failure;
            s.errorMessage = QStringLiteral("put return item error: ") + QString::fromUtf8(e.what());
            emit(std::move(s));
            co_return;
        }
        auto s = emit.state();
        // The store's total is preferred and taken with the sign it has. Only when it is missing
        // is the negated sum of the mapped lines used.
        s.order.totalPrice = result.totalPrice ? Number(*result.totalPrice) : Number(totalPriceReturnItems(*mapped));
        s.returnItems = *mapped;
        emit(std::move(s));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // A refused store write shows its error too; the lines stay as they were.
    failAction(emit, failure);
}

}  // namespace tovix::sale
