// The return and parked-order pages offscreen, driven by keys: a scanned number as a key
// burst, lines chosen and returned, a parked order opened, taken over and deleted.

#include "core/shared_ui/parts/decorations.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"
#include "coro_test.h"
#include "ui_settle.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/focus_chain.h"
#include "core/localization/translator.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/status/outbound_status.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "return_fakes.h"
#include "shared/data/customer_search/customer_search_repository.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "shared/presentation/widgets/select/search_option.h"

#include <gtest/gtest.h>

namespace tovix::return_exchange::test {
namespace {

using namespace std::chrono_literals;
using tovix::test::pumpEvents;
using tovix::test::waitUntil;

// The queue's statuses the kit's cards read, for one test: `o1` refused for good.
struct RefusedOrderStatuses {
    // The source is shared by the whole process, so the destructor clears it for the tests that
    // follow. The feed is ready before this body runs, as member initialisers come first, and the
    // snapshot is published before the source is set, so a reader finds the status at once.
    RefusedOrderStatuses() {
        EntityStatusSnapshot s(QDateTime::currentDateTimeUtc());
        s.set(OutboundEntityKind::order, QStringLiteral("o1"), OutboundEntityStatus::failed);
        feed->publish(s);
        EntityStatusSources::setSource([feed = feed] { return feed; });
    }
    ~RefusedOrderStatuses() { EntityStatusSources::setSource({}); }
    std::shared_ptr<EntityStatusFeed> feed = std::make_shared<EntityStatusFeed>();
};

// The casts are unchecked: the list's delegate has to be an OrderItemWidget. The face is read from
// the delegate's own logic, so no pixels need comparing.
std::optional<OrderCardFace> cardAt(QAbstractItemView* list, int row) {
    return static_cast<OrderItemWidget*>(list->itemDelegate())->faceAt(list->model()->index(row, 0));
}

TEST(ReturnExchangePageTest, AScannedNumberSearchesAndEnterOpensTheOrderWhoseLinesThePageHandsOver) {
    auto repo = std::make_shared<ScriptedReturnRepository>();
    auto sale = entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 2, 0, 200)});
    repo->answerAtOnce = OrdersResponseEntity{1, {sale}};
    ReturnExchangePageInputs in;
    in.repository = repo;
    ReturnExchangePage page(in);
    std::optional<QString> opened;
    // Stands in for opening the order's sheet: it notes the id and answers at once with the sale
    // and its lines, so this test covers what the page asks for and what it passes on.
    page.openOrder = [&](QWidget*, QString id) -> QCoro::Task<std::optional<ReturnOrderArguments>> {
        opened = id;
        co_return ReturnOrderArguments{sale, *sale.orderDetail->orderItems};
    };
    std::optional<ReturnOrderArguments> answer;
    QObject::connect(&page, &ReturnExchangePage::finished, [&](std::optional<ReturnOrderArguments> a) { answer = std::move(a); });
    page.resize(768, 800);
    page.show();
    // Showing the page is enough to start the first search; nothing has been typed yet.
    ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().getOrdersStatus == SubmissionStatus::success; }));
    EXPECT_TRUE(page.emptyNotice()->isHidden());

    QLineEdit* input = page.searchBar()->field()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("N-1"));
    // The wait is for the full number to reach the state. The last search is then checked and not
    // their count, so the test does not depend on how many searches the burst of keys starts.
    ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().search == QStringLiteral("N-1"); }));
    EXPECT_EQ(repo->searches.back().query.search, QStringLiteral("N-1"));
    EXPECT_EQ(repo->searches.back().query.page, 1);

    // The key goes to the page itself, without choosing a row first, and the order found is the
    // one opened.
    QTest::keyClick(&page, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(opened, QStringLiteral("o1"));
    EXPECT_EQ(answer->items.size(), 1);
}

