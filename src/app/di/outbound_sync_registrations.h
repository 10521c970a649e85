#pragma once

// The outbound side of the sync engines in the dependency scopes: the legacy store facade for
// the process, and for each session the queue access, the status reader, the engine and the
// gateway. The engine and the gateway are built only once the senders are registered.

#include "app/session/session_services.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The deletion of an order on the server, registered beside the order sender.
struct OutboundOrderDeletion {
    OutboundSyncEngine::OrderRemoteDeletion run;
};

void registerOutboundRoot(di::Container& c);
void registerOutboundSession(di::Container& c);
// Sets the outbound start of the session when the engine can be built.
void lookUpOutboundSessionServices(di::Container& c, SessionServices& services);

}  // namespace tovix::app
