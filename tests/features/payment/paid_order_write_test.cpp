// The local write of a paid order against a real database file: payments, stock, set
// components and the returned-from order in one transaction; a failure at any step leaves
// nothing written; a paid order is not paid twice; the order's debt and fiscal data.

#include "features/payment/data/make_payment_db_client.h"
#include "features/payment/data/make_payment_repositories.h"
#include "features/sale/sale_store_fixture.h"
#include "payment_fakes.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_stock_adjuster.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/error/error_model.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace tovix::payment::test {
namespace {

using sale::test::kShop;
using tovix::test::runTask;

// Takes the place of the queue a paid order is handed to. It notes each call and stores the order
// in the session it is given, so the order's row belongs to the same transaction as the stock and
// payment writes and is lost with them on a rollback.
struct RecordingGateway : PaymentIntentGateway {
    // One entry per call, as company id, colon, order id, for example "c1:o1". The list lives in
    // memory, so a rollback does not take entries out of it; a call that then throws still counts.
    QStringList completed;
    // When set, completeOrder throws after it has stored the order, which is the harder case: a
    // row already written has to be undone.
    bool fail = false;
    void completeOrder(sql::Session& s, const QString& companyId, const OrderSnapshot& order) override {
        completed << companyId + QLatin1Char(':') + order.id.value_or(QString());
        OrderSnapshot stored = order;
        // Marks the row as one that came through this gateway. The first test reads createdOffline
        // back to prove that the stored order is the one handed over here.
        stored.createdOffline = true;
        OrderDao::putAll(s, {stored});
        if (fail) throw std::runtime_error("queue refused");
    }
};

// Runs the payment client on the sale fixture's database, storage and clock, with only the gateway
// replaced. Tests write orders and products through the fixture, pay through the client, then read
// the rows back, so they check what was stored and not what was held in memory.
class PaidOrderWriteTest : public sale::test::SaleStoreTest {
protected:
    // The base must be set up first, because the client is built from the db, storage and clock
    // that belong to it. The gateway is shared with the client, so a test can read its calls and
    // switch its failure on between payments.
    void SetUp() override {
        SaleStoreTest::SetUp();
        gateway = std::make_shared<RecordingGateway>();
        payments = std::make_shared<MakePaymentDbClient>(db, storage, gateway, clock);
    }
    // The client holds the fixture's database and storage, so it is let go before the base takes
    // those down.
    void TearDown() override {
        payments.reset();
        SaleStoreTest::TearDown();
    }
    // Runs raw SQL in a session of the same database, for what the DAOs do not offer: triggers
    // that make a write fail and clearing a table. The text is captured by value, so the task does
    // not depend on the caller's string.
    void exec(const std::string& sql) {
        auto body = [sql](sql::Session& s) { s.exec(sql); };
        runTask(db->run(std::move(body)));
    }
    // Reads the first shop row of a stored product. The product must exist and have at least one
    // shop row, since neither is checked; a quantity that is not stored reads as 0, so a test that
    // must tell "empty" from 0 has to compare whole products instead.
    double active(const QString& productId) { return product(productId)->shopStocks.front().totalActiveMeasurementValue.value_or(0); }
    double inactive(const QString& productId) { return product(productId)->shopStocks.front().totalInactiveMeasurementValue.value_or(0); }

    // The order type and the isReturn flag are set together here, so a test cannot send a return
    // under the type of a sale. Customer, created debt and fiscal data stay at their defaults and
    // are added by the tests that need them.
    static MakePaymentRequest request(const QString& orderId, PaymentSelection selection, bool isReturn = false) {
        MakePaymentRequest r;
        r.orderId = orderId;
        r.orderType = isReturn ? QStringLiteral("RETURN") : QStringLiteral("SALE");
        r.isReturn = isReturn;
        r.payments = std::move(selection);
        return r;
    }
    // Puts the entries in the order given, which matters where a test reads the stored payments by
    // position. Amounts are positive for returns too; the negative sign is put on by the payment.
    static PaymentSelection split(std::initializer_list<std::pair<PaymentTypeEntity, double>> entries) {
        PaymentSelection s;
        for (const auto& [t, a] : entries) s.put(t, a);
        return s;
    }

    std::shared_ptr<RecordingGateway> gateway;
    std::shared_ptr<MakePaymentDbClient> payments;
};

// Two pieces at 35000 make 70000, paid as 50000 in cash and 20000 by card. Both parts must come
// back in that order, the stock goes from 10 to 8, and with no fiscal data in the request
// eposLogQty is stored as 0.
TEST_F(PaidOrderWriteTest, APaidSaleStoresPaymentsAndTakesStockOff) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    write(openOrder(QStringLiteral("o1"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 35000, 2)}));
    auto o = *read(QStringLiteral("o1"));
    o.orderDetail->totalPrice = 70000;
    write(o);
    auto cashEntry = cash();
    cashEntry.returnedAmount = 0;
    EXPECT_TRUE(runTask(payments->makePayment(request(QStringLiteral("o1"), split({{cashEntry, 50000}, {card(), 20000}})))));

    const auto paid = *read(QStringLiteral("o1"));
    EXPECT_EQ(paid.isPaid, true);
    EXPECT_EQ(paid.eposLogQty, 0);
    EXPECT_EQ(paid.createdOffline, true);
    EXPECT_EQ(paid.orderDetail->customerId, QString());
    ASSERT_EQ(paid.orderDetail->orderPayments->size(), 2);
    EXPECT_EQ(paid.orderDetail->orderPayments->at(0).paidAmount, 50000);
    EXPECT_EQ(paid.orderDetail->orderPayments->at(1).paidAmount, 20000);
    EXPECT_EQ(paid.orderDetail->orderPayments->at(1).companyPaymentType->name, QStringLiteral("Card"));
    EXPECT_EQ(active(QStringLiteral("p1")), 8);
    EXPECT_EQ(gateway->completed, QStringList{QStringLiteral("c1:o1")});
}

