/*
 * Drives the download dialog through its steps, from the question through the progress panel to
 * the end, with a fake first load and counters in place of the program's services. Pressing start
 * leads to a call on the fake after a short delay; from then on a test publishes statuses and
 * compares the panel right after, since the panel follows a status without a turn of the event
 * loop. A status marked completed moves the dialog to its last step, whose button closes it. Tests
 * of the panel hold the dialog themselves, and two others run showDownloadDataDialog over a host
 * window to see its task end.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/async/completer.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "dashboard_fakes.h"
#include "features/dashboard/dashboard_widgets.h"
#include "features/dashboard/download_data_dialog.h"
#include "features/shared/long_press_icon.h"
#include "support/coro_test.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tovix::dashboard {
namespace {

using test::FakeFirstLoad;
using tovix::test::pumpEvents;
using tovix::test::waitUntil;

// The services write into these members through the captured pointer. The failure listener is
// declared before the dialog so that it still exists when the dialog is destroyed and its
// subscription clears it.
struct DownloadDialogTest : ::testing::Test {
    std::shared_ptr<FakeFirstLoad> firstLoad = std::make_shared<FakeFirstLoad>();
    int resets = 0;
    int chooses = 0;
    // One entry for every export that got as far as sharing, holding the sources it was given.
    QList<QStringList> shared;
    // What the source chooser answers; nullopt stands for a choice the user dismissed.
    std::optional<QStringList> choice = QStringList{QStringLiteral("logs")};
    // While it holds a completer, sharing stays unfinished until the test completes it, which
    // gives time to look at an export in progress.
    std::optional<async::Completer<>> holdShare;
    std::function<void(QString)> failureListener;
    std::unique_ptr<DownloadDataDialog> dialog;
    int signOuts = 0;

    DownloadDataDialog::Services services() {
        DownloadDataDialog::Services s;
        s.progress = firstLoad;
        s.signOut = [this] { ++signOuts; };
        s.resetLocalData = [this] { ++resets; };
        s.startDelayMs = 10;
        s.logExport.chooseSources = [this](QWidget*) -> QCoro::Task<std::optional<QStringList>> {
            ++chooses;
            co_return std::optional<QStringList>(choice);
        };
        s.logExport.shareLogs = [this](QStringList sources) -> QCoro::Task<void> {
            // Recorded before the wait, so a test can see that sharing has begun while it is still
            // held.
            shared << sources;
            if (holdShare) co_await holdShare->wait();
        };
        s.logExport.watchFailures = [this](std::function<void(QString)> fn) {
            failureListener = fn;
            return Subscription([this] { failureListener = nullptr; });
        };
        return s;
    }

    // Brings the dialog to the state most tests begin with. The step changes with the click itself
    // and is asserted directly, while the download begins only after the 10 ms start delay and has
    // to be waited for.
    void openAtProgress() {
        dialog = std::make_unique<DownloadDataDialog>(services());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        ASSERT_EQ(dialog->step(), DownloadDataDialog::Step::progress);
        ASSERT_TRUE(waitUntil([&] { return firstLoad->starts == 1; }));
    }
    // Asks the dialog each time instead of keeping the pointer, because the panel is gone once the
    // dialog has reached its last step.
    ProgressWidget* progress() const { return dialog->progressWidget(); }

    // A pass that stopped at 4 of 10 requests. The message may be missing, while the reason given
    // by the server is always filled in, so the two lines can be told apart.
    static FirstLoadStatus failedStatus(std::optional<QString> message, int attempts) {
        FirstLoadStatus s;
        s.totalRequests = 10;
        s.completedRequests = 4;
        s.failed = true;
        s.errorMessage = std::move(message);
        s.failureText = QStringLiteral("server said no");
        s.retryAttempts = attempts;
        return s;
    }
};

TEST_F(DownloadDialogTest, TheDownloadStartsOnlyWhenAskedForAndBeginsAtZero) {
    dialog = std::make_unique<DownloadDataDialog>(services());
    dialog->show();
    // Three times the start delay: a download that began by itself would have been counted by now.
    pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(firstLoad->starts, 0);
    EXPECT_EQ(dialog->step(), DownloadDataDialog::Step::ask);
    // What the download says before its pass has said anything (the preparation, with the server).
    firstLoad->current.stageText = QStringLiteral("preparing");
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    EXPECT_EQ(progress()->counterText(), QStringLiteral("0/0"));
    // A total of zero must give 0 percent and not a division by zero.
    EXPECT_EQ(progress()->percentText(), QStringLiteral("0 %"));
    EXPECT_EQ(progress()->stageText(), QStringLiteral("preparing")) << "the panel names what it waits for from its first moment";
    EXPECT_FALSE(progress()->showsFailure());
    ASSERT_TRUE(waitUntil([&] { return firstLoad->starts == 1; }));
}

TEST_F(DownloadDialogTest, ProgressShowsTheCounterAndTheWholePercent) {
    openAtProgress();
    FirstLoadStatus s;
    s.totalRequests = 31;
    s.completedRequests = 3;
    s.stageText = QStringLiteral("Loading products");
    s.awaitingText = QStringLiteral("Waiting for the server");
    firstLoad->publish(s);
    EXPECT_EQ(progress()->counterText(), QStringLiteral("3/31"));
    // 3 of 31 is 9.67 percent; the text cuts it to 9, while the bar below keeps the exact
    // fraction.
    EXPECT_EQ(progress()->percentText(), QStringLiteral("9 %"));
    EXPECT_NEAR(progress()->bar()->fraction(), 3.0 / 31, 1e-9);
    EXPECT_EQ(progress()->stageText(), QStringLiteral("Loading products"));
    EXPECT_EQ(progress()->awaitingText(), QStringLiteral("Waiting for the server"));
}

TEST_F(DownloadDialogTest, AFailureShowsItsLinesAndRetryReturnsToTheStages) {
    // Only the attempts line gets a wording here, so its number can be seen to take the place of
    // the braces.
    const test::ScopedTexts texts(R"({"SYNC_QUEUE_ATTEMPTS": "Attempts: {}"})");
    openAtProgress();
    struct Case {
        std::optional<QString> message;
        int attempts;
        QString error;
        bool attemptsShown;
    };
    // Without a message the panel falls back to a general error, and with zero attempts the
    // attempts line stays empty. The second case is published over the first, so the panel also
    // has to replace one failure by another.
    const Case cases[] = {
        {std::nullopt, 0, QStringLiteral("DASHBOARD_ERROR_OCCURRED"), false},
        {QStringLiteral("NO_INTERNET_CONNECTION"), 2, QStringLiteral("NO_INTERNET_CONNECTION"), true},
    };
    for (const auto& c : cases) {
        firstLoad->publish(failedStatus(c.message, c.attempts));
        EXPECT_TRUE(progress()->showsFailure());
        EXPECT_EQ(progress()->bar()->color(), QColor(0xEF, 0x9A, 0x9A));
        // Without translations loaded a key shows as itself.
        EXPECT_TRUE(progress()->errorText().contains(c.error));
        EXPECT_EQ(progress()->reasonText(), QStringLiteral("server said no"));
        EXPECT_EQ(!progress()->attemptsText().isEmpty(), c.attemptsShown);
        if (c.attemptsShown) {
            EXPECT_EQ(progress()->attemptsText(), QStringLiteral("Attempts: 2"));
        }
    }
    QTest::mouseClick(progress()->retryButton(), Qt::LeftButton);
    EXPECT_EQ(firstLoad->retries, 1);
    // The failure disappears with the click, before any new status has been published.
    EXPECT_FALSE(progress()->showsFailure());
    EXPECT_EQ(dialog->step(), DownloadDataDialog::Step::progress);
}

// A failure that retrying does not mend must not keep the user on the dialog: signing out is
// offered with the failure, by keyboard too, and only then.
TEST_F(DownloadDialogTest, AFailureOffersSigningOut) {
    openAtProgress();
    // Asks whether the button is hidden within the panel itself, whatever the state of the window
    // around it.
    EXPECT_FALSE(progress()->signOutButton()->isVisibleTo(progress()));
    firstLoad->publish(failedStatus(QStringLiteral("SYNC_OP_ORDERS_BOOTSTRAP"), 3));
    ASSERT_TRUE(progress()->signOutButton()->isVisibleTo(progress()));
    // Focus and the space key cover the keyboard, and the click below covers the mouse; each press
    // has to count once.
    progress()->signOutButton()->setFocus();
    QTest::keyClick(progress()->signOutButton(), Qt::Key_Space);
    EXPECT_EQ(signOuts, 1);
    QTest::mouseClick(progress()->signOutButton(), Qt::LeftButton);
    EXPECT_EQ(signOuts, 2);
}

// The failure's buttons are the kit's, as the dialog's other steps have them: Tab reaches them in
// their order, each drawn with its ring, and Enter presses the one reached.
TEST_F(DownloadDialogTest, TheFailuresButtonsAreTheKitsReachedByTabRingedAndPressedByEnter) {
    openAtProgress();
    firstLoad->publish(failedStatus(QStringLiteral("SYNC_OP_ORDERS_BOOTSTRAP"), 3));
    // Lists the buttons in the order Tab should reach them; the loop below collects what it really
    // reaches and the two lists are compared.
    const QList<CustomButton*> order{progress()->retryButton(), progress()->logButton(), progress()->signOutButton()};
    for (auto* b : order) ASSERT_TRUE(b->isVisibleTo(progress())) << b->objectName().toStdString();
    // Starts from the panel, so that the walk does not depend on which widget had the focus
    // before.
    progress()->setFocus();
    QList<CustomButton*> reached;
    // Eight presses are the limit, so a button that cannot be reached fails the comparison instead
    // of looping forever.
    for (int i = 0; i < 8 && reached.size() < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : progress(), Qt::Key_Tab);
        auto* keys = qobject_cast<CustomButton*>(QApplication::focusWidget());
        // Other widgets may lie on the way, and a walk that wraps round meets a button twice;
        // neither belongs in the list.
        if (!keys || !order.contains(keys) || reached.contains(keys)) continue;
        EXPECT_TRUE(keys->showsFocusRing()) << keys->objectName().toStdString() << " is reached without its ring";
        reached << keys;
    }
    EXPECT_EQ(reached, order) << "retry, logs, sign-out";
    QTest::keyClick(progress()->signOutButton(), Qt::Key_Return);
    EXPECT_EQ(signOuts, 1);
    progress()->retryButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(progress()->retryButton(), Qt::Key_Return);
    EXPECT_EQ(firstLoad->retries, 1);
}

TEST_F(DownloadDialogTest, ACompletedPassMovesToTheEndWhateverTheCountersSay) {
    DownloadDataDialog::Services s = services();
    QWidget host;
    host.resize(1390, 900);
    host.show();
    bool closed = false;
    // The lambda has a name because its coroutine reads the captures after it has been suspended,
    // so the closure must outlive the call.
    auto showing = [&]() -> QCoro::Task<void> {
        co_await showDownloadDataDialog(&host, s);
        closed = true;
    };
    // The task runs up to its first suspension within this call, which is why the dialog can be
    // looked up among the host's children on the next line.
    auto running = showing();
    auto* opened = host.findChild<DownloadDataDialog*>();
    ASSERT_TRUE(opened);
    QTest::mouseClick(opened->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return firstLoad->starts == 1; }));
    FirstLoadStatus done;
    done.totalRequests = 31;
    // Only 2 of 31 requests are counted although the pass is completed: the flag has to decide,
    // not the counters.
    done.completedRequests = 2;
    done.isCompleted = true;
    firstLoad->publish(done);
    ASSERT_TRUE(waitUntil([&] { return opened->step() == DownloadDataDialog::Step::done; }));
    // Reaching the last step does not end the task; that takes the button pressed below.
    EXPECT_FALSE(closed);
    // Later statuses no longer reach a progress view.
    firstLoad->publish(FirstLoadStatus{});
    // The panel may be removed on a later turn of the event loop, hence a wait and not a direct
    // check.
    ASSERT_TRUE(waitUntil([&] { return opened->progressWidget() == nullptr; }));
    QTest::mouseClick(opened->startWorkButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
}

// Keys go where the window's focus is, as from a keyboard on a real window: every step's
// button answers Enter without a click first.
TEST_F(DownloadDialogTest, EnterStartsRetriesAndEndsTheDownloadFromTheKeyboard) {
    DownloadDataDialog::Services s = services();
    QWidget host;
    host.resize(1390, 900);
    host.show();
    host.activateWindow();
    // Qt reports a focus widget only for the active window, so without this wait pressEnter would
    // find none.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    bool closed = false;
    auto showing = [&]() -> QCoro::Task<void> {
        co_await showDownloadDataDialog(&host, s);
        closed = true;
    };
    auto running = showing();
    auto* opened = host.findChild<DownloadDataDialog*>();
    ASSERT_TRUE(opened);
    // Sends Enter to whatever has the focus and never sets it, so each step has to have focused
    // its own button. The focus must also lie inside the dialog, or the key would go to the host.
    const auto pressEnter = [&] {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(opened->isAncestorOf(focused) || focused == opened);
        QTest::keyClick(focused, Qt::Key_Return);
    };
    pressEnter();
    ASSERT_TRUE(waitUntil([&] { return firstLoad->starts == 1; }));
    firstLoad->publish(failedStatus(QStringLiteral("SYNC_OP_ORDERS_BOOTSTRAP"), 3));
    // The start button is behind us, so this press reaches retry only if the failure moved the
    // focus there.
    pressEnter();
    EXPECT_EQ(firstLoad->retries, 1);
    FirstLoadStatus done;
    done.totalRequests = 31;
    done.completedRequests = 31;
    done.isCompleted = true;
    firstLoad->publish(done);
    ASSERT_TRUE(waitUntil([&] { return opened->step() == DownloadDataDialog::Step::done; }));
    pressEnter();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
}

// A press let go after 80 ms is too short and asks for nothing. The second is held until the reset
// is counted, which shows that it comes while the button is down and not on release.
TEST_F(DownloadDialogTest, ALongPressOnTheDownloadIconAsksForTheReset) {
    openAtProgress();
    QTest::mousePress(progress()->downloadIcon(), Qt::LeftButton);
    QTest::qWait(80);
    QTest::mouseRelease(progress()->downloadIcon(), Qt::LeftButton);
    EXPECT_EQ(resets, 0);
    QTest::mousePress(progress()->downloadIcon(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return resets == 1; }));
    QTest::mouseRelease(progress()->downloadIcon(), Qt::LeftButton);
}

TEST_F(DownloadDialogTest, TheLogExportRunsOnceAtATimeAndADismissedChoiceExportsNothing) {
    openAtProgress();
    firstLoad->publish(failedStatus(std::nullopt, 0));
    choice.reset();
    QTest::mouseClick(progress()->logButton(), Qt::LeftButton);
    // The panel is not exporting before the click either, so the number of choices has to be part
    // of the condition, or the wait would end at once.
    ASSERT_TRUE(waitUntil([&] { return chooses == 1 && !progress()->isExportingLogs(); }));
    EXPECT_TRUE(shared.isEmpty());

    choice = QStringList{QStringLiteral("logs"), QStringLiteral("sqlite")};
    holdShare.emplace();
    QTest::mouseClick(progress()->logButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shared.size() == 1; }));
    EXPECT_TRUE(progress()->isExportingLogs());
    // No wording is loaded here, so the button shows the key of its text.
    EXPECT_TRUE(progress()->logButton()->text().contains(QStringLiteral("DOWNLOADING")));
    QTest::mouseClick(progress()->logButton(), Qt::LeftButton);
    pumpEvents(std::chrono::milliseconds(20));
    // The dismissed choice and the running export make two; a third would mean that the click
    // during the export had opened the chooser again.
    EXPECT_EQ(chooses, 2);
    holdShare->complete();
    ASSERT_TRUE(waitUntil([&] { return !progress()->isExportingLogs(); }));
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(shared[0], (QStringList{QStringLiteral("logs"), QStringLiteral("sqlite")}));
}

TEST_F(DownloadDialogTest, AFailedExportIsAnnounced) {
    openAtProgress();
    // Opening the dialog is enough to register the listener, so a failure can be announced without
    // an export started from here.
    ASSERT_TRUE(failureListener);
    failureListener(QStringLiteral("DIAGNOSTIC_EXPORT_NO_PASSWORD"));
    auto* bar = dialog->findChild<AppFlashBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->type(), FlashBarType::error);
    // The notice is the export's own text.
    EXPECT_EQ(bar->message(), QStringLiteral("DIAGNOSTIC_EXPORT_NO_PASSWORD"));
    dialog.reset();
    // Destroying the dialog ends its subscription, so a later failure cannot call into a dialog
    // that is gone.
    EXPECT_FALSE(failureListener);
}

}  // namespace
}  // namespace tovix::dashboard