// While a search runs the list shows five placeholder cards under the kit's shimmer, also when a
// list was shown before; then the orders are the kit's cards, an order with work in the queue with
// the strip of its status.
TEST(ReturnExchangePageTest, SearchesShowShimmeringPlaceholdersThenTheKitsCardsWithTheirStrip) {
    // Built before the page so that the source is in place when the cards are made, and destroyed
    // after it.
    const RefusedOrderStatuses statuses;
    auto repo = std::make_shared<ScriptedReturnRepository>();
    ReturnExchangePageInputs in;
    in.repository = repo;
    ReturnExchangePage page(in);
    page.resize(768, 800);
    page.show();
    auto* shimmer = page.findChild<MakeShimmer*>(QStringLiteral("returnExchangeOrdersShimmer"));
    ASSERT_NE(shimmer, nullptr);
    ASSERT_TRUE(shimmer->isAncestorOf(page.list()));
    // The empty round is the search that runs on opening; the second types a letter while two
    // orders are already listed, which shows that the placeholders replace an older list too.
    for (const QString& typed : {QString(), QStringLiteral("N")}) {
        SCOPED_TRACE(typed.toStdString());
        if (!typed.isEmpty()) QTest::keyClicks(page.searchBar()->field()->input(), typed);
        // In the second round the last recorded search is at first still the one already answered.
        // Asking for an uncompleted answer makes sure the typed search has begun, and keeps the
        // test from completing the same answer twice.
        ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().getOrdersStatus == SubmissionStatus::inProgress && !repo->searches.isEmpty() && !repo->searches.back().answer->isCompleted(); }));
        EXPECT_TRUE(shimmer->isLoading());
        EXPECT_TRUE(shimmer->isVisible());
        ASSERT_EQ(page.list()->model()->rowCount(), 5);
        ASSERT_TRUE(cardAt(page.list(), 0).has_value()) << "a placeholder is a card over the empty order";
        EXPECT_FALSE(cardAt(page.list(), 0)->hasStrip());

        OrderEntity other = entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 2, 0, 200)});
        // The builder gives its orders the id o1, which is the refused one. This order needs
        // another id to be without a status.
        other.id = QStringLiteral("o2");
        other.orderNumber = QStringLiteral("N-2");
        repo->searches.back().answer->complete(OrdersResponseEntity{2, {entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 2, 0, 200)}), other}});
        // The row count is part of the condition, so the checks do not read the five placeholders
        // if the rows follow the state a moment later.
        ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().getOrdersStatus != SubmissionStatus::inProgress && page.list()->model()->rowCount() == 2; }));
        EXPECT_FALSE(shimmer->isLoading());
        const auto refused = *cardAt(page.list(), 0);
        EXPECT_EQ(refused.title, tovix::tr(QStringLiteral("RETURN_EXCHANGE_ORDER_TYPE_SALE")) + QStringLiteral(" #N-1"));
        EXPECT_EQ(refused.caption, tovix::tr(QStringLiteral("SYNCHRONIZED_WITH_ERROR")));
        EXPECT_FALSE(cardAt(page.list(), 1)->hasStrip()) << "no queued work, no strip";
        // The strip takes room of its own, so the refused order's row has to be the taller of two
        // otherwise similar cards.
        EXPECT_GT(page.list()->visualRect(page.list()->model()->index(0, 0)).height(), page.list()->visualRect(page.list()->model()->index(1, 0)).height());
    }
}

// A page of orders taller than the sheet: the list scrolls down, never sideways, and each row is
// as wide as what the list shows.
TEST(ReturnExchangePageTest, ALongPageOfOrdersScrollsDownOnlyWithRowsAsWideAsTheList) {
    auto repo = std::make_shared<ScriptedReturnRepository>();
    QList<OrderEntity> many;
    for (int i = 0; i < 10; ++i) many.push_back(entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 2, 0, 200)}));
    repo->answerAtOnce = OrdersResponseEntity{10, many};
    ReturnExchangePageInputs in;
    in.repository = repo;
    ReturnExchangePage page(in);
    // The sheet is kept low on purpose: ten cards do not fit in 500 pixels, which brings the
    // vertical bar into play.
    page.resize(640, 500);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().getOrdersStatus == SubmissionStatus::success && page.list()->model()->rowCount() == 10; }));
    // Layout and scroll bars settle over a few rounds of the event loop; measured earlier, the
    // viewport could still be as wide as it was without the bar.
    pumpEvents(50ms);
    auto* list = page.list();
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // The viewport leaves out the vertical bar. A row as wide as the whole list would reach under
    // the bar and call for sideways scrolling.
    for (int i = 0; i < list->model()->rowCount(); ++i) EXPECT_LE(list->visualRect(list->model()->index(i, 0)).width(), list->viewport()->width()) << i;
}

// An order of a line sold 5 for 500 with 2 returned before, and a line returned in full, on its
// sheet; `answer` is what the sheet hands over.
class ReturnOrderPageTest : public ::testing::Test {
protected:
    // Line "a" has 5 - 2 = 3 left at 500 / 5 = 100 a piece. The order is set before the page is
    // built, since the page loads it on its own. A failed ASSERT in SetUp keeps the test body from
    // running, so the tests may rely on a loaded page.
    void SetUp() override {
        repo->order = entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 5, 2, 500), entityLine(QStringLiteral("b"), QStringLiteral("p2"), 1, 1, 100)});
        ReturnOrderPageInputs in;
        in.repository = repo;
        in.orderId = QStringLiteral("o1");
        page = std::make_unique<ReturnOrderPage>(in);
        QObject::connect(page.get(), &ReturnOrderPage::finished, [this](std::optional<ReturnOrderArguments> a) { answer = std::move(a); });
        page->resize(768, 800);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().getOrderStatus == SubmissionStatus::success; }));
    }
    std::shared_ptr<ScriptedReturnRepository> repo = std::make_shared<ScriptedReturnRepository>();
    std::unique_ptr<ReturnOrderPage> page;
    std::optional<ReturnOrderArguments> answer;
};

