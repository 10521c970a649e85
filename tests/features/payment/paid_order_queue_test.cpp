// The paid-order write through the outbound intents against a real database file: the paid
// order lands with its order-create operation (and the fiscal-log upload of a fiscalised order)
// or, when any later step of the write fails, with neither; and the stock it took stays off
// through the server's pages until the server counts the order.

#include "app/di/outbound_payment_gateway.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/sale_store_fixture.h"
#include "payment_fakes.h"

#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_stock_adjuster.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_stock_holds.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/error/error_model.h"
#include "features/sync_engine/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/data/mappers/offline_order_request.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::payment::test {
namespace {

using tovix::test::runTask;
namespace Keys = OutboundDeduplicationKeys;

// A product's stock row in the shop: on hand, held for parked sales, and the two together.
struct Figures {
    double active, inactive, total;
    bool operator==(const Figures&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Figures& f) {
        return os << "on hand " << f.active << ", held " << f.inactive << ", whole " << f.total;
    }
};

class PaidOrderQueueTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        auto factory = std::make_shared<OutboundIntentFactory>([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC); },
                                                               [this] { return QStringLiteral("op-%1").arg(++ids); });
        OutboundSessionValues session;
        session.deviceId = [] { return QStringLiteral("dev-1"); };
        payments = std::make_shared<MakePaymentDbClient>(db, storage, std::make_shared<app::OutboundPaymentIntentGateway>(factory, session), clock);
    }
    void TearDown() override {
        payments.reset();
        SaleStoreTest::TearDown();
    }
    std::optional<OutboundOperationRecord> queued(const QString& key) {
        auto body = [key](sql::Session& s) { return OutboundOperationDao::getByDeduplicationKey(s, key); };
        return runTask(db->run(std::move(body)));
    }
    MakePaymentRequest paidInCash(const QString& orderId, double amount) {
        MakePaymentRequest r;
        r.orderId = orderId;
        r.orderType = QStringLiteral("SALE");
        r.payments.put(cash(), amount);
        return r;
    }

    // The server's copy of a product with its stock in the shop, as a delta page brings it.
    static ProductSnapshot onServer(const QString& id, double active) { return stocked(id, 100, active); }
    void serverPage(QList<ProductSnapshot> page, qint64 askedAtMs) { ASSERT_TRUE(runTask(ProductDao(*db).addBulk(std::move(page), askedAtMs))); }
    double stockOf(const QString& id) {
        const auto p = product(id);
        return p && !p->shopStocks.isEmpty() ? p->shopStocks.front().totalActiveMeasurementValue.value_or(0) : -1;
    }
    // A server page's product whose stock is all on hand, as the server counts it.
    static ProductSnapshot whole(const QString& id, double onHand) {
        auto p = onServer(id, onHand);
        p.shopStocks.front().totalMeasurementValue = onHand;
        return p;
    }
    Figures figures(const QString& id) {
        const auto p = product(id);
        if (!p || p->shopStocks.isEmpty()) return Figures{-1, -1, -1};
        const auto& row = p->shopStocks.front();
        EXPECT_EQ(sale::SaleHelpers::parseFromProduct(*p, sale::test::kShop).totalActiveMeasurementValue, row.totalActiveMeasurementValue);
        return Figures{row.totalActiveMeasurementValue.value_or(0), row.totalInactiveMeasurementValue.value_or(0), row.totalMeasurementValue.value_or(0)};
    }
    // The upload's verdict as the outbound engine records it.
    void settle(const QString& orderId, OutboundOperationStatus status, qint64 atMs) {
        auto body = [orderId, status, atMs](sql::Session& s) {
            auto r = OutboundOperationDao::getByDeduplicationKey(s, Keys::orderCreate(orderId));
            ASSERT_TRUE(r);
            r->status = status;
            r->completedAtMs = atMs;
            OutboundOperationDao::saveAll(s, {*r});
        };
        runTask(db->transaction(std::move(body)));
    }
    qint64 holds() {
        auto body = [](sql::Session& s) {
            auto stmt = s.prepare("SELECT count(*) FROM product_stock_holds");
            stmt->step();
            return stmt->int64(0);
        };
        return runTask(db->run(std::move(body)));
    }

    std::shared_ptr<MakePaymentDbClient> payments;
    int ids = 0;
};

