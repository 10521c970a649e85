/*
 * Checks which rows the intent service adds, rewrites or cancels in the outbound queue when an
 * order is completed, changed, edited, deleted or replaced by the server's copy. The tests move a
 * row to a chosen status by writing it directly, call the service, then read the row back by its
 * deduplication key. What the service does depends mostly on how far the order's create has got:
 * never tried, running, in doubt, refused for good or succeeded. Dependencies between rows keep an
 * edit, a delete or a return behind the create it needs.
 */
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "log_capture.h"
#include "outbound_fixture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

namespace Keys = OutboundDeduplicationKeys;
using S = OutboundOperationStatus;
using FC = OutboundFailureClass;

// Keeps the stored order of the dependencies, so comparisons against this list check their order
// as well as their content.
QStringList keysOf(const OutboundOperationRecord& r) {
    QStringList out;
    for (const auto& d : r.dependencies) out.push_back(d.key());
    return out;
}

class OrderIntentsTest : public OutboundDbTest {
protected:
    // The base SetUp has to run first, because the service is built from the database, order store
    // and factory it prepares.
    void SetUp() override {
        OutboundDbTest::SetUp();
        service = std::make_unique<OutboundIntentService>(*db, *orders, factory, sessionValues());
    }
    // The service goes before the base tears down the database and order store it was built on.
    void TearDown() override {
        service.reset();
        OutboundDbTest::TearDown();
    }
    OutboundOperation complete(const OrderSnapshot& o) { return runTask(service->completeOrder("co-1", o)); }
    // Writes the row past the service to stage a situation. The row must already exist. Omitted
    // arguments overwrite too: attempts go back to 0 and the failure class is cleared. A running
    // row also gets an owner and a lease that ends 240000 ms, or four minutes, from now, as if a
    // sender had claimed it.
    void setStatus(const QString& key, S status, qint64 attempts = 0, std::optional<FC> failure = std::nullopt) {
        auto r = *byKey(key);
        r.status = status;
        r.attemptCount = attempts;
        r.lastFailureClass = failure;
        if (status == S::running) {
            r.leaseOwner = QString("outbound-1");
            r.leaseUntilMs = nowMs() + 240000;
        }
        saveOp(r);
    }
    // Raises only the stored order's revision. The queue is untouched, so a test can see whether
    // the next service call picks the new revision up.
    void bumpRevision(const QString& orderId) {
        auto o = *runTask(orders->get(orderId));
        o.localRevision += 1;
        runTask(orders->put(o));
    }
    std::unique_ptr<OutboundIntentService> service;
};

// Five lines yield two product dependencies: p1 appears twice but is listed once, p3 is already
// confirmed, and "gone" is not in the product store. The customer follows the products and the
// fiscal log's operation comes last.
TEST_F(OrderIntentsTest, AFiscalisedSaleOfUnconfirmedEntitiesQueuesTheLogAndAWaitingCreate) {
    runTask(products->addUpdate(product("p1", false)));
    runTask(products->addUpdate(product("p2", false)));
    runTask(products->addUpdate(product("p3", true)));
    runTask(customers->put(customer("c1", false)));
    OrderSnapshot o = order("o1", {line("l1", "p1"), line("l2", "p2"), line("l3", "p3"), line("l4", "gone"), line("l5", "p1")},
                            QString("c1"));
    // The receipt data is what queues the log and sets skipOfd to false. The return in the next
    // test has none, so it gets no log and skipOfd true.
    o.eposInfo = OrderEposInfoRecord{};
    o.eposInfo->qrCodeUrl = QString("https://qr");
    o.localRevision = 3;
    const OutboundOperation create = complete(o);

    const auto log = byKey("epos:log:o1");
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->dependencies.isEmpty());
    const auto stored = byKey("order:create:o1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->operationId, create.operationId);
    EXPECT_EQ(keysOf(*stored), (QStringList{"entity:product:p1", "entity:product:p2", "entity:customer:c1", "operation:" + log->operationId}));
    EXPECT_EQ(stored->flags.skipOfd, false);
    EXPECT_EQ(stored->sourceRevision, 3);
    EXPECT_EQ(stored->historyRootId, "o1");
    EXPECT_EQ(stored->companyId, "co-1");
    EXPECT_EQ(stored->deviceId, "dev-1");
    EXPECT_TRUE(runTask(orders->get(QString("o1")))->createdOffline);

    // A second completion rewrites the order and leaves the queue as it was.
    complete(o);
    // The same operation id shows that the existing create row was kept, not replaced by a new
    // one.
    EXPECT_EQ(byKey("order:create:o1")->operationId, create.operationId);
}

