#pragma once

// The network, settings and platform services in the two scopes: their registrations, and what
// the session controller does with the session's network objects at begin and end.

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tovix::di {
class Container;
}

namespace tovix::net {
class HttpClient;
class WsRpcClient;
}  // namespace tovix::net

namespace tovix::app {

struct SessionServices;

// The root scope's awaited singletons from remote configuration to the device information, in
// build order, then the lazy URL table, HTTP client factory, named clients and platform services.
QCoro::Task<void> registerRootNetwork(di::Container& c);

// The session scope's HTTP clients, token-refresh interceptor, websocket, request/answer client,
// fiscal-service clients, downloads and feature-flag client. Creates nothing.
void registerSessionNetwork(di::Container& c);

// Begin: creates the websocket and the feature-flag client and hands over their starts.
void lookUpNetworkSessionServices(di::Container& c, SessionServices& services);
// End: fails the pending websocket answers, if their client was created.
void abandonPendingNetworkAnswers(di::Container& c);
// End: closes the token-refresh interceptors and force-closes the session's HTTP clients that
// were created.
void closeSessionNetworkRequests(di::Container& c);

// Disposals: close at once, cancelling requests in flight / fail every pending answer. A failure
// is logged and swallowed.
QCoro::Task<void> closeDioForcefully(std::shared_ptr<net::HttpClient> client);
QCoro::Task<void> disposeWsRpcClient(std::shared_ptr<net::WsRpcClient> client);

// The stored access token; empty when none is stored or the settings store is not registered.
QString storedAccessToken(di::Container& c);

}  // namespace tovix::app