TEST_F(PaidOrderQueueTest, APaidOrderIsQueuedWithItsFiscalLogInTheSameWrite) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    write(openOrder(QStringLiteral("plain"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 2)}));
    write(openOrder(QStringLiteral("fiscal"), {line(QStringLiteral("l2"), QStringLiteral("p1"), 100, 1)}));

    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("plain"), 200))));
    auto fiscal = paidInCash(QStringLiteral("fiscal"), 100);
    fiscal.eposInfo = EposInfoEntity{QStringLiteral("https://qr/1"), QStringLiteral("FS1"), QStringLiteral("T1"), QStringLiteral("7"),
                                     QStringLiteral("2026-03-01 10:00:00")};
    ASSERT_TRUE(runTask(payments->makePayment(fiscal)));

    const auto plain = queued(Keys::orderCreate(QStringLiteral("plain")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind, OutboundOperationKind::orderCreate);
    EXPECT_EQ(plain->companyId, QStringLiteral("c1"));
    EXPECT_EQ(plain->deviceId, QStringLiteral("dev-1"));
    EXPECT_EQ(plain->status, OutboundOperationStatus::pending);
    EXPECT_EQ(plain->flags.skipOfd, true);
    EXPECT_FALSE(queued(Keys::eposLogUpload(QStringLiteral("plain"))));

    const auto create = queued(Keys::orderCreate(QStringLiteral("fiscal")));
    const auto log = queued(Keys::eposLogUpload(QStringLiteral("fiscal")));
    ASSERT_TRUE(create);
    ASSERT_TRUE(log);
    EXPECT_EQ(create->flags.skipOfd, false);
    const bool createWaitsForLog = std::any_of(create->dependencies.begin(), create->dependencies.end(),
                                               [&](const OutboundDependencyRecord& d) { return d.asOperation() && d.asOperation()->operationId == log->operationId; });
    EXPECT_TRUE(createWaitsForLog);

    EXPECT_EQ(read(QStringLiteral("plain"))->isPaid, true);
    EXPECT_EQ(read(QStringLiteral("plain"))->createdOffline, true);
    // A second payment of the paid order queues nothing more.
    EXPECT_FALSE(runTask(payments->makePayment(paidInCash(QStringLiteral("plain"), 200))));
    EXPECT_EQ(queued(Keys::orderCreate(QStringLiteral("plain")))->operationId, plain->operationId);
}

TEST_F(PaidOrderQueueTest, AFailedStockWriteQueuesNothing) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    write(openOrder(QStringLiteral("o1"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 2)}));
    auto trigger = [](sql::Session& s) {
        s.exec("CREATE TRIGGER fail_stock BEFORE INSERT ON product_shop_stocks BEGIN SELECT RAISE(ABORT, 'disk'); END; "
               "CREATE TRIGGER fail_stock_update BEFORE UPDATE ON product_shop_stocks BEGIN SELECT RAISE(ABORT, 'disk'); END");
    };
    runTask(db->run(std::move(trigger)));

    EXPECT_THROW(runTask(payments->makePayment(paidInCash(QStringLiteral("o1"), 200))), net::DbException);
    EXPECT_FALSE(queued(Keys::orderCreate(QStringLiteral("o1"))));
    EXPECT_NE(read(QStringLiteral("o1"))->isPaid, true);
}

