/*
 * Tests the cash box page as a cashier uses it: a live page and its bloc over a fake repository,
 * settings and confirmation socket, driven by clicks and keys. Statuses and confirmations are
 * scripted before the page is built, because building it starts the loading. A full opening goes
 * from the open request through its confirmation, a fresh status read and the join request with
 * its own confirmation to the joined callback, where the fixture notes the result. Messages and
 * titles are compared by their text keys.
 */
#include "features/shared/gcc_workarounds.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"

#include "core/network/error/error_model.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/confirmation_fakes.h"
#include "features/open_cashbox/open_cashbox_bloc.h"
#include "features/open_cashbox/open_cashbox_page.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "features/session_fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::open_cashbox {
namespace {

using namespace std::chrono_literals;
using test::FakeConfirmationSource;
using test::MemorySettings;
using test::waitUntil;

// The two amounts differ on purpose: 250 belongs to the shift's own record and is what the amount
// field shows for an open shift, while 1200 and 300 are the balances of the box. The comment is
// set only when one is given, so a record without a comment can be told from one with text.
CashBoxStatusEntity pageStatusOf(ActionType action, const QString& historyId, const QString& comment = {}) {
    CashBoxStatusEntity s;
    s.history.id = historyId;
    s.history.actionType = action;
    if (!comment.isEmpty()) s.history.comment = comment;
    s.history.amount << BalanceEntity{QStringLiteral("cur-uzs"), QStringLiteral("UZS"), Number(250), {}, {}, {}, {}};
    s.balances << BalanceEntity{QStringLiteral("cur-uzs"), QStringLiteral("UZS"), Number(1200), Number(300), {}, {}, {}};
    return s;
}

// Open and join requests return different ids, open-1 and join-1, so a test can confirm one of
// them and leave the other unanswered.
class PageRepository : public OpenCashboxRepository {
public:
    QStringList calls;
    // While this is true the list request does not finish but looks again every 5 ms, which keeps
    // the page loading for as long as a test needs it.
    bool holdList = false;
    QList<CashBoxStatusEntity> statuses;  // read in turn, the last repeats
    int reads = 0;
    // Stays at -1 until an open request arrives, so an amount of 0 that was really sent can be
    // told from no request.
    double amount = -1;
    QString comment;

    QCoro::Task<QList<CashboxEntity>> getCashBoxes(qint64, QString shopId) override {
        calls << QStringLiteral("list ") + shopId;
        while (holdList) co_await async::delay(5ms);
        co_return QList<CashboxEntity>{CashboxEntity{QStringLiteral("cb-1"), {}, {}, QStringLiteral("Till 1"), {}, Number(0)},
                                       CashboxEntity{QStringLiteral("cb-2"), {}, {}, QStringLiteral("Till 2"), {}, Number(0)}};
    }
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString id) override {
        calls << QStringLiteral("status ") + id;
        // Reads move through the list and then stay on its last entry. With no statuses set the
        // index is -1, and QList::value returns a default record.
        co_return CashBoxStatusEntity(statuses.value(std::min<qsizetype>(reads++, statuses.size() - 1)));
    }
    QCoro::Task<QString> cashBoxAction(QString, double a, QString, QString id, QString c, QString, QString, QString) override {
        calls << QStringLiteral("open ") + id;
        amount = a;
        comment = c;
        co_return QStringLiteral("open-1");
    }
    QCoro::Task<QString> joinCashboxShift(QString id, QString device, bool) override {
        calls << QStringLiteral("join %1 %2").arg(id, device);
        co_return QStringLiteral("join-1");
    }
    QCoro::Task<EposCashboxEntity> openEposCashbox() override { co_return EposCashboxEntity{}; }
    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString) override { co_return std::nullopt; }
};

// Holds the arguments of the latest joined callback. The count lets a test wait for the callback
// and also prove that it did not run.
struct Joined {
    int count = 0;
    std::optional<QString> historyId;
    QString cashboxId;
};

// The page comes last, so it is destroyed before the socket, the settings and the record its
// callback writes to. The callback captures this, so a fixture must stay where it was created once
// the page is built.
struct PageFixture {
    MemorySettings settings;
    std::shared_ptr<PageRepository> repo = std::make_shared<PageRepository>();
    FakeConfirmationSource socket;
    Joined joined;
    std::unique_ptr<OpenCashboxPage> page;

