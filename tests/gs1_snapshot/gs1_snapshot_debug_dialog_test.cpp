/*
 * Tests the text lines made from a GS1 snapshot status and the debug dialog that shows them. The
 * line functions are called directly with statuses and states filled in by hand. The dialog runs
 * on a fake repository: the test pushes a status through its listeners, holds a check open with
 * its gate and makes actions fail with a flag. Buttons and the label are found by object name and
 * driven with simulated mouse and key input, so those names are part of what the test relies on.
 */
#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_dialog.h"
#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_lines.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"

#include "coro_test.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using gs1::Gs1SnapshotPhase;
using gs1::Gs1SnapshotStatusEntity;

class FakeGs1Repository : public gs1::Gs1SnapshotRepository {
public:
    Listeners<Gs1SnapshotStatusEntity> statuses;
    // Replayed to a new watcher at once. It stays empty here, so the dialog opens with no status
    // until the test notifies one.
    std::optional<Gs1SnapshotStatusEntity> current;
    std::shared_ptr<async::Completer<void>> gate;
    bool fail = false;
    // Counted before the wait on the gate, so a second call would show even while the first is
    // still held.
    int checks = 0;
    Subscription watchStatus(std::function<void(const Gs1SnapshotStatusEntity&)> onStatus, std::function<void()>) override {
        if (current) onStatus(*current);
        return statuses.subscribe(onStatus);
    }
    QCoro::Task<void> checkNow() override {
        ++checks;
        // The local copy keeps the completer alive while the coroutine is suspended, even if the
        // test resets the member meanwhile.
        if (auto g = gate) co_await g->wait();
        if (fail) throw std::runtime_error("refused");
    }
    // Being a coroutine, it hands its exception to whoever awaits the task instead of throwing at
    // the call.
    QCoro::Task<void> deleteLocalBase() override {
        if (fail) throw std::runtime_error("refused");
        co_return;
    }
    QCoro::Task<void> shiftLastCheckBack() override { co_return; }
};

TEST(Gs1SnapshotDebugLines, EachPhaseAndStateReadsAsItsLine) {
    Gs1SnapshotStatusEntity s;
    s.phase = Gs1SnapshotPhase::downloading;
    // 5242880 of 20971520 bytes is a quarter, and divided by 1048576 they give 5.0 and 20.0 MB.
    s.receivedBytes = 5242880;
    s.totalBytes = 20971520;
    EXPECT_EQ(gs1::describeGs1Phase(s), QStringLiteral("Downloading 25% (5.0 of 20.0 MB)"));
    // An unknown total must read as 0% and not lead to a division by zero.
    s.totalBytes = 0;
    EXPECT_EQ(gs1::describeGs1Phase(s), QStringLiteral("Downloading 0% (5.0 of 0.0 MB)"));
    // Starting from a fresh status keeps fields of the previous phase out of the next line.
    s = {};
    s.phase = Gs1SnapshotPhase::failed;
    EXPECT_EQ(gs1::describeGs1Phase(s), QStringLiteral("Error: \u2014"));
    s.state.lastError = QStringLiteral("boom");
    EXPECT_EQ(gs1::describeGs1Phase(s), QStringLiteral("Error: boom"));
    s = {};
    s.phase = Gs1SnapshotPhase::rejected;
    // The version in this line comes from the stored state, while the reason comes from the status
    // message.
    s.state.rejectedVersion = 4;
    s.message = QStringLiteral("size 0");
    EXPECT_EQ(gs1::describeGs1Phase(s), QStringLiteral("Version 4 rejected: size 0"));
    s = {};
    s.phase = Gs1SnapshotPhase::checking;
    s.message = QStringLiteral("sha256");
    EXPECT_EQ(gs1::describeGs1Phase(s), QStringLiteral("Checking (sha256)"));

    VevizaSnapshotState state;
    // A pending version with nothing installed and no size adds no line of its own.
    state.pendingVersion = 3;
    EXPECT_EQ(gs1::describeGs1Installed(state), QStringList{QStringLiteral("Nothing installed")});
    state.installedVersion = 2;
    state.installedRecords = 10;
    // 1048576 * 3 / 2 is 1572864 bytes, shown as 1.5 MB.
    state.pendingSize = 1048576 * 3 / 2;
    const QStringList installed = gs1::describeGs1Installed(state);
    // An assert, because the indexes below would run past a shorter list.
    ASSERT_EQ(installed.size(), 4);
    EXPECT_EQ(installed[0], QStringLiteral("Version 2, created \u2014"));
    EXPECT_EQ(installed[2], QStringLiteral("Lines in the file: 10, stored with a barcode: \u2014"));
    EXPECT_EQ(installed[3], QStringLiteral("Downloading version 3 (1.5 MB)"));
    const QStringList checks = gs1::describeGs1Checks(VevizaSnapshotState{});
    EXPECT_EQ(checks[0], QStringLiteral("Last answered check: \u2014"));
    EXPECT_EQ(checks[2], QStringLiteral("Next check after: \u2014"));
    // The next check is four days after the last answered one, so 01.01. at 09:30 gives 05.01. at
    // 09:30.
    state.lastCheckedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 30));
    state.lastAttemptAt = state.lastCheckedAt;
    state.lastError = QStringLiteral("offline");
    EXPECT_EQ(gs1::describeGs1Checks(state),
              (QStringList{QStringLiteral("Last answered check: 01.01.2026 09:30"), QStringLiteral("Last attempt: 01.01.2026 09:30 \u2014 offline"),
                           QStringLiteral("Next check after: 05.01.2026 09:30")}));
}

