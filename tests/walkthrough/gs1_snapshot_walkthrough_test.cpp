// The product classifier after the first download: the debug dialog shows the service waiting,
// "Check now" downloads and imports the demo server's snapshot, and a barcode of it is found.

#include "walkthrough_fixture.h"

#include "core/database_veviza/daos/veviza_product_dao.h"
#include "features/gs1_snapshot/data/gs1_snapshot_sync_service.h"
#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_dialog.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class Gs1SnapshotWalkthrough : public ShellWalkthrough {
protected:
    // The demo server answers the feature flags, so the company uses the classifier.
    QByteArray flagServiceLine(const QString& demoBaseUrl) const override {
        return "VITE_APP_UNLEASH_URL=" + demoBaseUrl.toUtf8() + "/flags/frontend\n";
    }
};

TEST_F(Gs1SnapshotWalkthrough, TheDebugDialogInstallsTheServersSnapshot) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("gs1"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("gs1"));
    if (HasFatalFailure()) return;
    auto service = getIt().get<gs1::Gs1SnapshotSyncService>();
    ASSERT_TRUE(waitUntil([&] { return service->status().phase == gs1::Gs1SnapshotPhase::idle; }, 10s));
    // The company's flags come a moment after the download (later on a loaded machine): a check
    // before them finds the classifier off.
    ASSERT_TRUE(waitUntil([&] { return getIt().get<gs1::Gs1SnapshotAvailability>()->isEnabled(); }, 30s)) << "the classifier is on";

    auto repository = getIt().get<gs1::Gs1SnapshotRepository>();
    auto showing = gs1::showGs1SnapshotDebugDialog(&window_, repository);
    auto* dialog = shown<gs1::Gs1SnapshotDebugDialog>();
    ASSERT_NE(dialog, nullptr);
    shot(QStringLiteral("gs1_debug_dialog"));

    auto* check = dialog->findChild<CustomButton*>(QStringLiteral("gs1DebugCheck"));
    ASSERT_NE(check, nullptr);
    // A person presses the button once the dialog is drawn: a key sent while the dialog is still
    // taking the focus is lost with the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->window()));
    ASSERT_TRUE(waitUntil([&] { return check->isVisible() && check->isEnabled() && !check->isLoading(); }, 10s));
    clickAsAPerson(check);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return service->status().phase == gs1::Gs1SnapshotPhase::upToDate; }, 30s))
        << service->status().message.value_or(QString()).toStdString();
    shot(QStringLiteral("gs1_installed"));
    EXPECT_EQ(service->status().state.installedVersion, 1);
    EXPECT_EQ(service->status().state.installedRecords, 1000);
    auto dao = getIt().get<VevizaProductDao>();
    const auto found = runTask(dao->findByBarcode(QStringLiteral("4781000000042")));
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->name.startsWith(QStringLiteral("Classifier product 43")));

    QTest::keyClick(dialog, Qt::Key_Escape);
    runTask(std::move(showing));
}

}  // namespace
}  // namespace tovix::app