// The parent link gives the return the sale's history root and a sequence one higher. The
// dependency is separate from that: it exists only while the sale's create has not succeeded.
TEST_F(OrderIntentsTest, AReturnWaitsForAnUnsentSaleAndSharesItsHistory) {
    complete(order("sale"));
    OrderSnapshot ret = order("ret");
    ret.parentId = QString("sale");
    ret.orderType = QString("RETURN");
    complete(ret);
    const auto r = byKey("order:create:ret");
    EXPECT_EQ(r->historyRootId, "sale");
    EXPECT_EQ(r->sequence, 1);
    EXPECT_EQ(keysOf(*r), QStringList{"operation:" + byKey("order:create:sale")->operationId});
    EXPECT_EQ(r->flags.skipOfd, true);
    EXPECT_FALSE(byKey("epos:log:ret"));

    // With the sale on the server there is nothing left to wait for, but the sequence is still 1.
    // It counts the steps from the root, so two returns of the same sale share it.
    setStatus("order:create:sale", S::succeeded);
    OrderSnapshot ret2 = order("ret2");
    ret2.parentId = QString("sale");
    complete(ret2);
    EXPECT_TRUE(byKey("order:create:ret2")->dependencies.isEmpty());
    EXPECT_EQ(byKey("order:create:ret2")->sequence, 1);
}

// A create refused for good left no order on the server, so the change needs no edit of its own.
// The create is queued again with the new revision and with dependencies worked out from the new
// lines. The failure is cleared but the attempt count stays at 1.
TEST_F(OrderIntentsTest, AChangeOfAnUnsentOrderTravelsWithItsCreate) {
    runTask(products->addUpdate(product("p1", false)));
    complete(order("o1"));
    auto o = *runTask(orders->get(QString("o1")));
    o.orderDetail->orderItems = QList<OrderItemRecord>{line("l1", "p1")};
    o.localRevision = 2;
    runTask(orders->put(o));
    setStatus("order:create:o1", S::failedPermanent, 1, FC::terminal);

    runTask(service->orderChanged("o1"));
    const auto create = byKey("order:create:o1");
    EXPECT_EQ(create->status, S::pending);
    EXPECT_EQ(create->attemptCount, 1);
    EXPECT_FALSE(create->lastFailureClass);
    EXPECT_EQ(create->sourceRevision, 2);
    EXPECT_EQ(keysOf(*create), QStringList{"entity:product:p1"});
    EXPECT_FALSE(byKey("order:edit:o1"));
}

// A running create may already be on its way, and one with an unknown outcome may have arrived.
// Rewriting either could lose the change, so it becomes an edit that waits for the create.
TEST_F(OrderIntentsTest, AChangeOfAnOrderTheServerMayHoldBecomesOneEditThatFoldsLaterChanges) {
    for (const auto& [status, attempts, failure] : {std::tuple{S::running, qint64(1), std::optional<FC>{}},
                                                    std::tuple{S::retryWait, qint64(1), std::optional<FC>{FC::unknownOutcome}}}) {
        const QString id = status == S::running ? "run" : "doubt";
        complete(order(id));
        setStatus(Keys::orderCreate(id), status, attempts, failure);
        runTask(service->orderChanged(id));
        const auto edit = byKey(Keys::orderEdit(id));
        ASSERT_TRUE(edit) << id.toStdString();
        EXPECT_EQ(keysOf(*edit), QStringList{"operation:" + byKey(Keys::orderCreate(id))->operationId});
    }

    // A second edit lands on the first one's row.
    const auto first = *byKey("order:edit:doubt");
    // Gives the edit a history of two failed attempts, to show that folding keeps the attempt
    // count while it puts the row back to pending.
    auto failed = first;
    failed.attemptCount = 2;
    failed.status = S::retryWait;
    saveOp(failed);
    bumpRevision("doubt");
    // The clock moves on so that an unchanged creation time proves the first one was kept, not
    // just written again with the same value.
    now = now.addSecs(10);
    runTask(service->orderEdited("doubt"));
    const auto second = byKey("order:edit:doubt");
    EXPECT_EQ(second->operationId, first.operationId);
    EXPECT_EQ(second->createdAtMs, first.createdAtMs);
    EXPECT_EQ(second->attemptCount, 2);
    EXPECT_EQ(second->status, S::pending);
    EXPECT_EQ(second->sourceRevision, 1);
}

// A sender holds the row, so its status and lease owner must survive the change. Only the source
// revision moves on, from 0 to 1, which leaves a trace that the order is now newer than what was
// in flight.
TEST_F(OrderIntentsTest, AChangeWhileTheEditIsInFlightIsRecordedAgainstTheLease) {
    LogCapture logs;
    complete(order("o1"));
    setStatus("order:create:o1", S::succeeded);
    runTask(service->orderEdited("o1"));
    setStatus("order:edit:o1", S::running, 1);
    const auto before = *byKey("order:edit:o1");
    bumpRevision("o1");
    runTask(service->orderEdited("o1"));  // same clock: not later than the stored time
    const auto after = *byKey("order:edit:o1");
    EXPECT_EQ(after.status, S::running);
    EXPECT_EQ(after.leaseOwner, before.leaseOwner);
    EXPECT_EQ(after.sourceRevision, 1);
    // The update time rises by 1 ms even though the clock stood still, so a write can still be
    // told apart from the one before it.
    EXPECT_EQ(after.updatedAtMs, before.updatedAtMs + 1);
    EXPECT_TRUE(logs.contains("OutboundIntentLocalDataSource: order:edit:o1 is in flight"));
}

