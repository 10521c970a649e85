// Writing whole orders through the DAO: a rewrite leaves exactly the new rows, a stored
// confirmation survives, imports are all or nothing, and hard deletes leave no row of the order
// behind.

#include "core/database_sqlite/daos/order_rows.h"
#include "order_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace tovix::test {
namespace {

// These are the tables whose rows are looked up by order id, apart from orders itself, which the
// tests check separately. The tests loop over this list, so a child table missing from it is not
// checked for leftovers, and one that fullOrder does not fill fails the checks that expect rows.
constexpr const char* kChildTables[] = {
    "order_customers", "order_customer_phone_numbers", "order_users", "order_debts", "order_debt_payments", "order_skip_fields",
    "order_skip_field_values", "order_promo_codes", "order_items", "order_item_sellers", "order_item_seller_roles",
    "order_item_marking_codes", "order_item_marking_code_infos", "order_item_products", "order_item_product_shop_stocks",
    "order_item_product_shop_prices", "order_item_product_currency_prices", "order_item_product_promos",
    "order_item_product_promo_shops", "order_item_product_set_products", "order_item_product_custom_fields", "order_payments",
    "order_payment_company_payment_types"};

using OrderWriteTest = OrderStoreTest;

TEST_F(OrderWriteTest, AWrittenOrderReadsBackEqualAndEveryTableHoldsItsRows) {
    const auto o = fullOrder(QStringLiteral("o1"), 3);
    write({o});
    EXPECT_EQ(read(QStringLiteral("o1")), o);
    // Equality alone would also hold if the fixture left a table unused. Asking for at least one
    // row per table gives the later checks for zero rows after a delete their meaning.
    for (const char* table : kChildTables) EXPECT_GT(rowsOf(table, QStringLiteral("o1")), 0) << table;
    EXPECT_EQ(runTask(dao().count()), 1);
}

TEST_F(OrderWriteTest, ARewriteLeavesNoTraceOfRemovedLinesPaymentsOrPhones) {
    write({fullOrder(QStringLiteral("o1"), 3)});
    // The same id with one line instead of three, one payment fewer and the phone list absent:
    // each is a case where rows of the first write have no successor in the second.
    auto smaller = fullOrder(QStringLiteral("o1"), 1);
    smaller.orderDetail->orderPayments->removeLast();
    smaller.orderDetail->customer->phoneNumbers.reset();
    write({smaller});
    EXPECT_EQ(read(QStringLiteral("o1")), smaller);
    EXPECT_EQ(rowsOf("order_items", QStringLiteral("o1")), 1);
    // The one remaining line accounts for two promo shop rows. A higher count would mean that rows
    // nested several levels below a removed line had stayed behind.
    EXPECT_EQ(rowsOf("order_item_product_promo_shops", QStringLiteral("o1")), 2);
    EXPECT_EQ(rowsOf("order_payments", QStringLiteral("o1")), 1);
    EXPECT_EQ(rowsOf("order_customer_phone_numbers", QStringLiteral("o1")), 0);
}

// A stored order written again is written over its stored rows, leaving only what changed. What
// it leaves must be what writing every row afresh leaves: the new rows of each table read back
// in their order, the order last in the orders table, its search text, the other order
// untouched, and the same tables in the change notice.
TEST_F(OrderWriteTest, AStoredOrderWrittenAgainHoldsWhatAFreshWriteOfItHolds) {
    using Edit = std::function<void(OrderSnapshot&)>;
    // The return type is spelled out because a deduced one would drop the reference, and the edits
    // below would then change a copy. Both optionals are dereferenced unchecked, so the order must
    // have a detail and a list of lines.
    auto lines = [](OrderSnapshot& o) -> QList<OrderItemRecord>& { return *o.orderDetail->orderItems; };
    // Each edit starts from a copy of the stored order, which has three lines, 0, 1 and 2. Moving
    // the last before the middle one gives 0, 2, 1, and removing the middle one gives 0, 2.
    // Indexes used in a new case must stay within those three.
    const std::pair<const char*, Edit> edits[] = {
        {"nothing changed", [](OrderSnapshot&) {}},
        {"a line added at the end", [&](OrderSnapshot& o) { lines(o).push_back(fullLine(QStringLiteral("o1-line-9"), QStringLiteral("product-9"), 2)); }},
        {"a line scanned again goes to the end",
         [&](OrderSnapshot& o) {
             OrderItemRecord again = lines(o).takeAt(0);
             again.measurementValue = 4;
             again.totalPrice = 60000;
             again.sellers->front().id = QStringLiteral("credit-new");
             lines(o).push_back(again);
         }},
        {"a line changed where it stands",
         [&](OrderSnapshot& o) {
             lines(o)[1].discountUnit = QStringLiteral("PERCENTAGE");
             lines(o)[1].product->shopPrices->front().retailPrice = 1;
         }},
        {"a line removed from the middle", [&](OrderSnapshot& o) { lines(o).removeAt(1); }},
        {"the last line moved before the middle one", [&](OrderSnapshot& o) { lines(o).move(2, 1); }},
        {"the lines reversed", [&](OrderSnapshot& o) { std::reverse(lines(o).begin(), lines(o).end()); }},
        {"every line removed", [&](OrderSnapshot& o) { lines(o).clear(); }},
        {"the payments, phones and skip fields changed",
         [](OrderSnapshot& o) {
             o.orderDetail->orderPayments->removeFirst();
             o.orderDetail->orderPayments->front().paidAmount = 1;
             o.orderDetail->customer->phoneNumbers = QList<QString>{QStringLiteral("+998909999999")};
             o.skipFields.reset();
         }},
        {"sellers without an id, one renamed",
         [&](OrderSnapshot& o) {
             for (auto& line : lines(o)) {
                 line.sellers = QList<OrderSellersRecord>{{QStringLiteral("c1"), std::nullopt, OrderSellerRecord{QStringLiteral("A")}},
                                                          {QStringLiteral("c2"), std::nullopt, OrderSellerRecord{QStringLiteral("B")}}};
             }
             lines(o)[2].sellers->back().seller->name = QStringLiteral("C");
         }},
        {"a new number and total", [](OrderSnapshot& o) {
             o.orderNumber = QStringLiteral("Z-77");
             o.isPaid = false;
             o.orderDetail->totalPrice = 123;
         }},
    };
    // This takes the rows as they lie in the tables, not the assembled snapshot, so a difference
    // that reading an order would hide still counts.
    auto storedRows = [this](const QString& id) {
        return onDb(*db, [id](sql::Session& s) { return OrderDao::ownedBy(s, OrderDao::byIds(s, {id})); });
    };
    auto text = [this](const std::string& sql) { return onDb(*db, [sql](sql::Session& s) { return s.scalar(sql); }); };
    // With another order written after it, the order moves to the end; without, it stays last.
    for (const bool another : {true, false})
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(std::string(name) + (another ? ", another order written after it" : ", the last order"));
            // Without clearing, o2 from the passes with another order would still be stored when
            // the passes without one begin, and the first write of o1 would be a rewrite.
            runTask(dao().clear());
            auto first = fullOrder(QStringLiteral("o1"), 3);
            // A last line without a product copy and with sellers without an id: a line row can then
            // move while the product rows of the others stay, and such sellers are also met stored.
            lines(first)[2].product.reset();
            lines(first)[2].sellers = QList<OrderSellersRecord>{{QStringLiteral("c1"), std::nullopt, OrderSellerRecord{QStringLiteral("A")}},
                                                                {QStringLiteral("c2"), std::nullopt, OrderSellerRecord{QStringLiteral("B")}}};
            QSet<QString> heard;
            {
                // The handle lives until the end of the block. Events are processed before that,
                // so a notice still queued after the write reaches the set while the listener is
                // in place.
                const auto listening = db->onTablesChanged([&](const QSet<QString>& tables) { heard += tables; });
                write({first});
                QCoreApplication::processEvents();
            }
            // The exchange also empties the set, so the second listening collects from nothing.
            // Without that, tables heard in the first write would hide ones missing from the
            // second.
            const QSet<QString> freshTables = std::exchange(heard, {});
            if (another) write({fullOrder(QStringLiteral("o2"), 2)});
            // In the passes without another order this is empty, and the comparison below then
            // checks that no o2 rows have appeared.
            const OrderRows other = storedRows(QStringLiteral("o2"));

            OrderSnapshot next = first;
            edit(next);
            {
                const auto listening = db->onTablesChanged([&](const QSet<QString>& tables) { heard += tables; });
                write({next});
                QCoreApplication::processEvents();
            }
            // The expected rows are built from the edited order in memory, so they do not depend
            // on the rewriting being tested.
            OrderRows expected;
            expected.addOrder(QStringLiteral("o1"), next);
            EXPECT_TRUE(storedRows(QStringLiteral("o1")).sameRowsAs(expected));
            EXPECT_TRUE(storedRows(QStringLiteral("o2")).sameRowsAs(other));
            // Even the case where nothing changed must announce the same tables as the first
            // write, so listeners cannot tell a rewrite that saved work from a full one.
            EXPECT_EQ(heard, freshTables);
            // Rowid order stands for write order. With o1, o2 and then o1 again the result is
            // "o2,o1", so the rewritten order has to take a rowid after that of o2.
            EXPECT_EQ(text("SELECT group_concat(id) FROM (SELECT id FROM orders ORDER BY rowid)"), sql::SqlValue(QString::fromLatin1(another ? "o2,o1" : "o1")));
            const qint64 orders = another ? 2 : 1;
            EXPECT_EQ(scalar("SELECT count(*) FROM search_index_orders"), orders);
            // The search row is tied to its order by rowid, so it must follow when a rewrite moves
            // the order. The plain count finds surplus entries, and this join finds ones left
            // under an old rowid or with an old number. IS is used so that two nulls match.
            EXPECT_EQ(scalar("SELECT count(*) FROM orders o JOIN search_index_orders f ON f.rowid = o.rowid WHERE f.number IS o.order_number_lower"), orders);

            const auto back = read(QStringLiteral("o1"));
            // Deleting first makes the next write a truly fresh one. What it reads back as must
            // equal what the rewrite gave.
            runTask(dao().deleteById(QStringLiteral("o1")));
            write({next});
            EXPECT_EQ(read(QStringLiteral("o1")), back);
        }
}

