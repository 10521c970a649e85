/*
 * Clicks through the exit dialog, the change dialog and the popup that leads to them, then checks
 * the calls made, the stored values and the messages shown. Confirming an exit with nothing unsent
 * or failed calls the server at once; otherwise a processing view counts again on each tick() and
 * exits when nothing is left, while failed sales or a lost connection hold it back. A change sends
 * its request, waits for the websocket answer with the same correlation id, and then closes or
 * shows an error. Tests either use open(), whose task yields the outcome, or build the dialog on
 * the stack to inspect it directly.
 */
#include "features/shared/gcc_workarounds.h"

#include "cashbox_dialogs_fixture.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using new_sale::ExitCashboxAlertDialog;
using tovix::test::runTask;
using tovix::test::waitUntil;

// Collects the messages of one type from the flash bars anywhere below the given widget. A bar
// counts only while it exists as a child, and an empty list means that none of that type is there.
QStringList flashes(QWidget& window, FlashBarType type) {
    QStringList out;
    for (auto* bar : window.findChildren<AppFlashBar*>()) {
        if (bar->type() == type) out << bar->message();
    }
    return out;
}

class CashboxDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1390, 900);
        window.show();
    }
    // Declared before the window, so the window and the dialogs parented to it are destroyed
    // first, while the harness they refer to is still alive.
    CashboxDialogsHarness h;
    QWidget window;
};

TEST_F(CashboxDialogsTest, ConfirmWithNothingUnsentLeavesAtOnceAndSaysSoAfterTheServerAccepted) {
    h.counts.onItsWay = 4;  // already on their way: they do not hold the exit back
    // The task starts running at once, so the dialog can already be found below. Its result is
    // collected only after the click, since waiting for it here would block with nobody to
    // confirm.
    auto asking = ExitCashboxAlertDialog::open(&window, *h.bloc, h.goToErrors(), h.view());
    auto* dialog = window.findChild<ExitCashboxAlertDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->view(), ExitCashboxAlertDialog::View::confirmation);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(asking)), true);
    // Exactly one call, flagged as an exit of cb1, and no join beside it.
    ASSERT_EQ(h.shift->joinsAndExits.size(), 1);
    EXPECT_EQ(h.shift->joinsAndExits[0], std::make_pair(QStringLiteral("cb1"), true));
    // The id comes from the shift status loaded by the harness. It is stored only for an accepted
    // exit, as the refused case below shows.
    EXPECT_EQ(h.settings.storage->closingRequestedHistoryId(), QStringLiteral("h1"));
    EXPECT_EQ(flashes(window, FlashBarType::success), QStringList{tovix::tr(QStringLiteral("EXIT_CASHBOX_SUCCESS"))});
}

TEST_F(CashboxDialogsTest, ARefusedExitShowsItsErrorAndNoSuccess) {
    // The server's text must reach the user unchanged, so the same words are expected in the error
    // message.
    h.shift->exitError = std::make_exception_ptr(net::ServerException(QStringLiteral("shift has open orders")));
    auto asking = ExitCashboxAlertDialog::open(&window, *h.bloc, h.goToErrors(), h.view());
    auto* dialog = window.findChild<ExitCashboxAlertDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // A refused exit ends the task without a value, whereas an accepted one gives true.
    EXPECT_FALSE(runTask(std::move(asking)).has_value());
    EXPECT_TRUE(flashes(window, FlashBarType::success).isEmpty());
    EXPECT_EQ(flashes(window, FlashBarType::error), QStringList{QStringLiteral("shift has open orders")});
    EXPECT_FALSE(h.settings.storage->closingRequestedHistoryId().has_value());
}

