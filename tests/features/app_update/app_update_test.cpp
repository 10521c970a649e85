/*
 * Tests the way an update reaches the user: how versions are displayed and addresses checked, the
 * button that follows the updater, the dialog that offers a new version, and the gate that decides
 * whether the dialog opens by itself. The updater is replaced by a fake that publishes states and
 * counts calls. The dialog gets callbacks that record the opened address and the exit code, so no
 * browser starts and the test process goes on.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/app_update/app_update.h"
#include "features/shared/long_press_icon.h"
#include "support/coro_test.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::app_update {
namespace {

using tovix::test::waitUntil;

// Only a marker that ends the text in a plain number is shortened. A leading zero (017), a missing
// number or anything after it (3-x) leaves the version exactly as given.
TEST(UpdateVersion, TheBuildMarkerShowsAsAPlusAndItsNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.4.0-build.17", "1.4.0+17"},
        {"1.4.0-build.017", "1.4.0-build.017"},
        {"1.4.0", "1.4.0"},
        {"1.4.0-build.", "1.4.0-build."},
        {"2.0.1-build.3-x", "2.0.1-build.3-x"},
        {"", ""},
    };
    for (const auto& [given, shown] : cases) EXPECT_EQ(desktopUpdateDisplayVersion(QString::fromUtf8(given)), QString::fromUtf8(shown)) << given;
}

// The host must match as a whole, ignoring case. Having it as the beginning of a longer host or as
// part of the path is not enough, and a user name before it or a missing scheme is refused too.
TEST(UpdateVersion, OnlyHttpsAddressesOfTheDownloadHostMayBeOpened) {
    const QString host = QStringLiteral("download.tovix.example");
    const std::pair<const char*, bool> cases[] = {
        {"https://download.tovix.example/setup-1.4.exe", true},
        {"HTTPS://Download.Tovix.Example/a", true},
        {"http://download.tovix.example/setup.exe", false},
        {"https://download.tovix.example.evil.test/setup.exe", false},
        {"https://evil.test/download.tovix.example", false},
        {"https://user@download.tovix.example/a", false},
        {"file:///C:/Windows/System32/cmd.exe", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"download.tovix.example/setup.exe", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(isAllowedDownloadUrl(QString::fromUtf8(url), host), allowed) << url;
    // With no host configured nothing is allowed, even an address that is otherwise well formed.
    EXPECT_FALSE(isAllowedDownloadUrl(QStringLiteral("https://download.tovix.example/a"), QString()));
}

// The updater counts percent and the button a fraction: 45 becomes 0.45, and 130 is capped at 1.0.
// A fill exists only while downloading, a tap restarts only when ready, and idle looks the same as
// available.
TEST(DesktopUpdateButtonView, EachUpdaterPhaseHasItsButtonPhase) {
    using D = DesktopUpdatePhase;
    using B = AppUpdateButtonPhase;
    struct Case {
        D phase;
        double progress;
        B shown;
        std::optional<double> fill;
        bool restarts;
    };
    const Case cases[] = {
        {D::ready, 0, B::ready, std::nullopt, true},
        {D::downloading, 45, B::downloading, 0.45, false},
        {D::downloading, 130, B::downloading, 1.0, false},
        {D::checking, 0, B::checking, std::nullopt, false},
        {D::applying, 0, B::applying, std::nullopt, false},
        {D::failed, 0, B::failed, std::nullopt, false},
        {D::idle, 0, B::available, std::nullopt, false},
        {D::available, 0, B::available, std::nullopt, false},
    };
    for (const auto& c : cases) {
        DesktopUpdateState state;
        state.phase = c.phase;
        state.progress = c.progress;
        state.updateVersion = QStringLiteral("1.0");
        const auto view = desktopButtonViewOf(state);
        EXPECT_EQ(view.phase, c.shown) << int(c.phase);
        EXPECT_EQ(view.tapRestarts, c.restarts);
        // Fatal, because the next step reads both optionals and must not do so when only one of
        // them has a value.
        ASSERT_EQ(view.progress.has_value(), c.fill.has_value());
        if (c.fill) {
            EXPECT_NEAR(*view.progress, *c.fill, 1e-9);
        }
    }
}

TEST(AppUpdateButtonWidget, BusyPhasesIgnoreTapsAndTheTooltipNamesTheVersion) {
    int taps = 0;
    for (auto phase : {AppUpdateButtonPhase::available, AppUpdateButtonPhase::checking, AppUpdateButtonPhase::downloading,
                       AppUpdateButtonPhase::ready, AppUpdateButtonPhase::applying, AppUpdateButtonPhase::failed}) {
        // Each phase gets a fresh button and a fresh count, so a tap cannot be credited to the
        // phase before.
        taps = 0;
        AppUpdateButton button(phase, QStringLiteral("1.4.0-build.17"), 0.5, true, [&] { ++taps; });
        button.resize(240, 56);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        const bool busy = phase == AppUpdateButtonPhase::checking || phase == AppUpdateButtonPhase::downloading ||
                          phase == AppUpdateButtonPhase::applying;
        EXPECT_EQ(taps, busy ? 0 : 1) << int(phase);
        EXPECT_EQ(button.versionLine(), QStringLiteral("v1.4.0+17"));
        // Only the end is compared: the text before the line break may differ by phase, but the
        // version always stands on the last line.
        EXPECT_TRUE(button.toolTip().endsWith(QStringLiteral("\nv1.4.0+17")));
    }
}

class FakeUpdater : public DesktopUpdater {
public:
    DesktopUpdateState current;
    Listeners<DesktopUpdateState> listeners;
    int downloads = 0, restarts = 0;
    bool startupForce = false;
    DesktopUpdateState state() const override { return current; }
    Subscription subscribe(std::function<void(const DesktopUpdateState&)> fn) override { return listeners.subscribe(std::move(fn)); }
    void download() override { ++downloads; }
    void restart() override { ++restarts; }
    bool showStartupForceUpdate() const override { return startupForce; }
    // The state is stored before the listeners run, so one that asks state() during the call sees
    // the same value it was handed.
    void publish(DesktopUpdateState s) {
        current = s;
        listeners.notify(s);
    }
};

TEST(DesktopUpdateButtonWidget, FollowsTheUpdaterAndAnnouncesErrors) {
    auto updater = std::make_shared<FakeUpdater>();
    QWidget window;
    window.resize(400, 300);
    // The window owns the button. As the window is declared after the updater it goes first, and
    // the button with it, while this test still holds the updater.
    auto* button = new DesktopUpdateButton(updater, true, &window);
    button->setGeometry(0, 0, 240, 60);
    window.show();
    // Nothing has been published yet, and in the default state there is no inner button at all.
    EXPECT_FALSE(button->button());

    DesktopUpdateState ready;
    ready.phase = DesktopUpdatePhase::ready;
    ready.updateVersion = QStringLiteral("2.0");
    updater->publish(ready);
    ASSERT_TRUE(button->button());
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    // The inner button is fetched anew after each publish and not kept, so the test does not rely
    // on the same widget being reused.
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(updater->restarts, 1);

    DesktopUpdateState failed = ready;
    failed.phase = DesktopUpdatePhase::failed;
    failed.error = QStringLiteral("disk full");
    // While the startup forced update is shown, the error is not announced here. The same failed
    // state published again without it must bring the message, so the silent one may not count as
    // already announced.
    updater->startupForce = true;
    updater->publish(failed);
    EXPECT_FALSE(window.findChild<AppFlashBar*>());
    updater->startupForce = false;
    updater->publish(failed);
    ASSERT_TRUE(window.findChild<AppFlashBar*>());
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    // The same tap now means something else: after a failure it downloads again, where in the
    // ready phase it restarted.
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(updater->downloads, 1);
}

struct UpdateDialogTest : ::testing::Test {
    QWidget window;
    QList<QUrl> opened;
    QList<int> exits;

    UpdateDialogTest() {
        window.resize(1390, 900);
        window.show();
    }
    // Stands in for the outside world: both callbacks write into the fixture, so the fixture must
    // outlive the dialog. The host here is the one the offered addresses are compared with.
    UpdateDialog::Services services() {
        UpdateDialog::Services s;
        s.openUrl = [this](const QUrl& url) {
            opened << url;
            return false;  // whatever the answer, the program ends
        };
        s.exitProcess = [this](int code) { exits << code; };
        s.downloadHost = QStringLiteral("download.tovix.example");
        return s;
    }
    UpdateDialog* open(std::optional<NewVersion> offer) {
        openUpdateDialog(&window, std::move(offer), services());
        return window.findChild<UpdateDialog*>();
    }
};

TEST_F(UpdateDialogTest, AForcedOfferHasNoSkipAndOnlyALongPressClosesIt) {
    auto* dialog = open(NewVersion{QStringLiteral("2.0"), true, QStringLiteral("https://download.tovix.example/2.0.exe")});
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->skipButton());
    // The route deletes itself once it has closed.
    QPointer<ModalRoute> route = ModalRoute::of(dialog);
    ASSERT_TRUE(route);
    // A point in the window's corner, outside the dialog. For a forced offer such a click must
    // leave the route open.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    ASSERT_TRUE(route);
    EXPECT_FALSE(route->isClosing());
    // Pressed and not released: the wait below lets enough time pass for the press to count as
    // long. The route may be found closing or already deleted, and both are accepted.
    QTest::mousePress(dialog->icon(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !route || route->isClosing(); }));
}

TEST_F(UpdateDialogTest, UpdateNowOpensTheAddressAndEndsTheProgram) {
    auto* dialog = open(NewVersion{QStringLiteral("2.0"), false, QStringLiteral("https://download.tovix.example/2.0.exe")});
    ASSERT_TRUE(dialog->skipButton());
    QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://download.tovix.example/2.0.exe"))});
    // The exit is requested with code 1 although openUrl answered false.
    EXPECT_EQ(exits, QList<int>{1});
}

TEST_F(UpdateDialogTest, AnAddressOffTheDownloadHostIsRefusedWithAnError) {
    // One address with the wrong scheme, one with another host and one that is a local file. In
    // each case neither the address is opened nor the program ended, and an error appears in their
    // place.
    for (const char* url : {"http://download.tovix.example/2.0.exe", "https://elsewhere.test/2.0.exe", "file:///tmp/x.exe"}) {
        opened.clear();
        auto* dialog = open(NewVersion{QStringLiteral("2.0"), false, QString::fromUtf8(url)});
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        EXPECT_TRUE(opened.isEmpty()) << url;
        EXPECT_TRUE(exits.isEmpty()) << url;
        EXPECT_TRUE(window.findChild<AppFlashBar*>()) << url;
        closeModal(dialog);
        // Gives the closed dialog time to disappear; otherwise the next pass could find the old
        // one with findChild and click on that.
        tovix::test::pumpEvents(std::chrono::milliseconds(300));
    }
}

TEST_F(UpdateDialogTest, WithoutAnOfferUpdateNowDoesNothing) {
    // Without an offer the dialog still opens and can be skipped, but there is no address, so
    // neither callback may run.
    auto* dialog = open(std::nullopt);
    ASSERT_TRUE(dialog->skipButton());
    QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(exits.isEmpty());
}

// The gate is given the previous offer and the current one. It opens for a change to a forced
// offer and stays shut for an optional one.
TEST(UpdatePrompt, AForcedOfferOpensTheDialogOncePerMainPage) {
    const NewVersion forced{QStringLiteral("2.0"), true, QStringLiteral("https://download.tovix.example/2.0.exe")};
    const NewVersion newer{QStringLiteral("2.1"), true, QStringLiteral("https://download.tovix.example/2.1.exe")};
    const NewVersion optional{QStringLiteral("2.0"), false, QString()};
    UpdatePromptGate gate;
    EXPECT_FALSE(gate.shouldShow(std::nullopt, optional));
    EXPECT_TRUE(gate.shouldShow(std::nullopt, forced));
    EXPECT_FALSE(gate.shouldShow(forced, forced));
    // Once opened, this gate does not open again, not even for the newer 2.1.
    EXPECT_FALSE(gate.shouldShow(forced, newer));
    UpdatePromptGate another;
    // A new gate has shown nothing yet, but the offer was forced before and still is, so there is
    // no change to react to. Going from optional to forced is one.
    EXPECT_FALSE(another.shouldShow(forced, forced));
    EXPECT_TRUE(another.shouldShow(optional, forced));
}

}  // namespace
}  // namespace tovix::app_update
