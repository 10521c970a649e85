/*
 * Turns the events of the item sheet into new states of its quantity, discount and free-price
 * texts. add() hands an event to its handler, which copies the current state, changes the copy and
 * emits it as a whole, so listeners don't see a half-made change. Quantities pass
 * exceedsAvailable() before they are stored; what goes over is replaced by the clamp methods, and
 * keyed or typed values within the bound go through the freeze methods. Those record the entered
 * quantity or sum in the frozen texts, which let the mode switch and the derived values show an
 * entry as it was made instead of dividing it back.
 */
#include "features/grocery_sale/presentation/item_input/grocery_item_input_field_bloc.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"
#include "features/grocery_sale/domain/number_field.h"
#include "features/grocery_sale/domain/sum_input_unit.h"

#include <algorithm>

namespace tovix::grocery {

namespace {

using NumberField::removeDot;
using NumberField::toNum;
using NumberField::toNumber;

const QString kDeleteKey = QStringLiteral("delete");

// A missing number counts as 0, so the checks for "greater than 0" below also cover absent values.
double lineValue(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

// Backspace for texts that may become empty: "12" gives "1", while "1" and an empty text give an
// empty one. measureKey() doesn't use it because a quantity falls back to "0".
QString choppedOrEmpty(const QString& text) { return text.size() < 2 ? QString() : text.chopped(1); }

// The parameters are taken by value because the coroutine can outlive the call that started it.
// The copies live in its frame, so the shared pointer keeps the storage alive until the write has
// ended. References could dangle at the first suspension.
QCoro::Task<void> storeDiscountUnit(std::shared_ptr<LocalStorage> storage, QString unit) {
    if (!storage) co_return;
    auto writing = storage->setDiscountUnit(std::move(unit));
    co_await std::move(writing);
}

}  // namespace

// Only the part before the point is parsed and formatted again. The rest is copied as text, so a
// number still being keyed keeps its "5." or "5.00", which a full parse would shorten.
QString groupThousands(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char(' '));
    if (t.isEmpty()) return t;
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    const QString rest = point < 0 ? QString() : t.mid(point);
    // An empty whole part is left empty, so ".5" stays ".5".
    if (!whole.isEmpty()) whole = formatNumber(toNum(whole));
    return whole + rest;
}

// ---- derived values ----

std::optional<QString> GroceryItemInputFieldState::unitPrecision() const {
    // A line without a product or unit has no precision. isDicimalCount() then treats the quantity
    // as fractional.
    if (!product || !product->product || !product->product->measurementUnit) return std::nullopt;
    return product->product->measurementUnit->precision;
}

// The order decides which price wins: the returned price of a return line, then a free price above
// 0, then the discounted price, then the plain one. An empty or non-positive discount leaves the
// price as it is.
double GroceryItemInputFieldState::sumUnitPrice() const {
    if (!product) return 0;
    if (isReturnItem()) return product->returnedUnitPrice();
    const double free = toNum(freePriceText);
    if (free > 0) return free;
    const double price = lineValue(product->price);
    if (discountText.trimmed().isEmpty()) return price;
    const double d = toNum(discountText);
    if (d <= 0) return price;
    switch (discountType) {
    // The two kinds differ in meaning: at a price of 200, a percent text of 10 gives 180, while an
    // amount text of 150 is itself the new unit price and gives 150.
    case DiscountType::percent: return price * (100 - d) / 100;
    case DiscountType::amount: return d;
    case DiscountType::none: break;
    }
    return price;
}

// Serves the visibility of the sum switch. With a price of 200 and a 100 % discount this stays 200
// and the switch is shown, while sumUnitPrice() is 0 and onToggleMode() refuses sum mode.
double GroceryItemInputFieldState::sumToggleUnitPrice() const {
    const double free = toNum(freePriceText);
    if (free > 0) return free;
    return product ? lineValue(product->price) : 0.0;
}

// The comparison is between optionals, so an absent precision differs from "1" and counts as
// fractional.
bool GroceryItemInputFieldState::isDicimalCount() const { return unitPrecision() != std::optional<QString>(QStringLiteral("1")); }

bool GroceryItemInputFieldState::showSumToggle() const {
    return isDicimalCount() && sumToggleUnitPrice() > 0 && SumInputUnits::isAllowed(measurementType);
}

bool GroceryItemInputFieldState::isSumBased() const { return toNumber(sumText) > 0; }

// A frozen pair wins, because dividing the sum by the price could show another quantity than the
// one recorded with it. Without a pair the sum is divided, and a price of 0 gives 0 instead of a
// division by zero.
double GroceryItemInputFieldState::measureValue() const {
    if (hasFrozenPair()) return toNumber(frozenCountText);
    const double p = sumUnitPrice();
    return p > 0 ? toNumber(sumText) / p : 0.0;
}

// Falls from the most exact source to the least: the frozen sum, the sum text, then quantity times
// unit price. With a count of 3 and a price of 200 the last one gives 600.
double GroceryItemInputFieldState::sumValue() const {
    if (hasFrozenPair()) return toNumber(frozenSumText);
    if (isSumActive() || isSumBased()) return toNumber(sumText);
    return toNumber(countText) * sumUnitPrice();
}

// Judged from the line's own returned quantity. The stock bound doesn't use this but the
// isReturnItem flag that comes with the event.
bool GroceryItemInputFieldState::isReturnItem() const { return product && lineValue(product->returnedMeasurementValue) > 0; }

bool GroceryItemInputFieldState::isService() const {
    return product && product->product && isStockExemptType(product->product->productTypeId);
}

// Works because onToggleMode() writes a seeded sum into sumText alone, while keying writes
// frozenSumText as well. Setting both on the switch would make a seed look keyed.
bool GroceryItemInputFieldState::isUneditedReturnSumSeed() const {
    return isReturnItem() && inputMode == GroceryCountInputMode::sum && !sumText.isEmpty() && frozenSumText.isEmpty();
}

double GroceryItemInputFieldState::countSum() const { return toNumber(countText) * sumUnitPrice(); }

// An empty result means there is nothing to seed. A return's sum is rounded to the given
// precision, at most three places, so a precision of 5 is used as 3.
QString GroceryItemInputFieldState::sumSeedText(int precision) const {
    double sum = countSum();
    if (sum <= 0) return {};
    if (isReturnItem()) sum = roundUp(sum, std::min(precision, 3));
    return formatNumber(sum);
}

// An untouched seed of a return gives back the original count text, since the seed was rounded and
// dividing it could change the quantity to be returned. Otherwise a sum of 500 at 200 gives the
// measure of 2.5, and no sum or no price gives "0".
QString GroceryItemInputFieldState::countTextFromSum() const {
    if (isUneditedReturnSumSeed()) return countText;
    const double p = sumUnitPrice();
    const double q = p > 0 ? toNumber(sumText) / p : 0.0;
    if (q <= 0) return QStringLiteral("0");
    return formatMeasure(q, unitPrecision());
}

// In sum mode the quotient is passed on without the rounding of the shown text, so quantity times
// price stays close to the keyed sum. In measure mode, and for an untouched return seed, the count
// text is used at six places.
double GroceryItemInputFieldState::appliedQuantity() const {
    if (inputMode == GroceryCountInputMode::sum && !isUneditedReturnSumSeed()) {
        const double p = sumUnitPrice();
        return p > 0 ? toNum(sumText) / p : 0.0;
    }
    return roundUp(toNum(countText), 6);
}

// ---- controller ----

GroceryItemInputFieldBloc::GroceryItemInputFieldBloc(QString countText, QString discountText, DiscountType discountType,
                                                     QString freePriceText, std::shared_ptr<LocalStorage> storage,
                                                     double availableCount)
    : Cubit(QStringLiteral("GroceryItemInputFieldBloc"),
            [&] {
                // The lambda runs while the base class is being built, before storage_ exists, so
                // it may use the constructor's parameters but no member of this class.
                GroceryItemInputFieldState s;
                s.countText = std::move(countText);
                s.discountText = std::move(discountText);
                s.discountType = discountType;
                s.freePriceText = std::move(freePriceText);
                s.availableCount = availableCount;
                // Stands in until onInitialize() puts the unit of the actual line here.
                s.measurementType = tovix::tr(QStringLiteral("GROCERY_UNIT_PCS"));
                return s;
            }()),
      storage_(std::move(storage)) {}

// The visitor is compiled for each alternative of the variant. An event type added without its own
// branch would reach the last one and fail to compile, as onToggleMode() doesn't accept it. Events
// that arrive after closing are dropped.
void GroceryItemInputFieldBloc::add(const GroceryItemInputFieldEvent& event) {
    if (isClosed()) return;
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, InitializeFieldsEvent>) {
                onInitialize(e);
            } else if constexpr (std::is_same_v<E, ChangeTabEvent>) {
                auto s = state();
                // Index 1 is the discount, 2 the free price, and other values open the quantity
                // tab.
                s.activeTab = e.tabIndex == 1 ? InputFieldTab::discount : e.tabIndex == 2 ? InputFieldTab::freePrice
                                                                                          : InputFieldTab::count;
                // A message belongs to the tab where the value was entered, so it doesn't follow
                // to the next one.
                clearError(s);
                emitState(std::move(s));
            } else if constexpr (std::is_same_v<E, KeyPressedEvent>) {
                onKey(e);
            } else if constexpr (std::is_same_v<E, ChangeValueEvent>) {
                onChangeValue(e);
            } else if constexpr (std::is_same_v<E, ApplyScaleWeightEvent>) {
                onScaleWeight(e);
            } else if constexpr (std::is_same_v<E, IncrementCountEvent>) {
                onIncrement(e);
            } else if constexpr (std::is_same_v<E, DecrementCountEvent>) {
                onDecrement();
            } else if constexpr (std::is_same_v<E, ChangeDiscountTypeEvent>) {
                onDiscountType(e);
            } else {
                onToggleMode(e);
            }
        },
        event);
}