TEST_F(ReturnOrderPageTest, SpaceChoosesTheLineAndCtrlEnterReturnsItsRemainder) {
    // One returnable row, then the two rows returned before.
    EXPECT_EQ(page->lines()->model()->rowCount(), 3);
    // With nothing chosen the keys must not end the sheet; an answer here, even an empty one,
    // would have gone out through finished.
    QTest::keyClick(page.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(answer) << "nothing is chosen yet";

    page->lines()->setFocus();
    page->lines()->setCurrentIndex(page->lines()->model()->index(0, 0));
    // Space takes the whole remainder of the current row in one go, without steps.
    QTest::keyClick(page->lines(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().canReturn(); }));
    QTest::keyClick(page.get(), Qt::Key_Return, Qt::ControlModifier);
    // Read right after the key, without a wait: the page has to hand over its answer while it
    // handles the key press.
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->items.size(), 1);
    // The 3 left are returned, not the 5 sold, and the money follows them: 3 x 100 = 300.
    EXPECT_DOUBLE_EQ(*answer->items[0].measurementValue, 3);
    EXPECT_DOUBLE_EQ(*answer->items[0].totalPrice, 300);
}

TEST_F(ReturnOrderPageTest, LeftAndRightOnTheMarkedLineHandOverPartOfIt) {
    auto* lines = page->lines();
    // Reads the text the row shows, so the steps are checked through to the list's model and not
    // in the controller alone.
    const auto quantityText = [&] { return lines->model()->index(0, 0).data(LineRowsModel::QuantityRole).toString(); };
    lines->setFocus();
    // A row returned before takes no steps.
    lines->setCurrentIndex(lines->model()->index(1, 0));
    // The row stands for a quantity that was returned earlier. No change is expected, so the loop
    // is pumped for a moment before the selection is read.
    QTest::keyClick(lines, Qt::Key_Right);
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(page->bloc()->state().itemSelection.isEmpty());

    lines->setCurrentIndex(lines->model()->index(0, 0));
    QTest::keyClick(lines, Qt::Key_Right);
    QTest::keyClick(lines, Qt::Key_Right);
    // The text is the quantity taken over the quantity left: two steps give "2 / 3", where the 3
    // is 5 sold less 2 returned. Waiting for it also lets both key presses take effect before the
    // next one.
    ASSERT_TRUE(waitUntil([&] { return quantityText().startsWith(QStringLiteral("2 / 3")); })) << quantityText().toStdString();
    // The rows are renewed with each change of quantity. If that moved the current index, the next
    // arrow key would act on another line.
    EXPECT_EQ(lines->currentIndex().row(), 0) << "the mark stays on the line";
    QTest::keyClick(lines, Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return quantityText().startsWith(QStringLiteral("1 / 3")); })) << quantityText().toStdString();
    QTest::keyClick(page.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->items.size(), 1);
    EXPECT_DOUBLE_EQ(*answer->items[0].measurementValue, 1);
    // One piece of the line costs 500 / 5 = 100, so a partial return is charged by the piece and
    // not at the remainder's 300.
    EXPECT_DOUBLE_EQ(*answer->items[0].totalPrice, 100);
}

}  // namespace
}  // namespace tovix::return_exchange::test