TEST_F(CashboxDialogsTest, UnsentSalesAreWaitedForThenTheExitFollows) {
    // Three sales are waiting and the last field holds 7, so progress is 7 / (3 + 7), shown as "70
    // %".
    h.counts = {3, 0, 0, 7};
    ExitCashboxAlertDialog dialog(*h.bloc, h.goToErrors(), h.view(), {}, &window);
    dialog.show();
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog.view() == ExitCashboxAlertDialog::View::processing; }));
    auto* process = dialog.processDialog();
    // Calling tick() asks for a count right away, so the test need not wait for the next regular
    // one. The result arrives asynchronously, hence the wait after it.
    process->tick();
    ASSERT_TRUE(waitUntil([&] { return process->pendingCount() == 3; }));
    EXPECT_EQ(process->progressText(), QStringLiteral("70 %"));
    EXPECT_EQ(h.shift->exits(), 0);

    // Nothing is waiting any more, so the next count must lead to the exit by itself, without a
    // second click.
    h.counts = {0, 0, 0, 10};
    process->tick();
    ASSERT_TRUE(waitUntil([&] { return dialog.exited(); }));
    EXPECT_EQ(h.shift->exits(), 1);
    // The counting has to stop with the exit, or a later count could ask for another one.
    EXPECT_FALSE(process->isCounting());
}

TEST_F(CashboxDialogsTest, SalesThatNeedAttentionHoldTheExitUntilSettled) {
    // Nothing is waiting, but two sales have failed, which is enough to open the processing view
    // instead of leaving at once.
    h.counts = {0, 2, 0, 5};
    ExitCashboxAlertDialog dialog(*h.bloc, h.goToErrors(), h.view(), {}, &window);
    dialog.show();
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog.view() == ExitCashboxAlertDialog::View::processing; }));
    auto* process = dialog.processDialog();
    process->tick();
    ASSERT_TRUE(waitUntil([&] { return process->showsErrors(); }));
    EXPECT_EQ(process->failedCount(), 2);
    // A second count with the same numbers must not let the exit through; the events run on for a
    // moment so that a wrong exit would show up.
    process->tick();
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(h.shift->exits(), 0);
    EXPECT_TRUE(process->isCounting()) << "the count goes on behind the errors";

    auto* goTo = process->findChild<CustomButton*>(QStringLiteral("goToErrors"));
    ASSERT_NE(goTo, nullptr);
    // Going to the errors runs the callback once and closes the dialog as rejected, with no exit
    // requested.
    QTest::mouseClick(goTo, Qt::LeftButton);
    EXPECT_EQ(h.goToErrorsCalls, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(h.shift->exits(), 0);
}

TEST_F(CashboxDialogsTest, OfflineReplacesTheProgressAndANewCountStartsWhenOnlineAgain) {
    // Two waiting against 2 in the last field gives 2 / 4. The value 0.5 is exact in binary, so it
    // can be compared with ==.
    h.counts = {2, 0, 0, 2};
    ExitCashboxAlertDialog dialog(*h.bloc, h.goToErrors(), h.view(), {}, &window);
    dialog.show();
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog.view() == ExitCashboxAlertDialog::View::processing; }));
    dialog.processDialog()->tick();
    ASSERT_TRUE(waitUntil([&] { return dialog.processDialog()->progress() == 0.5; }));

    // The view is checked without waiting, so the dialog has to switch while the listeners are
    // being notified.
    h.setOnline(false);
    EXPECT_EQ(dialog.view(), ExitCashboxAlertDialog::View::noInternet);
    h.setOnline(true);
    ASSERT_EQ(dialog.view(), ExitCashboxAlertDialog::View::processing);
    // The progress is back at 0.0 and not at the earlier 0.5, because coming online begins a new
    // count. processDialog() is asked for again here instead of keeping a pointer from before the
    // interruption.
    EXPECT_EQ(dialog.processDialog()->progress(), 0.0);
    EXPECT_TRUE(dialog.processDialog()->isCounting());
}

