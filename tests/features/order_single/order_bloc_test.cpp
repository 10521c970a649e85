// The order page's controller over a scripted store and queue: the order watch with its stale
// readings dropped, the customer and product-conflict watches, canEdit, and the repairs.

#include "features/order_single/presentation/order_bloc.h"
#include "order_fakes.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::order_single::test {
namespace {

using tovix::test::pumpEvents;
using tovix::test::runTask;
using tovix::test::waitUntil;

// Builds the smallest order the controller accepts here. The number repeats the id, so a test that
// needs a second, different reading of the same order has to change orderNumber. With no product
// ids orderItems still holds an empty list, and a null QString in productIds makes a line that
// names no product.
OrderEntity orderWith(const QString& id, QStringList productIds = {}, std::optional<QString> customerId = std::nullopt) {
    OrderEntity o;
    o.id = id;
    o.orderNumber = id;
    OrderDetailEntity d;
    d.customerId = customerId;
    QList<OrderItemEntity> items;
    for (const auto& p : productIds) {
        OrderItemEntity item;
        item.productId = p;
        items.push_back(item);
    }
    d.orderItems = items;
    o.orderDetail = d;
    return o;
}

// The ids travel as raw JSON, not as a string list, so a test can mix in values that are not ids,
// such as null or the number 7.
ErrorEntity noAccess(Json ids) {
    ErrorEntity e;
    e.message = kNoAccessToShop;
    e.data = std::move(ids);
    return e;
}

class OrderBlocTest : public ::testing::Test {
protected:
    // The debt id generator is pinned to "new-debt", so the command text recorded on a customer
    // change can be compared exactly. Watching starts here, but the fake store sends nothing until
    // deliver() is called, so a test can still set statuses, users and conflicts first.
    void SetUp() override {
        repo = std::make_shared<FakeOrderRepository>();
        sync = std::make_shared<FakeOrderSync>();
        bloc = std::make_unique<OrderBloc>(repo, sync, [] { return QStringLiteral("new-debt"); });
        bloc->watchOrder(QStringLiteral("o1"));
    }
    // Waits for the order and for the conflict check that follows it. The order must differ from
    // the one already in the state, or the wait can end at once on the old state. A failed ASSERT
    // leaves just this helper, and the test body goes on.
    void show(const OrderEntity& o) {
        repo->deliver(o);
        ASSERT_TRUE(waitUntil([&] { return bloc->state().order == o && bloc->state().productConflictsChecked; }));
    }
    std::shared_ptr<FakeOrderRepository> repo;
    std::shared_ptr<FakeOrderSync> sync;
    // Declared after the fakes and so destroyed before them: the subscriptions it was given clear
    // listener fields inside the fakes through a raw pointer.
    std::unique_ptr<OrderBloc> bloc;
};

TEST_F(OrderBlocTest, AnOlderReadingNeverLandsOverANewerOne) {
    auto gate = std::make_shared<async::Completer<void>>();
    // The first reading names the user "slow", whose lookup waits on this gate. That keeps the
    // first reading unfinished while the second one overtakes it.
    repo->userGates.insert(QStringLiteral("slow"), gate);
    auto first = orderWith(QStringLiteral("o1"));
    first.errors = QList<ErrorEntity>{noAccess(Json::array({"slow"}))};
    auto second = orderWith(QStringLiteral("o1"));
    second.orderNumber = QStringLiteral("second");

    repo->deliver(first);
    repo->deliver(second);
    // The second reading has to land while the first is still held; with the gate already open the
    // two would not be out of order.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order == second; }));
    gate->complete();
    // An absence can't be waited for, so the loop runs a fixed 50 ms to give the released first
    // reading its chance to overwrite the second.
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(bloc->state().order.orderNumber, QStringLiteral("second"));
    EXPECT_EQ(bloc->state().getOrderStatus, SubmissionStatus::success);
}

TEST_F(OrderBlocTest, AccessErrorsNameTheirUsersInOrderSkippingWhatIsNotAnId) {
    repo->users.insert(QStringLiteral("u1"), QStringLiteral("Ann"));
    auto o = orderWith(QStringLiteral("o1"));
    // Four entries give two sellers. "u1" is known as Ann, "u2" is a valid id the store has no
    // name for and stays with an empty name, and null and 7 are dropped without leaving a gap.
    o.errors = QList<ErrorEntity>{noAccess(Json::array({"u1", nullptr, "u2", 7}))};
    show(o);
    const auto& sellers = bloc->state().errorSellers;
    ASSERT_EQ(sellers.size(), 2);
    EXPECT_EQ(sellers[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(sellers[1].name, QString());
}

TEST_F(OrderBlocTest, CanEditFollowsTheServerConfirmationOrElseTheOrdersStatus) {
    struct Case {
        std::optional<qint64> confirmed;
        OutboundEntityStatus status;
        bool canEdit;
    };
    // The first row shows the precedence: a confirmation time, here 5, allows editing even though
    // the queue says failed. Without one the status decides, and failed and blockedByConflict
    // forbid editing while sending allows it.
    const Case cases[] = {
        {5, OutboundEntityStatus::failed, true},
        {std::nullopt, OutboundEntityStatus::failed, false},
        {std::nullopt, OutboundEntityStatus::blockedByConflict, false},
        {std::nullopt, OutboundEntityStatus::sending, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Set before the order is delivered, because the fake reports no status change by itself
        // and the controller has to find the value when it handles the order.
        sync->statuses[QStringLiteral("o1")] = c.status;
        auto o = orderWith(QStringLiteral("o1"));
        o.serverConfirmedAtMs = c.confirmed;
        // Rounds two to four would otherwise deliver equal orders, and show() would return on the
        // previous round's state before canEdit was worked out again.
        o.orderNumber = QString::number(++n);
        show(o);
        EXPECT_EQ(bloc->state().canEdit, c.canEdit) << n;
    }
}

TEST_F(OrderBlocTest, TheConflictWatchIsRenewedOnlyWhenItsEntitiesChange) {
    show(orderWith(QStringLiteral("o1"), {QStringLiteral("p1"), QString()}));
    ASSERT_EQ(sync->statusWatches.size(), 1);
    // The line without a product is not watched.
    EXPECT_EQ(sync->statusWatches[0], (QList<WatchedEntity>{{QStringLiteral("o1"), OutboundEntityKind::order},
                                                            {QStringLiteral("p1"), OutboundEntityKind::product}}));
    // The same order and product with another number: a new reading that must be handled, yet one
    // that gives the same list of watched entities.
    auto again = orderWith(QStringLiteral("o1"), {QStringLiteral("p1"), QString()});
    again.orderNumber = QStringLiteral("again");
    show(again);
    EXPECT_EQ(sync->statusWatches.size(), 1);

    // A conflicting product joins the watch; a status change re-reads the conflicts.
    ProductConflictOffer offer;
    offer.productId = QStringLiteral("p9");
    sync->productConflicts = {offer};
    // Taken just before the status change, so the later comparison counts the reads it caused and
    // not those made while the order was shown.
    const int reads = sync->conflictReads;
    sync->statusListener({OutboundEntityStatus::failed});
    // p9 is on none of the order's lines. It reaches the watch through the conflict read, so the
    // second watch can start only after that read has answered, and the test waits for both.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().productConflicts.size() == 1 && sync->statusWatches.size() == 2; }));
    EXPECT_GT(sync->conflictReads, reads);
    EXPECT_TRUE(sync->statusWatches.back().contains(WatchedEntity{QStringLiteral("p9"), OutboundEntityKind::product}));

    sync->productConflicts.clear();
    sync->statusListener({OutboundEntityStatus::synced});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().productConflicts.isEmpty() && bloc->state().productConflictsChecked; }));
}

TEST_F(OrderBlocTest, TheCustomerIsReadOnceWatchedAndAFailedReadLeavesTheLoader) {
    CustomerEntity c;
    c.id = QStringLiteral("c1");
    repo->customers.insert(QStringLiteral("c1"), c);
    show(orderWith(QStringLiteral("o1"), {}, QStringLiteral("c1")));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getCustomerStatus == SubmissionStatus::success; }));
    EXPECT_EQ(bloc->state().customer, c);
    // Another reading with the same customer. The list of customer watches must still hold the
    // single entry for c1 afterwards.
    auto again = orderWith(QStringLiteral("o1"), {}, QStringLiteral("c1"));
    again.orderNumber = QStringLiteral("again");
    show(again);
    EXPECT_EQ(sync->customerWatches, QStringList{QStringLiteral("c1")});

    // Switched on after c1 has been read, so the failure belongs to c2. The page must end in
    // failure with a message and not stay loading.
    repo->customerFails = true;
    auto other = orderWith(QStringLiteral("o1"), {}, QStringLiteral("c2"));
    show(other);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getCustomerStatus == SubmissionStatus::failure; }));
    EXPECT_FALSE(bloc->state().errorMessage.isEmpty());

    // An order without a customer has to clear the one shown before; otherwise the page would go
    // on showing a customer the order no longer names.
    show(orderWith(QStringLiteral("o1")));
    EXPECT_FALSE(bloc->state().customer);
}