namespace tovix::draft_postpone::test {
namespace {

using tovix::test::waitUntil;

// A store with a single parked order and no drafts. Once deleted is set the parked list comes back
// empty too, while getOrder still answers, so a page that has the order open can go on reading it.
class OneParkedOrderRepository : public DraftPostponeRepository {
public:
    // The stream never sends a value, so what the pages show comes from their own queries alone.
    Stream<QList<OrderEntity>> watchOrders(std::function<QStringList()>) override {
        return Stream<QList<OrderEntity>>([](StreamHandlers<QList<OrderEntity>>) { return Subscription(); });
    }
    QCoro::Task<OrdersResponseEntity> getOrders(DraftPostponeQuery query) override {
        if (deleted || query.drafts) co_return OrdersResponseEntity{};
        co_return OrdersResponseEntity{1, {order()}};
    }
    QCoro::Task<OrderEntity> getOrder(QString) override { co_return order(); }
    QCoro::Task<CustomerEntity> getCustomer(QString id) override {
        CustomerEntity c;
        c.id = id;
        c.firstName = QStringLiteral("Ali");
        co_return c;
    }
    QCoro::Task<void> deleteOrder(QString) override {
        deleted = true;
        co_return;
    }
    // The detail names customer c1 but holds no copy of the customer. A name seen on a taken-over
    // order therefore has to come from getCustomer.
    static OrderEntity order() {
        OrderEntity o;
        o.id = QStringLiteral("p1");
        o.orderNumber = QStringLiteral("N-7");
        o.futureTime = QStringLiteral("2030-01-01 10:00:00");
        o.parkStatus = kParkActive;
        OrderDetailEntity d;
        d.customerId = QStringLiteral("c1");
        o.orderDetail = d;
        return o;
    }
    bool deleted = false;
};

// The same order, listed once the test opens the gate.
class HeldParkedOrders : public OneParkedOrderRepository {
public:
    // Drafts and parked orders wait on the same gate, so completing it once releases both lists.
    // The local copy keeps the completer alive during the wait, and the query is taken by value so
    // that it is still valid afterwards.
    QCoro::Task<OrdersResponseEntity> getOrders(DraftPostponeQuery query) override {
        auto open = gate;
        co_await open->wait();
        co_return co_await OneParkedOrderRepository::getOrders(std::move(query));
    }
    std::shared_ptr<async::Completer<void>> gate = std::make_shared<async::Completer<void>>();
};

class NoCustomers : public CustomerSearchRepository {
public:
    QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> search(int, int, QString) override { co_return std::pair<qint64, QList<CustomerEntity>>{}; }
};

// The permission is present in both cases and differs in isActive. A false argument thus checks
// that the flag itself is read, not just whether the slug is there.
Permissions delayFinish(bool active) {
    PermissionEntity p;
    p.slug = QStringLiteral("delay-finish");
    p.isActive = active;
    return {{QStringLiteral("delay-finish"), p}};
}

TEST(DraftPostponePagesTest, AParkedOrderOpensFromItsTabAndIsTakenOverWithItsCustomer) {
    auto repo = std::make_shared<OneParkedOrderRepository>();
    DraftPostponePageInputs in;
    in.repository = repo;
    in.shopId = QStringLiteral("shop-1");
    in.permissions = delayFinish(true);
    in.customers = std::make_shared<NoCustomers>();
    DraftPostponePage page(in);
    std::optional<DraftPostponeResult> result;
    QObject::connect(&page, &DraftPostponePage::finished, [&](DraftPostponeResult r) { result = std::move(r); });
    // Opens the real sheet of the order over the page's own controller and takes the order over by
    // keys. The sheet lives on the coroutine's frame and the wait runs the event loop inside the
    // call, so it exists until the answer has been built.
    page.openOrder = [&](QWidget*, QString id, bool isPostpone) -> QCoro::Task<DraftPostponeResult> {
        SingleDraftPostponePage single(*page.bloc(), id, isPostpone, in.permissions, QStringLiteral("UZS"));
        single.show();
        std::optional<DraftPostponeArguments> taken;
        QObject::connect(&single, &SingleDraftPostponePage::takenOver, [&](DraftPostponeArguments a) { taken = std::move(a); });
        // Ctrl+Enter is sent after the sheet says it can complete, which gives the loading before
        // a take-over time to end. If the time runs out the test goes on, and the missing takeOver
        // is caught at its end.
        waitUntil([&] { return single.canComplete(); });
        QTest::keyClick(&single, Qt::Key_Return, Qt::ControlModifier);
        co_return DraftPostponeResult{taken, false};
    };
    page.resize(768, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().getDraftsStatus == SubmissionStatus::success; }));
    EXPECT_FALSE(page.emptyNotice()->isHidden()) << "no drafts";
    // The title and its close button stay first, where they are over rows, also on the empty tab.
    auto* close = page.findChild<QWidget*>(QStringLiteral("customTitleCloseButton"));
    ASSERT_NE(close, nullptr);
    // The position is measured in the page's coordinates after the widgets have settled, so two
    // readings can be compared even though the content beneath changed in between.
    const auto closeAt = [&] {
        tovix::test::settleWidgets();
        return close->mapTo(&page, QPoint(0, 0));
    };
    const QPoint overEmptyTab = closeAt();
    QTest::keyClick(&page, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(page.tab(), 1);
    // Placeholder rows also count as rows, so the wait asks for the one real order together with a
    // successful status.
    ASSERT_TRUE(waitUntil([&] { return page.list()->model()->rowCount() == 1 && page.bloc()->state().getPostponesStatus == SubmissionStatus::success; }));
    EXPECT_EQ(closeAt(), overEmptyTab) << "the close button stays where it was over the empty tab";
    EXPECT_LE(overEmptyTab.y(), 48) << "in the header at the sheet's top";
    page.list()->setFocus();
    page.list()->setCurrentIndex(page.list()->model()->index(0, 0));
    QTest::keyClick(page.list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->takeOver);
    // The tab the order was opened from decides this flag: the order came from the second tab.
    EXPECT_TRUE(result->takeOver->isPostpone);
    ASSERT_TRUE(result->takeOver->customer);
    EXPECT_EQ(result->takeOver->customer->firstName, QStringLiteral("Ali"));
}

// The parked tab's row is the kit's card: the park-status dot before its heading, and the strip of
// the order's queued work (a parked order paid since is a sale the queue sends). Both tabs show
// shimmering placeholder cards until their first answer.
// The parked tab's status filter is the kit's multiple-choice field: what is chosen is asked for,
// shows again when the panel reopens and goes on a reset.
class ParkedQueries : public OneParkedOrderRepository {
public:
    QCoro::Task<OrdersResponseEntity> getOrders(DraftPostponeQuery query) override {
        // Queries for drafts are left out because both tabs use the same store; otherwise the last
        // entry could be a drafts query with no statuses. The statuses are noted before the
        // answer, so they are there as soon as a query has started.
        if (!query.drafts) asked << query.parkStatuses;
        co_return co_await OneParkedOrderRepository::getOrders(std::move(query));
    }
    QList<QStringList> asked;
};

TEST(DraftPostponePagesTest, TheParkedStatusesAreChosenInTheKitsFieldAskedForAndShownAgain) {
    auto repo = std::make_shared<ParkedQueries>();
    DraftPostponePageInputs in;
    in.repository = repo;
    in.customers = std::make_shared<NoCustomers>();
    DraftPostponePage page(in);
    page.resize(768, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().getPostponesStatus == SubmissionStatus::success; }));
    // Turns the chosen options into their keys, which is also the form the store is asked with. An
    // option without a key would show as an empty string and fail the comparison.
    const auto chosenKeys = [&] {
        QStringList keys;
        for (const Option& o : page.statusField()->chosen()) keys << o.key.value_or(QString());
        return keys;
    };
    // The number of queries is taken before the click and the wait is for one more. The status
    // would not do, because it is already success from the load before.
    const auto applied = [&] {
        const auto before = repo->asked.size();
        QTest::mouseClick(page.findChild<QAbstractButton*>(QStringLiteral("parkedFilterApply")), Qt::LeftButton);
        return waitUntil([&] { return repo->asked.size() > before; });
    };
    // The status field belongs to the parked tab, so that tab has to be open before the filter
    // panel is.
    page.setTab(1);
    page.toggleFilter();
    auto* field = page.statusField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(chosenKeys(), (QStringList{kParkActive, kParkExpired})) << "the statuses in force show as the field's chips";
    EXPECT_EQ(field->chips().size(), 2);
    field->field()->input()->setFocus();
    // The label is set as text in the field and Return picks the option it finds. The new status
    // is added to the two in force and does not replace them.
    field->field()->input()->setText(tovix::tr(QStringLiteral("DRAFT_POSTPONE_STATUS_COMPLETED")));
    QTest::keyClick(field->field()->input(), Qt::Key_Return);
    ASSERT_TRUE(applied());
    EXPECT_EQ(repo->asked.last(), (QStringList{kParkActive, kParkExpired, kParkCompleted}));
    // The choice has to survive the panel being opened again, as the field shows what was applied
    // and not the two statuses it began with.
    page.toggleFilter();
    EXPECT_EQ(chosenKeys(), (QStringList{kParkActive, kParkExpired, kParkCompleted})) << "shown again as applied";
    // Reset empties the field; the query without statuses is then sent by the apply that follows.
    // The empty list has to arrive as such, since leaving the statuses out would keep the old
    // ones.
    QTest::mouseClick(page.findChild<QAbstractButton*>(QStringLiteral("parkedFilterReset")), Qt::LeftButton);
    EXPECT_TRUE(chosenKeys().isEmpty());
    ASSERT_TRUE(applied());
    EXPECT_TRUE(repo->asked.last().isEmpty());
    page.setTab(0);
    EXPECT_FALSE(field->isVisible()) << "the drafts have no status";
}

