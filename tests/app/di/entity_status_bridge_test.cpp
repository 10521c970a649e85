#include "app/di/entity_status_bridge.h"
#include "core/di/container.h"
#include "core/shared_ui/status/outbound_status.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

class PublishedSnapshots final : public OutboundStatusSnapshots {
public:
    const OutboundStatusSnapshot& read() const override { return current; }
    Subscription snapshots(std::function<void(const OutboundStatusSnapshot&)> fn) override {
        fn(current);
        return listeners.subscribe(std::move(fn));
    }
    void publish(OutboundStatusSnapshot s) {
        current = std::move(s);
        listeners.notify(current);
    }
    OutboundStatusSnapshot current;
    Listeners<OutboundStatusSnapshot> listeners;
};

// The kit's status parts and the engine's reader are separate types; the session's bridge must
// carry every entity's status, its kind and a product's refusal code across, and keep following.
TEST(EntityStatusBridgeTest, TheKitSourceFollowsTheEnginesSnapshotsKindForKind) {
    di::Container c;
    auto engine = std::make_shared<PublishedSnapshots>();
    test::runTask(c.pushScope(QStringLiteral("session"), [engine](di::Container& s) {
        s.lazy<OutboundStatusSnapshots>([engine](di::Container&) { return engine; });
        registerEntityStatusSource(s);
    }));

    auto source = c.get<EntityStatusSource>();
    // Before the engine's reader has built its first snapshot the parts show their fallback.
    EXPECT_FALSE(source->current().has_value());

    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    OutboundEntityStatuses statuses{{{QStringLiteral("o1"), OutboundEntityKind::order}, OutboundEntityStatus::sending},
                                    {{QStringLiteral("p1"), OutboundEntityKind::product}, OutboundEntityStatus::failed}};
    engine->publish(OutboundStatusSnapshot(at, statuses, {}, {{{QStringLiteral("p1"), OutboundEntityKind::product}, QStringLiteral("20118")}}));

    const auto seen = source->current();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->takenAt(), at);
    EXPECT_EQ(seen->of(QStringLiteral("o1")), OutboundEntityStatus::sending);
    EXPECT_EQ(seen->of(QStringLiteral("p1"), OutboundEntityStatus::notQueued, OutboundEntityKind::product), OutboundEntityStatus::failed);
    // The same id under another kind is another entity.
    EXPECT_EQ(seen->of(QStringLiteral("p1")), OutboundEntityStatus::notQueued);
    EXPECT_EQ(seen->refusalCodeOf(QStringLiteral("p1")), QStringLiteral("20118"));
}

}  // namespace
}  // namespace tovix::app
