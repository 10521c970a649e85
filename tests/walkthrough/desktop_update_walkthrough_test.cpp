// The desktop updater against the demo server: its remote configuration forces a release that the
// feed offers, so the force-update dialog covers the sign-in page at start; the cashier downloads
// it from the keyboard and the dialog offers the restart. The recovery panel of the start-up error
// page and the debug menu's release-track switch follow the same controller.

#include "walkthrough_fixture.h"

#include "app/startup_error_app.h"
#include "app/tovix_debug_menu.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "features/desktop_update/data/installer_framework.h"
#include "features/app_update/legacy_version_check.h"
#include "features/desktop_update/presentation/desktop_update_widgets.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using test::pumpEvents;
using walkthrough::ShellWalkthrough;

class DesktopUpdateWalkthrough : public ShellWalkthrough {
protected:
    // Called once the demo server listens and before start-up: the forcing policy and the
    // release it names, then the environment file's addresses of both.
    QByteArray flagServiceLine(const QString& base) const override {
        QNetworkAccessManager nam;
        const auto send = [&](const QString& path, const QByteArray& body) {
            QNetworkReply* reply = nam.post(QNetworkRequest(QUrl(base + path)), body);
            waitUntil([reply] { return reply->isFinished(); }, 10s);
            reply->deleteLater();
        };
        send(QStringLiteral("/demo/update/policy"),
             R"([{"platform":"windows","channel":"pilot","architecture":["x64","arm64"],"updatesEnabled":true,"isAutoDownload":false,)"
             R"("isForceUpdate":true,"allowDowngrade":false,"targetVersion":"2.1.0-build.12","rollout":100}])");
        send(QStringLiteral("/demo/update/publish?channel=pilot-%1&version=2.1.0-build.12&notes=Faster%20checkout")
                 .arg(desktop_update::hostRuntimeIdentifier()),
             QByteArray(200000, 'p'));
        return "VITE_APP_UNLEASH_URL=http://127.0.0.1:1/api\nREMOTE_CONFIG_URL=" + base.toUtf8() + "/demo-config/remote\nUPDATE_FEED_URL=" +
               base.toUtf8() + "/demo-updates\n";
    }
};

TEST_F(DesktopUpdateWalkthrough, AForcedReleaseBlocksTheProgramUntilItIsDownloaded) {
    auto* cubit = startup_->desktopUpdater();
    ASSERT_NE(cubit, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown<desktop_update::DesktopForceUpdateDialog>() != nullptr; }, 15s));
    auto* dialog = shown<desktop_update::DesktopForceUpdateDialog>();
    EXPECT_EQ(dialog->versionLine()->text(), QStringLiteral("v2.1.0+12"));
    shot(QStringLiteral("update_forced"));
    // Escape does not close it.
    QTest::keyClick(dialog->window(), Qt::Key_Escape);
    // What Escape would start (a close and its fade) has ended by then.
    settle();
    EXPECT_NE(shown<desktop_update::DesktopForceUpdateDialog>(), nullptr);

    QTest::keyClick(dialog->button(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return cubit->state().phase == desktop_update::DesktopUpdatePhase::ready; }, 15s));
    EXPECT_EQ(dialog->button()->text(), tr(QStringLiteral("SIDEBAR_UPDATE_RESTART")));
    shot(QStringLiteral("update_ready"));

    // The start-up error page's recovery panel over the same controller.
    StartupErrorApp page(QStringLiteral("error: the main database could not be opened"), QLocale(QStringLiteral("en")),
                         new desktop_update::DesktopUpdateRecoveryPanel(cubit));
    page.resize(1000, 600);
    page.show();
    settle();
    EXPECT_TRUE(savePicture(page.grab(), nextShotPath(QStringLiteral("update_recovery_panel"))));

    // The debug menu lists the release-track switch under its title, for an administrator only:
    // nobody is signed in yet, so the menu as it opens now has none.
    DebugMenuServices services = DebugMenuServices::current();
    if (!services.mayInspect) {
        DebugMenuDialog plain(services, &window_);
        EXPECT_EQ(plain.trackSwitch(), nullptr);
        plain.reject();
    }
    services.mayInspect = true;  // as an administrator opens it
    DebugMenuDialog menu(services, &window_);
    ASSERT_NE(menu.trackSwitch(), nullptr);
    menu.show();
    settle();
    EXPECT_TRUE(savePicture(menu.grab(), nextShotPath(QStringLiteral("update_track_switch"))));
    menu.reject();
}

// The legacy distribution has no updater: its version document offers a newer release, which the
// company sign-in page shows at once and the side menu keeps as a button after sign-in.
class LegacyUpdateOfferWalkthrough : public ShellWalkthrough {
protected:
    void adjustSteps(Startup::Steps& steps) const override { steps.distribution = DesktopDistribution::legacy; }
    QByteArray flagServiceLine(const QString& base) const override {
        QNetworkAccessManager nam;
        QNetworkReply* reply = nam.post(QNetworkRequest(QUrl(base + QStringLiteral("/demo/update/legacy"))),
                                        R"({"latest": {"windows_new_version": "2.4.0", "force_windows": false,)"
                                        R"( "url_windows": "https://download.tovix.example/tovix-2.4.0.exe"}})");
        waitUntil([reply] { return reply->isFinished(); }, 10s);
        reply->deleteLater();
        return "VITE_APP_UNLEASH_URL=http://127.0.0.1:1/api\nLEGACY_VERSION_URL=" + base.toUtf8() + "/demo-config/desktop_semantics.json\n";
    }
};

TEST_F(LegacyUpdateOfferWalkthrough, TheSignInPageOffersTheNewerReleaseAndTheMenuKeepsItsButton) {
    EXPECT_EQ(startup_->desktopUpdater(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown<app_update::UpdateDialog>() != nullptr; }, 15s)) << "the offer opens over the sign-in page";
    ASSERT_EQ(router().location(), routes::authDomain);
    auto* dialog = shown<app_update::UpdateDialog>();
    ASSERT_NE(dialog->skipButton(), nullptr) << "an offer that is not forced can be skipped";
    shot(QStringLiteral("legacy_offer_sign_in"));
    QTest::keyClick(dialog->skipButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown<app_update::UpdateDialog>() == nullptr; }));

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("legacy_offer")));
    // Not forced: the main page opens no dialog of its own, the side menu shows the offer.
    ASSERT_TRUE(waitUntil([&] { return shown<app_update::LegacyUpdateButton>() != nullptr; }, 10s));
    EXPECT_EQ(shown<app_update::UpdateDialog>(), nullptr);
    auto* button = shown<app_update::LegacyUpdateButton>()->button();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->versionLine().contains(QStringLiteral("2.4.0")));
    shot(QStringLiteral("legacy_offer_menu_button"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<app_update::UpdateDialog>() != nullptr; }));
    shot(QStringLiteral("legacy_offer_from_menu"));
    QTest::keyClick(shown<app_update::UpdateDialog>()->skipButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown<app_update::UpdateDialog>() == nullptr; }));
}

}  // namespace
}  // namespace tovix::app
