#pragma once

#include "shared/domain/entities/order_entity.h"
#include "shared/domain/models/outbound_entity_status.h"

namespace tovix {

// What the order page and lists show for an order the live outbound status knows nothing of.
inline OutboundEntityStatus recordedOutboundStatus(const OrderEntity& order) {
    return outboundStatusFromOrderOrigin(order.createdOffline, order.serverConfirmedAtMs);
}

}  // namespace tovix
