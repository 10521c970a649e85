// The return search and the parked-orders store on a real database file: the search's days,
// shop and paging in the statement, one order with what its paid returns took back, the
// park-status refresh, the coalescing change stream and page-only reads.

#include "../sync_engine/outbound_fixture.h"
#include "core/database_sqlite/session.h"
#include "features/draft_postpone/data/data_source/coalesced_reads.h"
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"
#include "features/draft_postpone/data/repositories/draft_postpone_repository_impl.h"
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"
#include "features/return_exchange/data/repositories/return_exchange_repository_impl.h"
#include "features/return_exchange/presentation/blocs/order/return_order_bloc.h"

#include <gtest/gtest.h>

namespace tovix::return_exchange::test {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// Both clients are built on the same OrderDao and ProductDao, so a test can write through one path
// and read or watch through another against a single database.
class ReturnStoresTest : public tovix::test::OutboundDbTest {
protected:
    // The base SetUp has to run first, because the lines after it dereference db to build the
    // DAOs.
    void SetUp() override {
        OutboundDbTest::SetUp();
        sharedOrders = std::make_shared<OrderDao>(*db);
        sharedProducts = std::make_shared<ProductDao>(*db);
        ReturnExchangeDbClient::Deps deps;
        deps.db = db;
        deps.orders = sharedOrders;
        deps.products = sharedProducts;
        returns = std::make_shared<ReturnExchangeRepositoryImpl>(std::make_shared<ReturnExchangeDbClient>(deps));
        draft_postpone::DraftPostponeDbClient::Deps parked;
        parked.orders = sharedOrders;
        parked.products = sharedProducts;
        parked.customers = std::make_shared<CustomerDao>(*db);
        // The clocks are lambdas that read the fixture's fields when called, so a test may move
        // nowUtc or shopNow after SetUp. They hold a bare this, which ties the client's life to
        // the fixture's.
        parked.nowUtc = [this] { return nowUtc; };
        parked.shopNow = [this] { return shopNow; };
        parkedClient = std::make_shared<draft_postpone::DraftPostponeDbClient>(parked);
    }
    // Everything built on db is let go before the base fixture tears down, the clients ahead of
    // the DAOs they were given.
    void TearDown() override {
        returns.reset();
        parkedClient.reset();
        sharedOrders.reset();
        sharedProducts.reset();
        OutboundDbTest::TearDown();
    }
    // Seeds all the orders in one transaction. The lambda takes the list by value, so the body
    // owns its rows whenever the transaction runs it.
    void put(const QList<OrderSnapshot>& list) {
        auto body = [list](sql::Session& s) { OrderDao::putAll(s, list); };
        runTask(db->transaction(std::move(body)));
    }
    // The time goes in as plain text and is not checked, which lets a test pass an unreadable date
    // such as "unknown". The line id is derived from the order id, so lines of different orders do
    // not collide.
    static OrderSnapshot sold(const QString& id, const QString& createdAt, const QString& shop = QStringLiteral("shop-1")) {
        auto o = tovix::test::order(id, {tovix::test::line(id + QStringLiteral("-l"), QStringLiteral("p1"), 3, 100)});
        o.createdAt = createdAt;
        o.displaySoldAt = createdAt;
        o.orderDetail->shopId = shop;
        return o;
    }
    static OrderSnapshot parked(const QString& id, const QString& futureTime, bool paid, const QString& status) {
        auto o = tovix::test::order(id, {tovix::test::line(id + QStringLiteral("-l"), QStringLiteral("p1"))});
        o.isPaid = paid;
        o.futureTime = futureTime;
        o.parkStatus = status;
        return o;
    }
    QStringList idsOf(const QList<OrderEntity>& orders) {
        QStringList out;
        // An order without an id becomes an empty string instead of being skipped, so a comparison
        // with the expected ids still shows that it was there.
        for (const auto& o : orders) out << o.id.value_or(QString());
        return out;
    }