// The sold order is written as already paid without going through a payment, so its 3 pieces never
// left the stock: the figure starts at 10 and the one returned piece makes it 11. The 100 handed
// back is stored as -100.
TEST_F(PaidOrderWriteTest, AReturnStoresNegatedAmountsPutsStockBackAndMarksTheSoldOrder) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    auto sold = openOrder(QStringLiteral("sold"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 3)});
    sold.isPaid = true;
    write(sold);
    // A return line has a sold quantity of 0 and carries its pieces in returnedMeasurementValue.
    // The marking code on it must end up on the sold order's line, together with the id of the
    // return that brought it back.
    auto returned = line(QStringLiteral("l2"), QStringLiteral("p1"), 100, 0);
    returned.returnedMeasurementValue = 1;
    returned.markingCodes = QList<QString>{QStringLiteral("CODE-1")};
    auto ret = openOrder(QStringLiteral("ret"), {returned});
    ret.parentId = QStringLiteral("sold");
    ret.orderType = QStringLiteral("RETURN");
    write(ret);
    EXPECT_TRUE(runTask(payments->makePayment(request(QStringLiteral("ret"), split({{cash(), 100}}), true))));

    EXPECT_EQ(read(QStringLiteral("ret"))->orderDetail->orderPayments->at(0).paidAmount, -100);
    EXPECT_EQ(active(QStringLiteral("p1")), 11);
    const auto parent = *read(QStringLiteral("sold"));
    const auto& item = parent.orderDetail->orderItems->at(0);
    EXPECT_EQ(item.returnedMeasurementValue, 1);
    ASSERT_TRUE(item.markingCodeInfos);
    ASSERT_EQ(item.markingCodeInfos->size(), 1);
    EXPECT_EQ(item.markingCodeInfos->at(0).markingCode, QStringLiteral("CODE-1"));
    EXPECT_EQ(item.markingCodeInfos->at(0).returnedByOrderId, QStringLiteral("ret"));
}

// The return line is matched to the sold order by product, not by line id: the returned line is
// "l-r1", while the sold ones are "a" and "b". No sold line may take back more than it sold.
TEST_F(PaidOrderWriteTest, AReturnOfAProductSoldOnTwoLinesIsSpreadOverThem) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    auto sold = openOrder(QStringLiteral("sold"), {line(QStringLiteral("a"), QStringLiteral("p1"), 100, 2), line(QStringLiteral("b"), QStringLiteral("p1"), 100, 3)});
    sold.isPaid = true;
    write(sold);
    // The cases build on each other and must run in this order, as onA and onB are running totals
    // on the one sold order. Line a sold 2 and line b sold 3: returning 3 gives 2 and 1, then
    // returning 2 more finds a full and brings b to 3, which is all 5 pieces.
    struct Case {
        const char* id;
        double returned;
        double onA, onB;
    };
    // The first line fills up first; the second return finds it full.
    const Case cases[] = {{"r1", 3, 2, 1}, {"r2", 2, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto back = line(QStringLiteral("l-") + QString::fromLatin1(c.id), QStringLiteral("p1"), 100, 0);
        back.returnedMeasurementValue = c.returned;
        auto ret = openOrder(QString::fromLatin1(c.id), {back});
        ret.parentId = QStringLiteral("sold");
        ret.orderType = QStringLiteral("RETURN");
        write(ret);
        ASSERT_TRUE(runTask(payments->makePayment(request(QString::fromLatin1(c.id), split({{cash(), 100 * c.returned}}), true))));
        const auto items = *read(QStringLiteral("sold"))->orderDetail->orderItems;
        EXPECT_EQ(items.at(0).returnedMeasurementValue.value_or(0), c.onA);
        EXPECT_EQ(items.at(1).returnedMeasurementValue.value_or(0), c.onB);
    }
}

// An order with a futureTime takes its pieces from the inactive quantity, where 5 - 2 leaves 3,
// and the active 10 stays as it was. Paying it also closes the parking, seen in parkStatus.
TEST_F(PaidOrderWriteTest, AParkedOrderLowersTheInactiveQuantity) {
    auto p = stocked(QStringLiteral("p1"), 100, 10);
    p.shopStocks[0].totalInactiveMeasurementValue = 5.0;
    putProduct(p);
    auto o = openOrder(QStringLiteral("o1"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 2)});
    o.futureTime = QStringLiteral("2026-03-02 10:00:00");
    write(o);
    runTask(payments->makePayment(request(QStringLiteral("o1"), split({{cash(), 200}}))));
    EXPECT_EQ(active(QStringLiteral("p1")), 10);
    EXPECT_EQ(inactive(QStringLiteral("p1")), 3);
    EXPECT_EQ(read(QStringLiteral("o1"))->parkStatus, QStringLiteral("completed"));
}

