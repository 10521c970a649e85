#pragma once

// Where a product created or edited here stands on its way to the server. Stored by name.

#include "core/value/value.h"

namespace tovix::legacy {

enum class OutboundProductSyncState { pending,
                                      syncing,
                                      synced,
                                      conflict,
                                      failed };
TOVIX_ENUM(OutboundProductSyncState, pending, syncing, synced, conflict, failed)

}  // namespace tovix::legacy