// Two tills sell the same products in turns: a page the server built before it counted this
// till's sale shows the other till's sale and not this one's.
TEST_F(PaidOrderQueueTest, AServerPageThatDoesNotCountThisTillsSaleLeavesItTaken) {
    putProduct(stocked(QStringLiteral("p1"), 100, 63));
    putProduct(stocked(QStringLiteral("p2"), 100, 93));
    write(openOrder(QStringLiteral("o1"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 1), line(QStringLiteral("l2"), QStringLiteral("p2"), 100, 1)}));
    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("o1"), 200))));
    ASSERT_EQ(stockOf(QStringLiteral("p1")), 62);

    // Unsent: the other till sold 2 of p1, the server knows nothing of this sale.
    serverPage({onServer(QStringLiteral("p1"), 61), onServer(QStringLiteral("p2"), 93)}, 1000);
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 60);
    EXPECT_EQ(stockOf(QStringLiteral("p2")), 92);

    // Acknowledged at 2000: a page asked for before then may still lack it.
    settle(QStringLiteral("o1"), OutboundOperationStatus::succeeded, 2000);
    serverPage({onServer(QStringLiteral("p1"), 61), onServer(QStringLiteral("p2"), 93)}, 1500);
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 60);
    EXPECT_EQ(stockOf(QStringLiteral("p2")), 92);

    // Asked for after it: the server's figures count the sale, and it is not taken twice.
    for (qint64 asked : {2500, 3000}) {
        serverPage({onServer(QStringLiteral("p1"), 60), onServer(QStringLiteral("p2"), 92)}, asked);
        EXPECT_EQ(stockOf(QStringLiteral("p1")), 60) << asked;
        EXPECT_EQ(stockOf(QStringLiteral("p2")), 92) << asked;
    }
    EXPECT_EQ(holds(), 0);
}

// A return gives its goods back at once, and keeps them given back over pages that lack it; an
// upload that will never be made (cancelled) holds nothing.
TEST_F(PaidOrderQueueTest, AReturnStaysGivenBackUntilTheServerCountsItAndACancelledUploadHoldsNothing) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    OrderItemRecord back = line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 0);
    back.returnedMeasurementValue = 2;
    OrderSnapshot ret = openOrder(QStringLiteral("r1"), {back});
    ret.orderType = QStringLiteral("RETURN");
    write(ret);
    MakePaymentRequest request = paidInCash(QStringLiteral("r1"), 200);
    request.orderType = QStringLiteral("RETURN");
    request.isReturn = true;
    ASSERT_TRUE(runTask(payments->makePayment(request)));
    ASSERT_EQ(stockOf(QStringLiteral("p1")), 12);

    serverPage({onServer(QStringLiteral("p1"), 9)}, 1000);
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 11);

    settle(QStringLiteral("r1"), OutboundOperationStatus::cancelled, 2000);
    serverPage({onServer(QStringLiteral("p1"), 9)}, 1000);
    EXPECT_EQ(stockOf(QStringLiteral("p1")), 9);
    EXPECT_EQ(holds(), 0);
}

// The QR payment's precheck has the server take an unpaid copy of the sale, which its stock
// counts: over its pages the till keeps what it has until the sale is paid (one move, whether the
// page counts the copy or the paid upload) or the copy is withdrawn.
TEST_F(PaidOrderQueueTest, AnOrderTheServerTookForItsQrPrecheckMovesTheStockOnceAndOnlyWhenPaid) {
    const QString milk = QStringLiteral("milk");
    // The copy is the order as it is stored when it goes.
    const auto registered = [&](const QString& orderId) { runTask(payments->serverCopyRegistered(*read(orderId))); };
    const auto withdrawn = [&](const QString& orderId) {
        runTask(db->transaction([orderId](sql::Session& s) { stock_holds::serverCopyWithdrawn(s, orderId); }));
    };
    putProduct(stocked(milk, 100, 96));

    // A mere invoice: the server counts the copy, the till does not move.
    write(openOrder(QStringLiteral("qr"), {line(QStringLiteral("l1"), milk, 100, 1)}));
    registered(QStringLiteral("qr"));
    serverPage({onServer(milk, 95)}, 1000);
    EXPECT_EQ(stockOf(milk), 96) << "an invoice moves no stock";
    // Prechecked again after a change, the server's copy takes the other's place.
    write(openOrder(QStringLiteral("qr"), {line(QStringLiteral("l1"), milk, 100, 2)}));
    registered(QStringLiteral("qr"));
    serverPage({onServer(milk, 94)}, 1100);
    EXPECT_EQ(stockOf(milk), 96);

    // Paid: one move, over a page that counts the copy and over one that counts the upload.
    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("qr"), 200))));
    EXPECT_EQ(stockOf(milk), 94);
    serverPage({onServer(milk, 94)}, 1200);
    EXPECT_EQ(stockOf(milk), 94) << "the page counts the registered copy, which is this sale";
    withdrawn(QStringLiteral("qr"));
    serverPage({onServer(milk, 94)}, 1300);
    EXPECT_EQ(stockOf(milk), 94) << "nothing of a paid order is withdrawn";
    settle(QStringLiteral("qr"), OutboundOperationStatus::succeeded, 2000);
    serverPage({onServer(milk, 94)}, 2500);
    EXPECT_EQ(stockOf(milk), 94);
    EXPECT_EQ(holds(), 0);

    // Withdrawn before it was paid in cash: the server gives the copy's goods back, the cash
    // payment takes them once.
    write(openOrder(QStringLiteral("qr2"), {line(QStringLiteral("l2"), milk, 100, 1)}));
    registered(QStringLiteral("qr2"));
    serverPage({onServer(milk, 93)}, 3000);
    EXPECT_EQ(stockOf(milk), 94);
    withdrawn(QStringLiteral("qr2"));
    serverPage({onServer(milk, 94)}, 3100);
    EXPECT_EQ(stockOf(milk), 94);
    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("qr2"), 100))));
    serverPage({onServer(milk, 94)}, 3200);
    EXPECT_EQ(stockOf(milk), 93) << "the upload is still owed";
    settle(QStringLiteral("qr2"), OutboundOperationStatus::succeeded, 4000);
    serverPage({onServer(milk, 93)}, 4500);
    EXPECT_EQ(stockOf(milk), 93);
    EXPECT_EQ(holds(), 0);
}

