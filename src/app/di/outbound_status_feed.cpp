/*
 * Translates the sync engine's status snapshots into the separate snapshot type that the screens
 * read. A screen can take the current view or subscribe to later ones; both paths go through
 * viewOf, which builds a fresh copy each time. The feed caches nothing and holds only the engine's
 * reader.
 */
#include "app/di/outbound_status_feed.h"

// The engine's types are named here before the screens' types of the same names are declared.
#include "features/sync_engine/domain/outbound_status_reader.h"

namespace tovix::engine_status {
using Snapshot = ::tovix::OutboundStatusSnapshot;
using Status = ::tovix::OutboundEntityStatus;
using Kind = ::tovix::OutboundEntityKind;
using Reader = ::tovix::OutboundStatusReader;
}  // namespace tovix::engine_status

#include "core/di/container.h"
#include "core/shared_ui/status/outbound_status.h"

namespace tovix::app {

namespace {

namespace ui = ::tovix::ui_status;
namespace engine = ::tovix::engine_status;

ui::OutboundEntityStatus statusOf(engine::Status s) {
    // There is no default branch, so compilers that check enum switches can warn when the engine
    // gains a status not mapped here. The return after the switch serves only values outside the
    // listed ones.
    switch (s) {
        case engine::Status::notQueued: return ui::OutboundEntityStatus::notQueued;
        case engine::Status::synced: return ui::OutboundEntityStatus::synced;
        case engine::Status::sending: return ui::OutboundEntityStatus::sending;
        case engine::Status::blocked: return ui::OutboundEntityStatus::blocked;
        case engine::Status::blockedByConflict: return ui::OutboundEntityStatus::blockedByConflict;
        case engine::Status::failed: return ui::OutboundEntityStatus::failed;
    }
    return ui::OutboundEntityStatus::notQueued;
}

ui::OutboundEntityKind kindOf(engine::Kind k) {
    switch (k) {
        case engine::Kind::product: return ui::OutboundEntityKind::product;
        case engine::Kind::customer: return ui::OutboundEntityKind::customer;
        case engine::Kind::productImport: return ui::OutboundEntityKind::productImport;
        case engine::Kind::order: return ui::OutboundEntityKind::order;
    }
    return ui::OutboundEntityKind::order;
}

ui::OutboundStatusSnapshot viewOf(const engine::Snapshot& s) {
    // Keeps the engine's snapshot time if it has one; otherwise the view is left without a time.
    ui::OutboundStatusSnapshot view = s.takenAtUtc() ? ui::OutboundStatusSnapshot(*s.takenAtUtc()) : ui::OutboundStatusSnapshot();
    for (const auto& [key, status] : s.statuses()) view.set(kindOf(key.kind), key.entityId, statusOf(status));
    for (const auto& [key, code] : s.refusals()) {
        // The view stores refusal codes by entity id alone, with no kind, so only product codes
        // are copied. With refusals for product 7 and order 7, the view gets just the product's
        // code.
        if (key.kind == engine::Kind::product) view.setRefusalCode(key.entityId, code);
    }
    return view;
}

class EngineStatusFeed final : public ui::OutboundStatusReader {
public:
    explicit EngineStatusFeed(std::shared_ptr<engine::Reader> reader) : reader_(std::move(reader)) {}

    std::optional<ui::OutboundStatusSnapshot> current() const override {
        const engine::Snapshot& s = reader_->read();
        // A snapshot without a time gives nullopt, which lets a screen tell "no snapshot yet" from
        // a snapshot that has a time but no entries.
        if (!s.takenAtUtc()) return std::nullopt;
        return viewOf(s);
    }
    Subscription subscribe(std::function<void(const ui::OutboundStatusSnapshot&)> fn) override {
        // Unlike current(), this passes on snapshots without a time too. The callback is copied
        // into the lambda, which doesn't capture this feed, so the subscription doesn't depend on
        // the feed object staying alive.
        return reader_->snapshots([fn](const engine::Snapshot& s) { fn(viewOf(s)); });
    }

private:
    std::shared_ptr<engine::Reader> reader_;
};

}  // namespace

void registerOutboundStatusFeed(di::Container& c) {
    // The engine's reader is looked up when a screen first asks for the feed, so it may be
    // registered after this call.
    c.lazy<ui::OutboundStatusReader>([](di::Container& c) { return std::make_shared<EngineStatusFeed>(c.get<engine::Reader>()); });
}

}  // namespace tovix::app