// Selling 2 sets takes 2 from the set's own stock, 10 to 8, and then from its components by their
// quantity per set. Only components of the plain product type are written off; a kit inside the
// kit keeps its 100.
TEST_F(PaidOrderWriteTest, ASetWritesOffEachSimpleComponentOnce) {
    putProduct(stocked(QStringLiteral("a"), 10, 100, QString::fromLatin1(kProductTypeProduct)));
    putProduct(stocked(QStringLiteral("b"), 10, 100, QString::fromLatin1(kProductTypeProduct)));
    putProduct(stocked(QStringLiteral("inner"), 10, 100, QString::fromLatin1(kProductTypeKit)));
    auto set = stocked(QStringLiteral("set"), 50, 10, QString::fromLatin1(kProductTypeKit));
    auto component = [](const char* id, double q) {
        ProductSetProductTableData row;
        row.kitId = QStringLiteral("set");
        row.productId = QString::fromLatin1(id);
        row.measurementValue = q;
        return row;
    };
    // Component a is listed twice on purpose. It must be taken once, 3 x 2 = 6, which leaves 94;
    // counting both rows would leave 88. Component b loses 1 x 2 and ends at 98.
    set.setProducts = {component("a", 3), component("b", 1), component("a", 3), component("inner", 1)};
    putProduct(set);
    write(openOrder(QStringLiteral("o1"), {line(QStringLiteral("l1"), QStringLiteral("set"), 50, 2)}));
    runTask(payments->makePayment(request(QStringLiteral("o1"), split({{cash(), 100}}))));
    EXPECT_EQ(active(QStringLiteral("set")), 8);
    EXPECT_EQ(active(QStringLiteral("a")), 94);
    EXPECT_EQ(active(QStringLiteral("b")), 98);
    EXPECT_EQ(active(QStringLiteral("inner")), 100);
}