// Loads the line into the state and leaves the discount and free-price texts as the constructor
// got them. Those texts matter here, because sumUnitPrice() reads them when the sum has to be
// calculated.
void GroceryItemInputFieldBloc::onInitialize(const InitializeFieldsEvent& e) {
    const auto& line = e.product;
    const auto unit = line.product && line.product->measurementUnit ? line.product->measurementUnit : std::nullopt;
    const QString shortName = unit && unit->shortName && !unit->shortName->isEmpty() ? *unit->shortName
                                                                                     : tovix::tr(QStringLiteral("GROCERY_UNIT_PCS"));
    const double returned = lineValue(line.returnedMeasurementValue);
    // A returned quantity above 0 marks a return line and is shown in place of the sold one.
    const double quantity = returned > 0 ? returned : lineValue(line.measurementValue);
    const QString quantityText = formatMeasure(quantity, unit ? unit->precision : std::nullopt);

    auto s = state();
    s.countText = quantityText;
    s.activeTab = InputFieldTab::count;
    s.inputMode = line.isSumInput.value_or(false) ? GroceryCountInputMode::sum : GroceryCountInputMode::measure;
    s.sumText.clear();
    s.errorMessage.clear();
    s.showError = false;
    // Has to be set before sumUnitPrice() is called below, which reads the price from it and gives
    // 0 without a product.
    s.product = line;
    s.measurementType = shortName;

    // The sum the line was entered with is preferred. Without it, a quantity of 2.5 at 200 gives
    // 500.
    const double entered = lineValue(line.enteredSum);
    const double sum = entered > 0 ? entered : lineValue(line.measurementValue) * s.sumUnitPrice();
    const QString sumText = line.isSumInput.value_or(false) && sum > 0 ? formatNumber6(sum) : QString();
    s.sumText = sumText;
    // Sum and quantity are frozen together or both left empty, so hasFrozenPair() can't see a half
    // of an older line.
    s.frozenSumText = sumText;
    s.frozenCountText = sumText.isEmpty() ? QString() : quantityText;
    emitState(std::move(s));
}