// The precheck ran out of time before the server answered, and the sale was paid in cash; then
// the answer comes: the server took the copy and counts it. The goods stay taken once over every
// page, before and after the paid upload's acknowledgement, however many late answers come, and
// a sale deleted meanwhile holds nothing.
TEST_F(PaidOrderQueueTest, ACopyTheServerTookWhoseAnswerCameAfterThePaymentTakesTheGoodsOnce) {
    const QString milk = QStringLiteral("milk"), bread = QStringLiteral("bread");
    const auto lateAnswer = [&](const OrderSnapshot& copy) { runTask(payments->serverCopyRegistered(copy)); };
    putProduct(stocked(milk, 100, 96));
    putProduct(stocked(bread, 100, 50));

    write(openOrder(QStringLiteral("late"), {line(QStringLiteral("l1"), milk, 100, 1)}));
    const OrderSnapshot sent = *read(QStringLiteral("late"));
    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("late"), 100))));
    ASSERT_EQ(stockOf(milk), 95);
    lateAnswer(sent);
    serverPage({onServer(milk, 95)}, 1000);
    EXPECT_EQ(stockOf(milk), 95) << "the page counts the copy, which is this sale";
    // An earlier attempt's answer, later still.
    lateAnswer(sent);
    serverPage({onServer(milk, 95)}, 1100);
    EXPECT_EQ(stockOf(milk), 95);
    settle(QStringLiteral("late"), OutboundOperationStatus::succeeded, 2000);
    serverPage({onServer(milk, 95)}, 2500);
    EXPECT_EQ(stockOf(milk), 95);
    // One more after the acknowledgement.
    lateAnswer(sent);
    serverPage({onServer(milk, 95)}, 3000);
    EXPECT_EQ(stockOf(milk), 95);
    EXPECT_EQ(holds(), 0);

    // The cart changed after the copy went: the server counts the copy until the paid upload
    // replaces it, and the till what it sold.
    write(openOrder(QStringLiteral("grown"), {line(QStringLiteral("l2"), milk, 100, 1)}));
    const OrderSnapshot first = *read(QStringLiteral("grown"));
    write(openOrder(QStringLiteral("grown"), {line(QStringLiteral("l2"), milk, 100, 3), line(QStringLiteral("l3"), bread, 100, 1)}));
    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("grown"), 400))));
    ASSERT_EQ(stockOf(milk), 92);
    lateAnswer(first);
    serverPage({onServer(milk, 94), onServer(bread, 50)}, 4000);
    EXPECT_EQ(stockOf(milk), 92);
    EXPECT_EQ(stockOf(bread), 49);
    settle(QStringLiteral("grown"), OutboundOperationStatus::succeeded, 5000);
    serverPage({onServer(milk, 92), onServer(bread, 49)}, 5500);
    EXPECT_EQ(stockOf(milk), 92);
    EXPECT_EQ(stockOf(bread), 49);
    EXPECT_EQ(holds(), 0);

    // Deleted before the answer came: nothing of it is held.
    write(openOrder(QStringLiteral("gone"), {line(QStringLiteral("l4"), bread, 100, 1)}));
    const OrderSnapshot dropped = *read(QStringLiteral("gone"));
    runTask(db->transaction([](sql::Session& s) {
        CatalogueTableStockAdjuster catalogue;
        OrderDao::deleteOrder(s, QStringLiteral("gone"), catalogue);
    }));
    lateAnswer(dropped);
    EXPECT_EQ(holds(), 0);
}

