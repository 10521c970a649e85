#pragma once

#include "core/value/value.h"

namespace tovix {

// One repayment of an order's debt. A plain holder: orders hold repayments by identity.
struct DebtPayment {
    std::optional<QString> id;
    std::optional<double> amount;
};
TOVIX_VALUE(DebtPayment, id, amount)

}  // namespace tovix
