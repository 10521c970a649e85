#pragma once

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The screen kit's status parts read the outbound engine's per-entity statuses through their own
// small source; this registers that source in the session scope, fed by the engine's reader.
void registerEntityStatusSource(di::Container& c);

}  // namespace tovix::app
