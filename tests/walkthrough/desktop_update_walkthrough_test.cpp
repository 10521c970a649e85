// The desktop updater against the demo server: its remote configuration forces a release that the
// feed offers, so the force-update dialog covers the sign-in page at start; the cashier downloads
// it from the keyboard and the dialog offers the restart. The recovery panel of the start-up error
// page and the debug menu's release-track switch follow the same controller.

#include "walkthrough_fixture.h"

#include "app/startup_error_app.h"
#include "app/tovix_debug_menu.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "features/desktop_update/data/installer_framework.h"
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
    pumpEvents(50ms);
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
    pumpEvents(100ms);
    EXPECT_TRUE(page.grab().save(nextShotPath(QStringLiteral("update_recovery_panel")), "PNG"));

    // The debug menu lists the release-track switch under its title.
    DebugMenuDialog menu(DebugMenuServices::current(), &window_);
    ASSERT_NE(menu.trackSwitch(), nullptr);
    menu.show();
    pumpEvents(100ms);
    EXPECT_TRUE(menu.grab().save(nextShotPath(QStringLiteral("update_track_switch")), "PNG"));
    menu.reject();
}

}  // namespace
}  // namespace tovix::app