TEST_F(OrderIntentsTest, DeletingAnOrderDependsOnWhereItsCreateStands) {
    // Never attempted: nothing about the order goes to the server; a sent log stays.
    OrderSnapshot fiscal = order("a");
    fiscal.eposInfo = OrderEposInfoRecord{};
    fiscal.eposInfo->qrCodeUrl = QString("qr");
    complete(fiscal);
    setStatus("epos:log:a", S::succeeded);
    runTask(service->orderDeleted("a"));
    // An untried create is removed from the queue altogether, unlike the refused one below, which
    // stays as a cancelled row.
    EXPECT_FALSE(byKey("order:create:a"));
    EXPECT_FALSE(byKey("order:delete:a"));
    EXPECT_EQ(byKey("epos:log:a")->status, S::succeeded);

    // Refused for good: cancelled, nothing sent.
    complete(order("b"));
    setStatus("order:create:b", S::failedPermanent, 1, FC::terminal);
    runTask(service->orderDeleted("b"));
    EXPECT_EQ(byKey("order:create:b")->status, S::cancelled);
    EXPECT_EQ(byKey("order:create:b")->completedAtMs, nowMs());
    EXPECT_FALSE(byKey("order:delete:b"));

    // Waiting to retry: a delete that waits for the create.
    complete(order("c"));
    setStatus("order:create:c", S::retryWait, 1, FC::retryable);
    runTask(service->orderDeleted("c"));
    const auto del = byKey("order:delete:c");
    ASSERT_TRUE(del);
    // The create can still succeed on a later attempt, so the delete has to come after it;
    // otherwise the order could appear on the server once the delete was done.
    EXPECT_EQ(keysOf(*del), QStringList{"operation:" + byKey("order:create:c")->operationId});
    EXPECT_EQ(byKey("order:create:c")->status, S::retryWait);
}

// A running operation may still take effect on the server, so neither call may close it locally.
// Both throw and leave the row as it was.
TEST_F(OrderIntentsTest, WithdrawingADeletionOrTakingTheServerCopyNeverSettlesAnOperationInDoubt) {
    complete(order("o1"));
    setStatus("order:create:o1", S::succeeded);
    runTask(service->orderDeleted("o1"));
    setStatus("order:delete:o1", S::running, 1);
    // Caught by hand instead of with EXPECT_THROW because the message is checked as well.
    try {
        runTask(service->cancelOrderDeletion("o1"));
        ADD_FAILURE() << "no state error";
    } catch (const OutboundIntentStateError& e) {
        EXPECT_STREQ(e.what(), "An order request is still awaiting a server verdict");
    }
    EXPECT_EQ(byKey("order:delete:o1")->status, S::running);

    setStatus("order:delete:o1", S::pending);
    runTask(service->cancelOrderDeletion("o1"));
    EXPECT_EQ(byKey("order:delete:o1")->status, S::cancelled);

    // A create refused for good stands in for the server's copy.
    complete(order("o2"));
    setStatus("order:create:o2", S::failedPermanent, 1, FC::terminal);
    runTask(service->acceptServerOrder("o2"));
    EXPECT_EQ(byKey("order:create:o2")->status, S::succeeded);
    // Accepting also stamps the order as confirmed, so the order and its queue row agree.
    EXPECT_TRUE(runTask(orders->get(QString("o2")))->serverConfirmedAtMs.has_value());

    complete(order("o3"));
    setStatus("order:create:o3", S::running, 1);
    EXPECT_THROW(runTask(service->acceptServerOrder("o3")), OutboundIntentStateError);
    EXPECT_EQ(byKey("order:create:o3")->status, S::running);
}

// The walk up the parents is bounded. h64 has 64 links above it and exceeds the bound, so it
// becomes its own root with sequence 0 and a log entry. h63 has 63 links, still reaches h0 and
// gets sequence 63.
TEST_F(OrderIntentsTest, AHistoryChainOf64LinksIsRootedAtTheOrderItself) {
    LogCapture logs;
    // Stores h0 to h64, each pointing at the one before. The parents have to be in the store,
    // since the walk reads them from there.
    for (int i = 0; i <= 64; ++i) {
        OrderSnapshot o = order(QString("h%1").arg(i));
        if (i > 0) o.parentId = QString("h%1").arg(i - 1);
        runTask(orders->put(o));
    }
    OrderSnapshot last = order("h64");
    last.parentId = QString("h63");
    complete(last);
    EXPECT_EQ(byKey("order:create:h64")->historyRootId, "h64");
    EXPECT_EQ(byKey("order:create:h64")->sequence, 0);
    EXPECT_TRUE(logs.contains("history chain of h64 is longer than 64"));

    OrderSnapshot shorter = order("h63");
    shorter.parentId = QString("h62");
    complete(shorter);
    EXPECT_EQ(byKey("order:create:h63")->historyRootId, "h0");
    EXPECT_EQ(byKey("order:create:h63")->sequence, 63);
}

}  // namespace
}  // namespace tovix::test