// A park stays on this till, so the server's pages have its goods on hand: over every page they
// stay held until the parked order is paid (the sale's hold then takes over) or deleted, and the
// paid take-over leaves on hand what the park left, which a grocery tile shows.
TEST_F(PaidOrderQueueTest, AParkedSaleStaysHeldOverServerPagesUntilItIsPaidOrDeleted) {
    const QString juice = QStringLiteral("juice"), rice = QStringLiteral("rice");
    putProduct(whole(juice, 68));
    putProduct(whole(rice, 99));
    write(openOrder(QStringLiteral("parked"), {line(QStringLiteral("l1"), juice, 100, 1), line(QStringLiteral("l2"), rice, 100, 1),
                                               line(QStringLiteral("l3"), juice, 100, 2)}));
    runTask(client->createPostpone(QStringLiteral("parked"), QStringLiteral("2026-03-02 10:00:00"), QStringLiteral("До завтра")));
    ASSERT_EQ(figures(juice), (Figures{65, 3, 68}));

    serverPage({whole(juice, 68), whole(rice, 99)}, 1000);
    EXPECT_EQ(figures(juice), (Figures{65, 3, 68}));
    EXPECT_EQ(figures(rice), (Figures{98, 1, 99}));

    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("parked"), 400))));
    EXPECT_EQ(figures(juice), (Figures{65, 0, 65}));
    serverPage({whole(juice, 68), whole(rice, 99)}, 1500);
    EXPECT_EQ(figures(juice), (Figures{65, 0, 65}));
    EXPECT_EQ(figures(rice), (Figures{98, 0, 98}));
    settle(QStringLiteral("parked"), OutboundOperationStatus::succeeded, 2000);
    serverPage({whole(juice, 65), whole(rice, 98)}, 2500);
    EXPECT_EQ(figures(juice), (Figures{65, 0, 65}));
    EXPECT_EQ(holds(), 0);

    // Deleted, a parked order gives its goods back on hand and holds nothing over a page.
    write(openOrder(QStringLiteral("parked2"), {line(QStringLiteral("l4"), rice, 100, 2)}));
    runTask(client->createPostpone(QStringLiteral("parked2"), QStringLiteral("2026-03-02 10:00:00"), std::nullopt));
    serverPage({whole(rice, 98)}, 3000);
    EXPECT_EQ(figures(rice), (Figures{96, 2, 98}));
    runTask(db->transaction([](sql::Session& s) {
        CatalogueTableStockAdjuster catalogue;
        OrderDao::deleteOrder(s, QStringLiteral("parked2"), catalogue);
    }));
    serverPage({whole(rice, 98)}, 3500);
    EXPECT_EQ(figures(rice), (Figures{98, 0, 98}));
}