TEST(DraftPostponePagesTest, AParkedRowIsTheKitsCardWithItsParkDotAndTheQueuesStrip) {
    auto feed = std::make_shared<EntityStatusFeed>();
    EntityStatusSnapshot snapshot(QDateTime::currentDateTimeUtc());
    // The status is set for p1, the id of the one order the store holds, so the strip belongs to
    // this card.
    snapshot.set(OutboundEntityKind::order, QStringLiteral("p1"), OutboundEntityStatus::synced);
    feed->publish(snapshot);
    EntityStatusSources::setSource([feed] { return feed; });
    // Clears the shared source however the test ends, also when an ASSERT returns early. It is
    // declared before the page, so it runs after the page is gone.
    const struct Restore {
        ~Restore() { EntityStatusSources::setSource({}); }
    } restore;
    auto repo = std::make_shared<HeldParkedOrders>();
    DraftPostponePageInputs in;
    in.repository = repo;
    in.customers = std::make_shared<NoCustomers>();
    DraftPostponePage page(in);
    page.resize(768, 800);
    page.show();
    auto* shimmer = page.findChild<MakeShimmer*>(QStringLiteral("draftPostponeOrdersShimmer"));
    ASSERT_NE(shimmer, nullptr);
    // The closed gate keeps both lists unanswered, so each tab has to show its own five
    // placeholders, whichever is looked at first.
    for (const int tab : {0, 1}) {
        page.setTab(tab);
        EXPECT_TRUE(shimmer->isLoading()) << "nothing has answered yet on tab " << tab;
        EXPECT_TRUE(shimmer->isVisible());
        EXPECT_EQ(page.list()->model()->rowCount(), 5);
    }
    // One completion answers both lists, which is why the empty drafts tab can be checked at the
    // end without a wait of its own.
    repo->gate->complete();
    ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().getPostponesStatus == SubmissionStatus::success && page.list()->model()->rowCount() == 1; }));
    EXPECT_FALSE(shimmer->isLoading());
    const auto card = static_cast<OrderItemWidget*>(page.list()->itemDelegate())->faceAt(page.list()->model()->index(0, 0));
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->title, tovix::tr(QStringLiteral("DRAFT_POSTPONE_POSTPONE")) + QStringLiteral(" #N-7"));
    EXPECT_EQ(card->parkDot, QColor(0x1F, 0x78, 0xFF)) << "active";
    EXPECT_EQ(card->caption, tovix::tr(QStringLiteral("SYNCHRONIZED")));
    // The drafts tab had five placeholder rows before the gate opened. Zero rows shows that an
    // empty answer removes them as well.
    page.setTab(0);
    EXPECT_EQ(page.list()->model()->rowCount(), 0) << "no drafts";
}

