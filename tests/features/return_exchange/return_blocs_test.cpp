// The return search and return order controllers against a scripted store: the newest search
// wins, failures show their message, paging and filters, the QR-only lock and the choice.

#include "coro_test.h"
#include "core/network/error/error_model.h"
#include "features/return_exchange/presentation/blocs/order/return_order_bloc.h"
#include "features/return_exchange/presentation/blocs/return_exchange/return_exchange_bloc.h"
#include "return_fakes.h"

#include <gtest/gtest.h>

namespace tovix::return_exchange::test {
namespace {

using tovix::test::waitUntil;

// The count is the total over the pages and is independent of the single order listed. A page of 1
// order with a count of 12 lets a test tell the list's size from maxOrdersCount.
OrdersResponseEntity pageOf(const QString& id, qint64 count) {
    OrderEntity o;
    o.id = id;
    return OrdersResponseEntity{count, {o}};
}

class ReturnSearchBlocTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedReturnRepository> repo = std::make_shared<ScriptedReturnRepository>();
    // Noon on 31 May less 5,184,000 seconds, which is 60 days, gives 1 April. Starting from noon
    // keeps the date the same even if a clock change shifts the local time by an hour. The bloc's
    // initialiser reads this field, so it stays declared above it.
    QDateTime end = QDateTime(QDate(2024, 5, 31), QTime(12, 0));
    std::unique_ptr<ReturnExchangeBloc> bloc =
        std::make_unique<ReturnExchangeBloc>(repo, end.addSecs(-5'184'000), end, QStringLiteral("shop-1"));
    void TearDown() override { bloc->close(); }
};

TEST_F(ReturnSearchBlocTest, AnOlderSlowerSearchNeverOverwritesTheNewerOne) {
    // Neither search is answered yet, so both are open at the same time once the filter has
    // started the second one. The fake keeps a separate answer for each, which allows them to
    // finish in the opposite order.
    bloc->add(GetOrdersEvent{});
    bloc->add(SetFilter{std::nullopt, std::nullopt, QStringLiteral("tx-1"), std::nullopt, std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return repo->searches.size() == 2; }));
    EXPECT_EQ(repo->searches[0].query.startDate, QStringLiteral("2024-04-01"));
    EXPECT_EQ(repo->searches[0].query.endDate, QStringLiteral("2024-05-31"));
    EXPECT_EQ(repo->searches[0].query.shopId, QStringLiteral("shop-1"));
    EXPECT_EQ(repo->searches[1].query.search, QStringLiteral("tx-1"));

    repo->searches[1].answer->complete(pageOf(QStringLiteral("newer"), 1));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrdersStatus == SubmissionStatus::success; }));
    // The older answer carries another id and a count of 7, so a trace of it would show in either
    // the list or the count. Nothing in the state should change, hence a fixed time of pumping and
    // not a wait on a condition.
    repo->searches[0].answer->complete(pageOf(QStringLiteral("older"), 7));
    tovix::test::pumpEvents(std::chrono::milliseconds(30));
    ASSERT_EQ(bloc->state().orders.size(), 1);
    EXPECT_EQ(bloc->state().orders[0].id, QStringLiteral("newer"));
    EXPECT_EQ(bloc->state().maxOrdersCount, 1);
    EXPECT_EQ(bloc->state().orderPrefix, QStringLiteral("TX-"));
}

TEST_F(ReturnSearchBlocTest, AFailedSearchShowsItsMessageAndKeepsTheListAndQuery) {
    bloc->add(GetOrdersEvent{});
    ASSERT_TRUE(waitUntil([&] { return repo->searches.size() == 1; }));
    // The total of 12 differs from the one order listed, so the checks after the failure can tell
    // that both values were kept.
    repo->searches[0].answer->complete(pageOf(QStringLiteral("a"), 12));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrdersStatus == SubmissionStatus::success; }));

    bloc->add(SetFilter{3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return repo->searches.size() == 2; }));
    EXPECT_EQ(repo->searches[1].query.page, 3);
    repo->searches[1].answer->completeError(std::make_exception_ptr(net::DbException(QStringLiteral("search order error: disk I/O"))));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrdersStatus == SubmissionStatus::failure; }));
    EXPECT_FALSE(bloc->state().errorMessage.isEmpty());
    // The list and the total still belong to the last good answer, while page is already the 3
    // that was asked for. After a failure the page number and the rows shown therefore need not
    // match.
    EXPECT_EQ(bloc->state().orders.size(), 1);
    EXPECT_EQ(bloc->state().maxOrdersCount, 12);
    EXPECT_EQ(bloc->state().page, 3);
}