void GroceryItemInputFieldBloc::onKey(const KeyPressedEvent& e) {
    const auto& s = state();
    switch (s.activeTab) {
    case InputFieldTab::count:
        // Sum mode is handled before the check on the point, so money can be keyed with a fraction
        // even when the event says the count has none.
        if (s.inputMode == GroceryCountInputMode::sum) {
            sumKey(e.value, e.isReturnItem);
            return;
        }
        if (!e.isDicimalCount && e.value.endsWith(QLatin1Char('.'))) return;
        // A marked good is counted by its codes.
        if (s.product && s.product->markingCodes && !s.product->markingCodes->isEmpty()) return;
        measureKey(e.value, e.isReturnItem);
        return;
    case InputFieldTab::discount:
        discountKey(e.value);
        return;
    case InputFieldTab::freePrice:
        freePriceKey(e.value);
        return;
    }
}

// The quantity text doesn't become empty here: deleting from "7" gives "0". Deleting skips the
// bound, since a shorter number isn't larger.
void GroceryItemInputFieldBloc::measureKey(const QString& key, bool isReturn) {
    const QString text = state().countText;
    if (key == kDeleteKey) {
        freezeMeasure(text.size() < 2 ? QStringLiteral("0") : text.chopped(1));
        return;
    }
    // A digit replaces a lone "0", so "0" and "5" give "5". A point is joined to it instead, so
    // that "0.5" can be keyed.
    const QString next = key == QLatin1String(".") || text != QLatin1String("0") ? removeDot(text + key) : key;
    if (exceedsAvailable(toNum(next), isReturn)) {
        clampCount(state());
        return;
    }
    freezeMeasure(next);
}