TEST_F(OrderWriteTest, AStoredConfirmationSurvivesAWriteThatLacksOne) {
    struct Case {
        std::optional<qint64> stored, incoming, expected;
    };
    // A stored 100 followed by no value stays 100, while a stored 100 followed by 200 becomes 200:
    // an incoming value replaces the stored one, and a missing one does not erase it.
    const Case cases[] = {{100, std::nullopt, 100}, {100, 200, 200}, {std::nullopt, std::nullopt, std::nullopt}, {std::nullopt, 5, 5}};
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("o%1").arg(++n);
        auto o = simpleOrder(id);
        o.serverConfirmedAtMs = c.stored;
        write({o});
        o.serverConfirmedAtMs = c.incoming;
        // The changed number shows that the second write did take effect, so a kept confirmation
        // cannot come from the write having been skipped.
        o.orderNumber = QStringLiteral("changed");
        write({o});
        const auto back = read(id);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->serverConfirmedAtMs, c.expected) << n;
        EXPECT_EQ(back->orderNumber, QStringLiteral("changed"));
    }
}

TEST_F(OrderWriteTest, OrdersWithoutIdAreCountedAndSkippedAndTheLastOfAnIdWins) {
    LogCapture log;
    auto first = simpleOrder(QStringLiteral("a"));
    auto last = simpleOrder(QStringLiteral("a"));
    last.orderNumber = QStringLiteral("last");
    auto noId = simpleOrder(QString());
    noId.id.reset();
    // The warning counts two orders: the one made with a null id string and the one whose id is
    // absent. The other two share the id "a", so one order is stored, with the number of the later
    // one.
    write({first, simpleOrder(QString()), last, noId});
    EXPECT_EQ(log.count(QStringLiteral("WARNING"), QStringLiteral("OrderDao: 2 order(s) without an id were not written")), 1);
    EXPECT_EQ(runTask(dao().count()), 1);
    EXPECT_EQ(read(QStringLiteral("a"))->orderNumber, QStringLiteral("last"));

    // Empty input is no error: an empty list, an absent order and an empty import write nothing
    // and log nothing from the DAO, and the import still reports success.
    LogCapture quiet;
    write({});
    runTask(dao().addUpdate(std::nullopt));
    EXPECT_TRUE(runTask(dao().importAll({})));
    EXPECT_FALSE(quiet.contains(QStringLiteral("OrderDao:")));
}

