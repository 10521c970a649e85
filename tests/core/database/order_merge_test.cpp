// Server pages merged into stored orders: orders with local changes still owed to the server
// keep their content, the others take the server's fields but keep the local bookkeeping.

#include "order_fixtures.h"

#include "core/database_sqlite/daos/open_orders.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

class OrderMergeTest : public OrderStoreTest {
protected:
    void SetUp() override {
        OrderStoreTest::SetUp();
        dao().nowMs = [] { return qint64(777); };
    }
    void queue(const QString& entityId, const char* kind, const char* status) {
        static int n = 0;
        ++n;
        exec("INSERT INTO outbound_operations (deduplication_key, operation_id, kind, entity_id, status) VALUES ('k" + std::to_string(n) +
             "', 'op" + std::to_string(n) + "', '" + kind + "', '" + entityId.toStdString() + "', '" + status + "')");
    }
    OrderSnapshot stored(const QString& id) {
        auto o = simpleOrder(id);
        o.createdOffline = true;
        o.localRevision = 4;
        o.orderNumber = QStringLiteral("local");
        return o;
    }
    OrderSnapshot fromServer(const QString& id) {
        auto o = simpleOrder(id);
        o.orderNumber = QStringLiteral("server");
        return o;
    }
};

TEST_F(OrderMergeTest, NewOrdersAreWrittenAsReceivedWithAConfirmationTime) {
    EXPECT_TRUE(runTask(dao().addBulk({})));
    auto withTime = fromServer(QStringLiteral("a"));
    withTime.serverConfirmedAtMs = 5;
    auto idless = fromServer(QString());
    EXPECT_TRUE(runTask(dao().addBulk({withTime, fromServer(QStringLiteral("b")), idless})));
    EXPECT_EQ(read(QStringLiteral("a"))->serverConfirmedAtMs, 5);
    EXPECT_EQ(read(QStringLiteral("b"))->serverConfirmedAtMs, 777);
    EXPECT_EQ(read(QStringLiteral("b"))->orderNumber, QStringLiteral("server"));
    EXPECT_EQ(runTask(dao().count()), 2);
}

// New orders are written without looking for rows of theirs to remove; what a page writes is
// still exactly each order's rows, whether the order is new, repeated in the page or stored.
TEST_F(OrderMergeTest, EachOrderHasExactlyItsLastRowsWhetherNewRepeatedOrStored) {
    auto first = fullOrder(QStringLiteral("a"), 3);
    auto again = fullOrder(QStringLiteral("a"), 1);
    EXPECT_TRUE(runTask(dao().addBulk({first, fullOrder(QStringLiteral("b"), 2), again})));
    EXPECT_EQ(rowsOf("order_items", QStringLiteral("a")), 1);
    EXPECT_EQ(rowsOf("order_items", QStringLiteral("b")), 2);
    const qint64 sellersOfB = rowsOf("order_item_sellers", QStringLiteral("b"));
    EXPECT_GT(sellersOfB, 0);
    // Stored now: the next page replaces their rows.
    EXPECT_TRUE(runTask(dao().addBulk({fullOrder(QStringLiteral("a"), 2), simpleOrder(QStringLiteral("b"))})));
    EXPECT_EQ(rowsOf("order_items", QStringLiteral("a")), 2);
    EXPECT_EQ(rowsOf("order_items", QStringLiteral("b")), 0);
    EXPECT_EQ(rowsOf("order_item_sellers", QStringLiteral("b")), 0);
    EXPECT_EQ(runTask(dao().count()), 2);
}

TEST_F(OrderMergeTest, AFirstLoadWritesWithoutTheSecondaryIndexesAndBuildsThemAfter) {
    const std::string secondary = "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%' AND tbl_name LIKE 'order%' "
                                  "AND name NOT LIKE 'search_index%'";
    const qint64 before = scalar(secondary);
    EXPECT_GT(before, 0);
    runTask(dao().suspendIndexesForLoad());
    EXPECT_EQ(scalar(secondary), 0);
    EXPECT_TRUE(runTask(dao().addBulk({fullOrder(QStringLiteral("a"))})));
    runTask(dao().restoreIndexesAfterLoad());
    EXPECT_EQ(scalar(secondary), before);
    auto expected = fullOrder(QStringLiteral("a"));
    if (!expected.serverConfirmedAtMs) expected.serverConfirmedAtMs = 777;
    EXPECT_EQ(read(QStringLiteral("a")), expected);
}