    explicit PageFixture(std::map<QString, QString> rows = {}) : settings(std::move(rows)) {}

    // To be called after statuses, confirmations and holdList are set. The bound cash box and the
    // preselected one are separate arguments, since a user may be bound to one box and start with
    // another. With a host the page becomes its child, and the host must then outlive the fixture.
    void build(std::optional<QString> bound, std::optional<QString> preselected, QWidget* host = nullptr) {
        OpenCashboxPage::Arguments arguments{QStringLiteral("shop-1"), bound, preselected,
                                             [this](QWidget*, std::optional<QString> historyId, QString cashboxId) {
                                                 ++joined.count;
                                                 joined.historyId = historyId;
                                                 joined.cashboxId = cashboxId;
                                             }};
        OpenCashboxPage::Services services{repo, settings.storage, &socket, QStringLiteral("TILL-PC"), {}};
        page = std::make_unique<OpenCashboxPage>(std::move(arguments), std::move(services), host);
        page->resize(1200, 700);
        page->show();
    }
    // Both conditions are needed: the bloc has no work running, and the button shows its label
    // again, so a click that follows meets a page ready to act.
    void waitIdle() {
        ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().isBusy() && !page->actionLabel()->isHidden(); }));
    }
    void click() { QTest::mouseClick(page->actionButton(), Qt::LeftButton); }
    // Searches from the top-level window, so bars placed outside the page but in the same window
    // are found too. Without a host, the page is that window itself.
    QStringList flashes() const {
        QStringList out;
        for (auto* bar : page->window()->findChildren<AppFlashBar*>()) out << bar->message();
        return out;
    }
};

// A balance is named once in its own currency: a single one is not shown as a pair of equal
// halves, and a cash box not read yet shows no currencies without figures.
TEST(OpenCashboxPage, TheBalancesShowEachCurrencyOnce) {
    MemorySettings settings;
    LeftWidget left(settings.storage);
    // Removes the markup of the rich text, so that for example "<b>15</b> USD" is compared as "15
    // USD".
    const auto plain = [](QLabel* label) { return label->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))); };
    const BalanceEntity uzs{QStringLiteral("cur-uzs"), QStringLiteral("UZS"), Number(1200), Number(300), {}, {}, {}};
    const BalanceEntity usd{QStringLiteral("cur-usd"), QStringLiteral("USD"), Number(15), Number(0), {}, {}, {}};
    const struct {
        const char* name;
        // An empty optional is not the same as an empty list: it stands for no status at all, and
        // the pane must then show a dash for both sums.
        std::optional<QList<BalanceEntity>> balances;  // none: no status read
        const char* cash;
        const char* cashless;
    } cases[] = {
        {"no cash box read", std::nullopt, "—", "—"},
        {"one currency", QList<BalanceEntity>{uzs}, "1 200 UZS", "300 UZS"},
        {"two currencies", QList<BalanceEntity>{uzs, usd}, "1 200 UZS / 15 USD", "300 UZS / 0 USD"},
    };
    for (const auto& c : cases) {
        std::optional<CashBoxStatusEntity> status;
        if (c.balances) {
            status = CashBoxStatusEntity{};
            status->balances = *c.balances;
        }
        // The status and the cash box id are given or left out together, as when no box is chosen.
        left.render(status, c.balances ? std::optional<QString>(QStringLiteral("cb-1")) : std::nullopt);
        EXPECT_EQ(plain(left.cashText()), QString::fromUtf8(c.cash)) << c.name;
        EXPECT_EQ(plain(left.cashlessText()), QString::fromUtf8(c.cashless)) << c.name;
    }
}

TEST(OpenCashboxPage, OfflineRefusesTheActionBeforeAnything) {
    PageFixture f(std::map<QString, QString>{{QStringLiteral("internetConnection"), QStringLiteral("false")}});
    // Holding the list keeps the page busy during the click. The offline message must appear all
    // the same, so the connection is checked before the busy state.
    f.repo->holdList = true;
    f.build(std::nullopt, std::nullopt);
    f.click();
    EXPECT_TRUE(f.flashes().contains(QStringLiteral("NO_INTERNET_CONNECTION")));
    EXPECT_FALSE(f.page->leftPane()->offlinePanel()->isHidden());
    // Lets the waiting list request finish instead of looping on.
    f.repo->holdList = false;
}