TEST_F(OrderBlocTest, ARefusedServerCustomerIsReplacedByTheStoredServerOne) {
    CustomerConflictOffer offer;
    offer.customerId = QStringLiteral("local");
    offer.serverCustomerId = QStringLiteral("server");
    offer.serverCustomerKnown = true;
    // The fake answers this offer for whatever customer is asked about. Just "server" is stored,
    // so reading "local" would find nothing, and the customer that appears must have been looked
    // up by the offer's server id.
    sync->conflict = offer;
    CustomerEntity server;
    server.id = QStringLiteral("server");
    repo->customers.insert(QStringLiteral("server"), server);
    show(orderWith(QStringLiteral("o1"), {}, QStringLiteral("local")));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getCustomerStatus == SubmissionStatus::success; }));
    EXPECT_EQ(bloc->state().customer, server);
    EXPECT_EQ(bloc->state().customerConflict, offer);

    // With the conflict held, removal and acceptance resolve it instead of touching the order.
    bloc->add(RemoveOrderCustomer{});
    bloc->add(AcceptWebCustomer{});
    bloc->add(RetrySync{});
    // Three events make four calls: removal and acceptance resolve the conflict once each, and the
    // retry resolves it and then retries the products as well. The last digit of a resolve call is
    // the numeric value of the chosen resolution.
    ASSERT_TRUE(waitUntil([&] { return sync->calls.size() == 4; }));
    EXPECT_EQ(sync->calls, (QStringList{QStringLiteral("resolve:local:2"), QStringLiteral("resolve:local:1"), QStringLiteral("resolve:local:0"),
                                        QStringLiteral("retryProducts:o1")}));
    // Customer reads go to a list of their own, so an empty calls list means that no command
    // reached the order store.
    EXPECT_TRUE(repo->calls.isEmpty());
}

