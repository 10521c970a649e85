/*
 * Checks how a delivery status, looked up by entity id and kind, reaches the widgets that show it.
 * Tests install a fake source through the static EntityStatusSources::setSource, build a widget
 * that reads it, then publish snapshots and inspect the widget straight away, so an update has to
 * arrive within the publish call. The source must be in place before the widget is built. Because
 * it is static state, the fixture clears it after each test.
 */
#include "core/shared_ui/status/outbound_status.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix {
namespace {

using S = OutboundEntityStatus;
using K = OutboundEntityKind;

// In-memory source that a test drives by hand: publish pushes a snapshot to subscribers, while
// setting latest directly changes the state without telling them.
struct FakeReader : EntityStatusSource {
    std::optional<EntityStatusSnapshot> latest;
    Listeners<EntityStatusSnapshot> listeners;
    int subscriptions = 0;
    std::optional<EntityStatusSnapshot> current() const override { return latest; }
    Subscription subscribe(std::function<void(const EntityStatusSnapshot&)> fn) override {
        ++subscriptions;
        // A new subscriber is handed the present snapshot before it joins the listeners; while
        // latest is empty it hears nothing until the first publish.
        if (latest) fn(*latest);
        return listeners.subscribe(std::move(fn));
    }
    void publish(EntityStatusSnapshot s) {
        // Stored before notifying, so a listener that calls current() from its callback sees the
        // snapshot it was just given.
        latest = s;
        listeners.notify(s);
    }
};

class OutboundStatusTest : public ::testing::Test {
protected:
    void TearDown() override { EntityStatusSources::setSource({}); }
    void useReader(std::shared_ptr<FakeReader> r) {
        // Capturing the shared_ptr by value keeps the fake alive as long as the installed
        // function, and each call hands out the same instance.
        EntityStatusSources::setSource([r] { return r; });
    }
    // Writes the status number into the label, so a test can read from the widget which status it
    // was built for.
    static OutboundStatusBuilder::Builder label() {
        return [](S s, const EntityStatusSnapshot&) { return new QLabel(QString::number(int(s))); };
    }
};

TEST_F(OutboundStatusTest, SnapshotLookUps) {
    EntityStatusSnapshot s;
    s.set(K::order, "o1", S::sending);
    // The same id is held under two kinds: asking for product gives failed, while customer has no
    // entry and gives the passed fallback, synced.
    s.set(K::product, "o1", S::failed);
    s.setRefusalCode("p1", "SKU_TAKEN");
    EXPECT_EQ(s.of(QString("o1")), S::sending);
    EXPECT_EQ(s.of(QString("o1"), S::synced, K::product), S::failed);
    EXPECT_EQ(s.of(QString("o1"), S::synced, K::customer), S::synced);
    EXPECT_EQ(s.of(QString(""), S::synced), S::synced);
    EXPECT_EQ(s.of(std::nullopt), S::notQueued);
    EXPECT_EQ(s.refusalCodeOf("p1"), "SKU_TAKEN");
    EXPECT_EQ(s.refusalCodeOf(""), std::nullopt);
    EXPECT_EQ(s.refusalCodeOf("p2"), std::nullopt);
    EXPECT_FALSE(EntityStatusSnapshot().takenAt().has_value());
}

TEST_F(OutboundStatusTest, WithoutASessionTheFallbackShowsAndNothingIsSubscribed) {
    // The function itself is set but returns a null pointer, which the builder has to accept as
    // having no source.
    EntityStatusSources::setSource([] { return std::shared_ptr<EntityStatusSource>(); });
    OutboundStatusBuilder b(QString("o1"), K::order, S::synced, label());
    EXPECT_EQ(b.shownStatus(), S::synced);
    EXPECT_FALSE(b.isSubscribed());
}

TEST_F(OutboundStatusTest, FollowsNewSnapshots) {
    auto reader = std::make_shared<FakeReader>();
    useReader(reader);
    OutboundStatusBuilder b(QString("o1"), K::order, S::notQueued, label());
    EXPECT_EQ(b.shownStatus(), S::notQueued);  // no snapshot yet
    EXPECT_TRUE(b.isSubscribed());

    EntityStatusSnapshot s(QDateTime::currentDateTimeUtc());
    s.set(K::order, "o1", S::blocked);
    reader->publish(s);
    EXPECT_EQ(b.shownStatus(), S::blocked);
    // ASSERT stops the test here on null, since the next line dereferences the content.
    ASSERT_NE(b.content(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(b.content())->text(), QString::number(int(S::blocked)));

    s.set(K::order, "o1", S::synced);
    reader->publish(s);
    EXPECT_EQ(b.shownStatus(), S::synced);

    OutboundStatusBuilder empty(QString(""), K::order, S::failed, label());
    EXPECT_EQ(empty.shownStatus(), S::failed);  // an empty id shows the fallback
}

TEST_F(OutboundStatusTest, RefusalBuilderHandsTheProductCode) {
    auto reader = std::make_shared<FakeReader>();
    EntityStatusSnapshot s;
    s.set(K::product, "p1", S::failed);
    s.setRefusalCode("p1", "BARCODE_TAKEN");
    // Set without publish, as no widget exists yet: the builder has to pick this snapshot up while
    // it is being constructed.
    reader->latest = s;
    useReader(reader);
    std::optional<QString> code;
    S status = S::notQueued;
    // The callback writes to status and code by reference, so both are declared before the builder
    // and outlive it.
    OutboundRefusalBuilder b("p1", K::product, S::notQueued, [&](S st, const std::optional<QString>& c) {
        status = st;
        code = c;
        return new QWidget;
    });
    EXPECT_EQ(status, S::failed);
    EXPECT_EQ(code, "BARCODE_TAKEN");
}

// The content a new snapshot replaces leaves the screen at once: until its deferred deletion
// it is no longer laid out, so a narrower host would show it past its edge.
TEST_F(OutboundStatusTest, TheReplacedContentIsGoneFromTheScreenAtOnce) {
    auto reader = std::make_shared<FakeReader>();
    useReader(reader);
    QWidget window;
    window.resize(640, 100);
    auto* layout = new QVBoxLayout(&window);
    auto* built = new OutboundRefusalBuilder("p1", K::product, S::notQueued, [](S, const std::optional<QString>&) {
        auto* gap = new QWidget;
        gap->setFixedHeight(24);
        return gap;
    });
    layout->addWidget(built);
    window.show();
    // Lets the first content be laid out at the 640 width; without that it would have no wide
    // geometry to stick out with later.
    QCoreApplication::processEvents();
    EntityStatusSnapshot s(QDateTime::currentDateTimeUtc());
    s.set(K::product, "p1", S::synced);
    reader->publish(s);
    window.resize(600, 100);
    // Delivers layout requests only, so content waiting for its deferred deletion is still among
    // the children checked below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* child : built->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible()) continue;
        EXPECT_TRUE(built->rect().contains(child->geometry())) << child->width() << " in " << built->width();
    }
}

TEST_F(OutboundStatusTest, IconSizesAndSpinner) {
    struct Case {
        S status;
        int edge;
        bool spinning;
    };
    // An edge of 0 means the icon takes no room. Blocked spins as sending does, but
    // blockedByConflict stands still like failed.
    const Case cases[] = {{S::notQueued, 0, false}, {S::synced, 16, false}, {S::sending, 20, true}, {S::blocked, 20, true}, {S::failed, 20, false}, {S::blockedByConflict, 20, false}};
    for (const auto& c : cases) {
        OutboundStatusIcon icon(c.status);
        EXPECT_EQ(icon.sizeHint(), QSize(c.edge, c.edge)) << int(c.status);
        EXPECT_EQ(icon.isSpinning(), c.spinning) << int(c.status);
    }
}

}  // namespace
}  // namespace tovix