// The orders' search texts of a first load are written once at its end from the table, and the
// next opening of the file writes them when the load stopped before its end; either way every
// order has its texts once, an order the load wrote over included, and writes after it keep them.
TEST_F(OrderMergeTest, AFirstLoadWritesTheSearchTextsAtItsEndOrTheNextOpeningDoes) {
    const std::string triggers = "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'search_index_orders%'";
    const std::string indexed = "SELECT count(*) FROM orders o JOIN search_index_orders f ON f.rowid = o.rowid WHERE f.number IS o.order_number_lower "
                                "AND f.customer IS o.customer_name_lower AND f.user IS o.user_name_lower";
    const auto numbered = [](const char* id, const char* number) {
        auto o = fullOrder(QString::fromLatin1(id));
        o.orderNumber = QString::fromLatin1(number);
        return o;
    };
    const qint64 kept = scalar(triggers);
    ASSERT_GT(kept, 0);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a load stopped before its end" : "a whole load");
        runTask(dao().clear());
        write({numbered("till", "T-1")});
        runTask(dao().suspendIndexesForLoad());
        EXPECT_EQ(scalar(triggers), 0);
        EXPECT_TRUE(runTask(dao().addBulk({numbered("a", "A-1"), numbered("till", "Renumbered-1"), numbered("b", "B-2")})));
        if (stopped) {
            dao_.reset();
            closeDb(db);
            db = openDb();
            dao_ = std::make_unique<OrderDao>(*db);
        } else {
            runTask(dao().restoreIndexesAfterLoad());
        }
        EXPECT_EQ(scalar(triggers), kept);
        EXPECT_EQ(scalar("SELECT count(*) FROM search_index_orders"), 3);
        EXPECT_EQ(scalar(indexed), 3);
        EXPECT_EQ(scalar("SELECT count(*) FROM search_index_orders WHERE search_index_orders MATCH '\"renumbered\"'"), 1);
        EXPECT_EQ(scalar("SELECT count(*) FROM search_index_orders WHERE search_index_orders MATCH '\"t-1\"'"), 0);
        write({numbered("c", "C-3")});
        EXPECT_EQ(scalar(indexed), 4);
    }
}