// The payment moves the sold quantities in the stock rows alone: every product must read back as
// a rewrite of the whole product with those figures would have left it, the other shops' rows and
// all other fields untouched; the product's watchers hear of it; the search index's kept figures
// stay those of the tables.
TEST_F(PaidOrderWriteTest, TheStockWriteLeavesEachProductAsARewriteWouldHave) {
    const QString other = QStringLiteral("shop2");
    // The starting figures do not add up on purpose: 10 active and 4 inactive beside a total of
    // 11. After selling 2 the total must be 11 - 2 = 9, while a total worked out anew from 8 + 4
    // would give 12. The row of the second shop has its own active figure, so a write that misses
    // the shop filter shows.
    auto inTwoShops = [&](const char* id, std::optional<double> active, std::optional<QString> type = {}) {
        auto p = stocked(QString::fromLatin1(id), 100, 0, type);
        p.shopStocks[0].totalActiveMeasurementValue = active;
        p.shopStocks[0].totalInactiveMeasurementValue = 4.0;
        p.shopStocks[0].totalMeasurementValue = 11.0;
        auto elsewhere = p.shopStocks[0];
        elsewhere.shopId = other;
        elsewhere.totalActiveMeasurementValue = 50.0;
        p.shopStocks.push_back(elsewhere);
        return p;
    };
    // Builds a kit with 7 active pieces. The parts may repeat a component or name one that is not
    // in the catalogue, and the payment has to cope with both.
    auto kit = [&](const char* id, QList<std::pair<const char*, double>> parts) {
        auto p = inTwoShops(id, 7.0, QString::fromLatin1(kProductTypeKit));
        for (const auto& [component, q] : parts) {
            ProductSetProductTableData row;
            row.kitId = QString::fromLatin1(id);
            row.productId = QString::fromLatin1(component);
            row.measurementValue = q;
            p.setProducts.push_back(row);
        }
        return p;
    };
    // The quantity is part of the line id, so two lines of one product in an order, such as 2 and
    // 0.5 of p, get different ids.
    auto sold = [&](const char* productId, double quantity, double returned = 0) {
        auto l = line(QStringLiteral("l-") + QString::fromLatin1(productId) + QString::number(quantity), QString::fromLatin1(productId), 100, quantity);
        if (returned != 0) l.returnedMeasurementValue = returned;
        return l;
    };
    // Only products whose stock row should change or is worth naming are listed. A catalogue
    // product without an entry is expected to read back exactly as it did before the payment.
    struct Figures {
        const char* productId;
        std::optional<double> active, inactive, total;  // in kShop after the payment; the total moves with both
    };
    struct Case {
        const char* name;
        QList<ProductSnapshot> catalogue;
        QList<OrderItemRecord> lines;
        bool parked;
        QList<Figures> expected;
    };
    // This product has a stock row in the other shop only. Selling it must neither touch that row
    // nor add one for the selling shop, hence the empty expectation in its case.
    auto noShopRow = stocked(QStringLiteral("far"), 100, 3);
    noShopRow.shopStocks[0].shopId = other;
    // What leaves the stock is sold minus returned, so a line of 3 with 1 returned moves 2. For
    // the kit sold that way, k goes from 7 to 5 and a from 20 to 20 - 2 x 2 = 16, while the
    // service keeps its 20. A quantity not stored counts as 0 and may go below it, to -2. A parked
    // kit moves only its own inactive figure, 4 - 3 = 1.
    const Case cases[] = {
        {"a line", {inTwoShops("p", 10.0)}, {sold("p", 2)}, false, {{"p", 8.0, 4.0, 9.0}}},
        {"no active quantity stored", {inTwoShops("p", std::nullopt)}, {sold("p", 2)}, false, {{"p", -2.0, 4.0, 9.0}}},
        {"a line with goods returned", {inTwoShops("p", 10.0)}, {sold("p", 3, 1)}, false, {{"p", 8.0, 4.0, 9.0}}},
        {"one product on two lines", {inTwoShops("p", 10.0)}, {sold("p", 2), sold("p", 0.5)}, false, {{"p", 7.5, 4.0, 8.5}}},
        {"a parked order", {inTwoShops("p", 10.0)}, {sold("p", 2)}, true, {{"p", 10.0, 2.0, 9.0}}},
        {"a product without a row in the shop", {noShopRow}, {sold("far", 2)}, false, {}},
        {"a product not stored", {inTwoShops("p", 10.0)}, {sold("gone", 2), sold("p", 1)}, false, {{"p", 9.0, 4.0, 10.0}}},
        {"a kit and its simple components once each",
         {inTwoShops("a", 20.0, QString::fromLatin1(kProductTypeProduct)), inTwoShops("svc", 20.0, QString::fromLatin1(kProductTypeService)),
          kit("k", {{"a", 2}, {"svc", 1}, {"a", 2}, {"missing", 1}})},
         {sold("k", 3, 1)},
         false,
         {{"k", 5.0, 4.0, 9.0}, {"a", 16.0, 4.0, 7.0}, {"svc", 20.0, 4.0, 11.0}}},
        {"a parked kit leaves its components", {inTwoShops("a", 20.0, QString::fromLatin1(kProductTypeProduct)), kit("k", {{"a", 2}})}, {sold("k", 3)}, true, {{"k", 7.0, 1.0, 8.0}, {"a", 20.0, 4.0, 11.0}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse product ids such as p and a, so the catalogue is emptied before each
        // one.
        exec("DELETE FROM products");
        for (const auto& p : c.catalogue) putProduct(p);
        // Taken from the database and not from the catalogue entries, so that the later comparison
        // is between two reads and differs only by what the payment wrote.
        QHash<QString, ProductSnapshot> before;
        for (const auto& p : c.catalogue) before.insert(p.product.id, *product(p.product.id));
        // The orders of earlier cases stay in the database as paid, and a paid order is not paid
        // again, so each case needs an id of its own.
        const QString orderId = QStringLiteral("o%1").arg(++n);
        auto o = openOrder(orderId, c.lines);
        if (c.parked) o.futureTime = QStringLiteral("2026-03-02 10:00:00");
        write(o);
        // Declared before the listener that writes into it, so it is destroyed after it. Listening
        // begins only once the catalogue and the order are written, to keep the notices of the
        // setup out as far as possible.
        QSet<QString> heard;
        const auto listening = db->onTablesChanged([&](const QSet<QString>& tables) { heard += tables; });
        ASSERT_TRUE(runTask(payments->makePayment(request(orderId, split({{cash(), 1000}})))));
        runTask(db->run([](sql::Session&) {}));  // the notices of the payment's commit delivered
        // Handles the events already posted to this thread, so that a notice waiting there has
        // arrived before the set is read.
        QCoreApplication::processEvents();

        for (const auto& p : c.catalogue) {
            // The expected product is the earlier read with three figures of one shop row
            // replaced. Comparing whole snapshots also covers the other shop's row, the set
            // components and every other compared field, which single checks on quantities would
            // miss.
            ProductSnapshot expected = before.value(p.product.id);
            for (const auto& f : c.expected) {
                if (QString::fromLatin1(f.productId) != p.product.id) continue;
                expected = expected.mapShopStock(kShop, [&](const ProductShopStockTableData& row) {
                    auto next = row;
                    next.totalActiveMeasurementValue = f.active;
                    next.totalInactiveMeasurementValue = f.inactive;
                    next.totalMeasurementValue = f.total;
                    return next;
                });
            }
            EXPECT_EQ(product(p.product.id), expected) << p.product.id.toStdString();
        }
        // Where no stock row is expected to change, nothing is asked of the notices either way.
        if (!c.expected.isEmpty()) {
            EXPECT_TRUE(heard.contains(QStringLiteral("product_shop_stocks")));
            EXPECT_TRUE(heard.contains(QStringLiteral("products"))) << "a product's own watchers read its stock with it";
        }
        // The statistics are taken without a current shop and then with each of the two shops,
        // since the kept figures could be right for one view and stale for another.
        for (const std::optional<QString>& current : {std::optional<QString>(), std::optional(kShop), std::optional(other)}) {
            ProductCatalogStatisticsQuery q;
            q.stockShopIds = {kShop, other};
            q.tabShopIds = {kShop, other};
            q.currentShopId = current;
            q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
            // Both results are read in one session, first by the default path and then straight
            // from the tables, so that no write can fall between them.
            const auto [kept, fresh] = runTask(db->run([q](sql::Session& s) {
                return std::pair{ProductSearchDao::statistics(s, q), ProductSearchDao::statistics(s, q, SearchPath::tables)};
            }));
            EXPECT_EQ(kept, fresh) << current.value_or(QStringLiteral("-")).toStdString();
        }
    }
}

// Each case breaks the payment at a different write and then checks everything the payment could
// have changed: the order, the product, the set component and the returned-from order.
TEST_F(PaidOrderWriteTest, AFailureAtAnyStepLeavesNothingWritten) {
    // The triggers come in pairs, for insert and update, so the failure does not depend on how the
    // row is written. RAISE(ABORT) undoes only the statement that failed and leaves the
    // transaction open, so the earlier writes vanish only if the payment's whole transaction is
    // rolled back.
    struct Case {
        const char* name;
        std::string trigger;  // SQL run before the payment; empty: the queue refuses
    };
    const Case cases[] = {
        {"the queue refuses the order", ""},
        // A stock row is written again in place or anew.
        {"the product's stock write fails",
         "CREATE TRIGGER fail_stock BEFORE INSERT ON product_shop_stocks WHEN NEW.product_id = 'p1' BEGIN SELECT RAISE(ABORT, 'disk'); END; "
         "CREATE TRIGGER fail_stock_update BEFORE UPDATE ON product_shop_stocks WHEN NEW.product_id = 'p1' BEGIN SELECT RAISE(ABORT, 'disk'); END"},
        {"a set component's write fails",
         "CREATE TRIGGER fail_stock BEFORE INSERT ON product_shop_stocks WHEN NEW.product_id = 'a' BEGIN SELECT RAISE(ABORT, 'disk'); END; "
         "CREATE TRIGGER fail_stock_update BEFORE UPDATE ON product_shop_stocks WHEN NEW.product_id = 'a' BEGIN SELECT RAISE(ABORT, 'disk'); END"},
        // A stored order is written again in place.
        {"the returned-from order's write fails",
         "CREATE TRIGGER fail_stock BEFORE INSERT ON orders WHEN NEW.id = 'sold' BEGIN SELECT RAISE(ABORT, 'disk'); END; "
         "CREATE TRIGGER fail_stock_update BEFORE UPDATE ON orders WHEN NEW.id = 'sold' BEGIN SELECT RAISE(ABORT, 'disk'); END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the setup: the previous case's trigger would also stop the writes below
        // to the same product or order.
        exec("DROP TRIGGER IF EXISTS fail_stock; DROP TRIGGER IF EXISTS fail_stock_update");
        putProduct(stocked(QStringLiteral("p1"), 100, 10));
        putProduct(stocked(QStringLiteral("a"), 10, 100, QString::fromLatin1(kProductTypeProduct)));
        auto set = stocked(QStringLiteral("set"), 50, 10, QString::fromLatin1(kProductTypeKit));
        ProductSetProductTableData row;
        row.kitId = QStringLiteral("set");
        row.productId = QStringLiteral("a");
        row.measurementValue = 1.0;
        set.setProducts = {row};
        putProduct(set);
        auto sold = openOrder(QStringLiteral("sold"), {line(QStringLiteral("s1"), QStringLiteral("p1"), 100, 5)});
        sold.isPaid = true;
        write(sold);
        // One order that reaches every step: a plain product, a set with a component, and a parent
        // order. The parent id is what makes the payment write the sold order's row, without which
        // the last case's trigger would not fire.
        auto o = openOrder(QStringLiteral("o1"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 2), line(QStringLiteral("l2"), QStringLiteral("set"), 50, 1)});
        o.parentId = QStringLiteral("sold");
        write(o);
        // The unpaid order as stored. The payment must leave it equal to this even in the case
        // where the gateway had already stored the paid one.
        const auto before = read(QStringLiteral("o1"));
        gateway->fail = c.trigger.empty();
        if (!c.trigger.empty()) exec(c.trigger);

        try {
            runTask(payments->makePayment(request(QStringLiteral("o1"), split({{cash(), 250}}))));
            ADD_FAILURE() << "the payment was reported as stored";
        } catch (const net::DbException& e) {
            EXPECT_TRUE(e.message.startsWith(QStringLiteral("make payment error: "))) << e.message.toStdString();
        }
        EXPECT_EQ(read(QStringLiteral("o1")), before);
        EXPECT_EQ(active(QStringLiteral("p1")), 10);
        EXPECT_EQ(active(QStringLiteral("a")), 100);
        EXPECT_EQ(read(QStringLiteral("sold"))->orderDetail->orderItems->at(0).returnedMeasurementValue.value_or(0), 0);
        gateway->fail = false;
    }
}

// The second call reports false instead of throwing. The stock stays at 8 and does not drop to 6,
// and the gateway is called once only.
TEST_F(PaidOrderWriteTest, PayingAPaidOrderChangesNothing) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    write(openOrder(QStringLiteral("o1"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 2)}));
    EXPECT_TRUE(runTask(payments->makePayment(request(QStringLiteral("o1"), split({{cash(), 200}})))));
    EXPECT_FALSE(runTask(payments->makePayment(request(QStringLiteral("o1"), split({{cash(), 200}})))));
    EXPECT_EQ(active(QStringLiteral("p1")), 8);
    EXPECT_EQ(gateway->completed.size(), 1);
}

