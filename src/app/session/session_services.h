#pragma once

// What the session controller does with session objects that other subsystems provide: the five
// background services it creates and starts at begin, and the in-flight work it cancels at end.
// The defaults look the objects up in the container.

#include <QCoroTask>

#include <functional>

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The started-at-begin services, already looked up (in the order websocket, inbound engine,
// outbound gateway, feature-flag client, classifier snapshot service). An absent entry is skipped.
struct SessionServices {
    std::function<void()> connectWebSocket;
    std::function<QCoro::Task<void>()> startInboundSync;
    std::function<QCoro::Task<void>()> startOutboundSync;
    std::function<void()> startFeatureFlags;
    std::function<QCoro::Task<void>()> startGs1SnapshotSync;
};

struct SessionServiceHooks {
    // Creates the five services (a failure fails the begin).
    std::function<SessionServices(di::Container&)> lookUpServices;
    // Fails every pending websocket answer, if the request/answer client was created.
    std::function<void(di::Container&)> abandonPendingAnswers;
    // Marks the token-refresh interceptors closed and force-closes the session's HTTP clients that
    // were created.
    std::function<void(di::Container&)> closeSessionRequests;
};

SessionServiceHooks defaultSessionServiceHooks();

}  // namespace tovix::app