TEST(OpenCashboxPage, NothingHappensWhileBusyAndWithoutASelectionTheFormSaysWhatIsMissing) {
    PageFixture f;
    f.repo->holdList = true;
    f.build(std::nullopt, std::nullopt);
    // This click must have no effect at all, not even a message; the empty flash list further down
    // proves it.
    f.click();  // the list is still loading
    f.repo->holdList = false;
    f.waitIdle();
    EXPECT_EQ(f.page->leftPane()->title()->text(), QStringLiteral("OPEN_CASHBOX_SELECT_CASHBOX"));
    EXPECT_TRUE(f.flashes().isEmpty());
    f.click();  // loaded, nothing chosen
    // Gives a wrongly sent request time to be recorded. The list load must remain the only call,
    // so not even a status was read.
    test::pumpEvents(20ms);
    EXPECT_EQ(f.repo->calls, QStringList{QStringLiteral("list shop-1")});
    EXPECT_EQ(f.flashes(), QStringList{QStringLiteral("OPEN_CASHBOX_SELECT_CASHBOX")}) << "the cashier is told to choose a cash box";
}

// After a shop change the user's cash box is another shop's: it is not chosen, and its open
// shift and money are not shown beside the empty choice.
TEST(OpenCashboxPage, ACashboxOfAnotherShopIsNotChosenNorItsShiftShown) {
    PageFixture f;
    f.repo->statuses = {pageStatusOf(ActionType::open, QStringLiteral("h-other"))};
    // cb-9 is both bound and preselected, but the repository's list holds only cb-1 and cb-2.
    f.build(QStringLiteral("cb-9"), QStringLiteral("cb-9"));
    f.waitIdle();
    // The page may be idle once before it drops the choice, and dropping it can start more work.
    // The test therefore waits for the empty selection and then for idle again.
    ASSERT_TRUE(waitUntil([&] { return !f.page->selectedCashboxId(); }));
    f.waitIdle();
    EXPECT_EQ(f.page->leftPane()->title()->text(), QStringLiteral("OPEN_CASHBOX_SELECT_CASHBOX"));
    EXPECT_FALSE(f.page->bloc()->state().cashBoxStatus.has_value());
    EXPECT_TRUE(f.page->cashboxSelect()->field()->input()->text().isEmpty());
}

TEST(OpenCashboxPage, TheBoundCashboxWithAnOpenShiftIsJoinedDirectly) {
    PageFixture f;
    f.repo->statuses = {pageStatusOf(ActionType::open, QStringLiteral("h-open"), QStringLiteral("evening"))};
    // Only the join is confirmed here, because an open shift must not lead to an open request.
    f.socket.preload(QStringLiteral("join-1"), 200);
    f.build(QStringLiteral("cb-1"), QStringLiteral("cb-1"));
    f.waitIdle();
    // The key is exactly 20 characters long, so left(20) compares the key and ignores whatever the
    // label adds after it.
    EXPECT_EQ(f.page->actionLabel()->text().left(20), QStringLiteral("OPEN_CASHBOX_CONNECT"));
    EXPECT_EQ(f.page->leftPane()->title()->text(), QStringLiteral("OPEN_CASHBOX_STATUS_OPEN"));
    // An open shift's amount and comment are shown and not editable.
    EXPECT_EQ(f.page->amountField()->input()->text(), QStringLiteral("250"));
    EXPECT_EQ(f.page->commentField()->input()->text(), QStringLiteral("evening"));
    EXPECT_TRUE(f.page->commentField()->input()->isReadOnly());
    // One click has to lead to the join without an open request in between, and the callback gets
    // the history id read when the page loaded.
    f.click();
    ASSERT_TRUE(waitUntil([&] { return f.joined.count == 1; }));
    EXPECT_EQ(f.joined.historyId, QStringLiteral("h-open"));
    EXPECT_EQ(f.joined.cashboxId, QStringLiteral("cb-1"));
    EXPECT_TRUE(f.repo->calls.filter(QStringLiteral("open ")).isEmpty());
    EXPECT_TRUE(f.flashes().contains(QStringLiteral("OPEN_CASHBOX_DEVICE_JOINED_SUCCESS")));
}

