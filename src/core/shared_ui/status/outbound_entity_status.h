#pragma once

// Whether an entity's local changes have reached the server, as lists show it. Declared in
// order of severity: a later value wins for an entity with several operations. The one
// definition for the screen kit and the domain model.

#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/value/value.h"

namespace tovix {

enum class OutboundEntityStatus { notQueued,
                                  synced,
                                  sending,
                                  blocked,
                                  blockedByConflict,
                                  failed };
TOVIX_ENUM(OutboundEntityStatus, notQueued, synced, sending, blocked, blockedByConflict, failed)

}  // namespace tovix