// Orders split into their rows ahead (off the database thread) are stored exactly as the same
// pages merged one after the other: the last copy of a repeated order, an order of an earlier
// page written over (the page just before it or one further back), one with local changes
// owed to the server kept, the write order of every table kept.
TEST_F(OrderMergeTest, OrdersSplitAheadAreStoredAsThePagesMergedOneByOne) {
    auto again = fullOrder(QStringLiteral("a"), 1);
    again.orderNumber = QStringLiteral("again");
    auto confirmed = fromServer(QStringLiteral("c"));
    confirmed.serverConfirmedAtMs = 5;
    const QList<QList<OrderSnapshot>> pages{{fullOrder(QStringLiteral("a"), 3), fullOrder(QStringLiteral("b"), 2), again, fromServer(QString())},
                                            {fullOrder(QStringLiteral("e"), 2)},
                                            {confirmed, fullOrder(QStringLiteral("b"), 1)},
                                            {fromServer(QStringLiteral("owed")), fullOrder(QStringLiteral("d"))},
                                            {fullOrder(QStringLiteral("f"), 3)},
                                            {fullOrder(QStringLiteral("g"), 1), fullOrder(QStringLiteral("e"), 1)},
                                            {fullOrder(QStringLiteral("h"), 2)}};
    const auto storedAll = [&] {
        QList<QList<std::string>> tables;
        for (const char* table : {"orders", "order_items", "order_item_products", "order_payments", "order_item_sellers"}) {
            tables.push_back({});
            auto rows = runTask(db->run([table](sql::Session& s) {
                QStringList out;
                auto stmt = s.prepare(std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid");
                while (stmt->step()) {
                    QString row;
                    for (int c = 0; c < stmt->columnCount(); ++c) row += sql::sqlValueText(stmt->value(c)) + QLatin1Char('|');
                    out.push_back(row);
                }
                return out;
            }));
            for (const auto& r : rows) tables.back().push_back(r.toStdString());
        }
        return tables;
    };
    const auto owedLocally = [&] {
        runTask(dao().clear());
        write({stored(QStringLiteral("owed"))});
        queue(QStringLiteral("owed"), "orderEdit", "pending");
    };
    owedLocally();
    for (const auto& page : pages) ASSERT_TRUE(runTask(dao().addBulk(page)));
    const auto merged = storedAll();
    const auto mergedOrders = runTask(dao().getAllOrders());
    exec("DELETE FROM outbound_operations");
    owedLocally();
    QList<SplitOrders> split;
    for (const auto& page : pages) split.push_back(SplitOrders::split(page));
    ASSERT_TRUE(runTask(dao().addSplit(split)));
    EXPECT_EQ(storedAll(), merged);
    EXPECT_EQ(runTask(dao().getAllOrders()), mergedOrders);
    EXPECT_EQ(read(QStringLiteral("owed"))->orderNumber, QStringLiteral("local"));
    EXPECT_EQ(read(QStringLiteral("a"))->orderNumber, QStringLiteral("again"));
    EXPECT_EQ(read(QStringLiteral("c"))->serverConfirmedAtMs, 5);
    EXPECT_EQ(read(QStringLiteral("d"))->serverConfirmedAtMs, 777);
}

// Pages whose orders are all new are written without checking each row against its parent:
// they store what the same pages merged one by one store, every row still has its parent, and
// the connection checks references again afterwards, after a failed write too.
TEST_F(OrderMergeTest, NewOrdersSplitAheadKeepEveryRowsParentAndTheChecksComeBack) {
    const QList<QList<OrderSnapshot>> pages{{fullOrder(QStringLiteral("a"), 3), fullOrder(QStringLiteral("b"), 2), fromServer(QString())},
                                            {fullOrder(QStringLiteral("c"), 1)}};
    for (const auto& page : pages) ASSERT_TRUE(runTask(dao().addBulk(page)));
    const auto merged = runTask(dao().getAllOrders());
    ASSERT_EQ(merged.size(), 3);
    runTask(dao().clear());
    const auto splitAll = [](const QList<QList<OrderSnapshot>>& list) {
        QList<SplitOrders> split;
        for (const auto& page : list) split.push_back(SplitOrders::split(page));
        return split;
    };
    ASSERT_TRUE(runTask(dao().addSplit(splitAll(pages))));
    EXPECT_EQ(runTask(dao().getAllOrders()), merged);
    EXPECT_EQ(scalar("SELECT count(*) FROM pragma_foreign_key_check"), 0);
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);

    LogCapture log;
    exec("CREATE TRIGGER refuse_payment BEFORE INSERT ON order_payments WHEN new.order_id = 'd' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(runTask(dao().addSplit(splitAll({{fullOrder(QStringLiteral("d"))}}))));
    EXPECT_FALSE(read(QStringLiteral("d")).has_value());
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("add order error 1")), 1);
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
    // A row removed takes its rows with it, as the references say.
    exec("DELETE FROM orders WHERE id = 'a'");
    EXPECT_EQ(rowsOf("order_item_products", QStringLiteral("a")), 0);
    EXPECT_GT(rowsOf("order_item_products", QStringLiteral("b")), 0);
}

TEST_F(OrderMergeTest, OperationsOwedToTheServerProtectTheLocalOrder) {
    struct Case {
        const char* kind;
        const char* status;
        bool protects;
    };
    // clang-format off
    const Case cases[] = {{"orderEdit", "retryWait", true},      {"orderCreate", "pending", true},  {"orderDelete", "failedPermanent", true},
                          {"orderEdit", "running", true},        {"orderEdit", "blocked", true},    {"orderEdit", "succeeded", false},
                          {"orderCreate", "cancelled", false},   {"productCreate", "pending", false}};
    // clang-format on
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("o%1").arg(++n);
        write({stored(id)});
        queue(id, c.kind, c.status);
        ASSERT_TRUE(runTask(dao().addBulk({fromServer(id)})));
        const auto back = read(id);
        EXPECT_EQ(back->orderNumber, c.protects ? QStringLiteral("local") : QStringLiteral("server")) << c.kind << " " << c.status;
        EXPECT_EQ(back->serverConfirmedAtMs, 777) << c.kind << " " << c.status;  // stamped once either way
    }
}

// An unpaid order open on a sale screen is the screen's: the server's copy of it (deleted there
// with its QR invoices, say) waits until the screen lets go; a paid one follows the server.
TEST_F(OrderMergeTest, AnUnpaidOrderOpenOnASaleScreenKeepsItsLocalContent) {
    auto paid = stored(QStringLiteral("paid"));
    paid.isPaid = true;
    auto unpaid = stored(QStringLiteral("open"));
    unpaid.isPaid = false;
    write({unpaid, paid});
    const int screen = 0;
    open_orders::hold(&screen, {QStringLiteral("open"), QStringLiteral("paid")});
    auto deleted = fromServer(QStringLiteral("open"));
    deleted.deleted = true;
    ASSERT_TRUE(runTask(dao().addBulk({deleted, fromServer(QStringLiteral("paid"))})));
    EXPECT_EQ(read(QStringLiteral("open")), unpaid);
    EXPECT_EQ(read(QStringLiteral("paid"))->orderNumber, QStringLiteral("server"));

    open_orders::release(&screen);
    ASSERT_TRUE(runTask(dao().addBulk({deleted})));
    EXPECT_EQ(read(QStringLiteral("open"))->deleted, true) << "let go of, it follows the server";
}