// The two sheets of the sale's header buttons open side by side in the cashier's day: their
// titles read alike.
TEST(DraftPostponePagesTest, TheTitleReadsAsTheReturnSheetsTitle) {
    DraftPostponePageInputs drafts;
    drafts.repository = std::make_shared<OneParkedOrderRepository>();
    drafts.customers = std::make_shared<NoCustomers>();
    DraftPostponePage parked(drafts);
    return_exchange::ReturnExchangePageInputs returns;
    returns.repository = std::make_shared<return_exchange::test::ScriptedReturnRepository>();
    return_exchange::ReturnExchangePage returnPage(returns);
    auto* parkedTitle = parked.findChild<QLabel*>(QStringLiteral("pageTitle"));
    auto* returnTitle = returnPage.findChild<QLabel*>(QStringLiteral("pageTitle"));
    ASSERT_TRUE(parkedTitle && returnTitle);
    // The pages are never shown, and a widget that was not shown may not have its style applied
    // yet. Polishing first makes the fonts read below the styled ones.
    parkedTitle->ensurePolished();
    returnTitle->ensurePolished();
    EXPECT_EQ(parkedTitle->font().pixelSize(), returnTitle->font().pixelSize());
    EXPECT_EQ(parkedTitle->font().weight(), returnTitle->font().weight());
}

// Waits for an opened sheet and notes whether it closed with a result.
template <class Open>
QCoro::Task<void> noteResult(Open opening, std::optional<bool>* gaveResult) {
    // The task is a parameter and so lives in this coroutine's frame until the sheet has closed.
    // The pointer is written after that, so the caller's optional stays empty while the sheet is
    // open and has to outlive the wait.
    auto answer = co_await std::move(opening);
    // The sheets answer with different types. The parked one returns a plain struct even when it
    // is just closed, so its fields decide whether there is a result; the return sheet's optional
    // says so itself.
    if constexpr (std::is_same_v<decltype(answer), DraftPostponeResult>) {
        *gaveResult = answer.takeOver.has_value() || answer.deleted;
    } else {
        *gaveResult = answer.has_value();
    }
}

// The two sheets of the sale's header buttons open under the kit's title with its round close:
// the cross, a stop of Tab as on these sheets before, closes the sheet without a result, as
// Escape does.
TEST(DraftPostponePagesTest, TheReturnAndParkedSheetsCloseByTheirTitlesCrossOrEscapeWithoutAResult) {
    QWidget window;
    window.resize(1440, 900);
    window.show();
    const auto openReturns = [&] {
        return_exchange::ReturnExchangePageInputs in;
        // No ready answer is set, so the search is still open when the sheet is closed: closing
        // has to work while the page is loading.
        in.repository = std::make_shared<return_exchange::test::ScriptedReturnRepository>();
        in.customers = std::make_shared<NoCustomers>();
        return return_exchange::ReturnExchangePage::open(&window, std::move(in));
    };
    const auto openParked = [&] {
        DraftPostponePageInputs in;
        in.repository = std::make_shared<OneParkedOrderRepository>();
        in.customers = std::make_shared<NoCustomers>();
        return DraftPostponePage::open(&window, std::move(in));
    };
    const struct {
        const char* page;
        const char* title;
        bool byCross;
    } cases[] = {
        {"returnExchangePage", "RETURN_EXCHANGE_TITLE", true},
        {"returnExchangePage", "RETURN_EXCHANGE_TITLE", false},
        {"draftPostponePage", "DRAFT_POSTPONE_TITLE", true},
        {"draftPostponePage", "DRAFT_POSTPONE_TITLE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.byCross ? " by its cross" : " by Escape"));
        // Declared before the task that writes to it, so it is destroyed after it. It also has
        // three states: empty while the sheet is open, then false or true.
        std::optional<bool> gaveResult;
        const bool returns = QString::fromLatin1(c.page) == QStringLiteral("returnExchangePage");
        // The task is held for the whole round. The call runs until the sheet waits for its end,
        // and the rest happens while the loop is pumped.
        auto running = returns ? noteResult(openReturns(), &gaveResult) : noteResult(openParked(), &gaveResult);
        QWidget* sheet = nullptr;
        // The sheet is looked up anew at each try because it may not exist yet at the first one;
        // the pointer found last is used below.
        ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>(QString::fromLatin1(c.page))) && sheet->isVisible(); }));
        ASSERT_NE(ModalRoute::of(sheet), nullptr) << "a sheet inside the window";
        // The search's field, or the list of parked orders, has the keys as the sheet opens.
        QWidget* keysAtOpening = sheet->findChild<QWidget*>(QLatin1String(returns ? "returnExchangeSearch" : "draftPostponeOrders"));
        ASSERT_NE(keysAtOpening, nullptr);
        // The window's own focus widget is asked, which does not depend on the window being the
        // active one on the desktop.
        EXPECT_TRUE(keysAtOpening->isAncestorOf(window.focusWidget()))
            << "the keys are on " << (window.focusWidget() ? window.focusWidget()->metaObject()->className() : "nothing");
        auto* title = sheet->findChild<CustomTitleClose*>();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->titleLabel()->text(), tovix::tr(QString::fromLatin1(c.title)));
        EXPECT_TRUE(tabStops(sheet).contains(title->closeButton())) << "Tab reaches the cross";
        // The click goes to the middle of the button, so the layout has to be final before it is
        // sent.
        tovix::test::settleWidgets();
        if (c.byCross) {
            QTest::mouseClick(title->closeButton(), Qt::LeftButton);
        } else {
            // Escape goes to the widget that has the focus, as a real key press would, so it must
            // find its way from there up to the sheet. Without such a widget the sheet gets it
            // directly.
            QWidget* keys = sheet->focusWidget();
            QTest::keyClick(keys ? keys : sheet, Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return gaveResult.has_value(); })) << "the sheet closes";
        EXPECT_FALSE(*gaveResult) << "closing gives no result";
        // Two cases in a row use the same object name in the same window. Pumping lets the closed
        // sheet go away before the next round looks for one by that name.
        tovix::test::pumpEvents(std::chrono::milliseconds(10));
    }
}

