// Line discounts, free prices and cheque discounts under the company's discount limits: each
// check is awaited, then the cheque and the line are looked up again by id before anything is
// written, so a change the cashier made meanwhile is never overwritten.

#include "core/local_source/local_storage.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"

namespace tovix::grocery {

namespace {

// An absent number counts as zero, so the sums and comparisons below need no empty check; a
// missing price and a price of 0 are the same thing here.
double discountNum(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

const QString kManualDiscountSlug = QStringLiteral("manual-discount");

// Every kind except percent comes out as an amount, none included, so the handlers screen out none
// before they ask for a check.
sale::DiscountValueKind valueKindOf(DiscountType type) {
    return type == DiscountType::percent ? sale::DiscountValueKind::percentage : sale::DiscountValueKind::amount;
}

// Where the line of `lineId` sits in the cheque, -1 when it is gone.
int lineIndexOf(const GroceryChequeEntity& cheque, const std::optional<QString>& lineId) {
    for (int i = 0; i < cheque.items.size(); ++i) {
        if (cheque.items[i].id == lineId) return i;
    }
    return -1;
}

// Works on its own copy of the list, so the state the cheques came from stays untouched. When no
// cheque has that id, the list comes back unchanged.
QList<GroceryChequeEntity> withDiscountedCheque(QList<GroceryChequeEntity> cheques, const GroceryChequeEntity& cheque) {
    for (auto& c : cheques) {
        if (c.chequeId == cheque.chequeId) c = cheque;
    }
    return cheques;
}

}  // namespace

// The three edit events are Restartable: a newer event of the same type takes over from a handler
// still waiting for its check, so after two quick edits the last one counts.
void GrocceryBloc::registerDiscountHandlers() {
    on<UpdateDiscountEvent>([this](UpdateDiscountEvent e, Emitter emit) { return onUpdateDiscount(e, emit); }, bloc::EventMode::Restartable);
    on<UpdateFreePriceEvent>([this](UpdateFreePriceEvent e, Emitter emit) { return onUpdateFreePrice(e, emit); },
                             bloc::EventMode::Restartable);
    on<UpdateTotalDiscountForCheque>([this](UpdateTotalDiscountForCheque e, Emitter emit) { return onUpdateTotalDiscount(e, emit); },
                                     bloc::EventMode::Restartable);
    on<RemoveChequeDiscountEvent>([](RemoveChequeDiscountEvent, Emitter emit) -> QCoro::Task<void> {
        const auto& s = emit.state();
        const auto* active = s.activeCheque();
        if (!active) co_return;
        // A postponed cheque is refused with an error, and its discount stays on.
        if (active->saleType == SaleType::postponeSale) {
            emit(s.copyWithTransients({.error = GrocceryError::postponeCannotEdit}));
            co_return;
        }
        const auto updated = copyWithDiscount(*active, {.discountType = DiscountType::none, .discountValue = 0.0});
        emit(s.copyWithTransients({.cheques = withDiscountedCheque(s.cheques, updated)}));
    });
    on<SetGroceryDiscountLimitSettingsEvent>([this](SetGroceryDiscountLimitSettingsEvent e, Emitter emit) -> QCoro::Task<void> {
        // The comparison has to come before the emit below; after it the state already holds the
        // new settings and nothing would ever look changed.
        const bool changed = e.settings != emit.state().discountLimitSettings;
        auto next = emit.state().copyWithTransients({});
        next.discountLimitSettings = e.settings;
        emit(std::move(next));
        // Settings that are the same as before, or that were cleared, give no reason to check the
        // open cheques again.
        if (!changed || !e.settings) co_return;
        for (const auto& c : emit.state().cheques) {
            // The check is only queued here, one event per discounted cheque, and carries the id
            // alone, so each handler reads the cheque as it stands when its turn comes.
            if (c.discountType != DiscountType::none) add(RevalidateChequeDiscountEvent{c.chequeId});
        }
    });
    // Not Restartable on purpose of the queueing above: new settings can add several of these
    // events at once, one per cheque, and each must run to its end instead of being replaced by
    // the next.
    on<RevalidateChequeDiscountEvent>([this](RevalidateChequeDiscountEvent e, Emitter emit) { return onRevalidateChequeDiscount(e, emit); });
}

// Holding this permission lifts the limits; it does not switch them on.
bool GrocceryBloc::isDiscountLimitBypassed(const GrocceryState& s) const { return isActive(s.permissions, QStringLiteral("discount-limit")); }

// Decides for line and cheque discounts. Free prices have a switch of their own, read in
// checkFreePrice.
bool GrocceryBloc::isDiscountLimitEnforced(const GrocceryState& s) const {
    return s.discountLimitSettings && s.discountLimitSettings->discountLimitEnabled && !isDiscountLimitBypassed(s);
}

// The counter gives each notice a new number, so the same violation on the same products twice in
// a row still makes two different notices.
DiscountLimitNotice GrocceryBloc::newNotice(sale::DiscountLimitViolation violation, QStringList names) {
    return DiscountLimitNotice{++noticeCounter_, violation, std::move(names)};
}

// State and line are taken by value because the coroutine goes on using them after it has waited
// for the price bases, when the bloc may already have a newer state. The result is only a
// decision; the caller does the writing.
QCoro::Task<sale::DiscountLimitDecision> GrocceryBloc::checkItemDiscount(GrocceryState s, SaleOrderItemEntity line, DiscountType kind,
                                                                         double value) {
    if (!isDiscountLimitEnforced(s)) co_return sale::DiscountAllowed{};
    const QString id = productIdOf(line);
    const int precision = deps_.storage ? int(deps_.storage->retailPrecision()) : 0;
    auto reading = deps_.discountLimits->getPriceBases({id});
    const auto bases = co_await std::move(reading);
    const auto it = bases.find(id);
    // Without a price basis there is nothing to measure the discount against, so it is allowed.
    if (it == bases.end()) co_return sale::DiscountAllowed{};
    auto basis = it.value();
    // A wholesale line is measured from the price it is sold at. With a retail price of 100 in the
    // basis and a line price of 80, the policy gets 80.
    if (line.usedWholesalePrice == true) basis.retailPrice = discountNum(line.price);
    // The settings can be dereferenced because isDiscountLimitEnforced returned true above, which
    // requires them to be present.
    co_return sale::DiscountLimitPolicy::checkItemDiscount(basis, precision, *s.discountLimitSettings, valueKindOf(kind), value);
}

QCoro::Task<sale::DiscountLimitDecision> GrocceryBloc::checkFreePrice(GrocceryState s, SaleOrderItemEntity line, double price) {
    // Looks at freePriceLimit and not at discountLimitEnabled, so free prices can be limited while
    // discounts are not, and the other way round.
    if (!s.discountLimitSettings || !s.discountLimitSettings->freePriceLimit || isDiscountLimitBypassed(s)) {
        co_return sale::DiscountAllowed{};
    }
    const QString id = productIdOf(line);
    const int precision = deps_.storage ? int(deps_.storage->retailPrecision()) : 0;
    auto reading = deps_.discountLimits->getPriceBases({id});
    const auto bases = co_await std::move(reading);
    const auto it = bases.find(id);
    if (it == bases.end()) co_return sale::DiscountAllowed{};
    co_return sale::DiscountLimitPolicy::checkFreePrice(it.value(), precision, *s.discountLimitSettings, price);
}

QCoro::Task<sale::DiscountLimitDecision> GrocceryBloc::checkChequeDiscount(GrocceryState s, GroceryChequeEntity cheque, DiscountType kind,
                                                                           double value) {
    if (!isDiscountLimitEnforced(s)) co_return sale::DiscountAllowed{};
    QList<SaleOrderItemEntity> counted;
    QStringList ids;
    for (const auto& l : cheque.items) {
        // Lines with a returned quantity, gift cards and lines without a positive quantity take no
        // part in the check. The remaining lines are kept beside their ids so that they can be
        // matched to the bases after the wait.
        if (discountNum(l.returnedMeasurementValue) == 0 && !l.isGiftCard && discountNum(l.measurementValue) > 0) {
            counted.push_back(l);
            ids.push_back(productIdOf(l));
        }
    }
    const int precision = deps_.storage ? int(deps_.storage->retailPrecision()) : 0;
    auto reading = deps_.discountLimits->getPriceBases(ids);
    const auto bases = co_await std::move(reading);
    QList<sale::DiscountLimitLine> lines;
    for (const auto& l : counted) {
        const auto it = bases.find(productIdOf(l));
        // A line whose product has no basis is left out, and the cheque is judged on the others.
        if (it == bases.end()) continue;
        lines.push_back(sale::DiscountLimitLine{it.value(), discountNum(l.price), discountNum(l.measurementValue)});
    }
    const auto valueKind = valueKindOf(kind);
    co_return sale::DiscountLimitPolicy::checkChequeDiscount(valueKind, lines, precision, *s.discountLimitSettings, valueKind, value);
}

QCoro::Task<void> GrocceryBloc::onUpdateDiscount(UpdateDiscountEvent event, Emitter emit) {
    // This must be a copy: the active pointer below points into it and is used along with it while
    // the check is pending.
    const GrocceryState s = emit.state();
    const auto* active = s.activeCheque();
    if (!active || s.selectedItemIndex < 0 || s.selectedItemIndex >= active->items.size()) co_return;
    const QString chequeId = active->chequeId;
    // The line is kept as it was before the check; its id finds it again afterwards, since the
    // selected index may by then mean another line.
    const SaleOrderItemEntity line = active->items[s.selectedItemIndex];
    const QString unit = line.discountUnit.value_or(QString());
    // No discount can be stored as an empty unit or as "none", so both count as the same kind.
    const bool sameKind = event.type != DiscountType::none ? unit == nameOf(event.type)
                                                           : (unit.isEmpty() || unit == QStringLiteral("none"));
    // Values are compared as formatted text, so a difference that the format does not show counts
    // as no change and the handler stops.
    if (sameKind && formatNumber(event.discount) == formatNumber(discountNum(line.discountPercent))) co_return;

    double value = event.discount;
    DiscountType kind = event.type;
    const double price = discountNum(line.price);
    // An amount is the new price of the line, not the sum taken off: 80 on a price of 100 gives a
    // discount, while 100 or more gives none and needs no right.
    const bool gives = kind == DiscountType::amount ? value < price : (kind == DiscountType::percent && value > 0);
    // The right to give discounts is checked here too, not only on the screen.
    if (gives && !isActive(s.permissions, kManualDiscountSlug)) {
        emit(s.copyWithTransients({.error = GrocceryError::manualDiscountNotAllowed}));
        co_return;
    }
    // On a wholesale line an enforced limit is checked as a percentage. A new price of 150 on a
    // price of 200 becomes (1 - 0.75) * 100 = 25 percent. The range test also keeps the division
    // away from a zero price.
    if (kind == DiscountType::amount && isDiscountLimitEnforced(s) && line.usedWholesalePrice == true && value > 0 && value <= price) {
        value = (1 - value / price) * 100.0;
        kind = DiscountType::percent;
    }
    std::optional<DiscountLimitNotice> notice;
    // Taking a discount off, by kind none or by 0 percent, needs no check.
    const bool checked = kind == DiscountType::amount || (kind == DiscountType::percent && value > 0);
    if (checked) {
        auto checking = checkItemDiscount(s, line, kind, value);
        const auto decision = co_await emit.await(std::move(checking));
        if (const auto* rejected = std::get_if<sale::DiscountRejected>(&decision)) {
            // A rejection leaves the cheque as it is and sends only the notice, built on the
            // current state because the one read at the start may be out of date.
            emit(emit.state().copyWithTransients({.discountLimitNotice = newNotice(rejected->violation, rejected->productNames)}));
            co_return;
        }
        if (const auto* clamped = std::get_if<sale::DiscountClamped>(&decision)) {
            notice = newNotice(sale::DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
            // A clamped price at or above the line price would be no discount, so it is turned
            // into a percentage. With a price of 100, 70 entered and a limit of 10, p is 30 and is
            // cut to 10. A price entered above the line price would go negative and ends at 0.
            if (kind == DiscountType::amount && clamped->value >= price) {
                double p = price > 0 ? (1 - event.discount / price) * 100.0 : 0.0;
                const double limit = s.discountLimitSettings ? s.discountLimitSettings->productDiscountLimit : 0;
                if (limit > 0) p = std::min(p, limit);
                value = std::max(p, 0.0);
                kind = DiscountType::percent;
            } else {
                value = clamped->value;
            }
        }
    }
    const GrocceryState now = emit.state();
    const int chequeIndex = now.chequeIndexOf(chequeId);
    if (chequeIndex < 0) co_return;
    const GroceryChequeEntity cheque = now.cheques[chequeIndex];
    const int index = lineIndexOf(cheque, line.id);
    if (index < 0) co_return;
    // Starts from the line as it stands now, so other fields changed during the check keep their
    // new values.
    SaleOrderItemEntity changed = cheque.items[index];
    changed.discountPercent = value;
    changed.discountUnit = kind == DiscountType::none ? QString() : nameOf(kind);
    if (checked) {
        // A discount and a free price never stand together.
        changed.freePrice = false;
        changed.freePriceValue = 0;
    }
    auto lines = cheque.items;
    lines[index] = changed;
    ChequeDiscountChanges c{.items = lines};
    if (discountNum(line.discountPercent) != value) c.discountChangedItem = changed;
    const auto updated = copyWithDiscount(cheque, std::move(c));
    emit(now.copyWithTransients({.cheques = withDiscountedCheque(now.cheques, updated), .discountLimitNotice = notice}));
}

QCoro::Task<void> GrocceryBloc::onUpdateFreePrice(UpdateFreePriceEvent event, Emitter emit) {
    // A free price of 0 is ignored, and the line stays as it was.
    if (event.freePrice == 0) co_return;
    const GrocceryState s = emit.state();
    const auto* active = s.activeCheque();
    if (!active || s.selectedItemIndex < 0 || s.selectedItemIndex >= active->items.size()) co_return;
    const QString chequeId = active->chequeId;
    const SaleOrderItemEntity line = active->items[s.selectedItemIndex];
    double freePrice = event.freePrice;
    std::optional<DiscountLimitNotice> notice;
    auto checking = checkFreePrice(s, line, freePrice);
    const auto decision = co_await emit.await(std::move(checking));
    if (const auto* rejected = std::get_if<sale::DiscountRejected>(&decision)) {
        emit(emit.state().copyWithTransients({.discountLimitNotice = newNotice(rejected->violation, rejected->productNames)}));
        co_return;
    }
    if (const auto* clamped = std::get_if<sale::DiscountClamped>(&decision)) {
        notice = newNotice(sale::DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
        freePrice = clamped->value;
    }
    const GrocceryState now = emit.state();
    const int chequeIndex = now.chequeIndexOf(chequeId);
    if (chequeIndex < 0) co_return;
    const GroceryChequeEntity cheque = now.cheques[chequeIndex];
    const int index = lineIndexOf(cheque, line.id);
    if (index < 0) co_return;
    auto lines = cheque.items;
    // The reference points into the copied list, so the cheque itself keeps its old lines until
    // the new one is built from them.
    SaleOrderItemEntity& changed = lines[index];
    // The quantity is the current one, not the one from before the check: a free price of 12 on 3
    // units gives 36.
    changed.totalPrice = freePrice * discountNum(changed.measurementValue);
    // Clears the line discount, the counterpart of onUpdateDiscount, which clears the free price.
    changed.discountPercent = 0;
    changed.discountUnit = QString();
    changed.freePrice = true;
    changed.freePriceValue = freePrice;
    // A free price switches a cheque discount off; the other lines keep what it gave them.
    const auto updated = cheque.discountType == DiscountType::none
                             ? copyWithDiscount(cheque, {.items = lines})
                             : copyWithDiscount(cheque, {.discountType = DiscountType::none, .discountValue = 0.0, .items = lines, .updateDiscount = false});
    emit(now.copyWithTransients({.cheques = withDiscountedCheque(now.cheques, updated), .discountLimitNotice = notice}));
}

QCoro::Task<void> GrocceryBloc::onUpdateTotalDiscount(UpdateTotalDiscountForCheque event, Emitter emit) {
    const GrocceryState s = emit.state();
    const auto* active = s.activeCheque();
    if (!active) co_return;
    const QString chequeId = active->chequeId;
    double value = event.discount;
    DiscountType kind = event.type;
    double sum = 0;
    bool wholesale = false;
    // Adds up price times quantity over all lines, before any discount: 2 at 50 and 1 at 100 give
    // 200. One wholesale line is enough to mark the whole cheque as wholesale.
    for (const auto& l : active->items) {
        sum += discountNum(l.price) * discountNum(l.measurementValue);
        wholesale = wholesale || l.usedWholesalePrice == true;
    }
    if (kind == DiscountType::percent && (value < 0 || value > 100)) {
        emit(s.copyWithTransients({.error = GrocceryError::discountPercentOutOfRange}));
        co_return;
    }
    // As on a line, an amount is the new total to pay, so it gives a discount only when it lies
    // below the sum.
    const bool gives = kind == DiscountType::amount ? value < sum : (kind == DiscountType::percent && value > 0);
    if (gives && !isActive(s.permissions, kManualDiscountSlug)) {
        emit(s.copyWithTransients({.error = GrocceryError::manualDiscountNotAllowed}));
        co_return;
    }
    // With one wholesale line or more, an enforced limit is checked as a percentage here too: a
    // total of 150 on a sum of 200 becomes 25 percent.
    if (kind == DiscountType::amount && isDiscountLimitEnforced(s) && wholesale && value > 0 && value <= sum) {
        value = (1 - value / sum) * 100.0;
        kind = DiscountType::percent;
    }
    std::optional<DiscountLimitNotice> notice;
    // Kind none skips the check and goes straight on to clear the discount.
    if (kind != DiscountType::none) {
        auto checking = checkChequeDiscount(s, *active, kind, value);
        const auto decision = co_await emit.await(std::move(checking));
        if (const auto* rejected = std::get_if<sale::DiscountRejected>(&decision)) {
            emit(emit.state().copyWithTransients({.discountLimitNotice = newNotice(rejected->violation, rejected->productNames)}));
            co_return;
        }
        if (const auto* clamped = std::get_if<sale::DiscountClamped>(&decision)) {
            notice = newNotice(sale::DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
            value = clamped->value;
        }
    }
    const GrocceryState now = emit.state();
    const int chequeIndex = now.chequeIndexOf(chequeId);
    if (chequeIndex < 0) co_return;
    // The checked value goes onto the cheque as it stands now, not onto the copy from before the
    // wait.
    const auto updated = copyWithDiscount(now.cheques[chequeIndex], {.discountType = kind, .discountValue = value});
    emit(now.copyWithTransients({.cheques = withDiscountedCheque(now.cheques, updated), .discountLimitNotice = notice}));
}

QCoro::Task<void> GrocceryBloc::onRevalidateChequeDiscount(RevalidateChequeDiscountEvent event, Emitter emit) {
    const GrocceryState s = emit.state();
    const int index = s.chequeIndexOf(event.chequeId);
    if (index < 0 || s.cheques[index].discountType == DiscountType::none) co_return;
    // Kept to compare with after the wait, so that the decision is applied only to the cheque it
    // was made for.
    const GroceryChequeEntity noted = s.cheques[index];
    auto checking = checkChequeDiscount(s, noted, noted.discountType, noted.discountValue);
    const auto decision = co_await emit.await(std::move(checking));
    // A clamped decision goes on from here just as a rejected one does; only a discount allowed in
    // full stays.
    if (std::holds_alternative<sale::DiscountAllowed>(decision)) co_return;
    const GrocceryState now = emit.state();
    const int again = now.chequeIndexOf(event.chequeId);
    if (again < 0) co_return;
    const auto& current = now.cheques[again];
    // If the kind, the value or any line changed during the check, the decision speaks of a cheque
    // that no longer exists in that form, so it is dropped without a notice.
    if (current.discountType != noted.discountType || current.discountValue != noted.discountValue || current.items != noted.items) co_return;
    // A discount that no longer passes is removed, not clamped.
    const auto updated = copyWithDiscount(current, {.discountType = DiscountType::none, .discountValue = 0.0});
    emit(now.copyWithTransients({.cheques = withDiscountedCheque(now.cheques, updated),
                                 .discountLimitNotice = newNotice(sale::DiscountLimitViolation::chequeDiscountReset, {})}));
}

}  // namespace tovix::grocery
