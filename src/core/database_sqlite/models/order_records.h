#pragma once

// The enumerations of the order store that its tables hold by name.

#include "core/value/value.h"

namespace tovix {

// Which of an order's two debt records a row of order_debts holds.
enum class OrderDebtKind { debt,
                           parentOrderDebt };
TOVIX_ENUM(OrderDebtKind, debt, parentOrderDebt)

// The six list-valued skip instructions of an order.
enum class OrderSkipFieldList { measurementValue,
                                price,
                                archive,
                                sellerAccessToShop,
                                deletedUser,
                                deletedCompanyPaymentType };
TOVIX_ENUM(OrderSkipFieldList, measurementValue, price, archive, sellerAccessToShop, deletedUser, deletedCompanyPaymentType)

}  // namespace tovix
