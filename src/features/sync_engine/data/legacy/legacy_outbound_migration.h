#pragma once

// Hands the work an earlier release still owed the server (orders and customers the legacy
// store marks unsent) to the outbound queue, once per sign-in: the marker
// "outbound_migration_v2" ends it until a sign-out wipes the settings. Re-running an
// interrupted move is safe: what the queue already holds is taken over, not queued again.

#include "features/sync_engine/domain/legacy_store_facades.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"
#include "features/sync_engine/domain/outbound_session_values.h"
#include "features/sync_engine/domain/sync_support.h"

#include <QCoroTask>

#include <memory>

namespace tovix {

class TovixSqliteDatabase;
class OrderDao;

class LegacyOutboundMigration {
public:
    static constexpr const char* kMarker = "outbound_migration_v2";

    // The session values give the device ("deviceID") and user ("userId") of new operations.
    LegacyOutboundMigration(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<OrderDao> orders,
                            std::shared_ptr<OutboundIntentFactory> factory, std::shared_ptr<SyncClock> clock, OutboundSessionValues session,
                            std::shared_ptr<LegacySyncState> state, std::shared_ptr<LegacyIsarStore> legacy);

    // The number of intents queued; 0 when nothing was done, postponed or failed (logged).
    QCoro::Task<int> run(QString companyId);

private:
    QCoro::Task<int> migrate(QString companyId);

    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<OrderDao> orders_;
    std::shared_ptr<OutboundIntentFactory> factory_;
    std::shared_ptr<SyncClock> clock_;
    OutboundSessionValues session_;
    std::shared_ptr<LegacySyncState> state_;
    std::shared_ptr<LegacyIsarStore> legacy_;
};

}  // namespace tovix
