#pragma once

// The inbound sync engine of the session with its runners, coordinator and cache source.

namespace tovix::di {
class Container;
}

namespace tovix::app {

struct SessionServices;

void registerInboundSync(di::Container& c);
// The engine's start, for the session's begin.
void lookUpInboundSyncService(di::Container& c, SessionServices& services);

}  // namespace tovix::app