TEST_F(OrderBlocTest, RetryWithoutConflictsRetriesTheOrderItself) {
    show(orderWith(QStringLiteral("o1")));
    // No customer conflict and no product conflicts are set, so the retry has to fall through to
    // the order's own operations.
    bloc->add(RetrySync{});
    ASSERT_TRUE(waitUntil([&] { return sync->calls.contains(QStringLiteral("retryOrder:o1")); }));
}

TEST_F(OrderBlocTest, ChangingTheCustomerRekeysTheDebtAndRetriesUnlessTheOrderIsGone) {
    auto o = orderWith(QStringLiteral("o1"));
    o.debt = DebtEntity{};
    o.debt->id = QStringLiteral("old");
    show(o);
    CustomerEntity chosen;
    chosen.id = QStringLiteral("c2");
    chosen.firstName = QStringLiteral("Vali");

    bloc->add(ChangeCustomerOrderEvent{chosen});
    // The retry comes after the store has accepted the change, so once it is recorded the store
    // command and the new state can be checked without further waiting.
    ASSERT_TRUE(waitUntil([&] { return sync->calls.contains(QStringLiteral("retryOrder:o1")); }));
    // The parts are order, customer, new debt and old debt. The old id has to go along because the
    // order in the state already carries the new one afterwards.
    EXPECT_TRUE(repo->calls.contains(QStringLiteral("changeCustomer:o1:c2:new-debt:old")));
    EXPECT_EQ(bloc->state().order.debt->id, QStringLiteral("new-debt"));
    EXPECT_EQ(bloc->state().order.orderDetail->customer->name, QStringLiteral("Vali"));
    EXPECT_EQ(bloc->state().deleteOrderStatus, SubmissionStatus::initial);

    sync->calls.clear();
    // The store now answers false, as it would for an order it no longer holds. The command is
    // still recorded, which makes two store calls in all, but the state must stay as it was and no
    // retry may follow.
    repo->orderStored = false;
    const auto before = bloc->state().order;
    bloc->add(ChangeCustomerOrderEvent{chosen});
    ASSERT_TRUE(waitUntil([&] { return repo->calls.size() == 2; }));
    pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(bloc->state().order, before);
    EXPECT_EQ(bloc->state().deleteOrderStatus, SubmissionStatus::initial);
    EXPECT_FALSE(sync->calls.contains(QStringLiteral("retryOrder:o1")));
}

TEST_F(OrderBlocTest, DeletionReportsItsOutcomeAndARefusedRepairItsMessage) {
    show(orderWith(QStringLiteral("o1")));
    bloc->add(DeleteOrder{bloc->state().order});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().deleteOrderStatus == SubmissionStatus::success; }));
    // Puts the outcome back to initial, so the failure awaited below can come from the refused
    // repair alone.
    bloc->add(ChangeStatus{SubmissionStatus::success});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().deleteOrderStatus == SubmissionStatus::initial; }));

    // In the fake this flag makes cancelDelete throw, and the test needs the error's text to
    // arrive in errorMessage.
    repo->failCommands = true;
    bloc->add(CancelDelete{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().deleteOrderStatus == SubmissionStatus::failure; }));
    EXPECT_FALSE(bloc->state().errorMessage.isEmpty());
}

TEST_F(OrderBlocTest, TheDebtCheckCountsPaymentsOrTransactionsAndAFailedReadAsNone) {
    // One of the two counts being nonzero is enough: {0, 1} means the debt has been paid on, {0,
    // 0} means it has not.
    repo->debtDetails = {0, 1};
    EXPECT_TRUE(runTask(bloc->isDebtHasPayment(QStringLiteral("d1"))));
    repo->debtDetails = {0, 0};
    EXPECT_FALSE(runTask(bloc->isDebtHasPayment(QStringLiteral("d1"))));
    repo->debtFails = true;
    EXPECT_FALSE(runTask(bloc->isDebtHasPayment(QStringLiteral("d1"))));
}

}  // namespace
}  // namespace tovix::order_single::test
