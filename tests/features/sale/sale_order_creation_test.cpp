// Opening a sale as a numbered local order: the number from the sequence, the holders of a
// number that may go and those that keep it, and creations that overlap.

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"
#include "sale_store_fixture.h"

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using tovix::test::runTask;

// Starts all the creations before awaiting the first. A QCoro task runs as soon as it is called,
// up to its first suspension, so the calls overlap. Awaiting inside the first loop would run them
// one after another and test nothing about overlap. The client is taken by value, so the coroutine
// frame shares its ownership while it is suspended.
QCoro::Task<QList<CreatedOrder>> createMany(std::shared_ptr<SaleDbClient> client, int count) {
    std::vector<QCoro::Task<CreatedOrder>> running;
    for (int i = 0; i < count; ++i) running.emplace_back(client->createOrder(QStringLiteral("cb1"), QStringLiteral("h1"), kShop));
    QList<CreatedOrder> out;
    // Tasks can only be moved, and they are awaited in starting order, so the result lists the
    // orders as they were requested and not as they finished.
    for (auto& task : running) out.push_back(co_await std::move(task));
    co_return out;
}

using OrderCreationTest = SaleStoreTest;

TEST_F(OrderCreationTest, TheFirstOrderTakesTheNextNumberAndIsStoredAsAnUnpaidSale) {
    setSetting(QStringLiteral("orderPrefix"), QStringLiteral("A-"));
    setSetting(QStringLiteral("timeZone"), QStringLiteral("+05:00"));
    // Seconds by which the server clock differs. It shifts only the UTC time of the order, not the
    // shop time.
    setSetting(QStringLiteral("serverUtcTimeDifference"), QStringLiteral("3600"));
    putShop(kShop, QStringLiteral("Main street"));
    const auto created = runTask(client->createOrder(QStringLiteral("cb1"), QStringLiteral("h1"), kShop));
    // The sequence goes from 0 to 1 and the number is 1000000001 plus the sequence, after the
    // prefix: A-1000000002.
    EXPECT_EQ(created.orderNumber, QStringLiteral("A-1000000002"));
    EXPECT_EQ(created.orderType, QStringLiteral("SALE"));
    EXPECT_EQ(storage->orderSequence(), 1);
    const auto o = read(created.orderId);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->orderNumber, created.orderNumber);
    EXPECT_TRUE(o->createdOffline);
    // The state must be stored as false and not left empty, because an order whose payment state
    // is unknown never gives up its number.
    EXPECT_EQ(o->isPaid, false);
    EXPECT_EQ(o->companyId, QStringLiteral("c1"));
    // 15:00 at +05:00 is 10:00 UTC. The UTC time below reads 11:00 because the 3600 seconds of
    // server difference are added to it.
    EXPECT_EQ(o->createdAt, QStringLiteral("2026-03-01 15:00:00"));
    EXPECT_EQ(o->createdAtUtc, QStringLiteral("2026-03-01 11:00:00"));
    EXPECT_EQ(o->orderDetail->user->name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(o->orderDetail->shop->name, QStringLiteral("Main street"));
    EXPECT_EQ(o->orderDetail->cashboxHistoryId, QStringLiteral("h1"));
}

TEST_F(OrderCreationTest, OverlappingCreationsGetDistinctNumbers) {
    const auto created = runTask(createMany(client, 6));
    // A set drops duplicates, so a size of 6 proves that no two creations took the same number.
    QSet<QString> numbers;
    for (const auto& c : created) numbers.insert(c.orderNumber);
    EXPECT_EQ(numbers.size(), 6);
    // Numbers follow the order of the calls: the first gets the sequence value 1 and the last gets
    // 6, which ends in 7.
    EXPECT_EQ(created.front().orderNumber, QStringLiteral("1000000002"));
    EXPECT_EQ(created.back().orderNumber, QStringLiteral("1000000007"));
    EXPECT_EQ(storage->orderSequence(), 6);
    // The new orders are themselves empty unpaid carts, the kind that may be removed for its
    // number. All six must still be stored, so no creation may take another's order for a stale
    // holder.
    EXPECT_EQ(runTask(OrderDao(*db).count()), 6);
}

