#include "app/di/entity_status_bridge.h"

#include "core/di/container.h"
#include "core/shared_ui/status/outbound_status.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

namespace tovix::app {

namespace {

EntityStatusSnapshot toKitSnapshot(const OutboundStatusSnapshot& engine) {
    EntityStatusSnapshot out = engine.takenAtUtc() ? EntityStatusSnapshot(*engine.takenAtUtc()) : EntityStatusSnapshot();
    for (const auto& [key, status] : engine.statuses()) out.set(key.kind, key.entityId, status);
    for (const auto& [key, code] : engine.refusals()) out.setRefusalCode(key.entityId, code);
    return out;
}

// Keeps its watch of the engine's reader for as long as the session holds it.
class EngineStatusFeed final : public EntityStatusFeed {
public:
    explicit EngineStatusFeed(std::shared_ptr<OutboundStatusSnapshots> engine) : engine_(std::move(engine)) {
        // The reader hands its snapshot at once; until it has built one there is nothing to show.
        watch_ = engine_->snapshots([this](const OutboundStatusSnapshot& snapshot) {
            if (snapshot.takenAtUtc()) publish(toKitSnapshot(snapshot));
        });
    }

private:
    std::shared_ptr<OutboundStatusSnapshots> engine_;
    Subscription watch_;
};

}  // namespace

void registerEntityStatusSource(di::Container& c) {
    c.lazy<EntityStatusSource>([](di::Container& c) { return std::make_shared<EngineStatusFeed>(c.get<OutboundStatusSnapshots>()); });
}

}  // namespace tovix::app
