/*
 * Decides whether a requested discount or free price may stand, must be changed to the nearest
 * permitted value, or is refused. A discount given as a price or a total is first turned into a
 * percent, then lowered to the company limit, and only that lowered percent is tested against
 * supply prices. The free price check follows the same order but works on prices. Refusals from
 * the server are mapped to the same violation values, so local and server refusals can share one
 * set of message keys. The input range test at the end is separate: the limit checks do not call
 * it.
 */
#include "features/sale/domain/rules/discount_limit_policy.h"

#include "core/database_sqlite/models/product_settings_snapshot.h"
#include "core/localization/translator.h"
#include "core/network/error/error_model.h"

#include <cmath>

namespace tovix::sale {

namespace {

// In percent points. It absorbs floating-point error: a price of 70 on a retail price of 100 gives
// a hair more than 30 percent and must still pass a limit of 30.
constexpr double kTolerance = 1e-9;

// Keeps the first occurrence, so names stay in line order and a product on two lines is named
// once.
void addName(QStringList& names, const QString& name) {
    if (!names.contains(name)) names.push_back(name);
}

// How much more a line may lose before it passes the limit counted from its retail price.
double remainingPercent(const DiscountLimitLine& line, double limit) {
    // Without both prices nothing can be measured, so the line does not restrict the receipt.
    if (line.unitPrice <= 0 || line.basis.retailPrice <= 0) return 100.0;
    // With retail 100 and limit 20 the lowest price is 80, so a line already at 90 may lose about
    // 11.11 percent more. A line below 80 gives a negative result.
    return (1.0 - line.basis.retailPrice * (1.0 - limit / 100.0) / line.unitPrice) * 100.0;
}

// No value means no maximum. For the percentage kind the limit applies as it is, whatever the
// lines have already lost; for the amount kind the line with the least room sets the cap.
std::optional<double> chequeCap(DiscountValueKind capKind, const QList<DiscountLimitLine>& lines, double limit) {
    if (limit <= 0) return std::nullopt;
    if (capKind == DiscountValueKind::percentage) return limit;
    double cap = limit;
    for (const auto& line : lines) {
        if (line.unitPrice > 0 && line.basis.retailPrice > 0) cap = std::min(cap, remainingPercent(line, limit));
    }
    // A line already past its limit would make the cap negative; zero means no further discount.
    return std::max(cap, 0.0);
}

}  // namespace

int serverCodeOf(DiscountLimitErrorCode code) {
    switch (code) {
    case DiscountLimitErrorCode::manualDiscountLimitExceeded: return 20118;
    case DiscountLimitErrorCode::chequeDiscountLimitExceeded: return 20119;
    case DiscountLimitErrorCode::freePriceBelowLimit: return 20120;
    case DiscountLimitErrorCode::discountBelowSupplyPrice: return 20121;
    }
    return 0;
}

DiscountLimitViolation violationOf(DiscountLimitErrorCode code) {
    // The free price code counts as an exceeded maximum too. A receipt discount reset has no
    // server code and never results from here.
    return code == DiscountLimitErrorCode::discountBelowSupplyPrice ? DiscountLimitViolation::belowSupplyPrice
                                                                    : DiscountLimitViolation::maxDiscountExceeded;
}

DiscountValueKind discountValueKindOf(const QString& unit) {
    return unit == QLatin1String("PERCENTAGE") ? DiscountValueKind::percentage : DiscountValueKind::amount;
}

namespace DiscountLimitPolicy {

double roundUp(double x, int precision) {
    const double factor = std::pow(10.0, double(precision));
    // Rounding up keeps a clamped price from falling under its floor: at precision 2, 12.341
    // becomes 12.35, while 12.34 stays.
    return std::ceil(x * factor - 1e-9) / factor;
}

// Price 80 with supply 60 gives 25 percent. A price already under supply gives 0, not a negative
// number, so a zero discount still passes.
std::optional<double> belowCostCeiling(double price, double supply) {
    if (supply <= 0) return std::nullopt;
    if (price <= 0) return 0.0;
    return std::max((1.0 - supply / price) * 100.0, 0.0);
}

DiscountLimitDecision checkItemDiscount(const DiscountPriceBasis& basis, int precision, const DiscountLimitSettings& settings,
                                        DiscountValueKind kind, double value) {
    if (!settings.discountLimitEnabled) return DiscountAllowed{};
    const double limit = settings.productDiscountLimit;
    const double rp = basis.retailPrice;
    double q = value;
    // For the amount kind the value is the unit price after the discount: 85 on a retail price of
    // 100 is 15 percent.
    if (kind == DiscountValueKind::amount) q = rp > 0 ? (1.0 - value / rp) * 100.0 : 0.0;
    // The supply test uses the percent that would be applied. With retail 100, limit 20 and supply
    // 70, a request for 50 percent is clamped to 20 instead of rejected, as 20 is under the
    // ceiling of 30.
    const double e = limit > 0 && q > limit ? limit : q;
    if (settings.noDiscountBelowCost) {
        const auto ceiling = belowCostCeiling(rp, basis.supplyPrice);
        if (ceiling && e > *ceiling + kTolerance) return DiscountRejected{DiscountLimitViolation::belowSupplyPrice, {basis.productName}};
    }
    if (q <= e + kTolerance) return DiscountAllowed{};
    // Reached only when a positive limit was exceeded, so the limit can be used directly.
    const double clamped = kind == DiscountValueKind::percentage ? limit : roundUp(rp * (1.0 - limit / 100.0), precision);
    return DiscountClamped{clamped, {basis.productName}};
}

DiscountLimitDecision checkChequeDiscount(DiscountValueKind capKind, const QList<DiscountLimitLine>& lines, int precision,
                                          const DiscountLimitSettings& settings, DiscountValueKind kind, double value) {
    if (!settings.discountLimitEnabled || lines.isEmpty()) return DiscountAllowed{};
    const double limit = settings.productDiscountLimit;
    double total = 0;
    for (const auto& line : lines) total += line.unitPrice * line.quantity;
    double q = value;
    // Here an amount is the receipt total after the discount, not the money taken off.
    if (kind == DiscountValueKind::amount) q = total > 0 ? (1.0 - value / total) * 100.0 : 0.0;
    const auto cap = chequeCap(capKind, lines, limit);
    // With no room left there is no useful value to clamp to, so the request is rejected, naming
    // only the lines that have used up their limit.
    if (cap && *cap <= kTolerance && q > kTolerance) {
        QStringList names;
        for (const auto& line : lines) {
            if (remainingPercent(line, limit) <= kTolerance) addName(names, line.basis.productName);
        }
        return DiscountRejected{DiscountLimitViolation::maxDiscountExceeded, names};
    }
    const double e = cap && q > *cap ? *cap : q;
    if (settings.noDiscountBelowCost) {
        QStringList names;
        for (const auto& line : lines) {
            const auto ceiling = belowCostCeiling(line.unitPrice, line.basis.supplyPrice);
            if (ceiling && e > *ceiling + kTolerance) addName(names, line.basis.productName);
        }
        if (!names.isEmpty()) return DiscountRejected{DiscountLimitViolation::belowSupplyPrice, names};
    }
    if (q <= e + kTolerance) return DiscountAllowed{};
    QStringList names;
    for (const auto& line : lines) addName(names, line.basis.productName);
    // Uses the effective percent, as the cap may be under the limit. Two units at 90, retail 100,
    // limit 20: a requested total of 150 is raised to 160, which is 80 per unit.
    const double clamped = kind == DiscountValueKind::percentage ? e : roundUp(total * (1.0 - e / 100.0), precision);
    return DiscountClamped{clamped, names};
}

DiscountLimitDecision checkFreePrice(const DiscountPriceBasis& basis, int precision, const DiscountLimitSettings& settings, double price) {
    // Has its own switch and does not look at discountLimitEnabled.
    if (!settings.freePriceLimit) return DiscountAllowed{};
    const double limit = settings.productDiscountLimit;
    const double floor = limit > 0 ? basis.retailPrice * (1.0 - limit / 100.0) : 0.0;
    // Tests the price after raising it to the floor. With floor 80, a price of 50 is clamped if
    // supply is 70 and rejected if supply is 90.
    if (settings.noDiscountBelowCost && basis.supplyPrice > 0 && std::max(price, floor) < basis.supplyPrice) {
        return DiscountRejected{DiscountLimitViolation::belowSupplyPrice, {basis.productName}};
    }
    if (price >= floor) return DiscountAllowed{};
    return DiscountClamped{roundUp(floor, precision), {basis.productName}};
}

}  // namespace DiscountLimitPolicy

// ---------------------------------------------------------------- exception and mappers

DiscountLimitException::DiscountLimitException(DiscountLimitViolation v, QStringList names)
    : std::runtime_error("DiscountLimitException"), violation(v), productNames(std::move(names)) {
}

QString DiscountLimitException::toString() const {
    return QStringLiteral("DiscountLimitException: ") + toText(violation) + QStringLiteral(" [") + productNames.join(QStringLiteral(", ")) +
           QLatin1Char(']');
}

namespace ProductSettingsEntityMapper {
DiscountLimitSettings toEntity(const ProductSettingsSnapshot& snapshot) {
    DiscountLimitSettings out;
    out.discountLimitEnabled = snapshot.settings.discountLimitEnabled;
    out.productDiscountLimit = snapshot.settings.productDiscountLimit;
    out.freePriceLimit = snapshot.settings.freePriceLimit;
    out.noDiscountBelowCost = snapshot.settings.noDiscountBelowCost;
    for (const auto& d : snapshot.discounts) out.quickDiscounts.push_back(d.value);
    return out;
}
}  // namespace ProductSettingsEntityMapper

namespace DiscountLimitErrorMapper {
std::optional<DiscountLimitException> toDiscountLimitException(const net::ErrorData& error) {
    if (!error.code) return std::nullopt;
    // A new error code must be added here as well as in serverCodeOf, or its refusal is not
    // recognised.
    const DiscountLimitErrorCode codes[] = {DiscountLimitErrorCode::manualDiscountLimitExceeded, DiscountLimitErrorCode::chequeDiscountLimitExceeded,
                                            DiscountLimitErrorCode::freePriceBelowLimit, DiscountLimitErrorCode::discountBelowSupplyPrice};
    for (const auto code : codes) {
        if (serverCodeOf(code) != *error.code) continue;
        QStringList names;
        // Missing or malformed product data still gives an exception, just with fewer or no names.
        if (error.data && error.data->is_object()) {
            const auto it = error.data->find("products");
            if (it != error.data->end() && it->is_array()) {
                for (const auto& element : *it) {
                    if (!element.is_object()) continue;
                    const auto name = element.find("product_name");
                    if (name != element.end() && name->is_string()) names.push_back(QString::fromStdString(name->get<std::string>()));
                }
            }
        }
        return DiscountLimitException(violationOf(code), names);
    }
    return std::nullopt;
}
}  // namespace DiscountLimitErrorMapper

namespace DiscountLimitMessage {
Text keyOf(DiscountLimitViolation violation, const QStringList& productNames) {
    QStringList names;
    for (const auto& name : productNames) {
        if (!name.isEmpty()) addName(names, name);
    }
    QString key;
    switch (violation) {
    case DiscountLimitViolation::chequeDiscountReset: key = QStringLiteral("DISCOUNT_LIMIT_CHEQUE_DISCOUNT_RESET"); break;
    case DiscountLimitViolation::belowSupplyPrice: key = QStringLiteral("DISCOUNT_LIMIT_BELOW_SUPPLY_PRICE"); break;
    case DiscountLimitViolation::maxDiscountExceeded: key = QStringLiteral("DISCOUNT_LIMIT_MAX_EXCEEDED"); break;
    }
    // Counted after empty and repeated names are dropped, so "A", "A" and "" use the key for one
    // product.
    if (names.isEmpty()) {
        key += QStringLiteral("_GENERIC");
    } else if (names.size() > 1) {
        key += QStringLiteral("_MANY");
    }
    return {key, names.join(QStringLiteral(", "))};
}

QString message(DiscountLimitViolation violation, const QStringList& productNames) {
    const Text text = keyOf(violation, productNames);
    return Translator::instance().tr(text.key, {}, {{QStringLiteral("name"), text.names}});
}
}  // namespace DiscountLimitMessage

// ---------------------------------------------------------------- input range

DiscountInputException::DiscountInputException(QString key) : std::runtime_error(key.toStdString()), messageKey(std::move(key)) {}

std::optional<QString> discountInputError(DiscountValueKind kind, double value) {
    // Must come first: NaN compares false with everything and would pass both range tests below.
    if (!std::isfinite(value)) return QStringLiteral("DISCOUNT_INPUT_NOT_A_NUMBER");
    if (value < 0) return QStringLiteral("DISCOUNT_INPUT_NEGATIVE");
    if (kind == DiscountValueKind::percentage && value > 100) return QStringLiteral("DISCOUNT_INPUT_PERCENT_ABOVE_100");
    return std::nullopt;
}

void requireValidDiscountInput(DiscountValueKind kind, double value) {
    if (auto key = discountInputError(kind, value)) throw DiscountInputException(*key);
}

}  // namespace tovix::sale
