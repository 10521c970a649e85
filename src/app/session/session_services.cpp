#include "app/session/session_services.h"

#include "app/di/gs1_snapshot_registrations.h"
#include "app/di/inbound_sync_registrations.h"
#include "app/di/network_module.h"
#include "app/di/outbound_sync_registrations.h"
#include "core/di/container.h"

namespace tovix::app {

// The sync engines, the outbound gateway and the classifier snapshot service join each hook
// when they are registered in the session scope; the network objects are there already.
SessionServiceHooks defaultSessionServiceHooks() {
    return SessionServiceHooks{
        .lookUpServices =
            [](di::Container& c) {
                SessionServices services;
                lookUpNetworkSessionServices(c, services);
                lookUpOutboundSessionServices(c, services);
                lookUpInboundSyncService(c, services);
                lookUpGs1SnapshotService(c, services);
                return services;
            },
        .abandonPendingAnswers = &abandonPendingNetworkAnswers,
        .closeSessionRequests = &closeSessionNetworkRequests,
    };
}

}  // namespace tovix::app
