#pragma once

// Root-scope registrations of the checkout scale: its settings, and the scale weight repository
// (a fresh set of readers, drivers and auto-detection on every request).

namespace tovix::di {
class Container;
}

namespace tovix::app {

void registerScales(di::Container& c);

}  // namespace tovix::app
