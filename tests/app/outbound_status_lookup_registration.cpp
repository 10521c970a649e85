// Only the sync engine's status types are seen here, as in the outbound registrations.
#include "features/sync_engine/domain/outbound_status_reader.h"

#include "core/di/container.h"

namespace tovix::app::lookup_probe {

// The engine's reader as the session scope registers it; its factory must never run for a
// status part.
void registerEngineStatusReader(di::Container& c, bool& built) {
    c.lazy<OutboundStatusReader>([&built](di::Container&) -> std::shared_ptr<OutboundStatusReader> {
        built = true;
        return nullptr;
    });
}

}  // namespace tovix::app::lookup_probe
