#pragma once

// Whether an entity's local changes have reached the server, as lists show it. Declared in
// order of severity: a later value wins for an entity with several operations. The one
// definition for the screen kit and the domain model.

#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/value/value.h"

#include <optional>

namespace tovix {

enum class OutboundEntityStatus { notQueued,
                                  synced,
                                  sending,
                                  blocked,
                                  blockedByConflict,
                                  failed };
TOVIX_ENUM(OutboundEntityStatus, notQueued, synced, sending, blocked, blockedByConflict, failed)

// The three groups that captions, counts and the sync-status filters share, so a count opens a
// filter that lists the same entities.
enum class OutboundSyncGroup { synced,
                               notSynced,
                               syncError };
TOVIX_ENUM(OutboundSyncGroup, synced, notSynced, syncError)

// Not queued is in no group.
constexpr std::optional<OutboundSyncGroup> syncGroupOf(OutboundEntityStatus status) {
    switch (status) {
    case OutboundEntityStatus::synced: return OutboundSyncGroup::synced;
    case OutboundEntityStatus::sending:
    case OutboundEntityStatus::blocked: return OutboundSyncGroup::notSynced;
    case OutboundEntityStatus::failed:
    case OutboundEntityStatus::blockedByConflict: return OutboundSyncGroup::syncError;
    case OutboundEntityStatus::notQueued: return std::nullopt;
    }
    return std::nullopt;
}

constexpr bool isSyncError(OutboundEntityStatus status) { return syncGroupOf(status) == OutboundSyncGroup::syncError; }

}  // namespace tovix