TEST_F(OrderCreationTest, OnlyAnEmptyUnpaidCartGivesUpTheNumberItHolds) {
    struct Case {
        const char* name;
        std::optional<bool> isPaid;
        std::optional<QString> parkStatus;
        std::optional<QString> errorType;
        bool queued;
        // Whether the holder is still stored afterwards. This is separate from the number: the
        // order set aside for a missing user is kept, yet the new order takes its number all the
        // same.
        bool holderKept;
        const char* number;  // after the prefix
    };
    const Case cases[] = {
        {"unpaid empty cart", false, std::nullopt, std::nullopt, false, false, "1000000002"},
        {"paid", true, std::nullopt, std::nullopt, false, true, "1000000003"},
        {"payment state unknown", std::nullopt, std::nullopt, std::nullopt, false, true, "1000000003"},
        {"parked", false, QStringLiteral("active"), std::nullopt, false, true, "1000000003"},
        {"queued for the server", false, std::nullopt, std::nullopt, true, true, "1000000003"},
        {"set aside for a missing user", false, std::nullopt, QStringLiteral("user not found"), false, true, "1000000002"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Orders of earlier cases stay in the database. A prefix of its own for each case keeps
        // their numbers from colliding with this one.
        const QString prefix = QStringLiteral("P%1-").arg(++n);
        setSetting(QStringLiteral("orderPrefix"), prefix);
        // Back to 0, so that each creation first tries the number ending in 2, which the holder
        // has.
        setSetting(QStringLiteral("orderSequence"), QStringLiteral("0"));
        auto holder = openOrder(QStringLiteral("holder%1").arg(n));
        holder.orderNumber = prefix + QStringLiteral("1000000002");
        holder.isPaid = c.isPaid;
        holder.parkStatus = c.parkStatus;
        holder.errorType = c.errorType;
        write(holder);
        if (c.queued) {
            OutboundOperationRecord op;
            op.operationId = QStringLiteral("op%1").arg(n);
            op.deduplicationKey = op.operationId;
            op.companyId = QStringLiteral("c1");
            op.kind = OutboundOperationKind::orderCreate;
            // The operation is tied to the holder by the order id. This pending entry is what
            // makes an otherwise removable cart keep its number.
            op.entityId = *holder.id;
            op.status = OutboundOperationStatus::pending;
            // The lambda captures the record by copy, so what the transaction runs does not depend
            // on the local variable.
            auto body = [op](sql::Session& s) { OutboundOperationDao::appendAll(s, {op}); };
            runTask(db->transaction(std::move(body)));
        }
        const auto created = runTask(client->createOrder(QStringLiteral("cb1"), QStringLiteral("h1"), kShop));
        EXPECT_EQ(created.orderNumber, prefix + QString::fromLatin1(c.number)) << c.name;
        // Looks the holder up by id and not by number, since the new order may now have the same
        // number.
        EXPECT_EQ(read(*holder.id).has_value(), c.holderKept) << c.name;
    }
}

// The till lost power on a sale with lines, and the sequence came back behind its number (the
// server's, after another user signed in): the draft stays whole and listed, and the new sale
// is numbered past it and past a parked order after it.
TEST_F(OrderCreationTest, ADraftAndAParkedOrderKeepTheirNumbersAndTheNewSaleNumbersPastThem) {
    setSetting(QStringLiteral("orderPrefix"), QStringLiteral("K-"));
    setSetting(QStringLiteral("orderSequence"), QStringLiteral("0"));
    auto draft = openOrder(QStringLiteral("draft"), {line(QStringLiteral("l1"), QStringLiteral("p1"), 12000, 2)});
    // The number that a sequence of 0 leads to first, so the creation runs into this draft at
    // once.
    draft.orderNumber = QStringLiteral("K-1000000002");
    draft.createdAt = QStringLiteral("2026-03-01 14:00:00");
    write(draft);
    auto parked = openOrder(QStringLiteral("parked"), {line(QStringLiteral("l2"), QStringLiteral("p2"), 500, 1)});
    parked.orderNumber = QStringLiteral("K-1000000003");
    parked.futureTime = QStringLiteral("2026-03-01 18:00:00");
    parked.parkStatus = QStringLiteral("active");
    write(parked);
    // Read back from the store, not taken from the local variable, so the later comparison sets
    // one stored form against another.
    const auto before = read(QStringLiteral("draft"));
    ASSERT_TRUE(before);

    const auto created = runTask(client->createOrder(QStringLiteral("cb1"), QStringLiteral("h1"), kShop));
    EXPECT_EQ(created.orderNumber, QStringLiteral("K-1000000004"));
    // The sequence moves along with the skipped numbers: 1 and 2 were held, 3 was free, and
    // 1000000001 + 3 gives the number ending in 4. The next sale then does not meet the same two
    // holders again.
    EXPECT_EQ(storage->orderSequence(), 3);
    EXPECT_EQ(read(QStringLiteral("draft")), before) << "the draft is left as it was";
    EXPECT_TRUE(read(QStringLiteral("parked")));

    draft_postpone::DraftPostponeDbClient::Deps deps;
    deps.orders = std::make_shared<OrderDao>(*db);
    deps.products = std::make_shared<ProductDao>(*db);
    deps.customers = std::make_shared<CustomerDao>(*db);
    // Both clocks are fixed to the same moment, 10:00 UTC and 15:00 in the shop, one hour after
    // the draft was created, so the listing does not depend on the day the test runs.
    deps.nowUtc = [] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC); };
    deps.shopNow = [] { return QDateTime(QDate(2026, 3, 1), QTime(15, 0)); };
    draft_postpone::DraftPostponeDbClient drafts(deps);
    const auto listed = runTask(drafts.getOrders(draft_postpone::DraftPostponeQuery{.page = 1, .limit = 10, .drafts = true}));
    QStringList ids;
    for (const auto& o : listed.orders) ids << o.id.value_or(QString());
    // Three orders are stored by now. The exact list also proves that the parked order is not
    // shown among the drafts.
    EXPECT_EQ(ids, QStringList{QStringLiteral("draft")}) << "the drafts list shows it (the new sale has no line yet)";
}

