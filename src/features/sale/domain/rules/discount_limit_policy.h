#pragma once

// The company's discount limits and the checks the sale controllers run before they write a
// line discount, a receipt discount or a free price. Pure functions of their inputs.

#include "core/value/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>

namespace tovix {
struct ProductSettingsSnapshot;
namespace net {
struct ErrorData;
}
}  // namespace tovix

namespace tovix::sale {

struct DiscountLimitSettings {
    bool discountLimitEnabled = false;
    double productDiscountLimit = 0;  // percent; 0 or less: no maximum
    bool freePriceLimit = false;
    bool noDiscountBelowCost = false;
    QList<double> quickDiscounts;
    bool operator==(const DiscountLimitSettings&) const = default;
};
TOVIX_VALUE(DiscountLimitSettings, discountLimitEnabled, productDiscountLimit, freePriceLimit, noDiscountBelowCost, quickDiscounts)

struct DiscountPriceBasis {
    QString productId;
    QString productName;
    double retailPrice = 0;
    double supplyPrice = 0;
    bool operator==(const DiscountPriceBasis&) const = default;
};
TOVIX_VALUE(DiscountPriceBasis, productId, productName, retailPrice, supplyPrice)

struct DiscountLimitLine {
    DiscountPriceBasis basis;
    double unitPrice = 0;  // before the receipt discount
    double quantity = 0;
    bool operator==(const DiscountLimitLine&) const = default;
};
TOVIX_VALUE(DiscountLimitLine, basis, unitPrice, quantity)

enum class DiscountValueKind { percentage,
                               amount };
TOVIX_ENUM(DiscountValueKind, percentage, amount)

enum class DiscountLimitViolation { maxDiscountExceeded,
                                    belowSupplyPrice,
                                    chequeDiscountReset };
TOVIX_ENUM(DiscountLimitViolation, maxDiscountExceeded, belowSupplyPrice, chequeDiscountReset)

enum class DiscountLimitErrorCode { manualDiscountLimitExceeded,
                                    chequeDiscountLimitExceeded,
                                    freePriceBelowLimit,
                                    discountBelowSupplyPrice };
TOVIX_ENUM(DiscountLimitErrorCode, manualDiscountLimitExceeded, chequeDiscountLimitExceeded, freePriceBelowLimit, discountBelowSupplyPrice)
int serverCodeOf(DiscountLimitErrorCode code);
DiscountLimitViolation violationOf(DiscountLimitErrorCode code);

// "DISCOUNT_UNIT" texts of the sale: "PERCENTAGE" is a percent, any other unit an amount.
DiscountValueKind discountValueKindOf(const QString& unit);

struct DiscountLimitNotice {
    int sequence = 0;
    DiscountLimitViolation violation = DiscountLimitViolation::maxDiscountExceeded;
    QStringList productNames;
    bool operator==(const DiscountLimitNotice&) const = default;
};
TOVIX_VALUE(DiscountLimitNotice, sequence, violation, productNames)

struct DiscountAllowed {
    bool operator==(const DiscountAllowed&) const = default;
};
struct DiscountClamped {
    double value = 0;  // in the kind of the request: a percent, a unit price or a receipt total
    QStringList productNames;
    bool operator==(const DiscountClamped&) const = default;
};
struct DiscountRejected {
    DiscountLimitViolation violation = DiscountLimitViolation::maxDiscountExceeded;
    QStringList productNames;
    bool operator==(const DiscountRejected&) const = default;
};
using DiscountLimitDecision = std::variant<DiscountAllowed, DiscountClamped, DiscountRejected>;

namespace DiscountLimitPolicy {
DiscountLimitDecision checkItemDiscount(const DiscountPriceBasis& basis, int precision, const DiscountLimitSettings& settings,
                                        DiscountValueKind kind, double value);
DiscountLimitDecision checkChequeDiscount(DiscountValueKind capKind, const QList<DiscountLimitLine>& lines, int precision,
                                          const DiscountLimitSettings& settings, DiscountValueKind kind, double value);
DiscountLimitDecision checkFreePrice(const DiscountPriceBasis& basis, int precision, const DiscountLimitSettings& settings, double price);

// Rounded up to `precision` decimals, a hair above a step not raised by a whole step.
double roundUp(double x, int precision);
// The largest percent off `price` that keeps it at or above `supply`; none without a supply price.
std::optional<double> belowCostCeiling(double price, double supply);
}  // namespace DiscountLimitPolicy

class DiscountLimitException : public std::runtime_error {
public:
    DiscountLimitException(DiscountLimitViolation violation, QStringList productNames);
    DiscountLimitViolation violation;
    QStringList productNames;
    QString toString() const;
};

namespace ProductSettingsEntityMapper {
DiscountLimitSettings toEntity(const ProductSettingsSnapshot& snapshot);
}

namespace DiscountLimitErrorMapper {
// The exception for a discount-limit refusal of the server (codes 20118 to 20121), else none.
std::optional<DiscountLimitException> toDiscountLimitException(const net::ErrorData& error);
}

namespace DiscountLimitMessage {
// The message key and the "name" argument for a violation and the products it names.
struct Text {
    QString key;
    QString names;
    bool operator==(const Text&) const = default;
};
Text keyOf(DiscountLimitViolation violation, const QStringList& productNames);
// The translated text.
QString message(DiscountLimitViolation violation, const QStringList& productNames);
}  // namespace DiscountLimitMessage

// A discount value a cashier cannot mean: negative, or a percent above 100. The message is a
// text key shown as it is translated.
class DiscountInputException : public std::runtime_error {
public:
    explicit DiscountInputException(QString messageKey);
    QString messageKey;
};
// The message key of a refused discount input, none when the input is in range.
std::optional<QString> discountInputError(DiscountValueKind kind, double value);
// Throws DiscountInputException for an input out of range.
void requireValidDiscountInput(DiscountValueKind kind, double value);

}  // namespace tovix::sale
