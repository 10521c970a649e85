#pragma once

// The legacy side of the outbound queue in the dependency scopes: the legacy sync settings for
// the process, and for each session the one-time move of the legacy store's unsent work.

#include "app/outbound_sync_gateway.h"

namespace tovix::di {
class Container;
}

namespace tovix::app {

// Root scope: LegacySyncState over the settings store (kept when already registered).
void registerOutboundLegacyRoot(di::Container& c);
// Session scope: LegacyOutboundMigration over the main database, the order store, the queue
// clock, the settings and both legacy facades.
void registerLegacyOutboundMigration(di::Container& c);
// The gateway's migration step, running the session's LegacyOutboundMigration.
OutboundSyncGateway::LegacyMigration legacyOutboundMigrationOf(di::Container& c);

}  // namespace tovix::app