// The sum is checked as the quantity it buys: with 4 available at 200, keying up to "1000" means 5
// and is cut to 800. Without a unit price the quantity counts as 0.
void GroceryItemInputFieldBloc::sumKey(const QString& key, bool isReturn) {
    const QString text = state().sumText;
    if (key == kDeleteKey) {
        freezeSum(choppedOrEmpty(text));
        return;
    }
    // A point as the first key becomes "0.", so the text starts with a digit.
    const QString next = text.isEmpty() && key == QLatin1String(".") ? QStringLiteral("0.") : removeDot(text + key);
    const double p = state().sumUnitPrice();
    const double quantity = p > 0 ? toNumber(next) / p : 0.0;
    if (exceedsAvailable(quantity, isReturn)) {
        clampSum(state());
        return;
    }
    freezeSum(next);
}

void GroceryItemInputFieldBloc::discountKey(const QString& key) {
    auto s = state();
    if (key == kDeleteKey) {
        s.discountText = s.discountText.size() < 2 ? QString() : groupThousands(s.discountText.chopped(1));
        clearError(s);
        emitState(std::move(s));
        return;
    }
    // A discount and a free price exclude each other. A free price left here would win in
    // sumUnitPrice() and the new discount would have no effect.
    s.freePriceText.clear();
    s.showError = false;
    // The grouped text is passed for both text parameters, so percent and amount are shown in the
    // same form when keyed.
    const QString next = groupThousands(s.discountText + key);
    setDiscountChecked(std::move(s), next, toNumber(next), next);
}

// A digit or point drops the discount, while deleting leaves it alone. No upper bound applies to a
// free price.
void GroceryItemInputFieldBloc::freePriceKey(const QString& key) {
    auto s = state();
    if (key == kDeleteKey) {
        s.freePriceText = s.freePriceText.size() < 2 ? QString() : groupThousands(s.freePriceText.chopped(1));
    } else {
        s.discountText.clear();
        s.freePriceText = groupThousands(s.freePriceText + key);
    }
    clearError(s);
    emitState(std::move(s));
}

