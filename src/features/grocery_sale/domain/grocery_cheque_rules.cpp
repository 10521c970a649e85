/*
 * Computes the money, stock and label values of grocery cheques from plain state, without any I/O.
 * Edits go through copyWithDiscount, which lays the changes over a copy and then either spreads
 * the cheque discount over the lines or withdraws it in favour of one line's own. Both paths leave
 * discountUnit and discountPercent on the lines, and the totals and discount checks read them
 * back. The two sides must agree on one rule: discountPercent is a percentage for a percent
 * discount, but the discounted unit price for an amount.
 */
#include "features/grocery_sale/domain/grocery_cheque_rules.h"

#include "core/utils/extensions/format_number.h"

#include <algorithm>
#include <cmath>

namespace tovix::grocery {

namespace {

double chequeNum(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

// Spreads the copy's cheque discount over its sale lines.
GroceryChequeEntity spreadChequeDiscount(GroceryChequeEntity c) {
    const DiscountType kind = c.discountType;
    const double value = c.discountValue;
    double sum = 0;
    for (const auto& l : c.items) sum += chequeNum(l.price) * chequeNum(l.measurementValue);
    double pct = 0;
    if (kind == DiscountType::percent) {
        pct = value;
    } else if (kind == DiscountType::amount) {
        // An amount is the total the cheque should come to, not the sum taken off: lines worth
        // 1000 with a value of 800 give 20 percent. The clamp keeps a value above the sum from
        // raising prices, and a zero sum is never divided by.
        pct = sum <= 0 ? 0 : std::clamp((sum - value) / sum * 100.0, 0.0, 100.0);
    }
    for (auto& l : c.items) {
        if (chequeNum(l.returnedMeasurementValue) > 0) continue;
        const double price = chequeNum(l.price);
        const double q = chequeNum(l.measurementValue);
        switch (kind) {
        case DiscountType::percent:
            l.totalPrice = (price - price * value / 100.0) * q;
            l.discountPercent = value;
            break;
        case DiscountType::amount: {
            // The total uses the rounded unit because getTotalPriceOfCheque multiplies that same
            // stored unit by the quantity.
            const double unit = roundTo5(price * (1 - pct / 100.0));
            l.totalPrice = unit * q;
            l.discountPercent = unit;
            break;
        }
        case DiscountType::none: {
            l.discountPercent = 0;
            const double free = chequeNum(l.freePriceValue);
            const double unit = l.freePrice == true && free > 0 ? free : price;
            const double entered = chequeNum(l.enteredSum);
            if (l.isSumInput == true && entered > 0) {
                // The sum decides the quantity; the line keeps what was keyed.
                if (unit > 0) {
                    // 5000 keyed at a unit price of 20000 gives a quantity of 0.25. With a unit
                    // price of 0 the line keeps its old quantity and total, as there is nothing to
                    // divide by.
                    l.measurementValue = entered / unit;
                    l.totalPrice = entered;
                }
            } else {
                // Every discounted total goes back to the undiscounted one.
                l.totalPrice = unit * q;
            }
            break;
        }
        }
        l.discountUnit = nameOf(kind);
        if (kind != DiscountType::none) {
            // The free price is erased, so lifting the discount later brings the line back to its
            // list price, not to the free price it had.
            l.freePrice = false;
            l.freePriceValue = 0;
        }
    }
    return c;
}

// A line got its own discount: the cheque discount is withdrawn.
GroceryChequeEntity withdrawChequeDiscount(GroceryChequeEntity c, const SaleOrderItemEntity& changed) {
    // Without a cheque discount, lines only have their totals recomputed from their own discount;
    // the changed item isn't consulted, so its new discount must already be in the items. With
    // one, the changed line takes its new discount and the others return to full price, since
    // their stored discount came from the cheque.
    const bool hadChequeDiscount = c.discountType != DiscountType::none;
    for (auto& l : c.items) {
        const double a = chequeNum(l.price);
        const double q = chequeNum(l.measurementValue);
        if (!hadChequeDiscount) {
            if (l.discountUnit && !l.discountUnit->isEmpty()) l.totalPrice = std::abs(discountedUnitPrice(l) * q);
            continue;
        }
        if (l.id == changed.id) {
            if (!changed.discountUnit || changed.discountUnit->isEmpty()) {
                l.totalPrice = a * q;
                l.discountPercent = 0;
                l.discountUnit = QString();
            } else {
                l.discountUnit = changed.discountUnit;
                l.discountPercent = changed.discountPercent;
                l.totalPrice = discountedUnitPrice(l) * q;
            }
        } else {
            l.totalPrice = a * q;
            l.discountPercent = 0;
            l.discountUnit = QString();
        }
    }
    c.discountType = DiscountType::none;
    c.discountValue = 0;
    return c;
}

}  // namespace

// Rounds to five decimals, so 1.234567 gives 1.23457. NaN, infinity and values that overflow when
// scaled give 0, which keeps them out of the totals.
double roundTo5(double value) {
    const double scaled = value * 100000.0;
    if (!std::isfinite(scaled)) return 0;
    return std::round(scaled) / 100000.0;
}

// For a price of 1000, a percent discount of 10 gives 900, while an amount of 800 gives 800
// itself. Free prices and keyed sums play no part here.
double discountedUnitPrice(const SaleOrderItemEntity& line) {
    const double a = chequeNum(line.price);
    const double p = chequeNum(line.discountPercent);
    switch (discountTypeOf(line.discountUnit)) {
    case DiscountType::percent: return a - a * p / 100.0;
    case DiscountType::amount: return p;
    case DiscountType::none: return a;
    }
    return a;
}

// A discount that lowers nothing shows as none: 0 percent, or an amount whose stored unit price is
// not below the list price.
DiscountType shownDiscountType(const SaleOrderItemEntity& line) {
    const DiscountType kind = discountTypeOf(line.discountUnit);
    const double p = chequeNum(line.discountPercent);
    if (kind == DiscountType::percent) return p > 0 ? kind : DiscountType::none;
    if (kind == DiscountType::amount) return p < chequeNum(line.price) ? kind : DiscountType::none;
    return kind;
}

GroceryChequeEntity copyWithDiscount(const GroceryChequeEntity& cheque, ChequeDiscountChanges ch) {
    GroceryChequeEntity copy = cheque;
    if (ch.chequeId) copy.chequeId = *ch.chequeId;
    if (ch.chequeNumber) copy.chequeNumber = *ch.chequeNumber;
    if (ch.customer) copy.customer = *ch.customer;
    if (ch.discountType) copy.discountType = *ch.discountType;
    if (ch.discountValue) copy.discountValue = *ch.discountValue;
    if (ch.items) copy.items = *ch.items;
    if (ch.note) copy.note = *ch.note;
    if (ch.returnItems) copy.returnItems = *ch.returnItems;
    if (ch.discountChangedItem && ch.updateDiscount) return withdrawChequeDiscount(std::move(copy), *ch.discountChangedItem);
    // The test looks at the cheque as it was before the changes: a new discount type without a
    // value leaves the lines of an undiscounted cheque alone. A cheque already discounted is
    // spread again even without a new value, so newly added lines get their share.
    if (!ch.updateDiscount || (!ch.discountValue && cheque.discountType == DiscountType::none)) return copy;
    return spreadChequeDiscount(std::move(copy));
}

namespace GrocceryHelper {

QList<OpenChequeSum> openChequesWithLines(const GrocceryState& state) {
    QList<OpenChequeSum> out;
    for (const auto& c : state.cheques) {
        if (c.saleType == SaleType::postponeSale || !holdsLines(c)) continue;
        // A return alone is named by what it gives back.
        out.push_back({c.chequeNumber, c.items.isEmpty() ? getTotalPriceOfReturnItems(c) : getTotalPriceOfCheque(c)});
    }
    return out;
}

bool holdsLines(const GroceryChequeEntity& cheque) { return !cheque.items.isEmpty() || !cheque.returnItems.isEmpty(); }

bool canRecreateOrder(const GroceryChequeEntity& cheque) {
    return cheque.saleType == SaleType::sale && cheque.returnItems.isEmpty() && !cheque.isDraft;
}

QString openChequeName(const OpenChequeSum& cheque, const QString& currency) {
    return QStringLiteral("#") + cheque.number + QStringLiteral(" (") + formatMoneyWithCurrency(cheque.total, currency) + QLatin1Char(')');
}

// Works from the line fields and ignores the stored totalPrice. A discount outranks a keyed sum
// and a free price, and the list price comes last.
double getTotalPriceOfCheque(const GroceryChequeEntity& cheque) {
    double total = 0;
    for (const auto& l : cheque.items) {
        const DiscountType kind = discountTypeOf(l.discountUnit);
        const double entered = chequeNum(l.enteredSum);
        // The keyed sum is added as it stands, because quantity times price could miss it by a
        // rounding error.
        if (l.isSumInput == true && entered > 0 && kind == DiscountType::none) {
            total += entered;
            continue;
        }
        const double q = chequeNum(l.measurementValue);
        const double p = chequeNum(l.price);
        const double d = chequeNum(l.discountPercent);
        if (kind == DiscountType::percent) {
            total += (p - p * (d / 100.0)) * q;
        } else if (kind == DiscountType::amount) {
            total += d * q;
        } else if (l.freePrice == true && chequeNum(l.freePriceValue) > 0) {
            total += chequeNum(l.freePriceValue) * q;
        } else {
            total += p * q;
        }
    }
    return total;
}

// Uses the list price throughout: two units at 1000 with a free price of 1200 count as 2000 here,
// but 2400 in getTotalPriceOfCheque.
double totalWithoutDiscount(const GroceryChequeEntity& cheque) {
    double total = 0;
    for (const auto& l : cheque.items) total += chequeNum(l.price) * chequeNum(l.measurementValue);
    return total;
}

double getTotalPriceOfReturnItems(const GroceryChequeEntity& cheque) {
    double total = 0;
    for (const auto& l : cheque.returnItems) total += l.returnedTotalPrice();
    return total;
}

bool hasDiscount(const GroceryChequeEntity& cheque) {
    return std::any_of(cheque.items.begin(), cheque.items.end(),
                       [](const SaleOrderItemEntity& l) { return shownDiscountType(l) != DiscountType::none; });
}

double totalNumberOfReturnItems(const GroceryChequeEntity& cheque) {
    double total = 0;
    for (const auto& l : cheque.returnItems) total += chequeNum(l.returnedMeasurementValue);
    return total;
}

// Pieces count by quantity and a weighed line counts as one: 3 bottles and 0.75 kg of cheese make
// 4. A unit precision between 0 and 1 marks a line as weighed even at a whole 2 kg.
double cartItemCount(const GroceryChequeEntity& cheque) {
    double count = 0;
    for (const auto& l : cheque.items) {
        const double quantity = chequeNum(l.measurementValue);
        if (quantity <= 0) continue;
        const auto& unit = l.product ? l.product->measurementUnit : std::nullopt;
        const double step = unit && unit->precision ? unit->precision->toDouble() : 0;
        const bool weighed = (step > 0 && step < 1) || quantity != std::floor(quantity);
        count += weighed ? 1 : quantity;
    }
    return count;
}

QString totalReturnQuantityLabel(const GroceryChequeEntity& cheque) {
    std::optional<QString> precision;
    if (!cheque.returnItems.isEmpty()) {
        const auto& first = cheque.returnItems.front();
        if (first.product && first.product->measurementUnit) precision = first.product->measurementUnit->precision;
    }
    return formatMeasure(totalNumberOfReturnItems(cheque), precision);
}

double calculatePercentage(double before, double after) { return before <= 0 ? 0 : (before - after) / before * 100.0; }

QString getActionMenuSubtitle(const std::optional<UserEntity>& user, const QList<CashboxEntity>& cashBoxes, const ShopEntity& shop) {
    QString cashbox;
    for (const auto& c : cashBoxes) {
        if (user && c.id == user->currentCashboxId) {
            cashbox = c.name.value_or(QString());
            break;
        }
    }
    const QString shopName = shop.name.value_or(QString());
    // With no user this is a single space, so the trimmed text decides whether the part is shown.
    const QString person = (user ? user->firstName.value_or(QString()) : QString()) + QLatin1Char(' ') +
                           (user ? user->lastName.value_or(QString()) : QString());
    // A part not known is left out, never shown as an empty gap between two marks.
    QStringList parts;
    if (!cashBoxes.isEmpty() && !cashbox.isEmpty()) parts << cashbox;
    if (!shopName.isEmpty()) parts << shopName;
    if (!person.trimmed().isEmpty()) parts << person.trimmed();
    return parts.join(QStringLiteral(" • "));
}

}  // namespace GrocceryHelper

// An amount of 0 stands for the whole debt, and signs are dropped. For a debt of 500, 0 gives 500,
// -200 gives 200 and 800 is capped at 500.
double debtAmountForCheque(const GroceryChequeEntity& cheque, double amount) {
    const double debt = std::abs(cheque.debtAmount);
    if (amount != 0 && std::abs(amount) < debt) return std::abs(amount);
    return debt;
}

// Counts the lines of all cheques that are not parked: a stock of 10 with 4 and 3 in two cheques
// leaves 3. Services give -1, but goods can reach -1 too when the carts exceed the stock, so the
// result alone doesn't identify a service.
double availableAfterCartItem(const GrocceryState& state, const SaleProductEntity& product) {
    if (isServiceType(product.productTypeId)) return -1;
    double left = product.totalActiveMeasurementValue.value_or(0);
    for (const auto& c : state.cheques) {
        // A parked sale taken back holds its goods off the stock on hand already.
        if (c.saleType == SaleType::postponeSale) continue;
        for (const auto& l : c.items) {
            if (l.id == product.id) left -= chequeNum(l.measurementValue);
        }
    }
    return left;
}

bool isStockExceeded(const GrocceryState& state, const SaleProductEntity& product, bool allowNegativeBalance) {
    if (isStockExemptType(product.productTypeId) || allowNegativeBalance) return false;
    // Zero already counts as exceeded: with 3 in stock and 3 in the carts, nothing is left to add.
    return availableAfterCartItem(state, product) <= 0;
}

SaleOrderItemEntity toCartProduct(const SaleProductEntity& product, double available, double quantity, bool useWholesale,
                                  std::optional<QStringList> markingCodes) {
    const double wholesale = product.wholesalePrice.value_or(0);
    // Records the price really used, not the one asked for: a wholesale price of 0 or none falls
    // back to retail and leaves this false.
    const bool wholesaleUsed = useWholesale && wholesale != 0;
    const double price = wholesaleUsed ? wholesale : product.retailPrice.value_or(0);
    SaleOrderItemEntity line;
    line.id = product.id;
    line.measurementValue = quantity;
    line.price = price;
    line.usedWholesalePrice = wholesaleUsed;
    line.product = product;
    line.availableMeasurementValue = available;
    line.freePrice = product.freePrice;
    line.isGiftCard = false;
    // Starting from the same price, a free-price line totals the same until another value is
    // entered.
    line.freePriceValue = price;
    if (markingCodes) line.markingCodes = QList<QString>(markingCodes->begin(), markingCodes->end());
    return line;
}

// Lines built by toCartProduct have no productId set there, so the product's own id is the
// fallback; with neither, the result is a null string.
QString productIdOf(const SaleOrderItemEntity& line) {
    if (line.productId) return *line.productId;
    if (line.product && line.product->id) return *line.product->id;
    return {};
}

QString categoryLetter(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return {};
    return QString(trimmed.front()).toUpper();
}

// Hashes UTF-16 units, not bytes, so non-ASCII text gives other values than a bytewise FNV-1a. The
// unsigned multiplication is meant to wrap.
quint32 fnv1a(const QString& text) {
    quint32 hash = 0x811C9DC5u;
    for (const QChar ch : text) {
        hash ^= ch.unicode();
        hash *= 0x01000193u;
    }
    return hash;
}

QRgb categoryColor(const QString& id) {
    static constexpr QRgb palette[] = {0xFF1F78FF, 0xFF22C55E, 0xFFEAB308, 0xFFEB5757, 0xFF8B5CF6,
                                       0xFF38BDF8, 0xFF2DD4BF, 0xFFF97316, 0xFFEC4899};
    // The divisor must equal the palette's length. Changing the length or the order gives existing
    // categories other colours; otherwise an id keeps its colour across runs.
    return palette[fnv1a(id) % 9];
}

}  // namespace tovix::grocery
