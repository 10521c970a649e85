/*
 * Drives the sales page, its date range picker and its filter panel as real widgets, by key
 * presses, mouse clicks and direct calls, and checks what they show and what they ask for. The
 * page tests share a fixture whose fake repository records the queries, answers them from
 * autoAnswer or leaves them pending, and pushes permissions and lists to the page through
 * listeners. The usual path is to build the page, notify permissions, wait until the model holds
 * the day groups, and then act. Answers arrive through the event loop, so a test waits on a
 * condition or pumps events before it reads the result. The picker and the panel are also tested
 * alone, with a callback that catches what they apply.
 */
#include "all_sales_fakes.h"

#include "features/all_sales/presentation/all_sales_page.h"
#include "features/all_sales/presentation/select_date_range.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/status/outbound_status.h"
#include "core/utils/extensions/format_number.h"
#include "core/shared_ui/switches/switches.h"
#include "shared/presentation/widgets/select/search_option.h"

#include "coro_test.h"
#include "ui_settle.h"
#include "shipped_texts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::all_sales::test {
namespace {

using tovix::test::waitUntil;

// Builds the answer most page tests rely on. With the groups unfolded it makes five rows: 0 is the
// heading of 10.05, 1 is order a, 2 is order b, 3 is the heading of 09.05 and 4 is order c. The
// count of 25 is the total on the server, not the three orders listed here, and it is what gives
// the pager its three pages.
OrderByDateEntity salesTwoDays() {
    auto a = salesEntity("a", 100);
    a.orderType = QStringLiteral("SALE");
    a.displaySoldAt = QStringLiteral("2024-05-10 10:00:00");
    auto b = salesEntity("b", 50);
    b.orderType = QStringLiteral("RETURN");
    auto c = salesEntity("c", 30);
    return OrderByDateEntity{25, {OrderDayGroup{QStringLiteral("10.05.2024"), {a, b}}, OrderDayGroup{QStringLiteral("09.05.2024"), {c}}}};
}

// The page keeps callbacks that hold this fixture's pointer. Each test owns its page as a local,
// so the page is gone before the members those callbacks write to.
class AllSalesPageTest : public ::testing::Test {
protected:
    // Builds and shows a page over the shared fake repository. It sets autoAnswer itself, so a
    // test that wants another answer, or none, has to change it after this call and before the
    // read it is meant for.
    std::unique_ptr<AllSalesPage> make(AllSalesPageInputs inputs = {}) {
        repo->autoAnswer = salesTwoDays();
        AllSalesPage::Services services;
        services.repository = repo;
        services.analytics = [this](const QString& e) { events.push_back(e); };
        // Stands in for the order's own page: it notes the id and finishes at once with whatever
        // answer holds at that moment. While answer is empty, the order counts as closed without a
        // result.
        services.openOrder = [this](QWidget*, QString id, Permissions, QList<UserEntity>, QList<PaymentTypeEntity>) -> QCoro::Task<std::optional<QString>> {
            opened.push_back(id);
            co_return std::optional<QString>(answer);
        };
        services.openReport = [this](QWidget*, OrdersStatsEntity, QDateTime, QDateTime) { ++reports; };
        auto page = std::make_unique<AllSalesPage>(std::move(inputs), std::move(services));
        page->resize(1390, 860);
        page->show();
        // Keyboard focus is only given inside an active window, so without this the setFocus calls
        // in the tests would not take effect.
        QApplication::setActiveWindow(page.get());
        return page;
    }