// `text` is taken when the value is within its bound; percent above 100 gives "100" and an
// amount above the line's price gives that price, each with its message.
void GroceryItemInputFieldBloc::setDiscountChecked(GroceryItemInputFieldState s, const QString& text, double value,
                                                   const QString& plainText) {
    if (s.discountType == DiscountType::percent) {
        if (value > 100) {
            s.discountText = QStringLiteral("100");
            showError(s, QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT"));
        } else {
            s.discountText = text;
            clearError(s);
        }
        emitState(std::move(s));
        return;
    }
    // Reached for every kind but percent. Without a product the bound is 0, so a positive amount
    // is cut to it.
    const double price = s.product ? lineValue(s.product->price) : 0.0;
    if (value > price) {
        s.discountText = formatNumber(price);
        showError(s, QStringLiteral("GROCERY_DISCOUNT_EXCEEDS_AMOUNT"), s.discountText);
    } else {
        s.discountText = plainText;
        clearError(s);
    }
    emitState(std::move(s));
}

// Takes a whole value instead of one key, with the bounds of the keyed path. The mode decides
// whether the value is a sum, turned into a quantity for the check, or a quantity itself.
void GroceryItemInputFieldBloc::onChangeValue(const ChangeValueEvent& e) {
    const QString text = removeDot(e.value);
    const double value = toNumber(text);
    auto s = state();
    switch (s.activeTab) {
    case InputFieldTab::count: {
        if (s.inputMode == GroceryCountInputMode::sum) {
            const double p = s.sumUnitPrice();
            if (exceedsAvailable(p > 0 ? value / p : 0.0, e.isReturnItem)) {
                clampSum(std::move(s));
            } else {
                freezeSum(text);
            }
        } else if (exceedsAvailable(value, e.isReturnItem)) {
            clampCount(std::move(s));
        } else {
            freezeMeasure(text);
        }
        return;
    }
    case InputFieldTab::discount:
        s.freePriceText.clear();
        // Percent takes the formatted number, while an amount keeps the text as it was typed.
        setDiscountChecked(std::move(s), formatNumber(value), value, text);
        return;
    case InputFieldTab::freePrice:
        s.discountText.clear();
        s.freePriceText = text;
        clearError(s);
        emitState(std::move(s));
        return;
    }
}

// Writes the quantity whichever tab is active. A weight above the available count is replaced by
// that count, with a message.
void GroceryItemInputFieldBloc::onScaleWeight(const ApplyScaleWeightEvent& e) {
    const QString text = removeDot(e.value);
    auto s = state();
    if (exceedsAvailable(toNumber(text), e.isReturnItem)) {
        s.countText = formatNumber(s.availableCount);
        showError(s, QStringLiteral("GROCERY_QUANTITY_EXCEEDS_STOCK"), s.countText);
    } else {
        s.countText = text;
        clearError(s);
    }
    // Back to measure mode, because appliedQuantity() would otherwise read the sum text and not
    // the weight.
    s.inputMode = GroceryCountInputMode::measure;
    s.sumText.clear();
    emitState(std::move(s));
}

// With 10 available, "8.5" becomes 9.5, and "9.5" becomes 10 with a message, because 10.5 would
// pass the bound.
void GroceryItemInputFieldBloc::onIncrement(const IncrementCountEvent& e) {
    auto s = state();
    const double n = toNumber(s.countText) + 1;
    if (exceedsAvailable(n, e.isReturnItem)) {
        s.countText = formatNumber(s.availableCount);
        showError(s, QStringLiteral("GROCERY_QUANTITY_EXCEEDS_STOCK"), s.countText);
    } else {
        s.countText = formatNumber(n);
        clearError(s);
    }
    emitState(std::move(s));
}

void GroceryItemInputFieldBloc::onDecrement() {
    auto s = state();
    const double n = toNumber(s.countText);
    // Nothing is emitted at 1 or below, so a step down can't reach 0: "1.5" becomes 0.5, and "1"
    // and "0.5" stay.
    if (n <= 1) return;
    s.countText = formatNumber(n - 1);
    clearError(s);
    emitState(std::move(s));
}

void GroceryItemInputFieldBloc::onDiscountType(const ChangeDiscountTypeEvent& e) {
    auto s = state();
    s.discountType = e.discountType;
    // The number is dropped because its meaning changes with the kind: 10 as a percent isn't 10 as
    // a price.
    s.discountText.clear();
    s.showError = false;
    emitState(std::move(s));
    const QString unit = e.discountType == DiscountType::percent  ? QStringLiteral("PERCENTAGE")
                         : e.discountType == DiscountType::amount ? QStringLiteral("CURRENCY")
                                                                  : QString();
    // The returned task isn't awaited, so the sheet already shows the new kind while the write may
    // still be running.
    storeDiscountUnit(storage_, unit);
}

// Converts between the two ways of entering a quantity. Asking for the current mode again does
// nothing, otherwise a sum being edited would be seeded anew. Sum mode needs a unit price above 0,
// as the sum is divided by it.
void GroceryItemInputFieldBloc::onToggleMode(const ToggleCountInputModeEvent& e) {
    auto s = state();
    if (s.inputMode == e.mode) return;
    if (e.mode == GroceryCountInputMode::sum && s.sumUnitPrice() <= 0) return;
    if (e.mode == GroceryCountInputMode::measure) {
        // The frozen count makes a round trip exact: after keying "2", switching to sum and back
        // gives "2" again, not a quotient of a rounded sum.
        s.countText = !s.frozenCountText.isEmpty() ? s.frozenCountText : s.countTextFromSum();
        s.sumText.clear();
    } else {
        const int precision = storage_ ? int(storage_->retailPrecision()) : 0;
        // A seed isn't copied to frozenSumText, and that is how isUneditedReturnSumSeed()
        // recognises it.
        s.sumText = !s.frozenSumText.isEmpty() ? s.frozenSumText : s.sumSeedText(precision);
    }
    s.inputMode = e.mode;
    clearError(s);
    emitState(std::move(s));
}

// The sum texts are emptied because the quantity is now the entry that counts, and a sum left over
// would form a pair with it.
void GroceryItemInputFieldBloc::clampCount(GroceryItemInputFieldState s) {
    const QString text = formatNumber(s.availableCount);
    s.countText = text;
    s.sumText.clear();
    s.frozenCountText = text;
    s.frozenSumText.clear();
    showError(s, QStringLiteral("GROCERY_QUANTITY_EXCEEDS_STOCK"), text);
    emitState(std::move(s));
}

void GroceryItemInputFieldBloc::clampSum(GroceryItemInputFieldState s) {
    // Rounded down, so the sum doesn't pay for more than is available: 4 at 200 gives 800.
    const QString text = formatNumber6(roundDown(s.availableCount * s.sumUnitPrice()));
    s.sumText = text;
    s.frozenSumText = text;
    // Taken from the available count itself and not from the rounded sum, so rounding can't shrink
    // it.
    s.frozenCountText = formatMeasure(s.availableCount, s.unitPrecision());
    showError(s, QStringLiteral("GROCERY_SUM_EXCEEDS_STOCK"), text);
    emitState(std::move(s));
}

// Freezes the count alone. With no frozen sum there is no pair, and sumValue() falls back to the
// other texts.
void GroceryItemInputFieldBloc::freezeMeasure(const QString& text) {
    auto s = state();
    s.countText = text;
    s.sumText.clear();
    s.frozenCountText = text;
    s.frozenSumText.clear();
    clearError(s);
    emitState(std::move(s));
}

// countText stays as it was until the mode is switched back. A sum of "500" at 200 freezes "500"
// with the measure of 2.5. When no quantity results, the frozen count is empty and no pair is
// formed.
void GroceryItemInputFieldBloc::freezeSum(const QString& text) {
    auto s = state();
    const double p = s.sumUnitPrice();
    const double q = p > 0 ? toNumber(text) / p : 0.0;
    s.sumText = text;
    s.frozenSumText = text;
    s.frozenCountText = !text.isEmpty() && q > 0 ? formatMeasure(q, s.unitPrecision()) : QString();
    clearError(s);
    emitState(std::move(s));
}

// A return never passes what may be returned; a sale may pass the stock for services and
// where negative balance is allowed.
bool GroceryItemInputFieldBloc::exceedsAvailable(double quantity, bool isReturn) const {
    // A quantity equal to the available count passes. The count is read from the emitted state,
    // not from a handler's working copy.
    if (quantity <= state().availableCount) return false;
    if (isReturn) return true;
    if (state().isService()) return false;
    if (storage_ && storage_->allowNegativeBalance()) return false;
    return true;
}

QString GroceryItemInputFieldBloc::currency() const { return storage_ ? storage_->retailCurrency() : QStringLiteral("UZS"); }

void GroceryItemInputFieldBloc::showError(GroceryItemInputFieldState& s, const QString& key, const QString& value) const {
    s.showError = true;
    // The placeholders are filled alike for all messages, whether or not a message uses them, so a
    // caller passes just the key and the value.
    s.errorMessage = Translator::instance().tr(key, {}, {{QStringLiteral("value"), value}, {QStringLiteral("currency"), currency()}, {QStringLiteral("unit"), s.measurementType}});
}

void GroceryItemInputFieldBloc::clearError(GroceryItemInputFieldState& s) {
    s.showError = false;
    s.errorMessage.clear();
}

}  // namespace tovix::grocery