// The server's copy of an order carries no paid mark (a parked one its parking time). A till that
// does not have the order stored (the sign-out wiped the sent sale, whose hold can outlive it;
// another user's till) takes it from the first load or from a page of orders: the server counts
// its goods already, a sale's and the take-over's of a park as a copy registered unpaid for a QR
// payment, so nothing of it is held over the product pages that follow, and a sold park reads as
// paid.
TEST_F(PaidOrderQueueTest, ADownloadedCopyOfAnOrderHoldsNothingOverServerPages) {
    const QString kefir = QStringLiteral("kefir");
    putProduct(whole(kefir, 20));
    const auto park = [&](const QString& id) {
        write(openOrder(id, {line(QStringLiteral("l-") + id, kefir, 100, 1)}));
        runTask(client->createPostpone(id, QStringLiteral("2026-03-02 10:00:00"), std::nullopt));
    };
    for (const QString& id : {QStringLiteral("taken"), QStringLiteral("taken2")}) {
        park(id);
        ASSERT_TRUE(runTask(payments->makePayment(paidInCash(id, 100))));
        settle(id, OutboundOperationStatus::succeeded, 2000);
    }
    write(openOrder(QStringLiteral("plain"), {line(QStringLiteral("l-plain"), kefir, 100, 1)}));
    ASSERT_TRUE(runTask(payments->makePayment(paidInCash(QStringLiteral("plain"), 100))));
    settle(QStringLiteral("plain"), OutboundOperationStatus::succeeded, 2000);
    park(QStringLiteral("invoiced"));
    ASSERT_EQ(figures(kefir), (Figures{16, 1, 17}));
    // As the download brings them: the server keeps no paid mark.
    QHash<QString, OrderSnapshot> copies;
    for (const QString& id : {QStringLiteral("taken"), QStringLiteral("taken2"), QStringLiteral("plain"), QStringLiteral("invoiced")}) {
        OrderSnapshot copy = *read(id);
        copy.isPaid.reset();
        copies.insert(id, copy);
    }
    ASSERT_EQ(copies[QStringLiteral("taken")].parkStatus, QStringLiteral("completed"));

    // The sign-out's wipe: the sent sales, the park and the settled queue go.
    runTask(db->transaction([](sql::Session& s) {
        OrderDao::clearExcept(s, {});
        OutboundOperationDao::clear(s);
    }));

    const struct {
        const char* name;
        const char* id;
        bool firstLoad;
        std::optional<bool> paid;
    } cases[] = {{"the take-over's sale from a page of orders", "taken", false, true},
                 {"the take-over's sale from the first load", "taken2", true, true},
                 {"a sale from a page of orders", "plain", false, std::nullopt},
                 {"a park registered unpaid for its QR payment", "invoiced", false, std::nullopt}};
    for (const auto& c : cases) {
        const OrderSnapshot copy = copies[QLatin1String(c.id)];
        if (c.firstLoad) ASSERT_TRUE(runTask(OrderDao(*db).addSplit({SplitOrders::split({copy})}, {}))) << c.name;
        else ASSERT_TRUE(runTask(OrderDao(*db).addBulk({copy}))) << c.name;
    }
    // The server has counted all four; so does every page after it.
    for (qint64 askedAt : {3000, 4000}) {
        serverPage({whole(kefir, 16)}, askedAt);
        EXPECT_EQ(figures(kefir), (Figures{16, 0, 16})) << askedAt;
    }
    for (const auto& c : cases) EXPECT_EQ(read(QLatin1String(c.id))->isPaid, c.paid) << c.name;
}

// A refund sent to the fiscal service whose answer never came: its return is written once, marked
// as without fiscal data (what the history and the receipt read), and queues no fiscal log, having
// none to send; one written with the answer keeps no mark.
// Every slice of every server page reads what the parked orders hold: read from the lines, it
// walked the whole sales history (a lookup of its order each), which held the sale screen's scans
// behind each slice at a shop's size.
TEST_F(PaidOrderQueueTest, TheParkedGoodsAreReadFromTheParkedOrdersNotFromEveryLine) {
    const QStringList plan = runTask(db->run([](sql::Session& s) {
        QStringList steps;
        auto stmt = s.prepare("EXPLAIN QUERY PLAN " + stock_holds::parkedGoodsQuery());
        while (stmt->step()) steps.push_back(stmt->text(3));
        return steps;
    }));
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.front().startsWith(QStringLiteral("SCAN o")) || plan.front().startsWith(QStringLiteral("SEARCH o"))) << plan.join(" | ").toStdString();
}