TEST(Gs1SnapshotDebugDialog, ShowsTheStatusGuardsEachActionAndAnnouncesEveryFailure) {
    auto repository = std::make_shared<FakeGs1Repository>();
    QWidget window;
    window.resize(1200, 800);
    auto* dialog = new gs1::Gs1SnapshotDebugDialog(repository, &window);
    window.show();
    auto* sections = dialog->findChild<QLabel*>(QStringLiteral("gs1DebugLines"));
    ASSERT_TRUE(sections);
    EXPECT_FALSE(sections->isVisibleTo(dialog));  // before the first status: title and buttons only

    Gs1SnapshotStatusEntity status;
    status.phase = Gs1SnapshotPhase::upToDate;
    status.directoryPath = QStringLiteral("/data/TOVIX 2.0 Desktop");
    repository->statuses.notify(status);
    EXPECT_TRUE(sections->isVisibleTo(dialog));
    EXPECT_EQ(sections->text(), QStringLiteral("Up to date"));

    auto* check = dialog->findChild<CustomButton*>(QStringLiteral("gs1DebugCheck"));
    ASSERT_TRUE(check);
    // The gate keeps the first check running, so the second click lands on a loading button and
    // must not reach the repository.
    repository->gate = std::make_shared<async::Completer<void>>();
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(repository->checks, 1);
    EXPECT_TRUE(check->isLoading());
    repository->gate->complete();
    waitUntil([&] { return !check->isLoading(); });

    // With no gate the following check goes straight to the fail flag.
    repository->gate.reset();
    repository->fail = true;
    auto* remove = dialog->findChild<CustomButton*>(QStringLiteral("gs1DebugDelete"));
    // Delete is triggered with the space key, so keyboard use of the buttons is covered too.
    remove->setFocus();
    QTest::keyClick(remove, Qt::Key_Space);
    waitUntil([&] { return !remove->isLoading(); });
    QTest::mouseClick(check, Qt::LeftButton);
    // One bar comes from the failed delete and one from the failed check: the second must not
    // replace or swallow the first.
    waitUntil([&] { return window.findChildren<AppFlashBar*>().size() == 2; });
    EXPECT_EQ(window.findChildren<AppFlashBar*>().size(), 2);
    // The failure key is empty again once the failure has been announced.
    EXPECT_EQ(dialog->cubit().state().failureKey, QString());
}

}  // namespace
}  // namespace tovix::test