// The button, or Enter in the amount or the comment.
TEST(OpenCashboxPage, OpeningSendsWhatWasTypedThenJoinsTheFreshlyReadShift) {
    // The three ways to confirm must give the same result. The two Enter cases use different keys,
    // Key_Return and Key_Enter, so both the main key and the one on the keypad are covered.
    enum class Press { button,
                       enterInAmount,
                       enterInComment };
    for (Press press : {Press::button, Press::enterInAmount, Press::enterInComment}) {
        SCOPED_TRACE(int(press));
        PageFixture f;
        // The closed shift first, then the new one once opened.
        f.repo->statuses = {pageStatusOf(ActionType::close, QStringLiteral("h-old"), QStringLiteral("last night")),
                            pageStatusOf(ActionType::open, QStringLiteral("h-new"))};
        f.socket.preload(QStringLiteral("open-1"), 200);
        f.socket.preload(QStringLiteral("join-1"), 200);
        f.build(QStringLiteral("cb-1"), QStringLiteral("cb-1"));
        f.waitIdle();
        EXPECT_EQ(f.page->leftPane()->title()->text(), QStringLiteral("OPEN_CASHBOX_STATUS_CLOSED"));
        EXPECT_EQ(f.page->commentField()->input()->text(), QStringLiteral("last night"));
        // Typed at a person's pace: the keys reach the field before the next ones (a burst
        // that ends with Enter would be a scan).
        QTest::keyClicks(f.page->amountField()->input(), QStringLiteral("1500"));
        ASSERT_TRUE(waitUntil([&] { return !f.page->amountField()->input()->text().isEmpty(); }));
        // The field starts with the comment of the closed shift, and typing would add to it. The
        // amount field needs no clearing, as it starts empty for a closed shift.
        f.page->commentField()->input()->clear();
        QTest::keyClicks(f.page->commentField()->input(), QStringLiteral("float"));
        ASSERT_TRUE(waitUntil([&] { return f.page->commentField()->input()->text() == QStringLiteral("float"); }));
        if (press == Press::button) f.click();
        if (press == Press::enterInAmount) QTest::keyClick(f.page->amountField()->input(), Qt::Key_Return);
        if (press == Press::enterInComment) QTest::keyClick(f.page->commentField()->input(), Qt::Key_Enter);
        ASSERT_TRUE(waitUntil([&] { return f.joined.count == 1; }));
        EXPECT_DOUBLE_EQ(f.repo->amount, 1500);
        EXPECT_EQ(f.repo->comment, QStringLiteral("float"));
        // The id must come from the read made after the open was confirmed. The page knew h-old
        // before that, and joining with it would tie the device to the closed shift.
        EXPECT_EQ(f.joined.historyId, QStringLiteral("h-new"));
        EXPECT_EQ(f.repo->calls.filter(QStringLiteral("join")).value(0), QStringLiteral("join cb-1 TILL-PC"));
    }
}

// A drawer cannot start below 0: the page says so and sends nothing; the amount typed again opens.
TEST(OpenCashboxPage, AnOpeningAmountBelowZeroIsRefusedWithAMessage) {
    PageFixture f;
    // A closed shift first, then the open one. Both confirmations are preloaded as well, so
    // nothing but the page's own check of the amount can hold the first click back.
    f.repo->statuses = {pageStatusOf(ActionType::close, QStringLiteral("h-old")), pageStatusOf(ActionType::open, QStringLiteral("h-new"))};
    f.socket.preload(QStringLiteral("open-1"), 200);
    f.socket.preload(QStringLiteral("join-1"), 200);
    f.build(QStringLiteral("cb-1"), QStringLiteral("cb-1"));
    f.waitIdle();
    QTest::keyClicks(f.page->amountField()->input(), QStringLiteral("-50"));
    f.click();
    // Leaves time for a request to go out, so the empty list of open calls means a refusal and not
    // merely a delay.
    test::pumpEvents(20ms);
    EXPECT_TRUE(f.flashes().contains(QStringLiteral("OPEN_CASHBOX_NEGATIVE_AMOUNT")));
    EXPECT_TRUE(f.repo->calls.filter(QStringLiteral("open ")).isEmpty());
    // Without clearing, the new digits would be added to the refused text.
    f.page->amountField()->input()->clear();
    QTest::keyClicks(f.page->amountField()->input(), QStringLiteral("50"));
    f.click();
    ASSERT_TRUE(waitUntil([&] { return f.joined.count == 1; }));
    EXPECT_DOUBLE_EQ(f.repo->amount, 50);
}

