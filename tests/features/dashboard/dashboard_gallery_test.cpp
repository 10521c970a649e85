// Renders the dashboard, the first data download dialog, the profile settings page and the
// update prompts in their main states to PNG files under the build folder
// ("gallery/session_shell"), in English, for a reviewer to look at.

#include "features/shared/gcc_workarounds.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "shipped_texts.h"
#include "dashboard_fakes.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/app_settings/profile_settings_page.h"
#include "features/app_update/app_update.h"
#include "features/dashboard/dashboard_page.h"
#include "features/dashboard/download_data_dialog.h"
#include "support/coro_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tovix::dashboard {
namespace {

using namespace std::chrono_literals;

// Keeps the shipped texts and icons loaded for the length of each test. The pictures are not
// compared with anything; a test fails over one only when it cannot be written.
class SessionShellGallery : public ::testing::Test {
protected:
    ::tovix::test::ShippedTextsAndIcons texts_;
    static void save(QWidget* w, const QString& name) {
        // Relative to the folder of the test program and not to the working directory, so the
        // pictures land in the same place wherever the tests are started from.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery/session_shell");
        QDir().mkpath(folder);
        // Gives pending layout, paint and timer work time to finish, as grab() would otherwise
        // catch a half-built widget.
        tovix::test::pumpEvents(300ms);
        const QString file = QDir(folder).filePath(name + ".png");
        // ASSERT_TRUE leaves only this helper, so after a failed save the test goes on to its next
        // picture.
        ASSERT_TRUE(w->grab().save(file)) << file.toStdString();
    }
};

TEST_F(SessionShellGallery, DashboardWithFigures) {
    auto repository = std::make_shared<test::FakeDashboardRepository>();
    auto sync = std::make_shared<test::FakeSyncSource>();
    // The offline figure is 2 + 1 + 57 = 60, the value the wait below looks for.
    repository->orders = {0, 2, 1, 57};
    repository->products = {0, 0, 1, 2};
    repository->customers = {0, 0, 0, 0};
    repository->settings = 9;
    sync->cursors = QMap<QString, SyncCursorInfo>{
        {sync_resources::productsDelta, SyncCursorInfo{QDateTime::currentDateTimeUtc()}},
        {sync_resources::productSettings, SyncCursorInfo{QDateTime::currentDateTimeUtc()}}};
    // No event or reset callback is given. The bloc is declared before the page that points to it,
    // so the page is destroyed first.
    DashboardBloc bloc(repository, nullptr, sync, nullptr);
    DashboardPage::Services services;
    DashboardPage page(&bloc, services);
    page.resize(1390, 900);
    page.setStyleSheet(QStringLiteral("#dashboardPage{background:#F4F5F7;}"));
    page.show();
    // The test adds no event itself, so the order figures arrive only if showing the page leads to
    // them being asked for. Waiting for them keeps an empty dashboard out of the picture.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc.state().offlineOrders == 60; }));
    save(&page, "dashboard");
}

TEST_F(SessionShellGallery, FirstDownloadRunningAndFailed) {
    auto firstLoad = std::make_shared<test::FakeFirstLoad>();
    DownloadDataDialog::Services services;
    services.progress = firstLoad;
    // Cuts the dialog's delay to a millisecond, so the pump in save() is enough to get past it
    // after the click.
    services.startDelayMs = 1;
    DownloadDataDialog dialog(services);
    dialog.setStyleSheet(QStringLiteral("#downloadDataDialog{background:white;}"));
    dialog.show();
    save(&dialog, "first_download_ask");
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    // The fake's start() reports nothing, so the running state is made by hand: 12 of 31 requests
    // done.
    FirstLoadStatus running;
    running.totalRequests = 31;
    running.completedRequests = 12;
    running.stageText = QStringLiteral("Loading: Products");
    running.awaitingText = QStringLiteral("Waiting for the server");
    firstLoad->publish(running);
    save(&dialog, "first_download_running");
    // Starts from the running status, so the failed picture keeps the same progress and texts and
    // differs only by the failure.
    FirstLoadStatus failed = running;
    failed.failed = true;
    failed.errorMessage = QStringLiteral("NO_INTERNET_CONNECTION");
    failed.retryAttempts = 2;
    firstLoad->publish(failed);
    save(&dialog, "first_download_failed");
}

TEST_F(SessionShellGallery, ProfileSettingsAndUpdatePrompts) {
    // Answers with default settings and drops every write, so the page can be shown and clicked
    // without a store.
    class Repo : public app_settings::AppSettingsRepository {
    public:
        QCoro::Task<app_settings::AppSettingsEntity> getSettings() override { co_return app_settings::AppSettingsEntity{}; }
        QCoro::Task<void> updateSettings(app_settings::AppSettingsEntity) override { co_return; }
        QCoro::Task<void> updateReadScaleWeight(bool) override { co_return; }
        QCoro::Task<void> updateLocaleCode(QString) override { co_return; }
        QCoro::Task<void> updatePriceTagPreferences(std::optional<QString>, std::optional<PriceTagQuantityMode>) override { co_return; }
    };
    app_settings::AppSettingsCubit cubit(std::make_shared<Repo>());
    app_settings::ProfileSettingsPage page(&cubit, nullptr);
    page.resize(1100, 600);
    page.show();
    // Set before the click, so the menu is opened with a pending language already chosen.
    cubit.setPendingLocaleCode(QStringLiteral("en"));
    // Leaves the language menu open, and the picture is taken in that state.
    QTest::mouseClick(page.languageDropdown(), Qt::LeftButton);
    save(&page, "profile_settings_menu_open");

    QWidget side;
    side.resize(280, 200);
    // The layout hands the buttons added below to side as their parent, so they are deleted with
    // it although they are created with new.
    auto* column = new QVBoxLayout(&side);
    column->addWidget(new app_update::AppUpdateButton(app_update::AppUpdateButtonPhase::available, QStringLiteral("1.4.0-build.17"),
                                                      std::nullopt, true, nullptr));
    // The only one of the three with a progress value, 0.45 of the download; the other two phases
    // pass nullopt.
    column->addWidget(new app_update::AppUpdateButton(app_update::AppUpdateButtonPhase::downloading, QStringLiteral("1.4.0"), 0.45,
                                                      true, nullptr));
    column->addWidget(new app_update::AppUpdateButton(app_update::AppUpdateButtonPhase::ready, QStringLiteral("1.4.0"), std::nullopt,
                                                      false, nullptr));
    // Shown after the three buttons are in the column, so a single picture holds all the phases.
    side.show();
    save(&side, "update_buttons");

    // Built with version 2.0 and an empty text, so the picture shows the dialog with nothing
    // beyond the version to tell.
    app_update::UpdateDialog dialog(app_update::NewVersion{QStringLiteral("2.0"), false, QString()}, {});
    dialog.show();
    save(&dialog, "update_dialog");
}

}  // namespace
}  // namespace tovix::dashboard