// The searches are left unanswered, since the queries alone are checked. An empty field in
// SetFilter leaves its value as it was: the limit of 20 is given once and is still in force two
// events later. The customer comes without a page, so page 4 goes back to 1, and the last event
// moves to page 2 with c1 still set.
TEST_F(ReturnSearchBlocTest, AChangedFilterGoesBackToPageOneAPageChangeKeepsTheFilter) {
    CustomerEntity ali;
    ali.id = QStringLiteral("c1");
    bloc->add(SetFilter{4, 20, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    bloc->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, ali});
    bloc->add(SetFilter{2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return repo->searches.size() == 3; }));
    EXPECT_EQ(repo->searches[0].query.page, 4);
    EXPECT_EQ(repo->searches[0].query.limit, 20);
    EXPECT_EQ(repo->searches[1].query.page, 1);
    EXPECT_EQ(repo->searches[1].query.customerId, QStringLiteral("c1"));
    EXPECT_EQ(repo->searches[2].query.page, 2);
    EXPECT_EQ(repo->searches[2].query.customerId, QStringLiteral("c1"));
    EXPECT_EQ(repo->searches[2].query.limit, 20);
}

class ReturnOrderBlocTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedReturnRepository> repo = std::make_shared<ScriptedReturnRepository>();
    std::unique_ptr<OrderBloc> bloc = std::make_unique<OrderBloc>(repo);
    // The order must have a detail, as it is dereferenced to add the cashbox id the builder leaves
    // out. The order, the cashbox and the company reach the state separately, so the wait asks for
    // the three of them before a test reads any.
    void load(OrderEntity order) {
        order.orderDetail->cashboxId = QStringLiteral("cb-1");
        repo->order = std::move(order);
        bloc->add(GetOrderEvent{QStringLiteral("o1")});
        bloc->add(GetCompany{QStringLiteral("co-1")});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == SubmissionStatus::success && bloc->state().cashbox && bloc->state().company; }));
    }
    void TearDown() override { bloc->close(); }
};

TEST_F(ReturnOrderBlocTest, ChoosingTogglesALineNeverBeyondWhatIsLeftAndSelectAllSkipsReturnedLines) {
    load(entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 3, 1, 300), entityLine(QStringLiteral("b"), QStringLiteral("p2"), 1, 1, 100),
                      entityLine(QStringLiteral("c"), QStringLiteral("p3"), 2, 0, 200)}));
    EXPECT_FALSE(bloc->state().canReturn());
    // Line "a" has 3 sold and 1 returned, so the 99 asked for is cut to 2. The line's 300 covers
    // the 3 sold, which makes 100 a piece and 200 for the 2 taken.
    bloc->add(SelectItemEvent{QStringLiteral("a"), 99});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().itemSelection.size() == 1; }));
    EXPECT_DOUBLE_EQ(*bloc->state().itemSelection[QStringLiteral("a")].measurementValue, 2);
    EXPECT_DOUBLE_EQ(*bloc->state().itemSelection[QStringLiteral("a")].totalPrice, 200);
    EXPECT_TRUE(bloc->state().canReturn());
    bloc->add(SelectItemEvent{QStringLiteral("b"), 1});  // nothing left on it
    // Choosing a chosen line again drops it. The selection can become empty only if the event for
    // "b" before this one added nothing, so one wait covers both events.
    bloc->add(SelectItemEvent{QStringLiteral("a"), 2});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().itemSelection.isEmpty(); }));

    bloc->add(SelectAllEvent{});
    // The two are "a" and "c", both with 2 left; "b" was returned in full and is passed over.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().itemSelection.size() == 2; }));
    EXPECT_FALSE(bloc->state().itemSelection.contains(QStringLiteral("b")));
    bloc->add(SelectAllEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().itemSelection.isEmpty(); }));
    EXPECT_EQ(bloc->state().cashbox->name, QStringLiteral("Till 1"));
    EXPECT_TRUE(bloc->state().company->financesEnabled);
}