    std::shared_ptr<OrderDao> sharedOrders;
    std::shared_ptr<ProductDao> sharedProducts;
    std::shared_ptr<ReturnExchangeRepositoryImpl> returns;
    std::shared_ptr<draft_postpone::DraftPostponeDbClient> parkedClient;
    // The two clocks read five hours apart on purpose: 07:00 in UTC against 12:00 on the shop's
    // wall. A time compared with the wrong clock then gives a different status, as with 11:59:59,
    // which is past for the shop but still ahead of 07:00.
    QDateTime nowUtc = QDateTime(QDate(2024, 5, 10), QTime(7, 0), Qt::UTC);
    QDateTime shopNow = QDateTime(QDate(2024, 5, 10), QTime(12, 0));
};

TEST_F(ReturnStoresTest, TheSearchKeepsBothEndDaysTheShopAndPagesOnlyWhatIsLeft) {
    // The dated orders sit on the edges of May: one second before it, its first second, its last
    // minute and the first second of June. An order whose date does not read is expected to stay
    // in the results, ahead of the dated ones.
    put({sold(QStringLiteral("before"), QStringLiteral("2024-04-30 23:59:59")), sold(QStringLiteral("first"), QStringLiteral("2024-05-01 00:00:00")),
         sold(QStringLiteral("last"), QStringLiteral("2024-05-31 23:59:00")), sold(QStringLiteral("after"), QStringLiteral("2024-06-01 00:00:00")),
         sold(QStringLiteral("other-shop"), QStringLiteral("2024-05-15 10:00:00"), QStringLiteral("shop-2")),
         sold(QStringLiteral("no-date"), QStringLiteral("unknown"))});
    struct Case {
        const char* name;
        int page;
        int limit;
        std::optional<QString> shop;
        // The number of orders that match the filters, whatever the page; ids holds just the
        // page's share.
        qint64 count;
        QStringList ids;
    };
    // Shop-1 has three matches. With a limit of 2, page 2 skips two and leaves "first"; page 5
    // skips eight and comes back empty, yet the count is still 3.
    const QList<Case> cases = {
        {"every shop, one page", 1, 10, std::nullopt, 4, {QStringLiteral("no-date"), QStringLiteral("last"), QStringLiteral("other-shop"), QStringLiteral("first")}},
        {"one shop", 1, 10, QStringLiteral("shop-1"), 3, {QStringLiteral("no-date"), QStringLiteral("last"), QStringLiteral("first")}},
        {"second page of two", 2, 2, QStringLiteral("shop-1"), 3, {QStringLiteral("first")}},
        {"a page past the last is empty with the count", 5, 2, QStringLiteral("shop-1"), 3, {}},
    };
    for (const auto& c : cases) {
        ReturnSearchQuery q;
        q.page = c.page;
        q.limit = c.limit;
        // The bounds are bare days and both count in full: the order sold on the 31st at 23:59 has
        // to be found, so the end must not be taken as that day's midnight.
        q.startDate = QStringLiteral("2024-05-01");
        q.endDate = QStringLiteral("2024-05-31");
        q.shopId = c.shop;
        const auto page = runTask(returns->getOrders(q));
        EXPECT_EQ(page.count, c.count) << c.name;
        EXPECT_EQ(idsOf(page.orders), c.ids) << c.name;
    }
}

// A receipt number is also part of later numbers: the order that bears it exactly leads, in
// either keyboard layout, and the rest keep newest first.
TEST_F(ReturnStoresTest, TheOrderWhoseNumberIsTheSearchTextLeadsTheNewerOnesThatContainIt) {
    QList<OrderSnapshot> orders;
    // The days rise with the numbers, so s-1 is the oldest. Sorting by date alone would put it
    // last, which is what makes its place at the top meaningful.
    for (const auto& [id, day] : {std::pair{"s-1", 1}, std::pair{"s-10", 2}, std::pair{"s-11", 3}, std::pair{"s-12", 4}}) {
        auto o = sold(QString::fromLatin1(id), QStringLiteral("2024-05-%1 10:00:00").arg(day, 2, 10, QLatin1Char('0')));
        // The number is stored in upper case while the id stays in lower case; the last case below
        // searches in lower case.
        o.orderNumber = QString::fromLatin1(id).toUpper();
        orders << o;
    }
    put(orders);
    struct Case {
        const char* name;
        QString search;
        int limit;
        qint64 count;
        QStringList ids;
    };
    // "S-1" is part of all four numbers, so the count is 4; the page of two is s-1 as the exact
    // match, then s-12 as the newest of the rest. "S-" equals no number, so plain newest first
    // gives s-12 and s-11. "Ы" shares a key with S on the Russian layout.
    const QList<Case> cases = {
        {"typed as printed", QStringLiteral("S-1"), 2, 4, {QStringLiteral("s-1"), QStringLiteral("s-12")}},
        {"in the Cyrillic layout", QStringLiteral("Ы-1"), 2, 4, {QStringLiteral("s-1"), QStringLiteral("s-12")}},
        {"no exact number: newest first", QStringLiteral("S-"), 2, 4, {QStringLiteral("s-12"), QStringLiteral("s-11")}},
        {"an exact longer number", QStringLiteral("s-11"), 10, 1, {QStringLiteral("s-11")}},
    };
    for (const auto& c : cases) {
        ReturnSearchQuery q;
        q.limit = c.limit;
        q.search = c.search;
        q.startDate = QStringLiteral("2024-05-01");
        q.endDate = QStringLiteral("2024-05-31");
        const auto page = runTask(returns->getOrders(q));
        EXPECT_EQ(page.count, c.count) << c.name;
        EXPECT_EQ(idsOf(page.orders), c.ids) << c.name;
    }
}

// The server's copy of a return carries no paid flag and counts as the returns made here do.
TEST_F(ReturnStoresTest, AnOrderShowsWhatItsReturnsHereAndOnTheServerTookBackButNotDeletedOrUnpaidOnes) {
    // Two lines with the same product and price, two pieces each, so a returned quantity has to be
    // spread over them and not booked twice or all on one line.
    auto sale = tovix::test::order(QStringLiteral("sale"), {tovix::test::line(QStringLiteral("a"), QStringLiteral("p1"), 2, 100),
                                                            tovix::test::line(QStringLiteral("b"), QStringLiteral("p1"), 2, 100)});
    // The paid flag has three states here: true and absent both count as a return made, while an
    // explicit false does not. Treating absent as false would lose the server's 0.5.
    auto returnOf = [](const QString& id, double qty, std::optional<bool> paid, bool deleted) {
        auto line = tovix::test::line(id + QStringLiteral("-l"), QStringLiteral("p1"), 0, 100);
        line.returnedMeasurementValue = qty;
        auto r = tovix::test::order(id, {line});
        r.orderType = QStringLiteral("RETURN");
        r.parentId = QStringLiteral("sale");
        r.isPaid = paid;
        r.deleted = deleted;
        return r;
    };
    // Only r1 with 2 and "server" with 0.5 count, 2.5 in all. The first line takes its full 2 and
    // the second gets the remaining 0.5; r2 is unpaid and r3 is deleted.
    put({sale, returnOf(QStringLiteral("r1"), 2, true, false), returnOf(QStringLiteral("r2"), 1, false, false),
         returnOf(QStringLiteral("r3"), 1, true, true), returnOf(QStringLiteral("server"), 0.5, std::nullopt, false)});
    const OrderEntity order = runTask(returns->getOrder(QStringLiteral("sale")));
    ASSERT_TRUE(order.orderDetail && order.orderDetail->orderItems);
    // The fallback of -1 keeps a missing value from passing as a real quantity.
    EXPECT_DOUBLE_EQ(order.orderDetail->orderItems->at(0).returnedMeasurementValue.value_or(-1), 2);
    EXPECT_DOUBLE_EQ(order.orderDetail->orderItems->at(1).returnedMeasurementValue.value_or(-1), 0.5);
    // An unknown id gives an order without an id, not an exception, so callers have to look at the
    // id.
    EXPECT_FALSE(runTask(returns->getOrder(QStringLiteral("missing"))).id.has_value());
}

// The stored order reaches the return sheet with its line's product copy whole (the unit, the
// kind, the catalogue's classifier code the fiscal refund needs) and its payment's type, so an
// order paid wholly by QR opens locked into a full return.
TEST_F(ReturnStoresTest, AnOrderOpenedForReturnKeepsItsLineProductAndPaymentTypeForTheSale) {
    auto l = tovix::test::line(QStringLiteral("a"), QStringLiteral("p1"), 2, 100);
    OrderProductRecord copy;
    copy.id = QStringLiteral("p1");
    copy.name = QStringLiteral("Tea");
    copy.baseName = QStringLiteral("Tea base");
    copy.barcode = QStringLiteral("4780000000014");
    copy.productTypeId = QStringLiteral("type-product");
    copy.measurementUnit = OrderMeasurementUnitRecord{QStringLiteral("u1"), QStringLiteral("Piece"), std::nullopt, QStringLiteral("pcs"), QStringLiteral("1"), true};
    l.product = copy;
    auto sale = tovix::test::order(QStringLiteral("sale"), {l});
    OrderPaymentRecord qr;
    qr.id = QStringLiteral("pay-1");
    // Equal to the line's 2 × 100, so this one payment covers the whole order.
    qr.paidAmount = 200;
    qr.companyPaymentType = OrderCompanyPaymentTypeRecord{};
    qr.companyPaymentType->paymentTypeId = QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645");
    sale.orderDetail->orderPayments = QList<OrderPaymentRecord>{qr};
    put({sale});
    // The product copy on the order line has no custom fields set. They are stored on the
    // catalogue card alone, so finding them on the chosen line shows that the read joined the two
    // by product id.
    ProductSnapshot card;
    card.product.id = QStringLiteral("p1");
    card.product.companyId = QStringLiteral("co-1");
    card.product.name = QStringLiteral("Tea");
    // The code is text and starts with a zero, which any trip through a number would drop.
    card.customFields = {{QStringLiteral("p1"), QStringLiteral("cf-1"), QStringLiteral("Classifier"), QStringLiteral("CLASS_CODE"), QStringLiteral("01234567890123456"), false}};
    runTask(db->transaction([card](sql::Session& s) { ProductDao::put(s, card); }));

    OrderBloc bloc(returns);
    bloc.add(GetOrderEvent{QStringLiteral("sale")});
    // The event is handled asynchronously, so the state is worth reading only once the status
    // turns to success.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrderStatus == SubmissionStatus::success; }));
    EXPECT_TRUE(bloc.state().isOnlyFullReturnAllowed()) << "the payment's type survives the read";
    // No selection event was sent, so the chosen line comes from opening the order. The size is
    // asserted first because first() needs a non-empty selection.
    ASSERT_EQ(bloc.state().itemSelection.size(), 1) << "the QR order opens with its line chosen";
    const OrderItemEntity chosen = bloc.state().itemSelection.first();
    ASSERT_TRUE(chosen.product);
    EXPECT_EQ(chosen.product->baseName, QStringLiteral("Tea base"));
    EXPECT_EQ(chosen.product->productTypeId, QStringLiteral("type-product"));
    ASSERT_TRUE(chosen.product->measurementUnit);
    EXPECT_EQ(chosen.product->measurementUnit->shortName, QStringLiteral("pcs"));
    ASSERT_TRUE(chosen.product->customFields);
    ASSERT_EQ(chosen.product->customFields->size(), 1);
    EXPECT_EQ(chosen.product->customFields->first().customFieldSystemName, QStringLiteral("CLASS_CODE"));
    EXPECT_EQ(chosen.product->customFields->first().customFieldValue, QStringLiteral("01234567890123456"));
    bloc.close();
}

TEST_F(ReturnStoresTest, TheParkStatusRefreshWritesOnlyWhatChangedAndKeepsATimeThatDoesNotRead) {
    // One order per rule: paid wins even over a time that has passed; a time without a zone is
    // held against the shop clock, one ending in Z against UTC; a future time turns "expired" back
    // to "active"; an unreadable time leaves the status alone; "same" is already right.
    put({parked(QStringLiteral("paid"), QStringLiteral("2024-05-09 10:00:00"), true, QStringLiteral("active")),
         parked(QStringLiteral("past-shop"), QStringLiteral("2024-05-10 11:59:59"), false, QStringLiteral("active")),
         parked(QStringLiteral("future-shop"), QStringLiteral("2024-05-10 12:00:01"), false, QStringLiteral("expired")),
         parked(QStringLiteral("past-utc"), QStringLiteral("2024-05-10T06:59:59Z"), false, QStringLiteral("active")),
         parked(QStringLiteral("unreadable"), QStringLiteral("someday"), false, QStringLiteral("active")),
         parked(QStringLiteral("same"), QStringLiteral("2024-06-01 10:00:00"), false, QStringLiteral("active"))});
    // The status of "same" would look identical after a needless rewrite, so its revision is what
    // shows that the row was not touched.
    const qint64 revisionBefore = runTask(sharedOrders->get(QStringLiteral("same")))->localRevision;
    int writes = 0;
    // Listening starts after the seeding, so the counter covers the refresh and not the put above.
    auto watching = sharedOrders->watchChanges().listen([&](const QSet<QString>&) { ++writes; });
    runTask(parkedClient->changeParkStatuses());
    auto statusOf = [&](const char* id) { return runTask(sharedOrders->get(QString::fromLatin1(id)))->parkStatus.value_or(QString()); };
    EXPECT_EQ(statusOf("paid"), QStringLiteral("completed"));
    EXPECT_EQ(statusOf("past-shop"), QStringLiteral("expired"));
    EXPECT_EQ(statusOf("future-shop"), QStringLiteral("active"));
    EXPECT_EQ(statusOf("past-utc"), QStringLiteral("expired"));
    EXPECT_EQ(statusOf("unreadable"), QStringLiteral("active"));
    EXPECT_EQ(runTask(sharedOrders->get(QStringLiteral("same")))->localRevision, revisionBefore);
    EXPECT_EQ(writes, 1) << "the four changed statuses land in one write";
    // With the clocks unmoved every status is already settled, so a second refresh must write
    // nothing and wake no listener.
    writes = 0;
    runTask(parkedClient->changeParkStatuses());
    EXPECT_EQ(writes, 0);
}

TEST(CoalescedReads, ABurstOfChangesDuringAReadCostsExactlyOneMoreRead) {
    std::function<void(const QSet<QString>&)> fire;
    // A hand-driven stream: listening stores the handler in fire, and cancelling clears it.
    // Calling fire without a live subscription would call an empty function.
    Stream<QSet<QString>> changes([&](StreamHandlers<QSet<QString>> h) {
        fire = h.onValue;
        return Subscription([&] { fire = nullptr; });
    });
    QList<std::shared_ptr<async::Completer<int>>> pending;
    // Each read records its gate and then waits on it, so pending.size() counts the reads started
    // and the test decides when each one ends.
    std::function<QCoro::Task<int>()> read = [&]() -> QCoro::Task<int> {
        auto gate = std::make_shared<async::Completer<int>>();
        pending.push_back(gate);
        co_return co_await gate->wait();
    };
    QList<int> seen;
    auto sub = draft_postpone::readAfterChanges<int>(changes, read).listen([&](const int& v) { seen.push_back(v); });
    // Gives a read that starts too early the time to show itself.
    tovix::test::pumpEvents(std::chrono::milliseconds(10));
    EXPECT_TRUE(pending.isEmpty()) << "nothing is read before the first change";
    fire({QStringLiteral("orders")});
    // Nothing is pumped between the change and this check, so the first read has to start within
    // the fire call itself.
    ASSERT_EQ(pending.size(), 1);
    // Three changes arrive while read one is still open. They must not start reads beside it, but
    // be remembered as a single read to follow.
    for (int i = 0; i < 3; ++i) fire({QStringLiteral("order_items")});
    EXPECT_EQ(pending.size(), 1);
    pending[0]->complete(1);
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 2; }));
    pending[1]->complete(2);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // A surplus third read would start late, so the loop runs a little longer before the count is
    // checked: four changes, two reads.
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(pending.size(), 2);
    EXPECT_EQ(seen, (QList<int>{1, 2}));
}

