#pragma once

#include "core/value/value.h"

namespace tovix {

// The customer as kept on an order.
struct OrderCustomerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> customerType;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<double> balance;

    bool operator==(const OrderCustomerEntity&) const = default;
};
TOVIX_VALUE(OrderCustomerEntity, name, firstName, lastName, customerType, phoneNumbers, balance)

}  // namespace tovix
