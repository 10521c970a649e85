#pragma once

// The declarative table of every resource the inbound sync downloads.

#include "features/sync_engine/inbound_sync/domain/sync_types.h"

namespace tovix::sync {

class InboundSyncResourceRegistry {
public:
    // The descriptors in registry order: company snapshots, catalogue snapshots, bootstraps,
    // deltas, then the reconciliation.
    static QList<SyncResourceDescriptor> build();
};

}  // namespace tovix::sync