    // Shared with the page through the services, so a change made here after make() is seen by the
    // page's next read.
    std::shared_ptr<FakeSalesRepository> repo = std::make_shared<FakeSalesRepository>();
    QStringList events, opened;
    // Empty by default. A test gives it a value to make the closed order report a result, which is
    // what leads the page to read its list again.
    std::optional<QString> answer;
    int reports = 0;
};

// The first list follows the first permissions; day groups fold by the keyboard; an order
// opens, and a closed page with a result reads the list again.
TEST_F(AllSalesPageTest, ListsDayGroupsAndOpensOrders) {
    auto page = make();
    EXPECT_EQ(page->ordersModel()->rowCount(), 3);  // the three placeholders
    EXPECT_FALSE(page->emptyView()->isVisible());
    // Up to here the page has only its placeholders; this notification is what sets off the first
    // read.
    repo->permissions.listeners.notify(salesRights({"orders", "report-print"}));
    ASSERT_TRUE(waitUntil([&] { return page->ordersModel()->groupCount() == 2; }));
    // value(0) yields an empty string when nothing was recorded, so a missing event fails the
    // comparison instead of stopping the whole run on a bad index.
    EXPECT_EQ(events.value(0), QStringLiteral("searchOrder: processOrdersCacheResponse()"));
    EXPECT_TRUE(events.contains(QStringLiteral("all_sales_page_enter")));
    // Two headings and three orders, both groups being unfolded at first.
    EXPECT_EQ(page->ordersModel()->rowCount(), 5);
    EXPECT_EQ(page->pager()->totalPages(), 3);
    EXPECT_TRUE(page->pagerBar()->isVisible());
    EXPECT_TRUE(page->printButton()->isVisible());
    EXPECT_EQ(page->ordersModel()->index(1).data(SalesOrdersModel::TitleRole).toString(), QStringLiteral("ALL_SALES_ORDER_TYPE_SALE #TX-a"));
    EXPECT_EQ(page->ordersModel()->index(1).data(SalesOrdersModel::DateRole).toString(), QStringLiteral("10.05.2024 | 10:00:00"));

    // Space on the first heading hides its two orders, so five rows become three; Return on the
    // same heading brings them back. The view needs a current row, because the key acts on that
    // one.
    page->ordersView()->setFocus();
    page->ordersView()->setCurrentIndex(page->ordersModel()->index(0));
    QTest::keyClick(page->ordersView(), Qt::Key_Space);
    EXPECT_EQ(page->ordersModel()->rowCount(), 3);
    EXPECT_FALSE(page->ordersModel()->isExpanded(0));
    QTest::keyClick(page->ordersView(), Qt::Key_Return);
    EXPECT_EQ(page->ordersModel()->rowCount(), 5);

    // Must be set before the order is opened, as the fake hands it back straight away. The number
    // of reads is taken first too, so that exactly one more can be expected afterwards.
    answer = QStringLiteral("edited");
    const auto reads = repo->lists.size();
    page->ordersView()->setCurrentIndex(page->ordersModel()->index(2));
    QTest::keyClick(page->ordersView(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{"b"});
    ASSERT_TRUE(waitUntil([&] { return repo->lists.size() == reads + 1; }));

    // In the deleted tab an order does not open.
    QTest::keyClick(page->ordersView(), Qt::Key_3, Qt::ControlModifier);
    // The shortcut counts tabs from one and shownTab() from zero, so Ctrl+3 gives 2.
    EXPECT_EQ(page->shownTab(), 2);
    // The query is recorded when it is asked, before its rows are in the model. The extra pumping
    // lets the answer land, so that row 1 is an order again when it is activated.
    ASSERT_TRUE(waitUntil([&] { return repo->lists.back().query.status == tab_keys::deleted; }));
    tovix::test::pumpEvents(std::chrono::milliseconds(50));
    ASSERT_EQ(page->ordersModel()->rowCount(), 5) << toText(page->bloc()->state().getOrdersStatus).toStdString() << " " << page->ordersModel()->groupCount() << " " << page->bloc()->state().ordersGroups.size();
    page->activateRow(1);
    // Still one, from order b. The analytics event below is counted twice all the same, since it
    // is sent for the attempt in the deleted tab as well.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(events.count(QStringLiteral("all_sales_enter_single_order")), 2);

    QTest::keyClick(page->ordersView(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(reports, 1);
}

// An empty answer shows the dotted message, half the window high, under bars that keep their
// own height.
TEST_F(AllSalesPageTest, AnEmptyAnswerShowsTheMessageAndLeavesTheBarsAboveTheirHeight) {
    auto page = make();
    // Replaces the two days that make() has just put in, before the permissions start the read.
    repo->autoAnswer = OrderByDateEntity{};
    repo->permissions.listeners.notify(salesRights({"orders"}));
    ASSERT_TRUE(waitUntil([&] { return page->emptyView()->isVisible(); }));
    // The message is visible before the layout has settled; heights read right away could still be
    // the old ones. With the page 860 high, the message should end up at 430.
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(page->emptyView()->height(), page->height() / 2);
    EXPECT_EQ(page->searchBar()->height(), page->searchBar()->sizeHint().height());
    EXPECT_FALSE(page->pagerBar()->isVisible());
}

// The orders are the kit's cards: each with its figures and, for an order with work in the
// outbound queue, the strip with the queue's words, following the queue while the page is open.
// The first read shows three placeholder cards under the shimmer.
TEST_F(AllSalesPageTest, OrdersAreTheKitsCardsWithTheQueuesStripAndShimmeringPlaceholders) {
    auto feed = std::make_shared<EntityStatusFeed>();
    EntityStatusSources::setSource([feed] { return feed; });
    // The status source is static and would outlive this test. A destructor puts it back even when
    // an ASSERT leaves the function early, and since the page is declared later, it is destroyed
    // before the source is cleared.
    const struct Restore {
        ~Restore() { EntityStatusSources::setSource({}); }
    } restore;
    // Published before the page exists, so the cards have to pick up the present state of the feed
    // and not only later changes. Order c is left out on purpose, to have one card without a
    // strip.
    EntityStatusSnapshot first(QDateTime::currentDateTimeUtc());
    first.set(OutboundEntityKind::order, QStringLiteral("a"), OutboundEntityStatus::failed);
    first.set(OutboundEntityKind::order, QStringLiteral("b"), OutboundEntityStatus::sending);
    feed->publish(first);
    auto page = make();
    // Asks the delegate anew on each call, so the same row can be compared before and after the
    // feed moves. It gives an empty optional for a row that is not drawn as a card.
    const auto face = [&](int row) { return page->ordersDelegate()->faceAt(page->ordersModel()->index(row)); };
    ASSERT_EQ(page->ordersModel()->rowCount(), 3);
    EXPECT_TRUE(page->ordersShimmer()->isLoading()) << "the placeholders shimmer";
    ASSERT_TRUE(face(0).has_value()) << "a placeholder is a card";
    EXPECT_EQ(face(0)->title, QStringLiteral("title #"));
    EXPECT_FALSE(face(0)->hasStrip());

    repo->permissions.listeners.notify(salesRights({"orders"}));
    ASSERT_TRUE(waitUntil([&] { return page->ordersModel()->groupCount() == 2; }));
    EXPECT_FALSE(page->ordersShimmer()->isLoading());
    EXPECT_FALSE(face(0).has_value()) << "a day's heading is no card";
    EXPECT_EQ(face(1)->title, QStringLiteral("ALL_SALES_ORDER_TYPE_SALE #TX-a"));
    EXPECT_EQ(face(1)->date, QStringLiteral("10.05.2024 | 10:00:00"));
    EXPECT_EQ(face(1)->amount, formatMoneyWithCurrency(100, QStringLiteral("UZS")));
    EXPECT_EQ(face(1)->caption, QStringLiteral("SYNCHRONIZED_WITH_ERROR"));
    EXPECT_EQ(face(2)->title, QStringLiteral("ALL_SALES_ORDER_TYPE_RETURN #TX-b"));
    EXPECT_EQ(face(2)->caption, QStringLiteral("NOT_SYNCHRONIZED"));
    EXPECT_FALSE(face(4)->hasStrip()) << "an order without queued work has none";
    QListView* view = page->ordersView();
    // Order c has no strip yet, so its height is the measure for a bare card; order a, whose
    // status is failed, must be taller by exactly the strip.
    const int plain = view->visualRect(page->ordersModel()->index(4)).height();
    EXPECT_EQ(view->visualRect(page->ordersModel()->index(1)).height(), plain + OrderCardFace::kStripHeight);

    // The queue sends the return: its strip says so, the other orders keep theirs.
    EntityStatusSnapshot sent(QDateTime::currentDateTimeUtc());
    // A snapshot is built from nothing, so the failed status of order a is set again to keep its
    // strip. Order b goes from sending to synced, and order c gets a status for the first time.
    sent.set(OutboundEntityKind::order, QStringLiteral("a"), OutboundEntityStatus::failed);
    sent.set(OutboundEntityKind::order, QStringLiteral("b"), OutboundEntityStatus::synced);
    sent.set(OutboundEntityKind::order, QStringLiteral("c"), OutboundEntityStatus::synced);
    feed->publish(sent);
    // The captions are read straight after publishing, because the face is worked out on request.
    // The row height further down has to be waited for, since the view lays its rows out again
    // later.
    EXPECT_EQ(face(2)->caption, QStringLiteral("SYNCHRONIZED"));
    EXPECT_EQ(face(1)->caption, QStringLiteral("SYNCHRONIZED_WITH_ERROR"));
    ASSERT_TRUE(waitUntil([&] { return view->visualRect(page->ordersModel()->index(4)).height() == plain + OrderCardFace::kStripHeight; }))
        << "the card that now has a strip grows by it";
}

// A list taller than the page shows its scroll bar; the cards narrow beside it and the list
// never scrolls sideways, also after the page is widened and narrowed again.
TEST_F(AllSalesPageTest, CardsNarrowBesideTheScrollBar) {
    auto page = make();
    repo->permissions.listeners.notify(salesRights({"orders"}));
    ASSERT_TRUE(waitUntil([&] { return page->ordersModel()->groupCount() == 2; }));
    QListView* view = page->ordersView();
    // At 480 high the five rows do not fit, so the vertical bar is there at each width. Going from
    // 1390 up to 1600 and then down to 1100 checks that the cards also shrink again after having
    // been wide.
    for (const QSize size : {QSize(1390, 480), QSize(1600, 480), QSize(1100, 480)}) {
        page->resize(size);
        tovix::test::pumpEvents(std::chrono::milliseconds(30));
        ASSERT_TRUE(view->verticalScrollBar()->isVisible()) << "the list is taller than the page";
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << size.width();
        // A hidden bar could still leave the view a range to scroll by keys or wheel; a maximum of
        // 0 shows that there is none.
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << size.width();
        for (int row = 0; row < page->ordersModel()->rowCount(); ++row)
            EXPECT_LE(view->visualRect(page->ordersModel()->index(row)).right(), view->viewport()->width()) << "row " << row << " at " << size.width();
    }
}

// No permissions are notified in this test, yet a list is read. That is also why the print button
// stays hidden and the title opens no picker.
TEST_F(AllSalesPageTest, SearchFromTheArgumentAndStatisticsTiles) {
    AllSalesPageInputs in;
    // Tab 5 is the one whose query asks for the fail status, as checked below.
    in.tab = 5;
    in.search = QStringLiteral("TX-9");
    in.startDate = QDateTime(QDate(2024, 1, 2), QTime(8, 0));
    auto page = make(in);
    EXPECT_EQ(page->searchBar()->text(), QStringLiteral("TX-9"));
    EXPECT_EQ(page->bloc()->state().startDate.date(), QDate(2024, 1, 2));
    ASSERT_TRUE(waitUntil([&] { return !repo->lists.empty(); }));
    EXPECT_EQ(repo->lists.back().query.status, tab_keys::fail);
    // With a search text, the query reaches back to the year 2000, while the state above keeps the
    // start date it was given. The search therefore is not limited to the period on screen.
    EXPECT_EQ(repo->lists.back().query.startDate, QStringLiteral("2000-01-01"));
    const QStringList tile = page->statsTexts(1);
    EXPECT_EQ(tile.value(5), QStringLiteral("EXCEL_RETURNS_SUM: 0 UZS"));
    EXPECT_FALSE(page->printButton()->isVisible());
    // Without "orders" the period stays.
    EXPECT_EQ(page->titleBar()->openPicker(), nullptr);
}

// Each statistics tile is the history's tile: its title, the figure with its unit, the blue
// circle of its icon, a dashed rule and under it each line's label with its value in blue.
TEST_F(AllSalesPageTest, TheStatisticsTilesCarryTheirIconTheirRuleAndBlueFigures) {
    auto page = make();
    repo->permissions.listeners.notify(salesRights({"orders"}));
    // The figure shows a dash until the statistics arrive; before that there would be nothing blue
    // to count in it.
    ASSERT_TRUE(waitUntil([&] { return page->statsTexts(0).value(1) != QStringLiteral("—"); }));
    tovix::test::settleWidgets();
    // Counts the clearly blue pixels of a widget as drawn. Pure blue (0, 0, 255) passes, with 255
    // over 200 and 255 above its red; white (255, 255, 255) fails, as its blue is no higher than
    // its red. The limits used below are low, since thin glyphs and smoothed edges leave few full
    // pixels.
    const auto blueInk = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.blue() > 200 && c.blue() - c.red() > 80 ? 1 : 0;
            }
        return n;
    };
    const struct {
        const char* title;
        qsizetype lines;
    } tiles[] = {{"ALL_SALES_STATS_ALL_TRANSACTIONS", 4}, {"ALL_SALES_STATS_SUCCESSFUL_TRANSACTIONS", 6}};
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(tiles[t].title);
        StatsWidget* tile = page->statsTile(t);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->titleLabel()->text(), tovix::tr(QString::fromLatin1(tiles[t].title)));
        EXPECT_EQ(tile->statistics().icon, QStringLiteral("ic_stats"));
        ASSERT_FALSE(tile->badge()->pixmap().isNull()) << "the icon's circle";
        EXPECT_GT(blueInk(tile->badge()), 20) << "the icon is blue";
        EXPECT_TRUE(tile->rule()->isVisible()) << "the dashed rule";
        EXPECT_GT(blueInk(tile->valueLabel()), 20) << "the figure is blue";
        // Stops the test on a wrong number of lines, so the loop below never indexes past the
        // children.
        ASSERT_EQ(tile->statistics().children.size(), tiles[t].lines);
        for (int k = 0; k < tiles[t].lines; ++k) {
            const auto [label, value] = tile->line(k);
            EXPECT_EQ(label->text(), tile->statistics().children[k].label);
            EXPECT_EQ(value->text(), tile->statistics().children[k].value);
            EXPECT_GT(value->geometry().top(), label->geometry().top()) << "the value under its label";
            EXPECT_GT(blueInk(value), 10) << "the line's value is blue";
        }
    }
}

