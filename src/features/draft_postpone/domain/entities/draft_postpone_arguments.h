#pragma once

// What the parked-orders pages hand back when the cashier takes an order over: the order, its
// customer and whether it came from the parked-orders tab.

#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/order_entity.h"

namespace tovix::draft_postpone {

struct DraftPostponeArguments {
    OrderEntity order;
    std::optional<CustomerEntity> customer;
    bool isPostpone = false;
    bool operator==(const DraftPostponeArguments&) const = default;
};

}  // namespace tovix::draft_postpone
