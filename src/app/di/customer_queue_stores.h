#pragma once

// The customer store, the outbound queue and the sync bookkeeping in the root scope, and their
// part of the sign-out wipe.

#include "app/session/local_data_wiper.h"
#include "core/services/outbound_retention_policy.h"

namespace tovix::sql {
class Session;
}
namespace tovix::di {
class Container;
}

namespace tovix::app {

// Lazy singletons over the main database: CustomerDao (its pending-changes question answered by
// the queue), OutboundOperationDao, SyncMetadataDao, LoyaltyProgramDao, ClientDebtDao,
// CustomerListDao, CustomerListColumnDao.
void registerCustomerAndQueueStores(di::Container& c);

// Chains the queue and customer clearing onto the local-database step and the cursor reset
// onto the sync-cursor step, after whatever those steps already do.
void addCustomerAndQueueWipeSteps(LocalDataWiper::Steps& steps, di::Container& c);

// In one transaction: the queue keeps its unresolved operations under keepUnresolved (nothing
// otherwise), the customers keep only those the kept operations name, the loyalty program and the client debts go.
void wipeCustomersAndQueue(sql::Session& s, OutboundRetentionPolicy policy);

}  // namespace tovix::app