// Line "a" has 2 left of 3 sold for 300; "b" nothing left.
TEST_F(ReturnOrderBlocTest, StepsTakePartOfALineBetweenNoneAndWhatIsLeftAndSelectAllMakesItWhole) {
    load(entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 3, 1, 300), entityLine(QStringLiteral("b"), QStringLiteral("p2"), 1, 1, 100),
                      entityLine(QStringLiteral("c"), QStringLiteral("p3"), 2, 0, 200)}));
    // A line that is not chosen reads as 0, and a chosen line without a quantity reads as -1, so a
    // missing value cannot pass for "none taken".
    const auto taken = [&](const char* id) {
        const auto it = bloc->state().itemSelection.constFind(QString::fromLatin1(id));
        return it == bloc->state().itemSelection.cend() ? 0.0 : it->measurementValue.value_or(-1);
    };
    const struct {
        int step;
        // The quantity of "a" after the step, running from 0 to its limit of 2. A step that should
        // change nothing is true at once, but the next one exposes an overshoot: if the fourth
        // step reached 3, the last would end at 2 and not at 1.
        double expected;
    } steps[] = {{-1, 0}, {1, 1}, {1, 2}, {1, 2}, {-1, 1}};
    for (const auto& s : steps) {
        bloc->add(StepItemEvent{QStringLiteral("a"), s.step});
        EXPECT_TRUE(waitUntil([&] { return taken("a") == s.expected; })) << "step " << s.step << " to " << s.expected << ", at " << taken("a");
    }
    EXPECT_DOUBLE_EQ(*bloc->state().itemSelection[QStringLiteral("a")].totalPrice, 100) << "one piece at a third of the line's total";
    EXPECT_TRUE(bloc->state().canReturn());
    bloc->add(StepItemEvent{QStringLiteral("b"), 1});  // nothing left on it
    bloc->add(StepItemEvent{QStringLiteral("nope"), 1});
    // Neither event has an effect to wait for, so the loop runs for a short while before the
    // selection is read.
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(bloc->state().itemSelection.keys(), QStringList{QStringLiteral("a")});

    // Every line chosen, one of them in part: select-all takes all of each, and only then clears.
    bloc->add(StepItemEvent{QStringLiteral("c"), 1});
    ASSERT_TRUE(waitUntil([&] { return taken("c") == 1; }));
    // Both returnable lines are chosen, but "a" and "c" stand at 1 of 2. A check that merely
    // counted chosen lines would clear the selection here; the quantities have to be compared as
    // well.
    bloc->add(SelectAllEvent{});
    ASSERT_TRUE(waitUntil([&] { return taken("a") == 2 && taken("c") == 2; }));
    bloc->add(SelectAllEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().itemSelection.isEmpty(); }));
    bloc->add(StepItemEvent{QStringLiteral("a"), -1});
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(bloc->state().itemSelection.isEmpty()) << "nothing below none";
}

TEST_F(ReturnOrderBlocTest, AnOrderPaidWhollyByQrOpensWithEveryReturnableLineChosenAndCannotChange) {
    load(entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 3, 1, 300), entityLine(QStringLiteral("b"), QStringLiteral("p2"), 1, 1, 100),
                      entityLine(QStringLiteral("c"), QStringLiteral("p3"), 2, 0, 200)},
                     true));
    // No choosing event was sent, so the selection of "a" and "c" comes from the load itself.
    EXPECT_TRUE(bloc->state().isOnlyFullReturnAllowed());
    EXPECT_EQ(bloc->state().itemSelection.size(), 2);
    EXPECT_TRUE(bloc->state().canReturn());
    // Without the lock each of these events would show: the first would drop "a", select-all would
    // add or clear lines, and the step would lower "a" from 2 to 1. The size and the quantity are
    // checked together because a step alone leaves the size unchanged.
    bloc->add(SelectItemEvent{QStringLiteral("a"), 2});
    bloc->add(SelectAllEvent{});
    bloc->add(StepItemEvent{QStringLiteral("a"), -1});
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(bloc->state().itemSelection.size(), 2);
    EXPECT_DOUBLE_EQ(*bloc->state().itemSelection[QStringLiteral("a")].measurementValue, 2);
}

TEST_F(ReturnOrderBlocTest, AFailedLoadEndsInFailureWithNothingToReturn) {
    repo->failOrder = true;
    bloc->add(GetOrderEvent{QStringLiteral("o1")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == SubmissionStatus::failure; }));
    // The order was never filled in, so the count has to cope with a state that has no loaded
    // order.
    EXPECT_EQ(bloc->state().returnableItemCount(), 0);
    EXPECT_FALSE(bloc->state().canReturn());
}

}  // namespace
}  // namespace tovix::return_exchange::test
