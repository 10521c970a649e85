/*
 * Builds the legacy migration from session services and wraps it as the callback the gateway runs
 * with a company id. Settings are read through callbacks, so construction fixes no company, device
 * or user.
 */
#include "app/di/outbound_legacy_registrations.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "features/sync_engine/data/legacy/legacy_outbound_migration.h"
#include "features/sync_engine/data/legacy/local_storage_legacy_sync_state.h"

namespace tovix::app {

using di::Container;

void registerOutboundLegacyRoot(Container& c) {
    if (c.isRegistered<LegacySyncState>()) return;
    c.lazy<LegacySyncState>([](Container& c) { return std::make_shared<LocalStorageLegacySyncState>(c.get<LocalStorage>()); });
}

void registerLegacyOutboundMigration(Container& c) {
    c.lazy<LegacyOutboundMigration>([](Container& c) {
        auto clock = c.get<SyncClock>();
        // This intent factory belongs to the migration alone, but it reads the same SyncClock that
        // is passed to the migration below, so both take their time from one source.
        auto factory = std::make_shared<OutboundIntentFactory>([clock] { return clock->nowUtc(); });
        auto storage = c.get<LocalStorage>();
        OutboundSessionValues session;
        // Each value is read when the callback runs; copying the strings here would freeze those
        // present at construction.
        session.companyId = [storage] { return storage->companyId(); };
        session.deviceId = [storage] { return storage->deviceID(); };
        session.userId = [storage] { return storage->userId(); };
        return std::make_shared<LegacyOutboundMigration>(c.get<TovixSqliteDatabase>(), c.get<OrderDao>(), factory, clock, session,
                                                         c.get<LegacySyncState>(), c.get<LegacyIsarStore>());
    });
}

OutboundSyncGateway::LegacyMigration legacyOutboundMigrationOf(Container& c) {
    // The migration is created now but runs only when the callback is called, and the captured
    // pointer keeps it alive until then.
    auto migration = c.get<LegacyOutboundMigration>();
    return [migration](QString companyId) { return migration->run(std::move(companyId)); };
}

}  // namespace tovix::app