TEST_F(ReturnStoresTest, TheFollowedOrdersAreOnlyThoseOfThePageShown) {
    put({parked(QStringLiteral("p1"), QStringLiteral("2024-06-01 10:00:00"), false, QStringLiteral("active")),
         parked(QStringLiteral("p2"), QStringLiteral("2024-06-01 10:00:00"), false, QStringLiteral("active"))});
    draft_postpone::DraftPostponeRepositoryImpl repository(parkedClient);
    QList<QStringList> reads;
    // The callback supplies the ids of the page on screen, here p1 alone.
    auto sub = repository.watchOrders([] { return QStringList{QStringLiteral("p1")}; }).listen([&](const QList<OrderEntity>& orders) {
        reads.push_back(idsOf(orders));
    });
    // The change is made to p2, which is not on the page. It may set off a read, but p2 must not
    // appear in what that read returns.
    auto o = parked(QStringLiteral("p2"), QStringLiteral("2024-06-01 10:00:00"), false, QStringLiteral("active"));
    o.orderDetail->comment = QStringLiteral("changed");
    runTask(sharedOrders->addUpdate(o));
    ASSERT_TRUE(waitUntil([&] { return !reads.isEmpty(); }));
    EXPECT_EQ(reads.back(), QStringList{QStringLiteral("p1")});
}