TEST(DraftPostponePagesTest, WithoutDelayFinishAParkedOrderIsOnlyDeletedAndTheDeletionClosesThePage) {
    auto repo = std::make_shared<OneParkedOrderRepository>();
    DraftPostponeBloc bloc(repo, QStringLiteral("shop-1"));
    // The page works on the controller it is given, so it is declared after it and destroyed
    // first. The inactive permission is the one thing that differs from a page that offers the
    // take-over.
    SingleDraftPostponePage page(bloc, QStringLiteral("p1"), true, delayFinish(false), QStringLiteral("UZS"));
    bool gone = false;
    QObject::connect(&page, &SingleDraftPostponePage::deleted, [&] { gone = true; });
    page.show();
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrderStatus == SubmissionStatus::success; }));
    EXPECT_TRUE(page.completeButton()->isHidden());
    // The button being hidden is not enough: the order has finished loading, and the shortcut's
    // own condition must still say no.
    EXPECT_FALSE(page.canComplete());
    EXPECT_TRUE(page.titleLabel()->text().endsWith(QStringLiteral(" #N-7")));
    // The confirmation dialog is answered by its confirm action, as a click on it does.
    bloc.add(DeleteOrder{QStringLiteral("p1")});
    // The event was added to the controller directly, so the page learns of the deletion from the
    // state and has to report it through its deleted signal.
    ASSERT_TRUE(waitUntil([&] { return gone; }));
    EXPECT_TRUE(repo->deleted);
    bloc.close();
}

// The parked order's sheet lists its status and its shop each after the kit's dot, the status's
// in the colour of the park status.
TEST(DraftPostponePagesTest, TheStatusAndTheShopFactsLeadWithTheKitsDot) {
    auto repo = std::make_shared<OneParkedOrderRepository>();
    DraftPostponeBloc bloc(repo, QStringLiteral("shop-1"));
    SingleDraftPostponePage page(bloc, QStringLiteral("p1"), true, delayFinish(true), QStringLiteral("UZS"));
    page.show();
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrderStatus == SubmissionStatus::success; }));
    // The facts may be built after the status has changed, so their dots are waited for separately
    // before they are picked by position.
    ASSERT_TRUE(waitUntil([&] { return page.details()->findChildren<Circle*>(QStringLiteral("orderFactDot")).size() == 2; }));
    const auto dots = page.details()->findChildren<Circle*>(QStringLiteral("orderFactDot"));
    EXPECT_EQ(dots.at(0)->color(), parkStatusColor(kParkActive)) << "the status's dot";
    EXPECT_EQ(dots.at(0)->size(), QSize(8, 8));
    // The label is searched for by its text among those in the details, so the check does not
    // depend on where the status stands.
    const auto texts = page.details()->findChildren<QLabel*>();
    const bool statusShown = std::any_of(texts.begin(), texts.end(), [](const QLabel* l) {
        return l->text() == QStringLiteral(" ") + tovix::tr(QStringLiteral("DRAFT_POSTPONE_STATUS_ACTIVE"));
    });
    EXPECT_TRUE(statusShown) << "a blank and the status after the dot";
    bloc.close();
}

