#include "app/session/session_services.h"

#include "core/di/container.h"

namespace tovix::app {

// The websocket, the sync engines, the outbound gateway, the feature-flag client, the classifier
// snapshot service, the websocket request/answer client and the session HTTP clients are not part
// of the program yet. Each hook gains its lookups when its service is registered in the session
// scope; until then a session starts and ends without them.
SessionServiceHooks defaultSessionServiceHooks() {
    return SessionServiceHooks{
        .lookUpServices = [](di::Container&) { return SessionServices{}; },
        .abandonPendingAnswers = [](di::Container&) {},
        .closeSessionRequests = [](di::Container&) {},
    };
}

}  // namespace tovix::app