TEST_F(ReturnStoresTest, TheParkedListFailsLoudlyWhenTheStoreFails) {
    put({parked(QStringLiteral("p1"), QStringLiteral("2024-06-01 10:00:00"), false, QStringLiteral("active")),
         parked(QStringLiteral("p2"), QStringLiteral("2024-06-01 10:00:00"), false, QStringLiteral("active"))});
    draft_postpone::DraftPostponeQuery q;
    q.drafts = false;
    // Two orders match, and page 3 with a limit of 1 skips both: an empty page that still reports
    // the count of 2, and no error.
    q.page = 3;
    q.limit = 1;
    const auto empty = runTask(parkedClient->getOrders(q));
    EXPECT_EQ(empty.count, 2);
    EXPECT_TRUE(empty.orders.isEmpty());
    // Dropping the lines' table makes the store fail for real, while the orders themselves stay in
    // place.
    runTask(db->run([](sql::Session& s) { s.exec("DROP TABLE order_items"); }));
    // Back to a page that has an order on it, so its lines are needed. The failure has to reach
    // the caller, since an empty list would look the same as having nothing parked.
    q.page = 1;
    EXPECT_ANY_THROW(runTask(parkedClient->getOrders(q)));
}

}  // namespace
}  // namespace tovix::return_exchange::test