// The sale open on the sale screen (a parked one taken over) is still listed, but its own sheet
// does not offer its deletion, and the Delete key is answered with the reason: nothing is deleted
// from under the live sale.
TEST(DraftPostponePagesTest, TheOrderOpenOnTheSaleScreenIsNotDeletedFromItsSheet) {
    // The second round is the counterpart of the first: with the same order and permission,
    // leaving openOrderIds empty has to bring the deletion back. This shows that the id list
    // decides and nothing else in the setup.
    for (const bool openOnScreen : {true, false}) {
        SCOPED_TRACE(openOnScreen ? "open on the screen" : "not open");
        auto repo = std::make_shared<OneParkedOrderRepository>();
        DraftPostponePageInputs in;
        in.repository = repo;
        in.shopId = QStringLiteral("shop-1");
        in.permissions = delayFinish(true);
        in.customers = std::make_shared<NoCustomers>();
        if (openOnScreen) in.openOrderIds = {QStringLiteral("p1")};
        QWidget window;
        window.resize(1200, 900);
        // A child of the window, so that sheets, messages and questions have a window to appear
        // in. It is deleted by hand at the end of the round; Qt takes a deleted child off its
        // parent, so the window does not delete it again.
        auto* page = new DraftPostponePage(in, &window);
        page->resize(768, 800);
        window.show();
        page->setTab(1);
        ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1 && page->bloc()->state().getPostponesStatus == SubmissionStatus::success; }));
        // No openOrder is set on the page here, so the row goes through the page's own way of
        // opening the sheet.
        page->openRow(0);
        SingleDraftPostponePage* single = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The sheet is made by the page and its owner is not known to the test, so the
            // top-level widgets are searched for it.
            for (auto* w : QApplication::topLevelWidgets()) {
                if (!single) single = w->findChild<SingleDraftPostponePage*>();
            }
            return single && page->bloc()->state().getOrderStatus == SubmissionStatus::success;
        }));
        // The sheet may be deleted once it closes, in the deletion round even before the test asks
        // it to. The guarded pointer turns null then, where the plain one would dangle.
        QPointer<SingleDraftPostponePage> guard(single);
        // isVisibleTo asks whether the button would show if the sheet were visible, so the answer
        // does not depend on the windows around it.
        EXPECT_EQ(single->deleteButton()->isVisibleTo(single), !openOnScreen);
        EXPECT_EQ(single->openNotice()->isVisibleTo(single), openOnScreen);
        EXPECT_FALSE(single->completeButton()->isHidden()) << "taking it over stays offered";
        if (openOnScreen) {
            QTest::keyClick(single, Qt::Key_Delete);
            AppFlashBar* flash = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (flash = single->window()->findChild<AppFlashBar*>()) != nullptr; })) << "the refusal says why";
            EXPECT_EQ(flash->message(), tovix::tr(QStringLiteral("DRAFT_POSTPONE_OPEN_ON_SCREEN")));
            // The refusal comes before the question is asked: no confirmation lies behind the
            // message that could still be accepted.
            EXPECT_EQ(single->window()->findChild<QWidget*>(QStringLiteral("parkedOrderDeleteConfirm")), nullptr);
            // A deletion set off by the key might run a little later, so time is given for it
            // before the flag is read.
            tovix::test::pumpEvents(std::chrono::milliseconds(50));
            EXPECT_FALSE(repo->deleted);
        } else {
            // The question lies over the sheet inside the window; a tap beside it deletes nothing,
            // its confirm deletes.
            auto confirmOpen = [&] { return single->window()->findChild<QWidget*>(QStringLiteral("parkedOrderDeleteConfirm")); };
            // The dismissal goes first because a confirmed deletion removes the order and with it
            // the ground for a second try. It also shows that the question can be asked again
            // after it was dismissed.
            for (const bool confirm : {false, true}) {
                QTest::keyClick(single, Qt::Key_Delete);
                QWidget* question = nullptr;
                ASSERT_TRUE(waitUntil([&] { return (question = confirmOpen()) != nullptr; }));
                ModalRoute* route = ModalRoute::of(question);
                ASSERT_NE(route, nullptr) << "an overlay in the window, not a window of its own";
                if (confirm) {
                    QTest::mouseClick(question->findChild<QWidget*>(QStringLiteral("alertConfirm")), Qt::LeftButton);
                } else {
                    // The click is sent to the overlay itself, close to its top left corner, where
                    // the question does not reach.
                    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
                }
                // The question has to be gone in both cases, and the next round must not find the
                // old one when it looks by name.
                ASSERT_TRUE(waitUntil([&] { return confirmOpen() == nullptr; }));
                if (confirm) {
                    EXPECT_TRUE(waitUntil([&] { return repo->deleted; }));
                } else {
                    tovix::test::pumpEvents(std::chrono::milliseconds(50));
                    EXPECT_FALSE(repo->deleted) << "a tap beside the question deleted the order";
                }
            }
        }
        // After a confirmed deletion the sheet may already have closed, so Escape is sent if it
        // still exists. The wait below accepts either end, deleted or just hidden.
        if (guard) QTest::keyClick(guard, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
        // Deleted before the next round builds its own page, whose sheet is again searched for
        // among the application's windows.
        delete page;
    }
}

}  // namespace
}  // namespace tovix::draft_postpone::test