// A missing order, and one deleted (a draft deleted from the drafts while it was open), is
// not paid: nothing is written, queued or taken off the stock.
TEST_F(PaidOrderWriteTest, AMissingOrDeletedOrderFailsAndWritesNothing) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    auto gone = openOrder(QStringLiteral("gone"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 2)});
    gone.deleted = true;
    write(gone);
    // "nope" was never written and "gone" is stored but marked deleted. Both must fail with the
    // same message, which names the order.
    for (const char* id : {"nope", "gone"}) {
        try {
            runTask(payments->makePayment(request(QLatin1String(id), split({{cash(), 1}}))));
            ADD_FAILURE() << id;
        } catch (const net::DbException& e) {
            EXPECT_EQ(e.toString(), QStringLiteral("DbException{message: make payment error: order %1 could not be read}").arg(QLatin1String(id)));
        }
    }
    EXPECT_TRUE(gateway->completed.isEmpty());
    EXPECT_EQ(read(QStringLiteral("gone"))->isPaid, gone.isPaid);
    EXPECT_EQ(active(QStringLiteral("p1")), 10);
}

// Both orders get a debt of 30000 before they are paid. The first is then paid on credit and keeps
// it; the second is paid in cash for the full 30000 and must lose it.
TEST_F(PaidOrderWriteTest, TheDebtStaysOnlyWhileThePaymentTakesAPartOnCredit) {
    write(openOrder(QStringLiteral("o1")));
    write(openOrder(QStringLiteral("o2")));
    CustomerEntity customer;
    customer.id = QStringLiteral("cu1");
    customer.firstName = QStringLiteral("Bob");
    for (const char* id : {"o1", "o2"}) {
        runTask(payments->addDebt(30000, QStringLiteral("later"), QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC), customer,
                                  QStringLiteral("d-") + id, QString::fromLatin1(id), QStringLiteral("2026-04-01")));
    }
    const auto withDebt = *read(QStringLiteral("o1"));
    ASSERT_TRUE(withDebt.debt);
    EXPECT_EQ(withDebt.debt->amount, 30000);
    EXPECT_EQ(withDebt.debt->createdBy->id, sale::test::kCashier);
    EXPECT_EQ(withDebt.debt->createdAt, QStringLiteral("2026-03-01 09:00:00"));
    EXPECT_EQ(withDebt.orderDetail->customerId, QStringLiteral("cu1"));
    // The trailing space is part of the stored name when only the first name is set, so the
    // comparison has to include it.
    EXPECT_EQ(withDebt.orderDetail->customer->name, QStringLiteral("Bob "));

    CreatedDebtEntity created;
    created.id = QStringLiteral("d-o1");
    // A payment on credit carries three things together: a debt entry in the selection, the debt
    // created earlier under id "d-o1", and the customer who owes it.
    auto credit = request(QStringLiteral("o1"), split({{debtEntry(30000), 30000}}));
    credit.createdDebt = created;
    credit.customerId = QStringLiteral("cu1");
    runTask(payments->makePayment(credit));
    EXPECT_EQ(read(QStringLiteral("o1"))->debt->amount, 30000);

    runTask(payments->makePayment(request(QStringLiteral("o2"), split({{cash(), 30000}}))));
    EXPECT_FALSE(read(QStringLiteral("o2"))->debt) << "the cash payment dropped the debt left on the order";

    runTask(payments->deleteDebt(QStringLiteral("gone")));  // no such order: nothing, no failure
}