TEST_F(CashboxDialogsTest, OpenedOfflineTheDialogOnlyExplains) {
    // Set directly, since there is no dialog to notify yet; the dialog must ask for the connection
    // state itself when it opens.
    h.online = false;
    ExitCashboxAlertDialog dialog(*h.bloc, h.goToErrors(), h.view(), {}, &window);
    dialog.show();
    EXPECT_EQ(dialog.view(), ExitCashboxAlertDialog::View::noInternet);
    auto* cancel = dialog.findChild<CustomButton*>(QStringLiteral("noInternetCancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(h.shift->exits(), 0);
}

TEST_F(CashboxDialogsTest, ChangingTheCashBoxStoresTheShopAndAnswersTheNewCashBox) {
    auto asking = new_sale::ChangeCashBoxDialog::open(&window, QStringLiteral("cb1"), QStringLiteral("s1"), h.changeDeps());
    auto* dialog = window.findChild<new_sale::ChangeCashBoxDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialog->bloc().state().selectedCashBox.has_value(); }));

    // The selected box is still cb1, the one the user is in, so the dialog refuses on its own and
    // sends no request.
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(flashes(window, FlashBarType::error), QStringList{tovix::tr(QStringLiteral("NEW_SALE_ALREADY_IN_CASHBOX"))});
    EXPECT_TRUE(h.picker->changes.isEmpty());

    dialog->bloc().add(CashBoxSelectedEvent{QStringLiteral("cb2")});
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    // The request has been accepted and the dialog now waits for the answer with this id.
    // Delivering it earlier would test a different path.
    ASSERT_TRUE(waitUntil([&] { return dialog->bloc().isPending(QStringLiteral("corr-change")); }));
    EXPECT_TRUE(dialog->applyButton()->isLoading());
    h.socket.deliver(tovix::test::FakeConfirmationSource::answer(QStringLiteral("corr-change"), 200));
    // The task yields the id of the new cash box, while the shop's id and name are found in the
    // storage.
    EXPECT_EQ(runTask(std::move(asking)), QStringLiteral("cb2"));
    EXPECT_EQ(h.settings.storage->currentShopId(), QStringLiteral("s1"));
    EXPECT_EQ(h.settings.storage->currentShopName(), QStringLiteral("Main"));
    EXPECT_EQ(flashes(window, FlashBarType::success), QStringList{tovix::tr(QStringLiteral("NEW_SALE_CASHBOX_CHANGED"))});
}

TEST_F(CashboxDialogsTest, AClosedCashBoxIsRefusedInTheScreensWords) {
    new_sale::ChangeCashBoxDialog dialog(QStringLiteral("cb1"), QStringLiteral("s1"), h.changeDeps(), &window);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.bloc().state().selectedCashBox.has_value(); }));
    // Shop s3 has no boxes, so the field is disabled and no cash box is selected; applying must
    // then do nothing.
    dialog.bloc().add(ShopSelectedEvent{std::nullopt, QStringLiteral("s3")});
    ASSERT_TRUE(waitUntil([&] { return dialog.bloc().state().cashBoxes.has_value(); }));
    EXPECT_FALSE(dialog.cashBoxField()->isEnabled()) << "a shop without cash boxes";
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    EXPECT_TRUE(h.picker->changes.isEmpty()) << "nothing chosen: nothing happens";

    dialog.bloc().add(ShopSelectedEvent{std::nullopt, QStringLiteral("s2")});
    // The field becomes enabled again once the boxes of s2 are there, which makes it the sign that
    // cb3 can be chosen.
    ASSERT_TRUE(waitUntil([&] { return dialog.cashBoxField()->isEnabled(); }));
    dialog.bloc().add(CashBoxSelectedEvent{QStringLiteral("cb3")});
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog.bloc().isPending(QStringLiteral("corr-change")); }));
    // The server's words "cashbox is closed" are replaced by the translated text for that case,
    // unlike a refused exit, which shows them as they are.
    h.socket.deliver(tovix::test::FakeConfirmationSource::answer(QStringLiteral("corr-change"), 400, nullptr, {{"message", "cashbox is closed"}}));
    // The status does not stay at failure but returns to initial, and the dialog remains open with
    // no new cash box, so the user can choose another.
    ASSERT_TRUE(waitUntil([&] { return dialog.bloc().state().changeCashBoxStatus == SubmissionStatus::initial; }));
    // Here the message is looked for below the dialog itself, not below the window.
    EXPECT_EQ(flashes(dialog, FlashBarType::error), QStringList{tovix::tr(QStringLiteral("NEW_SALE_CASHBOX_CLOSED"))});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.movedTo().has_value());
}

// Separate counters show that each row runs its own callback and not the other's. The popup must
// still react to the second row after the first was clicked.
TEST_F(CashboxDialogsTest, ThePopupRunsEachAction) {
    int exits = 0, changes = 0;
    new_sale::CashBoxOperations popup([&] { ++exits; }, [&] { ++changes; }, &window);
    popup.show();
    QTest::mouseClick(static_cast<QAbstractButton*>(popup.changeRow()), Qt::LeftButton);
    QTest::mouseClick(static_cast<QAbstractButton*>(popup.exitRow()), Qt::LeftButton);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace tovix::sale::test