// The side panel and the title's count show a dash, and the pager no page of the period before,
// until the chosen period's figures and count come.
TEST_F(AllSalesPageTest, TheSidePanelWaitsForThePeriodsOwnFigures) {
    // Held from before the page is built, so that even the first statistics query is recorded but
    // stays unanswered and the dash can be seen.
    repo->statsHeld = true;
    auto page = make();
    repo->permissions.listeners.notify(salesRights({"orders"}));
    ASSERT_TRUE(waitUntil([&] { return !repo->statsQueries.isEmpty(); }));
    EXPECT_EQ(page->statsTexts(0).value(1), QStringLiteral("—"));
    repo->statsHeld = false;
    ASSERT_TRUE(waitUntil([&] { return page->statsTexts(0).value(1) != QStringLiteral("—"); }));
    const QString dayFigure = page->statsTexts(0).value(1);

    ASSERT_TRUE(waitUntil([&] { return page->titleBar()->countText() != QStringLiteral("—"); }));
    const QString dayCount = page->titleBar()->countText();
    // Makes sure there is something to lose: the later check for a single page would prove nothing
    // if the day had only one.
    ASSERT_GT(page->pager()->totalPages(), 1);

    // Both sources are stopped before the period changes: the statistics by the flag, the list by
    // taking the automatic answer away. The sizes noted next tell the new queries from the old
    // ones.
    repo->statsHeld = true;
    repo->autoAnswer.reset();
    const auto asked = repo->statsQueries.size();
    const auto listed = repo->lists.size();
    SetFilter week;
    week.startDate = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
    page->bloc()->add(week);
    ASSERT_TRUE(waitUntil([&] { return repo->statsQueries.size() > asked && repo->lists.size() > listed; }));
    EXPECT_EQ(page->statsTexts(0).value(1), QStringLiteral("—")) << "not the day's " << dayFigure.toStdString();
    EXPECT_EQ(page->titleBar()->countText(), QStringLiteral("—")) << "not the day's " << dayCount.toStdString();
    EXPECT_EQ(page->pager()->totalPages(), 1) << "no page of the day's to go to";
    // Only the statistics are let go. The figure appears while the count keeps its dash, which
    // shows that the two wait separately, each for its own answer.
    repo->statsHeld = false;
    ASSERT_TRUE(waitUntil([&] { return page->statsTexts(0).value(1) != QStringLiteral("—"); }));
    EXPECT_NE(page->statsTexts(0).value(1), dayFigure);
    EXPECT_EQ(page->titleBar()->countText(), QStringLiteral("—")) << "the week's list has not come yet";
    // Answers the pending list read by hand. The count of 7 differs from the day's 25, so the
    // title cannot pass with the old number.
    OrderByDateEntity weekList = salesTwoDays();
    weekList.count = 7;
    *repo->lists.back().answer = weekList;
    ASSERT_TRUE(waitUntil([&] { return page->titleBar()->countText() == QStringLiteral("7"); }));
}