TEST_F(OrderWriteTest, AFailedImportLeavesNothingWritten) {
    LogCapture log;
    // A trigger that refuses one line makes the import fail half-way.
    exec("CREATE TRIGGER refuse_line BEFORE INSERT ON order_items WHEN NEW.item_id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QList<OrderSnapshot> orders;
    for (int i = 0; i < 5; ++i) orders.push_back(simpleOrder(QStringLiteral("o%1").arg(i), {simpleLine(QStringLiteral("ok"), QStringLiteral("p"), 1)}));
    // The refused order comes last, behind five good ones, so finding no orders and no lines
    // afterwards means that valid orders in the same import were dropped too.
    orders.push_back(simpleOrder(QStringLiteral("o9"), {simpleLine(QStringLiteral("bad"), QStringLiteral("p"), 1)}));
    // A failed import is reported by its false result and one log entry, not by an exception,
    // unlike addUpdate and put in the next test. Callers have to look at the result.
    EXPECT_FALSE(runTask(dao().importAll(orders)));
    EXPECT_EQ(runTask(dao().count()), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM order_items"), 0);
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("import order error")), 1);
}

TEST_F(OrderWriteTest, AFailedWriteInsideATransactionKeepsTheStoredOrder) {
    const auto stored = fullOrder(QStringLiteral("o1"), 2);
    write({stored});
    exec("CREATE TRIGGER refuse_line BEFORE INSERT ON order_items WHEN NEW.item_id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The broken order has the id of the stored one, so the write fails while replacing it.
    // Anything already removed or changed by then must come back, down to the old lines.
    auto broken = simpleOrder(QStringLiteral("o1"), {simpleLine(QStringLiteral("bad"), QStringLiteral("p"), 1)});
    EXPECT_ANY_THROW(runTask(dao().addUpdate(broken)));
    EXPECT_EQ(read(QStringLiteral("o1")), stored);
    // put and putAll join the caller's transaction, so the caller's rollback covers them too.
    EXPECT_ANY_THROW(runTask(dao().put(broken)));
    EXPECT_EQ(read(QStringLiteral("o1")), stored);
}

TEST_F(OrderWriteTest, HardDeletesLeaveNoRowOfTheOrderInAnyTable) {
    using Delete = std::function<void(OrderDao&)>;
    const std::pair<const char*, Delete> deletes[] = {
        {"deleteById", [](OrderDao& d) { runTask(d.deleteById(QStringLiteral("gone"))); }},
        {"deleteBulk", [](OrderDao& d) { EXPECT_EQ(runTask(d.deleteBulk({QStringLiteral("gone"), QStringLiteral("never")})), 1); }},
        {"clearExcept", [](OrderDao& d) { runTask(d.clearExcept({QStringLiteral("kept")})); }},
    };
    for (const auto& [name, run] : deletes) {
        write({fullOrder(QStringLiteral("gone"), 2), fullOrder(QStringLiteral("kept"), 1)});
        run(dao());
        EXPECT_EQ(rowsOf("orders", QStringLiteral("gone")), 0) << name;
        // Both orders fill each of these tables before the delete, so a delete that misses a table
        // fails the first check and one that reaches too far fails the second.
        for (const char* table : kChildTables) {
            EXPECT_EQ(rowsOf(table, QStringLiteral("gone")), 0) << name << " " << table;
            EXPECT_GT(rowsOf(table, QStringLiteral("kept")), 0) << name << " " << table;
        }
        // Written again, the order holds exactly its new rows.
        write({simpleOrder(QStringLiteral("gone"), {simpleLine(QStringLiteral("l"), QStringLiteral("p"), 1)})});
        EXPECT_EQ(rowsOf("order_items", QStringLiteral("gone")), 1);
        // The new line has no sellers, so a seller row found here could only be left from the
        // order deleted before.
        EXPECT_EQ(rowsOf("order_item_sellers", QStringLiteral("gone")), 0);
        runTask(dao().clear());
    }
    write({fullOrder(QStringLiteral("a"), 1)});
    EXPECT_EQ(runTask(dao().clear()), 1);
    // This counts whole tables without filtering by order, so rows whose order is gone are found
    // as well.
    for (const char* table : kChildTables) EXPECT_EQ(scalar(std::string("SELECT count(*) FROM ") + table), 0) << table;
}

TEST_F(OrderWriteTest, DeleteBulkAndClearExceptOnEdgeSets) {
    EXPECT_EQ(runTask(dao().deleteBulk({})), 0);
    write({simpleOrder(QStringLiteral("a")), simpleOrder(QStringLiteral("b"))});
    EXPECT_EQ(runTask(dao().deleteBulk({QStringLiteral("x")})), 0);
    // An id that is not stored, such as "zz", does no harm in the list of orders to keep. An empty
    // list, as used next, keeps nothing and so removes every order; a caller must not pass one to
    // mean "no restriction".
    runTask(dao().clearExcept({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("zz")}));
    EXPECT_EQ(runTask(dao().count()), 2);
    runTask(dao().clearExcept({}));
    EXPECT_EQ(runTask(dao().count()), 0);
    EXPECT_TRUE(runTask(dao().getIds()).isEmpty());
}

TEST_F(OrderWriteTest, ManyOrdersAreReadInChunksInTheGivenOrder) {
    QList<OrderSnapshot> orders;
    QStringList ids;
    for (int i = 0; i < 1201; ++i) {
        orders.push_back(simpleOrder(QStringLiteral("o%1").arg(i), {simpleLine(QStringLiteral("l"), QStringLiteral("p"), 1)}));
        // Ids go in at the front, so they are asked for from o1200 down to o0, the reverse of the
        // write order. A result in stored order would fail the checks below.
        ids.push_front(orders.last().id.value());
    }
    EXPECT_TRUE(runTask(dao().importAll(orders)));
    // The unknown id takes position 5 and is dropped from the result, so o1195 moves from 6 back
    // to 5. The repeated o7 is returned a second time: 1203 ids asked for, 1202 orders back.
    ids.insert(5, QStringLiteral("missing"));
    ids.push_back(QStringLiteral("o7"));
    const auto back = runTask(dao().hydrateIds(ids), std::chrono::seconds(60));
    ASSERT_EQ(back.size(), 1202);
    EXPECT_EQ(back.first().id, QStringLiteral("o1200"));
    EXPECT_EQ(back[5].id, QStringLiteral("o1195"));
    EXPECT_EQ(back.last().id, QStringLiteral("o7"));
    // The second copy of o7 must have its line too, so child rows may not be handed to the first
    // copy alone.
    EXPECT_EQ(back.last().orderDetail->orderItems->size(), 1);
    EXPECT_EQ(runTask(dao().getIds()).size(), 1201);
}

TEST_F(OrderWriteTest, AllOrdersComeInTheOrderOfTheirLatestWrite) {
    write({simpleOrder(QStringLiteral("A"))});
    write({simpleOrder(QStringLiteral("B"))});
    // Writing A again moves it behind B, so the order is that of the last write, not of the first.
    write({simpleOrder(QStringLiteral("A"))});
    const auto all = runTask(dao().getAllOrders());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, QStringLiteral("B"));
    EXPECT_EQ(all[1].id, QStringLiteral("A"));
    auto twin = simpleOrder(QStringLiteral("C"));
    // The twin has its own id but the number that order A already has. Numbers are not unique, so
    // a lookup by number returns a list.
    twin.orderNumber = QStringLiteral("N-A");
    write({twin});
    EXPECT_EQ(runTask(dao().getByNumber(QStringLiteral("N-A"))).size(), 2);
    EXPECT_FALSE(runTask(dao().get(std::nullopt)).has_value());
    EXPECT_FALSE(read(QStringLiteral("none")).has_value());
}

}  // namespace
}  // namespace tovix::test
