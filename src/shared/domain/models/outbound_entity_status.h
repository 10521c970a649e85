#pragma once

#include "core/shared_ui/status/outbound_entity_status.h"

namespace tovix {

// The status of an order that has no queue entry, from its own record: synced once the server
// confirmed an order made on this till, else nothing to show.
constexpr OutboundEntityStatus outboundStatusFromOrderOrigin(bool createdOffline,
                                                             std::optional<qint64> serverConfirmedAtMs) {
    return createdOffline && serverConfirmedAtMs ? OutboundEntityStatus::synced : OutboundEntityStatus::notQueued;
}

}  // namespace tovix
