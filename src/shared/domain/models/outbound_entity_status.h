#pragma once

#include "core/shared_ui/status/outbound_entity_status.h"

namespace tovix {

// The status of an entity that has no queue entry, from its own record: synced once the server
// confirmed one made on this till, else nothing to show. The order's rule serves products and the
// orders behind client debts too.
constexpr OutboundEntityStatus outboundStatusFromOrderOrigin(bool createdOffline,
                                                             std::optional<qint64> serverConfirmedAtMs) {
    return createdOffline && serverConfirmedAtMs ? OutboundEntityStatus::synced : OutboundEntityStatus::notQueued;
}

constexpr OutboundEntityStatus outboundStatusFromCustomerOrigin(bool createdOffline,
                                                                std::optional<qint64> serverConfirmedAtMs) {
    return outboundStatusFromOrderOrigin(createdOffline, serverConfirmedAtMs);
}

}  // namespace tovix
