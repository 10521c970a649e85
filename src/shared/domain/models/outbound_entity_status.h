#pragma once

#include "core/value/value.h"

namespace tovix {

// Whether an entity's local changes have reached the server, as lists show it. Declared in
// order of severity: a later value wins for an entity with several operations.
enum class OutboundEntityStatus { notQueued, synced, sending, blocked, blockedByConflict, failed };
TOVIX_ENUM(OutboundEntityStatus, notQueued, synced, sending, blocked, blockedByConflict, failed)

// The status of an order that has no queue entry, from its own record: synced once the server
// confirmed an order made on this till, else nothing to show.
constexpr OutboundEntityStatus outboundStatusFromOrderOrigin(bool createdOffline,
                                                             std::optional<qint64> serverConfirmedAtMs) {
    return createdOffline && serverConfirmedAtMs ? OutboundEntityStatus::synced : OutboundEntityStatus::notQueued;
}

}  // namespace tovix
