#pragma once

// The declarative table of every resource the inbound sync downloads.

#include "features/sync_engine/inbound_sync/domain/sync_types.h"

namespace tovix::sync {

class InboundSyncResourceRegistry {
public:
    // The descriptors in registry order: company snapshots, catalogue snapshots, bootstraps,
    // deltas, then the reconciliation.
    static QList<SyncResourceDescriptor> build();
    // Whether the resource comes down for these rights, as the passes plan it: its gate lets
    // them through (rights not yet stored let every gate through).
    static bool downloads(SyncResource resource, const SyncPermissionSnapshot& rights);
};

}  // namespace tovix::sync
