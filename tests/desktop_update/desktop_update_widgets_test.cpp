// The updater's widgets offscreen over a controller with fake collaborators: the force-update
// dialog in each phase and its listener, the recovery panel and the release-track switch.

#include "desktop_update_fakes.h"

#include "coro_test.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/localization/translator.h"
#include "features/desktop_update/data/app_shutdown_coordinator.h"
#include "features/desktop_update/presentation/desktop_update_widgets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace tovix::desktop_update {
namespace {

using fakes::policyOf;
using fakes::updateOf;

// Runs the updater's widgets against a real DesktopUpdateCubit whose policy, client, timer, random
// source and shutdown host are fakes. A test sets what the fakes will answer, runs check() or
// clicks a widget, and then compares the widget with the state the cubit reached. The cubit is the
// one link between fakes and widgets, so a widget is expected to change only through it. Widgets
// are locals of the test bodies and are gone before TearDown closes and deletes the cubit.
class DesktopUpdateWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopUpdateCubit::Collaborators c;
        // One fake plays both the update client and the start-up role, so what a test sets on
        // client holds for both.
        c.client = client;
        c.startup = client;
        c.policy = policy;
        c.timer = std::make_shared<fakes::FakeUpdateTimer>();
        c.random = [](int) { return 0; };
        // The first host callback answers false, which is why a restart asked for in these tests
        // ends in an error instead of ending the test process.
        c.shutdown = std::make_shared<AppShutdownCoordinator>(AppShutdownCoordinator::Host{
            [] { return std::optional<bool>(false); }, []() -> QCoro::Task<void> { co_return; }});
        cubit = new DesktopUpdateCubit(std::move(c));
        window.resize(1000, 700);
        window.show();
    }
    void TearDown() override {
        // close() is a coroutine and is run to its end first; deleting the cubit earlier would let
        // the rest of it work on a freed object.
        tovix::test::runTask(cubit->close());
        delete cubit;
    }
    void check(bool download = false) { tovix::test::runTask(cubit->check(download)); }
    QString text(const char* key) const { return tovix::tr(QString::fromLatin1(key)); }

    std::shared_ptr<fakes::FakePolicyRepository> policy = std::make_shared<fakes::FakePolicyRepository>();
    std::shared_ptr<fakes::FakeUpdateClient> client = std::make_shared<fakes::FakeUpdateClient>();
    DesktopUpdateCubit* cubit = nullptr;
    QWidget window;
};

TEST_F(DesktopUpdateWidgetsTest, ForceUpdateDialogFollowsEachPhase) {
    policy->policy = policyOf(QStringLiteral("2.0.0"), false, true);
    client->found = updateOf(QStringLiteral("2.0.0"));
    check();
    DesktopForceUpdateDialog dialog(cubit);
    EXPECT_EQ(dialog.versionLine()->text(), QStringLiteral("v2.0.0"));
    // This test never shows the dialog, and isVisible() is false for every child of a hidden
    // window. isVisibleTo() tells whether the line would show once the dialog does.
    EXPECT_FALSE(dialog.errorLine()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.button()->text(), text("UPDATE_NOW"));
    EXPECT_TRUE(dialog.button()->isEnabled());

    // Downloading at 40: the bar at 40 of 100, the button spinning and disabled.
    client->progress = {40, 100};
    // The hook runs before a percentage is passed on. With progress {40, 100} the call for 40
    // returns at once, and the call for 100 finds the dialog still drawn for 40, which is the one
    // moment when the downloading look can be checked.
    client->beforeProgress = [&](int p) {
        if (p != 100) return;
        EXPECT_TRUE(dialog.progressBar()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.progressBar()->value(), 40);
        EXPECT_TRUE(dialog.button()->isLoading());
        EXPECT_FALSE(dialog.button()->isEnabled());
    };
    QTest::mouseClick(dialog.button(), Qt::LeftButton);
    ASSERT_TRUE(tovix::test::waitUntil([&] { return cubit->state().phase == DesktopUpdatePhase::ready; }));
    // Must be cleared before the later download: that one reports 100 as well, and the hook would
    // again expect the bar at 40.
    client->beforeProgress = nullptr;
    EXPECT_EQ(dialog.button()->text(), text("SIDEBAR_UPDATE_RESTART"));
    // The host refuses the restart: ready again with the error line.
    QTest::mouseClick(dialog.button(), Qt::LeftButton);
    // Waiting for the error as well as for busy to end keeps the wait from passing on the idle
    // state that held before the click took effect.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return !cubit->state().busy && cubit->state().error.has_value(); }));
    EXPECT_TRUE(dialog.errorLine()->isVisibleTo(&dialog));
    // A failed download offers the retry, which downloads again.
    policy->policy = policyOf(QStringLiteral("2.0.0"), true, true, true);
    // The fake's progress stops at 10 and never reaches 100, which makes this the failing
    // download. check() asks for no download itself, so the one that fails is started under the
    // new policy.
    client->progress = {10};
    check();
    EXPECT_EQ(cubit->state().phase, DesktopUpdatePhase::failed);
    EXPECT_EQ(dialog.button()->text(), text("SIDEBAR_UPDATE_RETRY"));
    // Forgets the earlier calls, so the "download" awaited below can only come from the retry. The
    // retry is pressed with the space bar, which covers the keyboard path too.
    client->calls.clear();
    client->progress = {100};
    QTest::keyClick(dialog.button(), Qt::Key_Space);
    ASSERT_TRUE(tovix::test::waitUntil([&] { return client->calls.contains(QStringLiteral("download")); }));
}