// While the page is open the queue's statuses move (sales reach the server): the figures are
// read again, once for a burst, and on a tab that picks rows by status the list too, without the
// placeholder rows; the "all" tab keeps its rows and draws their marks again.
TEST_F(AllSalesPageTest, TheFiguresAndTheStatusTabsFollowTheQueue) {
    // Holds the callback the page hands over when it subscribes. Cancelling the subscription
    // empties it, so whether it is set tells if the page is still following.
    std::function<void()> moved;
    int subscriptions = 0;
    // Builds the page without make(), because the status watcher has to be among the services when
    // the page is constructed.
    const auto open = [&](int tab) {
        repo->autoAnswer = salesTwoDays();
        AllSalesPage::Services services;
        services.repository = repo;
        services.watchSyncStatuses = [&](std::function<void()> fn) {
            moved = std::move(fn);
            ++subscriptions;
            return Subscription([&moved] { moved = nullptr; });
        };
        AllSalesPageInputs inputs;
        inputs.tab = tab;
        auto page = std::make_unique<AllSalesPage>(std::move(inputs), std::move(services));
        page->resize(1390, 860);
        page->show();
        return page;
    };
    for (const int tab : {0, 3}) {
        SCOPED_TRACE(tab);
        // Permissions already held when the page is built start its first read without a
        // notification.
        repo->permissions.held = salesRights({"orders"});
        auto page = open(tab);
        ASSERT_TRUE(waitUntil([&] { return page->ordersModel()->groupCount() == 2 && !repo->statsQueries.isEmpty(); }));
        // Lets reads still under way finish before the sizes are noted, so that a late one is not
        // taken for an effect of the queue.
        tovix::test::pumpEvents(std::chrono::milliseconds(50));
        const auto lists = repo->lists.size();
        const auto stats = repo->statsQueries.size();
        // Latches as soon as any state reports a list in progress. Looking at the state only at
        // the end would miss placeholders that came and went.
        bool placeholders = false;
        auto watching = page->bloc()->listen([&](const AllSalesState& st) { placeholders |= st.getOrdersStatus == SubmissionStatus::inProgress; });
        ASSERT_TRUE(moved);
        moved();
        moved();
        ASSERT_TRUE(waitUntil([&] { return repo->statsQueries.size() == stats + 1; }));
        // The wait above ends at the first new read. This longer pause gives a second one, from
        // the second call, time to show up, so the repeated check really tests that the burst was
        // merged.
        tovix::test::pumpEvents(std::chrono::milliseconds(400));
        EXPECT_EQ(repo->statsQueries.size(), stats + 1) << "one read for the burst";
        // Tab 0 lists orders of any status, so its rows do not change with the queue; tab 3 asks
        // for the success status and needs one new read.
        EXPECT_EQ(repo->lists.size(), lists + (tab == 0 ? 0 : 1));
        if (tab != 0) {
            EXPECT_EQ(repo->lists.back().query.status, tab_keys::success);
        }
        EXPECT_FALSE(placeholders) << "the rows stay on screen";
        // Cancelled while the page, and with it the bloc being listened to, still exists.
        watching.cancel();
        page.reset();
        EXPECT_FALSE(moved) << "the page stops following when it goes";
    }
    EXPECT_EQ(subscriptions, 2);
}