// A scanner's burst in the amount is no money and its Enter opens no shift: the code waits for
// the sale, and the cashier is told so.
TEST(OpenCashboxPage, AScanInTheAmountIsNoMoneyAndWaitsForTheSale) {
    PageFixture f;
    f.repo->statuses = {pageStatusOf(ActionType::close, QStringLiteral("h-old")), pageStatusOf(ActionType::open, QStringLiteral("h-new"))};
    f.socket.preload(QStringLiteral("open-1"), 200);
    f.socket.preload(QStringLiteral("join-1"), 200);
    f.build(QStringLiteral("cb-1"), QStringLiteral("cb-1"));
    f.waitIdle();
    QLineEdit* amount = f.page->amountField()->input();
    amount->setFocus();
    // The holder of scans is one instance for the whole process, so scans left by earlier tests
    // are taken out first. The comparison below then sees only the code typed here.
    new_sale::SaleScreenFocus::instance().takeHeldScans();
    // Thirteen keys and an Enter without a pause between them are what marks this as a scan. The
    // amount of 700 below differs in that the test waits for the text to arrive before it presses
    // Enter.
    QTest::keyClicks(amount, QStringLiteral("4780000000014"));
    QTest::keyClick(amount, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !f.flashes().isEmpty(); })) << "the cashier is told where the scan goes";
    EXPECT_TRUE(amount->text().isEmpty()) << amount->text().toStdString();
    EXPECT_TRUE(f.repo->calls.filter(QStringLiteral("open ")).isEmpty()) << "no shift was opened";
    EXPECT_EQ(f.joined.count, 0);
    // Taking the held scans also empties the holder, so the code does not stay behind for later
    // tests.
    EXPECT_EQ(new_sale::SaleScreenFocus::instance().takeHeldScans(), QStringList{QStringLiteral("4780000000014")});
    // Typed by a person, the amount opens the shift.
    QTest::keyClicks(amount, QStringLiteral("700"));
    // This wait is what makes the input count as typed: it lets the digits reach the field before
    // Enter follows.
    ASSERT_TRUE(waitUntil([&] { return !amount->text().isEmpty(); }));
    QTest::keyClick(amount, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return f.joined.count == 1; }));
    EXPECT_DOUBLE_EQ(f.repo->amount, 700);
}

TEST(OpenCashboxPage, WithoutAFreshOpenShiftTheDeviceIsNotJoinedToTheOldOne) {
    PageFixture f;
    // Every read, also after the confirmed open, gives the closed shift h-old. The page must give
    // up with a message and not join the device to it.
    f.repo->statuses = {pageStatusOf(ActionType::close, QStringLiteral("h-old"))};
    f.socket.preload(QStringLiteral("open-1"), 200);
    f.build(QStringLiteral("cb-1"), QStringLiteral("cb-1"));
    f.waitIdle();
    f.click();
    // The longer limit leaves room for the status reads that are repeated before the page gives
    // up.
    ASSERT_TRUE(waitUntil([&] { return f.flashes().contains(QStringLiteral("CASHBOX_JOIN_FAILED")); }, 5s));
    f.waitIdle();
    EXPECT_EQ(f.joined.count, 0);
    EXPECT_TRUE(f.repo->calls.filter(QStringLiteral("join")).isEmpty());
    // Unedited fields send an empty comment and 0.
    EXPECT_DOUBLE_EQ(f.repo->amount, 0);
    EXPECT_EQ(f.repo->comment, QString());
}