TEST_F(DesktopUpdateWidgetsTest, ListenerKeepsOneDialogWhileTheStartUpUpdateIsForced) {
    DesktopForceUpdateListener listener(cubit, &window);
    // Gives a listener that works through the event loop the time to open something, so that the
    // null route below means it chose not to.
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_FALSE(listener.route());
    policy->policy = policyOf(QStringLiteral("2.0.0"), false, true);
    client->found = updateOf(QStringLiteral("2.0.0"));
    check();
    ASSERT_TRUE(tovix::test::waitUntil([&] { return listener.route() != nullptr; }));
    // Kept for comparison: the same pointer after further checks shows that the dialog stayed and
    // was not closed and opened anew.
    ModalRoute* route = listener.route();
    // Several changes, one dialog; Escape leaves it open.
    check();
    check();
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(listener.route(), route);
    EXPECT_EQ(window.findChildren<DesktopForceUpdateDialog*>().size(), 1);
    QTest::keyClick(route, Qt::Key_Escape);
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(listener.route(), route);
    // The policy no longer forces: the dialog goes.
    policy->policy = policyOf(QStringLiteral("2.0.0"));
    check();
    ASSERT_TRUE(tovix::test::waitUntil([&] { return listener.route() == nullptr; }));
}

TEST_F(DesktopUpdateWidgetsTest, RecoveryPanelChecksAndDownloadsThenRestarts) {
    DesktopUpdateRecoveryPanel panel(cubit, &window);
    // The parent window is already shown, so isVisible() is meaningful for the panel's children
    // here.
    panel.show();
    EXPECT_FALSE(panel.versionLine()->isVisible());
    EXPECT_FALSE(panel.spinner()->isVisible());
    EXPECT_FALSE(panel.errorLine()->isVisible());
    EXPECT_EQ(panel.button()->text(), text("UPDATE_RECOVERY_CHECK_DOWNLOAD"));
    EXPECT_TRUE(panel.button()->isEnabled());
    // Not auto-downloading: the button downloads all the same.
    policy->policy = policyOf(QStringLiteral("2.1.0"));
    client->found = updateOf(QStringLiteral("2.1.0"));
    // The gate holds the client's check open. Without it the check could finish before the spinner
    // and the disabled button are looked at.
    client->checkGate = std::make_shared<async::Completer<>>();
    QTest::mouseClick(panel.button(), Qt::LeftButton);
    // No events are pumped after the click, so the panel has to turn busy within the click itself.
    EXPECT_TRUE(panel.spinner()->isVisible());
    EXPECT_FALSE(panel.button()->isEnabled());
    client->checkGate->complete();
    ASSERT_TRUE(tovix::test::waitUntil([&] { return cubit->state().phase == DesktopUpdatePhase::ready; }));
    EXPECT_EQ(panel.versionLine()->text(), QStringLiteral("v2.1.0"));
    EXPECT_EQ(panel.button()->text(), text("SIDEBAR_UPDATE_RESTART"));
    // A failing check after a finished download: the panel has to show the error and still leave
    // its button usable for another try.
    client->checkError = std::make_exception_ptr(std::runtime_error("down"));
    policy->policy = policyOf(QStringLiteral("2.2.0"));
    check();
    EXPECT_TRUE(panel.errorLine()->isVisible());
    EXPECT_TRUE(panel.button()->isEnabled());
}

TEST_F(DesktopUpdateWidgetsTest, TrackSwitchFollowsTheControllerAndReportsAFailedSwitch) {
    // Without a controller the switch builds no toggle and takes no room, so a page can place it
    // without asking first.
    DesktopUpdateTrackSwitch none(nullptr, &window);
    EXPECT_FALSE(none.toggle());
    EXPECT_EQ(none.size(), QSize(0, 0));

    DesktopUpdateTrackSwitch track(cubit, &window);
    track.show();
    EXPECT_FALSE(track.toggle()->isChecked());
    EXPECT_EQ(track.subtitle()->text(), text("UPDATE_INTERNAL_TRACK_DISABLED"));
    // The click turns the toggle on at once, but storing the choice fails. The toggle has to
    // return to the controller's value, still off, and one flash bar has to tell the user.
    policy->storeError = std::make_exception_ptr(std::runtime_error("read-only"));
    QTest::mouseClick(track.toggle(), Qt::LeftButton);
    ASSERT_TRUE(tovix::test::waitUntil([&] { return !cubit->state().busy && cubit->state().error; }));
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_FALSE(track.toggle()->isChecked());
    const auto bars = window.findChildren<AppFlashBar*>();
    // Stops the test when no bar came, since first() must not be called on an empty list.
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.first()->message(), text("UPDATE_INTERNAL_TRACK_ERROR"));
    policy->storeError = nullptr;
    QTest::mouseClick(track.toggle(), Qt::LeftButton);
    ASSERT_TRUE(tovix::test::waitUntil([&] { return cubit->state().internalUpdates && !cubit->state().busy; }));
    EXPECT_TRUE(track.toggle()->isChecked());
    EXPECT_EQ(track.subtitle()->text(), text("UPDATE_INTERNAL_TRACK_ENABLED"));
    // Disabled while a check runs.
    client->checkGate = std::make_shared<async::Completer<>>();
    policy->policy = policyOf(QStringLiteral("2.1.0"));
    // Started but not awaited: the task runs up to the gate and stays there, so the toggle can be
    // read in the middle of a check. It is then run to its end, before the track switch it updates
    // goes out of scope.
    auto running = cubit->check();
    EXPECT_FALSE(track.toggle()->isEnabled());
    client->checkGate->complete();
    tovix::test::runTask(std::move(running));
    EXPECT_TRUE(track.toggle()->isEnabled());
}

}  // namespace
}  // namespace tovix::desktop_update