// Fiscal data is kept apart from the payment, so it can be read back while the order is still
// unpaid. Paying with it stores the sign on the order and sets eposLogQty to 1, where a payment
// without it stores 0.
TEST_F(PaidOrderWriteTest, AnIssuedFiscalReceiptIsKeptUntilTheOrderIsPaid) {
    write(openOrder(QStringLiteral("o1")));
    EXPECT_FALSE(runTask(payments->keptFiscalData(QStringLiteral("o1"))));
    EposInfoEntity info;
    info.fiscalSign = QStringLiteral("FS");
    info.qrCodeUrl = QStringLiteral("https://qr");
    runTask(payments->keepFiscalData(QStringLiteral("o1"), info));
    EXPECT_EQ(runTask(payments->keptFiscalData(QStringLiteral("o1"))), info);
    auto paid = request(QStringLiteral("o1"), split({{cash(), 0}}));
    paid.eposInfo = info;
    runTask(payments->makePayment(paid));
    EXPECT_EQ(read(QStringLiteral("o1"))->eposLogQty, 1);
    EXPECT_EQ(read(QStringLiteral("o1"))->eposInfo->fiscalSign, QStringLiteral("FS"));
}

// A return whose refund went to the fiscal service before the till stopped is written from its
// record at the next start: once, with the sign when the answer was kept, at the time the refund
// left; its pieces count as returned from the moment the record exists. A record whose return was
// paid already, or whose order is gone, just goes; another company's waits for its own sign-in;
// a refund this run has just sent waits for its answer.
TEST_F(PaidOrderWriteTest, AReturnInterruptedDuringItsRefundIsWrittenOnceFromItsRecord) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    auto sold = openOrder(QStringLiteral("sold"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 100, 5)});
    sold.isPaid = true;
    write(sold);
    // Each return brings back one piece of the same sold line and is only written here, not paid.
    // The sold order has 5 pieces and three of these returns get paid, so the line has room for
    // all of them.
    auto makeReturn = [&](const char* id) {
        auto back = line(QStringLiteral("l-") + QLatin1String(id), QStringLiteral("p1"), 100, 0);
        back.returnedMeasurementValue = 1;
        auto ret = openOrder(QLatin1String(id), {back});
        ret.parentId = QStringLiteral("sold");
        ret.orderType = QStringLiteral("RETURN");
        write(ret);
    };
    const auto refundOf = [](const char* id) { return request(QLatin1String(id), split({{cash(), 100}}), true); };
    for (const char* id : {"kept", "lost", "done", "open", "other", "mine"}) makeReturn(id);
    // Recorded by a run that stopped: the sign of "kept" came back, that of "lost" never did.
    const QDateTime sentAt = clock->now;
    // There is no order "gone", so its record has nothing to be written to. It must be dropped
    // without stopping the others.
    for (const char* id : {"kept", "lost", "gone"}) runTask(payments->recordFiscalCall(refundOf(id)));
    EposInfoEntity sign;
    sign.fiscalSign = QStringLiteral("FS-K");
    sign.qrCodeUrl = QStringLiteral("https://qr/k");
    runTask(payments->keepFiscalData(QStringLiteral("kept"), sign));
    // Paid first and recorded afterwards, which leaves a record for a return that is already
    // finished. The recovery must remove it without paying it again.
    runTask(payments->makePayment(refundOf("done")));
    runTask(payments->recordFiscalCall(refundOf("done")));
    // Written through the DAO so that it can carry another company's id; the payments in this test
    // run under "c1".
    runTask(db->run([](sql::Session& s) { FiscalRefundDao::record(s, FiscalRefundTableData{QStringLiteral("other"), QStringLiteral("c2"), QStringLiteral("{}"), 1}); }));
    OrderDao orders(*db);
    QStringList live;
    // "open" and "mine" have no record at this point and so do not count, and "gone" has no order
    // to list. The ids are sorted before comparing, so the order in which the query gives them
    // does not matter.
    for (const auto& o : runTask(orders.getLiveReturnsByParentId(QStringLiteral("sold")))) live << *o.id;
    live.sort();
    EXPECT_EQ(live, (QStringList{QStringLiteral("done"), QStringLiteral("kept"), QStringLiteral("lost"), QStringLiteral("other")}))
        << "a return counts once its refund is on record; an open one without a record does not";

    // Only the payment client and the storage are passed in. Recording a call and completing
    // interrupted payments must therefore work without the three collaborators that are null here.
    MakePaymentRepositoryImpl repository(payments, nullptr, nullptr, storage, nullptr);
    // Recorded through the repository, while the others went through the client, and at the same
    // clock time. The repository's own knowledge of the call is what holds this one back, not its
    // age.
    runTask(repository.recordFiscalCall(refundOf("mine")));  // this run's own, its answer still due
    clock->now = clock->now.addSecs(600);
    // Paying "done" left an entry, which would otherwise be counted with the recovered ones.
    gateway->completed.clear();
    const auto refunds = runTask(repository.completeInterruptedPayments());
    ASSERT_EQ(refunds.size(), 2);
    // Each named for the cashier as written, and whether its fiscal answer is missing.
    for (const auto& r : refunds) {
        EXPECT_TRUE(r.isReturn);
        EXPECT_EQ(r.orderNumber, read(r.orderId)->orderNumber.value_or(QString()));
        // The line above turns a missing number into an empty string, so two empty values would
        // pass it; this check rules that out.
        EXPECT_FALSE(r.orderNumber.isEmpty());
        EXPECT_EQ(r.total, read(r.orderId)->orderDetail->totalPrice.value_or(-1));
        EXPECT_EQ(r.fiscalAnswerMissing, r.orderId == QStringLiteral("lost")) << r.orderId.toStdString();
    }
    // Compared without sorting, so "kept" must be written before "lost". Nothing for "done",
    // "gone", "other" or "mine" may appear.
    EXPECT_EQ(gateway->completed, (QStringList{QStringLiteral("c1:kept"), QStringLiteral("c1:lost")}));
    const auto kept = *read(QStringLiteral("kept"));
    EXPECT_EQ(kept.isPaid, true);
    EXPECT_EQ(kept.eposLogQty, 1);
    EXPECT_EQ(kept.eposInfo->fiscalSign, QStringLiteral("FS-K"));
    EXPECT_EQ(kept.orderDetail->orderPayments->at(0).paidAmount, -100);
    EXPECT_EQ(kept.soldAtUtc, sentAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << "sold when the refund left";
    const auto lost = *read(QStringLiteral("lost"));
    EXPECT_EQ(lost.isPaid, true);
    EXPECT_EQ(lost.eposLogQty, 0) << "without a sign it never had";
    EXPECT_EQ(read(QStringLiteral("mine"))->isPaid, false);
    // Three returns of one piece each are paid, so the stock goes from 10 to 13. The sold order
    // was stored as paid without a payment and took nothing off.
    EXPECT_EQ(read(QStringLiteral("sold"))->orderDetail->orderItems->at(0).returnedMeasurementValue, 3) << "done, kept and lost, each once";
    EXPECT_EQ(active(QStringLiteral("p1")), 13);
    QStringList left;
    QSet<QString> withoutAnswer;
    // The ids are collected first because the second query asks about exactly those. The records
    // of "kept", "done" and "gone" must no longer be among them.
    runTask(db->run([&left, &withoutAnswer](sql::Session& s) {
        for (const auto& id : FiscalRefundDao::orderIds(s)) left << id;
        withoutAnswer = FiscalRefundDao::withoutFiscalAnswer(s, left);
    }));
    left.sort();
    // The one written without its answer keeps its record as the mark of it.
    EXPECT_EQ(left, (QStringList{QStringLiteral("lost"), QStringLiteral("mine"), QStringLiteral("other")}));
    EXPECT_EQ(withoutAnswer, QSet<QString>{QStringLiteral("lost")});
    EXPECT_TRUE(runTask(repository.completeInterruptedPayments()).isEmpty());
    EXPECT_EQ(gateway->completed.size(), 2) << "nothing is written twice";
}

