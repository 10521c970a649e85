#pragma once

#include "core/value/value.h"
#include "shared/domain/entities/order_entity.h"

namespace tovix {

// One page of stored orders with the number of matching orders over all pages.
struct OrdersResponseEntity {
    qint64 count = 0;
    QList<OrderEntity> orders;

    bool operator==(const OrdersResponseEntity&) const = default;
};
TOVIX_VALUE(OrdersResponseEntity, count, orders)

}  // namespace tovix