// A second user of the till finds the shift the first one opened: bound to another cash box, to
// none (a cashier the service never bound) or chosen from the closed-shift dialog, the device joins
// it; an open request would be refused as already open.
TEST(OpenCashboxPage, AnOpenShiftIsJoinedWhicheverCashboxTheUserWasBoundTo) {
    // An empty string and a missing value are separate cases, since either can stand for a user
    // without a cash box. The box chosen at the start is cb-2 in all three, so the first case is a
    // user bound to a different one.
    const std::optional<QString> bounds[] = {QStringLiteral("cb-1"), QString(), std::nullopt};
    for (const auto& bound : bounds) {
        SCOPED_TRACE(bound.value_or(QStringLiteral("(none)")).toStdString());
        PageFixture f;
        f.repo->statuses = {pageStatusOf(ActionType::open, QStringLiteral("h-2"))};
        f.socket.preload(QStringLiteral("join-1"), 200);
        f.build(bound, QStringLiteral("cb-2"));
        f.waitIdle();
        EXPECT_EQ(f.page->actionLabel()->text().left(20), QStringLiteral("OPEN_CASHBOX_CONNECT"));
        f.click();
        ASSERT_TRUE(waitUntil([&] { return f.joined.count == 1; }));
        EXPECT_TRUE(f.repo->calls.filter(QStringLiteral("open ")).isEmpty());
        // The join goes to the box chosen on the page and not to the one the user is bound to.
        EXPECT_EQ(f.repo->calls.filter(QStringLiteral("join")).value(0), QStringLiteral("join cb-2 TILL-PC"));
        EXPECT_EQ(f.joined.cashboxId, QStringLiteral("cb-2"));
        EXPECT_EQ(f.joined.historyId, QStringLiteral("h-2"));
    }
}

// A cashier opens a shift without the mouse: the page starts in the field that needs them, the
// list is picked with the arrows, and Tab walks on to the amount, through the clear button.
TEST(OpenCashboxPage, AShiftOpensFromTheKeyboardStartingInTheFieldThatNeedsTheCashier) {
    // Without a preselected box the page has to start in the cash box field; with one it has to
    // start in the amount, and the choosing steps are skipped.
    for (const bool preselected : {false, true}) {
        SCOPED_TRACE(preselected);
        // The sale screen's window is in front when its gate shows.
        QWidget window;
        window.resize(1200, 700);
        window.show();
        window.activateWindow();
        // QApplication::focusWidget gives a widget only while one of the application's windows is
        // active, so the focus checks below depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        PageFixture f;
        f.repo->statuses = {pageStatusOf(ActionType::close, QStringLiteral("h-0")), pageStatusOf(ActionType::open, QStringLiteral("h-1"))};
        f.socket.preload(QStringLiteral("open-1"), 200);
        f.socket.preload(QStringLiteral("join-1"), 200);
        f.build(std::nullopt, preselected ? std::optional<QString>(QStringLiteral("cb-2")) : std::nullopt, &window);
        f.waitIdle();
        QLineEdit* select = f.page->cashboxSelect()->field()->input();
        QLineEdit* amount = f.page->amountField()->input();
        if (!preselected) {
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == select; }));
            // Gives a list that opens on focus time to appear before the test checks that it is
            // closed.
            test::pumpEvents(50ms);
            EXPECT_FALSE(f.page->cashboxSelect()->overlay()->isOpen()) << "the list waits for the cashier instead of covering the form";
            // The keys go to whatever has the focus and not to a fixed field, so a focus that
            // moved away makes the test fail, just as it would stop a cashier.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            ASSERT_FALSE(f.page->cashboxSelect()->shownNames().isEmpty()) << "the arrow opens the list";
            // Return takes the entry the arrow has marked, which is the first of the list: Till 1
            // with the id cb-1.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return f.page->selectedCashboxId() == QStringLiteral("cb-1"); }));
            // Tab goes on to the amount; the cash box's cross is for the mouse.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Both passes meet here. The focus must be in the amount, brought there by Tab or given at
        // the start, and a test without a mouse can only go on from there.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == amount; }));
        QTest::keyClicks(amount, QStringLiteral("5000"));
        ASSERT_TRUE(waitUntil([&] { return !amount->text().isEmpty(); })) << "typed at a person's pace, not as a scan";
        QTest::keyClick(amount, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return f.joined.count == 1; }));
        EXPECT_EQ(f.repo->amount, 5000);
        EXPECT_EQ(f.joined.cashboxId, preselected ? QStringLiteral("cb-2") : QStringLiteral("cb-1"));
    }
}

}  // namespace
}  // namespace tovix::open_cashbox