// Permissions the store gives while the controller subscribes come before the page listens:
// the page reads its first list all the same, once.
TEST_F(AllSalesPageTest, PermissionsInBeforeThePageListenedStillReadTheList) {
    repo->permissions.held = salesRights({"orders", "report-print"});
    auto page = make();
    ASSERT_TRUE(waitUntil([&] { return page->ordersModel()->groupCount() == 2; }));
    // The page could read once for the permissions it finds and once more when it starts to
    // listen; exactly one read shows that it does not do both.
    EXPECT_EQ(repo->lists.size(), 1u);
    EXPECT_TRUE(page->printButton()->isVisible());
}

TEST(SelectDateRangeTest, PresetsTypedDatesAndApply) {
    // Passed to the picker as the present moment, so the presets do not depend on the day the test
    // runs.
    const QDateTime monday(QDate(2025, 3, 10), QTime(14, 30));
    std::optional<QDateTime> start, end;
    QString preset;
    SelectDateRange picker(
        QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QDateTime(QDate(2024, 3, 7), QTime(0, 0)),
        [&](std::optional<QDateTime> s, std::optional<QDateTime> e, QString p) { start = s, end = e, preset = p; }, monday);
    QStringList shown;
    // The fields run day, month, year of the start and then the same for the end, so 0 to 2 are
    // 05.03.2024 and 3 to 5 are 07.03.2024.
    for (int i = 0; i < 6; ++i) shown.push_back(picker.field(i)->text());
    EXPECT_EQ(shown, (QStringList{"05", "03", "2024", "07", "03", "2024"}));
    EXPECT_EQ(picker.calendar()->monthShown(), 3);

    picker.presetButton(2)->click();  // this week, on a Monday: a single instant
    EXPECT_EQ(picker.start(), monday);
    EXPECT_EQ(picker.end(), monday);

    // Day 31 of February 2025 rolls over to 3 March; one digit changes nothing.
    picker.field(1)->setText(QString());
    QTest::keyClicks(picker.field(1), QStringLiteral("02"));
    picker.field(0)->setText(QString());
    QTest::keyClicks(picker.field(0), QStringLiteral("3"));
    // The month typed first has moved the start from 10 March to 10 February. The lone 3 is not
    // taken as a day yet, so the start stays there.
    EXPECT_EQ(picker.start()->date(), QDate(2025, 2, 10));
    QTest::keyClicks(picker.field(0), QStringLiteral("1"));
    // February 2025 has 28 days, so day 31 lies three days past its end, on 3 March. The fields
    // are then rewritten to the real date, which is why both day and month read 03.
    EXPECT_EQ(picker.start()->date(), QDate(2025, 3, 3));
    EXPECT_EQ(picker.field(0)->text(), QStringLiteral("03"));
    EXPECT_EQ(picker.field(1)->text(), QStringLiteral("03"));
    // Month 13 of 2024 is January 2025, and its day 0 is the day before the first, hence 31
    // December 2024.
    EXPECT_EQ(rolledDate(2024, 13, 0).date(), QDate(2024, 12, 31));

    // The first pick begins a new range and the second closes it, whatever dates were typed
    // before.
    picker.calendar()->pick(QDate(2025, 3, 1));
    picker.calendar()->pick(QDate(2025, 3, 4));
    QTest::mouseClick(picker.applyButton(), Qt::LeftButton);
    EXPECT_EQ(start->date(), QDate(2025, 3, 1));
    EXPECT_EQ(end->date(), QDate(2025, 3, 4));
    // The name of the last preset pressed is still handed over, although the dates were changed by
    // typing and in the calendar since then.
    EXPECT_EQ(preset, QStringLiteral("DATE_THIS_WEEK"));
}