// A sale whose receipt went to the fiscal service before the till stopped is no draft while it
// waits, and is written once from its record at the next start: with the sign when the answer
// was kept, else marked as a sale whose fiscal data never came; a retry never sends it again.
TEST_F(PaidOrderWriteTest, ASaleInterruptedDuringItsFiscalCallIsWrittenOnceAndNeverADraft) {
    putProduct(stocked(QStringLiteral("p1"), 100, 10));
    for (const char* id : {"kept", "lost", "draft"}) {
        auto o = openOrder(QLatin1String(id), {line(QStringLiteral("l-") + QLatin1String(id), QStringLiteral("p1"), 100, 1)});
        o.orderDetail->totalPrice = 100;  // as the sale screen keeps it
        write(o);
    }
    for (const char* id : {"kept", "lost"}) runTask(payments->recordFiscalCall(request(QLatin1String(id), split({{cash(), 100}}))));
    EposInfoEntity sign;
    sign.fiscalSign = QStringLiteral("FS-S");
    sign.qrCodeUrl = QStringLiteral("https://qr/s");
    runTask(payments->keepFiscalData(QStringLiteral("kept"), sign));
    OrderDao orders(*db);
    // All three orders are still unpaid here, so "kept" and "lost" are left out of the drafts
    // because of their records alone. The same query at the end must give the same answer once
    // they are paid.
    EXPECT_EQ(runTask(orders.draftPostponeIds(QString(), true, {}, QString(), std::nullopt)), QStringList{QStringLiteral("draft")});

    MakePaymentRepositoryImpl repository(payments, nullptr, nullptr, storage, nullptr);
    clock->now = clock->now.addSecs(600);
    const auto sales = runTask(repository.completeInterruptedPayments());
    ASSERT_EQ(sales.size(), 2);
    for (const auto& s : sales) {
        EXPECT_FALSE(s.isReturn);
        EXPECT_EQ(s.total, 100) << s.orderId.toStdString();
        EXPECT_EQ(s.fiscalAnswerMissing, s.orderId == QStringLiteral("lost")) << s.orderId.toStdString();
    }
    // Still true after the sale has been written, because the record of a sale without its answer
    // stays as its mark.
    EXPECT_TRUE(runTask(repository.fiscalCallSentEarlier(QStringLiteral("lost")))) << "a retry writes it without sending it again";
    const auto kept = *read(QStringLiteral("kept"));
    EXPECT_EQ(kept.isPaid, true);
    EXPECT_EQ(kept.eposLogQty, 1);
    EXPECT_EQ(kept.eposInfo->fiscalSign, QStringLiteral("FS-S"));
    const auto lost = *read(QStringLiteral("lost"));
    EXPECT_EQ(lost.isPaid, true);
    EXPECT_EQ(lost.eposLogQty, 0);
    EXPECT_EQ(active(QStringLiteral("p1")), 8) << "each sale took its piece once";
    QSet<QString> withoutAnswer;
    runTask(db->run([&withoutAnswer](sql::Session& s) { withoutAnswer = FiscalRefundDao::withoutFiscalAnswer(s, {QStringLiteral("kept"), QStringLiteral("lost")}); }));
    EXPECT_EQ(withoutAnswer, QSet<QString>{QStringLiteral("lost")});
    // The record left for "lost" must not lead to a second write: a further run finds nothing to
    // complete.
    EXPECT_TRUE(runTask(repository.completeInterruptedPayments()).isEmpty());
    EXPECT_EQ(runTask(orders.draftPostponeIds(QString(), true, {}, QString(), std::nullopt)), QStringList{QStringLiteral("draft")});
}

}  // namespace
}  // namespace tovix::payment::test