// A sale parked after its QR payment's check had registered it on the server: whatever the
// server sends back of it (that copy, without the park, the note or the sellers' names; the same
// withdrawn; a copy from a later pass), the till's parked order stays whole, also over a
// restart; paid, it follows the server again, and a server copy without a park time keeps its own.
TEST_F(OrderMergeTest, AParkedUnpaidOrderKeepsItsOwnContentOverEveryServerCopy) {
    auto parked = fullOrder(QStringLiteral("park"));
    parked.isPaid = false;
    parked.parkStatus = QStringLiteral("active");
    parked.futureTime = QStringLiteral("2027-01-04 10:00:00");
    parked.orderDetail->comment = QStringLiteral("park Q");
    parked.serverConfirmedAtMs.reset();
    auto expired = fullOrder(QStringLiteral("expired"));
    expired.isPaid = false;
    expired.parkStatus = QStringLiteral("expired");
    expired.futureTime = QStringLiteral("2027-01-02 18:00:00");
    expired.serverConfirmedAtMs.reset();
    write({parked, expired});

    const auto registration = [](OrderSnapshot o) {
        o.futureTime.reset();
        o.parkStatus.reset();
        o.isPaid.reset();
        o.orderNumber = QStringLiteral("server");
        o.orderDetail->comment.reset();
        o.orderDetail->customer.reset();
        o.orderDetail->customerId.reset();
        for (auto& line : *o.orderDetail->orderItems) {
            for (auto& seller : line.sellers.value()) seller.seller.reset();
        }
        return o;
    };
    auto withdrawn = registration(parked);
    withdrawn.deleted = true;
    ASSERT_TRUE(runTask(dao().addBulk({registration(parked), registration(expired)})));
    ASSERT_TRUE(runTask(dao().addSplit({SplitOrders::split({withdrawn, fromServer(QStringLiteral("beside"))})})));
    EXPECT_EQ(read(QStringLiteral("park")), parked);
    EXPECT_EQ(read(QStringLiteral("expired")), expired);
    EXPECT_EQ(read(QStringLiteral("beside"))->orderNumber, QStringLiteral("server")) << "the page's other orders are written";

    // The next start: another connection on the same file, the server's copy once more.
    dao_.reset();
    closeDb(db);
    db = openDb();
    dao_ = std::make_unique<OrderDao>(*db);
    ASSERT_TRUE(runTask(dao().addBulk({registration(parked)})));
    EXPECT_EQ(read(QStringLiteral("park")), parked);

    // Taken over and paid, the order is the server's to tell again; its park stays its own.
    auto paid = parked;
    paid.isPaid = true;
    paid.parkStatus = QStringLiteral("completed");
    write({paid});
    auto sold = registration(parked);
    sold.orderNumber = QStringLiteral("sold");
    ASSERT_TRUE(runTask(dao().addBulk({sold})));
    const auto back = *read(QStringLiteral("park"));
    EXPECT_EQ(back.orderNumber, QStringLiteral("sold"));
    EXPECT_EQ(back.futureTime, parked.futureTime);
    EXPECT_EQ(back.parkStatus, QStringLiteral("completed"));
    sold.futureTime = QStringLiteral("2027-01-05 09:00:00");
    sold.parkStatus = QStringLiteral("completed");
    ASSERT_TRUE(runTask(dao().addBulk({sold})));
    EXPECT_EQ(read(QStringLiteral("park"))->futureTime, sold.futureTime) << "the server's own park time counts";
}

TEST_F(OrderMergeTest, AProtectedOrderIsStampedOnceAndOnlyThat) {
    auto confirmed = stored(QStringLiteral("c"));
    confirmed.serverConfirmedAtMs = 1;
    write({stored(QStringLiteral("u")), confirmed});
    queue(QStringLiteral("u"), "orderEdit", "retryWait");
    queue(QStringLiteral("c"), "orderEdit", "retryWait");
    auto incoming = fromServer(QStringLiteral("u"));
    incoming.serverConfirmedAtMs = 9;
    ASSERT_TRUE(runTask(dao().addBulk({incoming, fromServer(QStringLiteral("c")), fromServer(QStringLiteral("nowhere"))})));
    auto expectedU = stored(QStringLiteral("u"));
    expectedU.serverConfirmedAtMs = 9;
    EXPECT_EQ(read(QStringLiteral("u")), expectedU);
    EXPECT_EQ(read(QStringLiteral("c")), confirmed);
}