// The six fields are always full: a day, a month or a year typed into one at its caret, with
// nothing marked, replaces its text as it is typed and moves the period once it is whole; the
// other side stays as it was.
TEST(SelectDateRangeTest, ADateTypedIntoAFullFieldMovesThePeriod) {
    const QDateTime now(QDate(2025, 3, 20), QTime(9, 0));
    struct Case {
        int field;
        QString keys;
        QDate start;
        QDate end;
    };
    // Each row gives the field, the keys and the whole period expected after them. In the first
    // one the start, 15 March, passes the end, 12 March, and the end is neither moved nor swapped.
    // The last one goes beyond the present moment given to the picker, so typing is not cut off at
    // today.
    const Case cases[] = {
        {0, QStringLiteral("15"), QDate(2025, 3, 15), QDate(2025, 3, 12)},
        {1, QStringLiteral("02"), QDate(2025, 2, 10), QDate(2025, 3, 12)},
        {2, QStringLiteral("2024"), QDate(2024, 3, 10), QDate(2025, 3, 12)},
        {3, QStringLiteral("19"), QDate(2025, 3, 10), QDate(2025, 3, 19)},
        {5, QStringLiteral("2026"), QDate(2025, 3, 10), QDate(2026, 3, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        // A new picker for each case, so that one typed date does not carry over into the next. It
        // gets no callback, as nothing is applied here.
        SelectDateRange picker(QDateTime(QDate(2025, 3, 10), QTime(0, 0)), QDateTime(QDate(2025, 3, 12), QTime(0, 0)), {}, now);
        QLineEdit* field = picker.field(c.field);
        field->setFocus();
        // Done after setFocus, which may itself mark the text. With the caret at the end and
        // nothing marked, a plain line edit would add the digit to the full text or refuse it, so
        // the replacing has to come from the picker.
        field->deselect();
        field->setCursorPosition(field->text().size());
        for (int i = 0; i < c.keys.size(); ++i) {
            QTest::keyClick(field, c.keys.at(i).toLatin1());
            // For 2024 this holds after 2, 20 and 202; only the fourth digit moves the start.
            if (i + 1 < c.keys.size()) {
                EXPECT_EQ(picker.start()->date(), QDate(2025, 3, 10)) << "a part not yet whole moves nothing";
            }
        }
        EXPECT_EQ(picker.start()->date(), c.start);
        EXPECT_EQ(picker.end()->date(), c.end);
        EXPECT_EQ(picker.calendar()->rangeStart(), c.start);
    }
}

// Opened over the page, the picker has the keys: the arrows ring a day, Return picks the ringed
// day as the start and then as the end, and Return with no day ringed applies.
TEST(SelectDateRangeTest, TheDaysArePickedAndAppliedByKeys) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    // Without an active window there is no focus widget, and the presses below go to whichever
    // widget has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The calendar opens the days of the last thousand up to today.
    const QDateTime now = ShopClock::now();
    // Taken from the same reading of the clock that the picker gets, so the two agree on what
    // today is.
    const QDate today = now.date();
    std::optional<QDateTime> start, end;
    int applied = 0;
    auto* picker = new SelectDateRange(
        QDateTime(today.addDays(-20), QTime(0, 0)), QDateTime(today.addDays(-18), QTime(0, 0)),
        [&](std::optional<QDateTime> s, std::optional<QDateTime> e, QString) { start = s, end = e, ++applied; }, now);
    openRangePicker(&window, picker);
    ASSERT_EQ(QApplication::focusWidget(), picker);
    // Looks the focus widget up on each press rather than sending keys to the picker, so the test
    // also notices if the focus gets lost on the way.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    // The period ends 18 days ago, so two steps to the left ring the day 20 days ago.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(picker->calendar()->markedDay(), today.addDays(-20)) << "the ring starts from the period's end";
    press(Qt::Key_Return);
    // Down moves a week on, from 20 to 13 days ago, and Right one more day, to 12 days ago.
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(picker->calendar()->markedDay(), today.addDays(-12));
    press(Qt::Key_Return);
    EXPECT_EQ(applied, 0) << "picking a day applies nothing yet";
    ASSERT_TRUE(picker->start() && picker->end());
    EXPECT_EQ(picker->start()->date(), today.addDays(-20));
    EXPECT_EQ(picker->end()->date(), today.addDays(-12));
    // Compared as a number, because the field writes a day such as 5 as 05.
    EXPECT_EQ(picker->field(3)->text().toInt(), today.addDays(-12).day());
    EXPECT_FALSE(picker->calendar()->markedDay().has_value());
    press(Qt::Key_Return);
    ASSERT_EQ(applied, 1);
    EXPECT_EQ(start->date(), today.addDays(-20));
    EXPECT_EQ(end->date(), today.addDays(-12));

    // A preset reached by Tab is taken and applied by Return, as a click and Apply do.
    picker->presetButton(0)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_EQ(applied, 2) << "Return on a preset applies it";
    // The first preset is yesterday, with start and end on the same day. One Return both takes and
    // applies it, so applied goes from 1 to 2.
    EXPECT_EQ(start->date(), today.addDays(-1));
    EXPECT_EQ(end->date(), today.addDays(-1));
}

// The filter panel opened over a page of orders, at the page's room of a 1440x900 and of a
// 1366x768 screen: the page asks no more height than the screen has, each box is drawn at its
// own height and opens its list on a click (the payment types all of the company's), the
// fiscal switch's longest name holds on one line, the list keeps its first row in view, and
// Apply is reached (scrolled to where the panel is taller than its room).
TEST_F(AllSalesPageTest, TheFilterPanelIsWholeAtBothScreenSizes) {
    // This test measures real words, so it needs the shipped texts; several others compare bare
    // text keys instead. Declared ahead of the loop, it outlives the pages that draw with it.
    const tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    // The page gets the full height of each screen and 252 less than its width: 1440 - 252 = 1188
    // and 1366 - 252 = 1114.
    for (const QSize size : {QSize(1188, 900), QSize(1114, 768)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        auto page = make();
        page->resize(size);
        QList<PaymentTypeEntity> types;
        for (const char* name : {"Наличные", "Карта", "В долг", "Tovix Pay QR"}) {
            PaymentTypeEntity t;
            t.id = t.name = QString::fromUtf8(name);
            types.push_back(t);
        }
        // The lists for the boxes are sent before the permissions, and the wait below asks for all
        // four payment types as well as the day groups, so the panel opens with its choices in
        // place.
        repo->types.listeners.notify(types);
        UserEntity user;
        user.id = user.name = QStringLiteral("Aziz Karimov");
        repo->users.listeners.notify({user});
        ShopEntity shop;
        shop.id = shop.name = QStringLiteral("Demo Chilonzor");
        repo->shops.listeners.notify({shop});
        repo->permissions.listeners.notify(salesRights({"orders", "orders-other-shops"}));
        ASSERT_TRUE(waitUntil([&] { return page->ordersModel()->groupCount() == 2 && page->bloc()->state().paymentTypes.size() == 4; }));
        page->toggleFilter();
        tovix::test::pumpEvents(std::chrono::milliseconds(50));
        FilterWidget* panel = page->filterPanel();
        ASSERT_NE(panel, nullptr);

        EXPECT_LE(page->minimumSizeHint().height(), size.height()) << "the window would be pushed past the screen";
        // The panel scrolls with the page; the list below it keeps a day's title and a few orders.
        EXPECT_GE(page->ordersView()->height(), 40 + AllSalesPage::kOrdersBesideFilter * 100) << "a day's title and three orders stay in view";
        // The boxes are of different kinds, so each row wraps its questions in functions. These
        // are called only after the click, when there is a list to ask about.
        const struct {
            const char* name;
            QWidget* box;
            QLineEdit* input;
            std::function<bool()> open;
            std::function<QStringList()> shown;
        } boxes[] = {
            {"shops", panel->shopsField(), panel->shopsField()->field()->input(), [&] { return panel->shopsField()->overlay()->isOpen(); },
             [&] { return panel->shopsField()->shownNames(); }},
            {"payment types", panel->paymentsField(), panel->paymentsField()->field()->input(), [&] { return panel->paymentsField()->overlay()->isOpen(); },
             [&] { return panel->paymentsField()->shownNames(); }},
            {"seller", panel->sellerField(), panel->sellerField()->field()->input(), [&] { return panel->sellerField()->overlay()->isOpen(); },
             [&] { return panel->sellerField()->shownNames(); }},
            {"cashier", panel->cashierField(), panel->cashierField()->field()->input(), [&] { return panel->cashierField()->overlay()->isOpen(); },
             [&] { return panel->cashierField()->shownNames(); }},
        };
        for (const auto& b : boxes) {
            SCOPED_TRACE(b.name);
            EXPECT_GE(b.box->height(), b.box->sizeHint().height()) << "squeezed into a bar";
            EXPECT_GE(b.input->height(), b.input->sizeHint().height());
            // The panel may be taller than its room, so the box is scrolled into view before the
            // click, and its place is then measured in the page's own coordinates.
            page->pageScroll()->ensureWidgetVisible(b.box, 0, 0);
            tovix::test::pumpEvents(std::chrono::milliseconds(20));
            const QRect shown(b.input->mapTo(page.get(), QPoint(0, 0)), b.input->size());
            EXPECT_TRUE(page->rect().contains(shown)) << "outside the page";
            QTest::mouseClick(b.input, Qt::LeftButton, {}, b.input->rect().center());
            ASSERT_TRUE(waitUntil([&] { return b.open(); })) << "a click opens its list";
            const QStringList offered = b.shown();
            // The payment types must be all four, in the order they were sent. The other boxes
            // have one choice each: the single shop, and the single user for seller and cashier
            // alike.
            if (b.box == panel->paymentsField()) EXPECT_EQ(offered.join(QLatin1Char(',')), QStringLiteral("Наличные,Карта,В долг,Tovix Pay QR"));
            else EXPECT_EQ(offered.size(), 1);
            // Sent before moving on, so that this list does not stay in the way of the next box.
            QTest::keyClick(b.input, Qt::Key_Escape);
            tovix::test::pumpEvents(std::chrono::milliseconds(20));
        }
        // The label is found by its translated text, as the switch is searched through all its
        // children. If the text is absent, the ASSERT below stops the test before the pointer is
        // used.
        QLabel* nonEpos = nullptr;
        for (auto* label : panel->typeSwitch()->findChildren<QLabel*>()) {
            if (label->text() == tovix::tr(QStringLiteral("ALL_SALES_FILTER_NON_EPOS"))) nonEpos = label;
        }
        ASSERT_NE(nonEpos, nullptr);
        EXPECT_LE(nonEpos->fontMetrics().horizontalAdvance(nonEpos->text()), nonEpos->width()) << "on one line";

        page->pageScroll()->ensureWidgetVisible(panel->applyButton(), 0, 0);
        tovix::test::pumpEvents(std::chrono::milliseconds(20));
        EXPECT_TRUE(page->rect().contains(QRect(panel->applyButton()->mapTo(page.get(), QPoint(0, 0)), panel->applyButton()->size())));
        QTest::mouseClick(panel->applyButton(), Qt::LeftButton);
        EXPECT_FALSE(page->isFilterOpen());
    }
}

// A long period's page count widens the pager: the download button and the page size go under
// it rather than the list column past its room under the side panel, at both screen sizes.
TEST_F(AllSalesPageTest, AShopsPageCountKeepsTheListColumnInItsRoom) {
    const tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    for (const QSize size : {QSize(1188, 900), QSize(1114, 768)}) {
        // The small count is the control: its pager is short enough for one line. The large one
        // has many more pages and so needs the wider pager.
        for (const qint64 count : {qint64(25), qint64(43588)}) {
            SCOPED_TRACE(std::to_string(size.width()) + " wide, " + std::to_string(count) + " orders");
            auto page = make();
            OrderByDateEntity answer = salesTwoDays();
            answer.count = count;
            // Set after make(), which has put its own answer there, and before the permissions ask
            // for the list.
            repo->autoAnswer = answer;
            page->resize(size);
            repo->permissions.listeners.notify(salesRights({"orders"}));
            ASSERT_TRUE(waitUntil([&] { return page->ordersModel()->groupCount() == 2 && page->bloc()->state().maxOrdersCount == count; }));
            tovix::test::pumpEvents(std::chrono::milliseconds(50));
            EXPECT_LE(page->pageScroll()->widget()->width(), page->pageScroll()->viewport()->width()) << "the column is wider than its room";
            // The button and the pager are both mapped into the bar's coordinates; rectangles
            // taken relative to different parents could not be compared.
            const QRect button(page->downloadButton()->mapTo(page->pagerBar(), QPoint(0, 0)), page->downloadButton()->size());
            const QRect pager(page->pager()->mapTo(page->pagerBar(), QPoint(0, 0)), page->pager()->size());
            EXPECT_FALSE(button.intersects(pager));
            EXPECT_LE(QRect(page->pageSize()->mapTo(page->pagerBar(), QPoint(0, 0)), page->pageSize()->size()).right(), page->pagerBar()->width());
            // Only checked for the short pager, since with the long one the button may move to a
            // line below.
            if (count == 25) {
                EXPECT_EQ(button.center().y(), pager.center().y()) << "one line where it fits";
            }
        }
    }
}

TEST(SalesFilterPanelTest, WorkingCopyResetAndApply) {
    QList<FilterModel> applied;
    FilterModel start;
    start.sumFrom = 1500;
    // The panel works on its own copy of the model and hands it over through the callback, so
    // applied stays empty until Apply is clicked.
    FilterWidget panel({}, {}, {}, start, [&](FilterModel m) { applied.push_back(m); });
    EXPECT_EQ(panel.fromField()->text(), QStringLiteral("1 500"));
    EXPECT_FALSE(panel.resetButton()->isDisabledLook());
    // The sum was the only condition set, so clearing it leaves nothing to reset and the button
    // takes its disabled look.
    panel.fromField()->clear();
    EXPECT_TRUE(panel.resetButton()->isDisabledLook());
    panel.typeSwitch()->setCurrentIndex(1);
    // The index is set and the signal is then emitted by the test itself, so that the panel, which
    // listens to the signal, takes over the new type.
    Q_EMIT panel.typeSwitch()->changed(1);
    EXPECT_TRUE(panel.resetButton()->isDisabledLook());  // the switch alone does not count
    QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1);
    // Compares the whole model, which shows that the cleared sum is really gone and that nothing
    // but the type was changed.
    FilterModel epos;
    epos.transactionType = TransactionType::epos;
    EXPECT_EQ(applied[0], epos);
    // A letter makes the whole text invalid rather than being dropped to leave 12. Grouping spaces
    // are passed over, while the sign and the fraction are kept.
    EXPECT_EQ(salesSumBound(QStringLiteral("1 2x")), std::nullopt);
    EXPECT_EQ(salesSumBound(QStringLiteral("-2 500.5")), -2500.5);
}

}  // namespace
}  // namespace tovix::all_sales::test
