#pragma once

// What one payment of an order brings into the cash box by its payment type, the one rule that
// the sales history's figures (and the period report from them), the receipt and the shift's
// balances on the demo server share: the amount paid less the change, counted out when the
// payment gives money back. A return's payments give money back whatever their stored sign (the
// server's copies of returns carry positive amounts); any other order's payment gives money back
// when it is below 0: the refund of an exchange that takes back more than it sells.

#include <QString>

#include <cmath>
#include <string>

namespace tovix::takings {

inline constexpr const char* kReturnOrderType = "RETURN";

// Whether the payment gives money back.
inline bool isRefund(const QString& orderType, double paidAmount) { return orderType == QLatin1String(kReturnOrderType) || paidAmount < 0; }

inline double of(const QString& orderType, double paidAmount, double returnedAmount) {
    const double amount = std::abs(paidAmount) - std::abs(returnedAmount);
    return isRefund(orderType, paidAmount) ? -amount : amount;
}

// The same over SQL expressions of the order's type and the payment's paid and returned amounts
// (a missing amount counts as 0).
inline std::string sql(const std::string& orderType, const std::string& paidAmount, const std::string& returnedAmount) {
    const std::string paid = "coalesce(" + paidAmount + ", 0)";
    return "((abs(" + paid + ") - abs(coalesce(" + returnedAmount + ", 0))) * (CASE WHEN " + orderType + " = '" + kReturnOrderType + "' OR " + paid +
           " < 0 THEN -1 ELSE 1 END))";
}

}  // namespace tovix::takings