// A sale or a refund whose receipt went to the fiscal service and whose answer was lost: the
// order keeps its local mark, and its upload says it was sent to the fiscal service (no skip of
// the fiscal service) with a fiscal log whose fiscal data are empty, sent before it. One whose
// answer came sends its data; one never sent there skips the fiscal service and sends no log.
TEST_F(PaidOrderQueueTest, AnOrderWrittenWithoutItsFiscalAnswerIsUploadedAsSentToTheFiscalService) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    const EposInfoEntity answer{QStringLiteral("https://qr/2"), QStringLiteral("FS2"), QStringLiteral("T1"), QStringLiteral("8"),
                                QStringLiteral("2026-03-01 10:05:00")};
    const struct Case {
        const char* id;
        const char* type;
        bool sent;      // its receipt went to the fiscal service
        bool answered;  // and the answer came
        bool skipOfd;
        bool marked;       // "fiscal data not received"
        const char* sign;  // of its fiscal log; none without a log
    } cases[] = {
        {"sale-lost", "SALE", true, false, false, true, ""},
        {"refund-lost", "RETURN", true, false, false, true, ""},
        {"sale-answered", "SALE", true, true, false, false, "FS2"},
        {"refund-answered", "RETURN", true, true, false, false, "FS2"},
        {"sale-not-fiscal", "SALE", false, false, true, false, nullptr},
    };
    auto requestOf = [this](const Case& c) {
        MakePaymentRequest request = paidInCash(QLatin1String(c.id), 100);
        request.orderType = QLatin1String(c.type);
        request.isReturn = request.orderType == QStringLiteral("RETURN");
        return request;
    };
    for (const auto& c : cases) {
        OrderItemRecord item = line(QStringLiteral("l-") + QLatin1String(c.id), QStringLiteral("p1"), 100, 1);
        if (QLatin1String(c.type) == QLatin1String("RETURN")) {
            item.measurementValue = 0;
            item.returnedMeasurementValue = 1;
        }
        OrderSnapshot order = openOrder(QLatin1String(c.id), {item});
        order.orderType = QLatin1String(c.type);
        order.orderDetail->cashboxHistoryId = QStringLiteral("shift-1");
        write(order);
        if (c.sent) runTask(payments->recordFiscalCall(requestOf(c)));
    }
    for (const auto& c : cases) {
        MakePaymentRequest request = requestOf(c);
        if (c.answered) request.eposInfo = answer;
        EXPECT_TRUE(runTask(payments->makePayment(request))) << c.id;
    }
    // Paid once: a second write changes nothing and keeps the mark.
    EXPECT_FALSE(runTask(payments->makePayment(requestOf(cases[0]))));

    QStringList ids;
    for (const auto& c : cases) ids << QLatin1String(c.id);
    auto marks = [ids](sql::Session& s) {
        return std::make_pair(FiscalRefundDao::withoutFiscalAnswer(s, ids), FiscalRefundDao::ofCompany(s, QStringLiteral("c1")).size());
    };
    const auto [withoutAnswer, stillToWrite] = runTask(db->run(std::move(marks)));
    EXPECT_EQ(stillToWrite, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QLatin1String(c.id);
        const auto paid = read(id);
        ASSERT_TRUE(paid);
        EXPECT_EQ(paid->isPaid, true);
        EXPECT_EQ(withoutAnswer.contains(id), c.marked);
        const auto create = queued(Keys::orderCreate(id));
        ASSERT_TRUE(create);
        EXPECT_EQ(create->flags.skipOfd, c.skipOfd);
        const Json upload = api::orders::serializeOfflineOrderRequest(offlineOrderRequest(*paid, create->flags.skipOfd.value_or(true), QStringLiteral("dev-1")));
        EXPECT_EQ(upload["orders"][0]["skip_ofd"], Json(c.skipOfd));
        EXPECT_EQ(upload["orders"][0]["cashbox_history_id"], Json("shift-1"));
        const auto log = queued(Keys::eposLogUpload(id));
        ASSERT_EQ(log.has_value(), c.sign != nullptr);
        if (!log) continue;
        const bool createWaitsForLog = std::any_of(create->dependencies.begin(), create->dependencies.end(), [&](const OutboundDependencyRecord& d) {
            return d.asOperation() && d.asOperation()->operationId == log->operationId;
        });
        EXPECT_TRUE(createWaitsForLog);
        const Json body = OrderOutboundRemoteDataSource::eposLogRequestOf(*paid).toJson();
        EXPECT_EQ(body["order_id"], Json(c.id));
        EXPECT_EQ(body["shift_id"], Json("shift-1"));
        if (*c.sign) {
            EXPECT_EQ(body["fiscal_sign"], Json(c.sign));
        } else {
            for (const char* key : {"terminal_id", "receipt_seq", "qr_code", "fiscal_sign", "created_at"}) EXPECT_TRUE(body[key].is_null()) << key;
        }
    }
}

}  // namespace
}  // namespace tovix::payment::test
