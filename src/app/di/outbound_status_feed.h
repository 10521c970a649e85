#pragma once

// The status parts of the screens (sync icons, refusal texts, the dashboard's split) follow the
// outbound engine's status reader through their own contract, registered here for the session.

namespace tovix::di {
class Container;
}

namespace tovix::app {

void registerOutboundStatusFeed(di::Container& c);

}  // namespace tovix::app