TEST_F(OrderMergeTest, UnprotectedOrdersFollowTheServerButKeepLocalBookkeeping) {
    auto local = stored(QStringLiteral("o"));
    local.serverConfirmedAtMs = 3;
    local.errorType = QStringLiteral("retry limit reached");
    local.forceEdit = true;
    local.skipFields = OrderSkipFieldsRecord{QList<QString>{QStringLiteral("x")}};
    local.isPaid = false;
    local.syncError = QStringLiteral("boom");
    local.deleted = true;
    local.eposInfo = OrderEposInfoRecord{QStringLiteral("qr")};
    local.eposLogQty = 2;
    write({local});

    auto server = fromServer(QStringLiteral("o"));
    server.serverConfirmedAtMs = 50;
    server.errorType = QStringLiteral("other");
    server.forceEdit = false;
    server.isPaid = true;
    server.parkStatus = QStringLiteral("active");
    ASSERT_TRUE(runTask(dao().addBulk({server})));
    const auto merged = *read(QStringLiteral("o"));
    EXPECT_EQ(merged.serverConfirmedAtMs, 3);
    EXPECT_TRUE(merged.createdOffline);
    EXPECT_EQ(merged.localRevision, 4);
    EXPECT_EQ(merged.errorType, QStringLiteral("retry limit reached"));
    EXPECT_EQ(merged.forceEdit, true);
    EXPECT_EQ(merged.skipFields, local.skipFields);
    EXPECT_EQ(merged.isPaid, false);  // a stored value wins unless the server says completed
    EXPECT_FALSE(merged.syncError.has_value());
    EXPECT_FALSE(merged.deleted.has_value());
    EXPECT_EQ(merged.parkStatus, QStringLiteral("active"));
    EXPECT_EQ(merged.eposInfo, local.eposInfo);
    EXPECT_EQ(merged.eposLogQty, 2.0);
    EXPECT_EQ(merged.orderNumber, QStringLiteral("server"));

    server.parkStatus = QStringLiteral("completed");
    server.eposInfo = OrderEposInfoRecord{QStringLiteral("new")};
    ASSERT_TRUE(runTask(dao().addBulk({server})));
    EXPECT_EQ(read(QStringLiteral("o"))->isPaid, true);
    EXPECT_EQ(read(QStringLiteral("o"))->eposInfo, server.eposInfo);
}

TEST_F(OrderMergeTest, AFailedPageWritesNothingAndIsLogged) {
    LogCapture log;
    write({stored(QStringLiteral("a"))});
    dao().pendingMutationsAmong = [](sql::Session&, const QStringList&) -> QSet<QString> { throw std::runtime_error("queue unreadable"); };
    EXPECT_FALSE(runTask(dao().addBulk({fromServer(QStringLiteral("a")), fromServer(QStringLiteral("b"))})));
    EXPECT_EQ(read(QStringLiteral("a"))->orderNumber, QStringLiteral("local"));
    EXPECT_FALSE(read(QStringLiteral("b")).has_value());
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("add order error 1")), 1);
}

TEST_F(OrderMergeTest, MarkChangedMergesSkipListsAndRaisesTheRevision) {
    runTask(dao().markChanged(QStringLiteral("none"), std::nullopt));
    EXPECT_EQ(runTask(dao().count()), 0);
    auto o = stored(QStringLiteral("o"));
    o.skipFields = OrderSkipFieldsRecord{QList<QString>{QStringLiteral("m")}, QList<QString>{QStringLiteral("p1")}};
    write({o});
    SkipFieldsEntity update;
    update.price = QList<QString>{};
    update.deletedCustomer = true;
    runTask(dao().markChanged(QStringLiteral("o"), update));
    runTask(dao().markChanged(QStringLiteral("o"), std::nullopt));
    const auto back = *read(QStringLiteral("o"));
    EXPECT_EQ(back.localRevision, 6);
    EXPECT_EQ(back.skipFields->measurementValue, QList<QString>{QStringLiteral("m")});
    EXPECT_EQ(back.skipFields->price, QList<QString>{});
    EXPECT_EQ(back.skipFields->deletedCustomer, true);
    EXPECT_EQ(OrderDao::mergeSkipFields(std::nullopt, std::nullopt), OrderSkipFieldsRecord{});
}

}  // namespace
}  // namespace tovix::test