TEST_F(OrderCreationTest, ThePaidHoldersOfLaterNumbersAreSteppedOverAndNeverDeleted) {
    for (const char* number : {"1000000002", "1000000003"}) {
        auto paid = openOrder(QStringLiteral("paid") + QString::fromLatin1(number));
        paid.orderNumber = QString::fromLatin1(number);
        paid.isPaid = true;
        write(paid);
    }
    // An empty unpaid cart, which would be removed if it held the first number tried. Here it is
    // reached only after two paid holders, and then it is stepped over like them.
    auto draft = openOrder(QStringLiteral("draft4"));
    draft.orderNumber = QStringLiteral("1000000004");
    write(draft);
    const auto created = runTask(client->createOrder(QStringLiteral("cb1"), QStringLiteral("h1"), kShop));
    EXPECT_EQ(created.orderNumber, QStringLiteral("1000000005"));
    // Sequence values 1 to 3 lead to the held numbers ending in 2, 3 and 4, and 4 gives the free
    // one ending in 5.
    EXPECT_EQ(storage->orderSequence(), 4);
    EXPECT_TRUE(read(QStringLiteral("draft4")));
}

TEST_F(OrderCreationTest, ExistenceAndRewritesOfTheStoredOrder) {
    // Reading a missing order gives an empty result, while rewriting one throws.
    EXPECT_FALSE(runTask(client->getOrder(QStringLiteral("missing"))));
    try {
        runTask(client->updateOrder(SaleOrderEntity{.orderId = QStringLiteral("missing")}, {}, {}, {}, {}, kShop, {}));
        // Without this the test would pass when no exception is thrown at all.
        FAIL() << "a missing order was rewritten";
    } catch (const net::DbException& e) {
        // The inner error is wrapped once more on its way out, so the prefix appears twice. The
        // text is compared in full, so a change to either layer shows here.
        EXPECT_EQ(e.message,
                  QStringLiteral("error while updating order: DbException{message: error while updating order: order not found}"));
    }
    write(openOrder(QStringLiteral("o1")));
    SaleOrderEntity entity;
    entity.orderId = QStringLiteral("o1");
    entity.comment = QStringLiteral("gift wrap");
    SaleOrderItemEntity l;
    l.productId = QStringLiteral("p");
    l.price = Number(10);
    l.measurementValue = Number(3);
    const auto written = runTask(client->updateOrder(entity, QStringLiteral("h2"), QStringLiteral("cb2"), QStringLiteral("Till 2"), {l}, kShop,
                                                     QStringLiteral("Main")));
    // The returned order must equal the stored one, so a caller can go on with it without reading
    // again.
    EXPECT_EQ(read(QStringLiteral("o1")), written);
    EXPECT_EQ(written.orderDetail->comment, QStringLiteral("gift wrap"));
    // The line was given no total. It is worked out in the rewrite as 10 * 3.
    EXPECT_EQ(written.orderDetail->orderItems->front().totalPrice, 30.0);
    EXPECT_EQ(written.orderDetail->cashboxName, QStringLiteral("Till 2"));
}

}  // namespace
}  // namespace tovix::sale::test
