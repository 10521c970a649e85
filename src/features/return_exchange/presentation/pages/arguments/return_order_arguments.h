#pragma once

// The return sheets' answer: the past order as loaded for return and the chosen lines, each
// with the quantity to return (its whole remaining quantity unless the keys took less) and its
// share of the line's total, in the order's order.

#include "shared/domain/entities/order_entity.h"

namespace tovix::return_exchange {

struct ReturnOrderArguments {
    OrderEntity order;
    QList<OrderItemEntity> items;
    bool operator==(const ReturnOrderArguments&) const = default;
};

}  // namespace tovix::return_exchange
