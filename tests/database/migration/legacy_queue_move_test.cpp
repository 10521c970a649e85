// The move of the legacy outbound queue into the SQLite queue at every start, and the adoption
// of the rows it names: what arrives, what stays behind, what gets settled, and that a second
// run queues nothing twice.

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "database/outbound/legacy_outbound_operation_record_mapper.h"
#include "support/legacy_store_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using legacy::IsarCustomer;
using legacy::IsarOrder;
using legacy::IsarOutboundDependency;
using legacy::IsarOutboundOperation;
using legacy::IsarProduct;

// Moves queued operations from the legacy store into the SQLite queue and checks both sides
// afterwards. A test arranges legacy operations and the rows they are about, opens the stores, may
// put SQLite rows in with enqueue(), and then runs performMigrationDB(). An operation that arrives
// is removed from the legacy queue and its row's status becomes SUCCESS there; one that cannot
// arrive keeps both its place and its mark. The two sides have to change together, or work would
// be lost or sent twice.
class LegacyQueueMove : public LegacyStoreTest {
protected:
    // The ladder is complete and no adoption is pending: only the plain move runs.
    void startMoveOnly() {
        // The version is written to the legacy store first, so the new main database starts out
        // from 8 rather than from the bottom of the ladder.
        arrangeSetting(QStringLiteral("dbVersion"), QStringLiteral("8"));
        start();
        // Both flags live in the SQLite database, so they can be cleared only after the first
        // start() has created it.
        runTask(SyncMetadataDao(*till().db).writeLegacyRowAdoptionPending(false));
        runTask(SyncMetadataDao(*till().db).writeCustomersRepullPending(false));
        runTask(till().storage->setDbVersion(8));
        // The first open created the database file, which by itself makes the ladder replay even
        // at 8. Opening the existing file again removes that reason, and only the move is left to
        // do.
        start();
    }
    // Goes straight to the SQLite queue and leaves the legacy store alone, so a test can set up
    // work that is already on the new side.
    void enqueue(OutboundOperationRecord record) { runTask(OutboundOperationDao(*till().db).importAll({record})); }
    // Legacy rows are looked up by the hash of their id. The result is empty for an unknown id,
    // and the tests dereference it directly, so they may ask only for rows they arranged.
    std::optional<IsarOrder> legacyOrderNow(const QString& id) { return legacy::isarOrders(store()).get(legacy::fastHash(id)); }
    qsizetype legacyQueueSize() { return qsizetype(legacy::isarOutboundOperations(store()).count()); }
};

TEST_F(LegacyQueueMove, EachOperationArrivesOnceInTheStateItCanBeSentFrom) {
    // A running operation was interrupted with its outcome unknown, so it must become sendable
    // again. It arrives as pending, the broken-off attempt is counted (2 + 1 = 3), updated_at_ms
    // becomes the migration's clock, and the lease, correlation id and failure class are cleared.
    // The next attempt time 7000 and the error message are kept.
    IsarOutboundOperation running = legacyOperation(QStringLiteral("k-run"), QStringLiteral("orderCreate"), QStringLiteral("o1"),
                                                    OutboundOperationStatus::running, 2);
    running.leaseOwner = QStringLiteral("old-engine");
    running.leaseUntilMs = 5000;
    running.correlationId = QStringLiteral("corr");
    running.lastFailureClass = QStringLiteral("offline");
    running.nextAttemptAtMs = 7000;
    running.lastErrorMessage = QStringLiteral("no network");
    IsarOutboundOperation waiting = legacyOperation(QStringLiteral("k-wait"), QStringLiteral("customerCreate"), QStringLiteral("c1"),
                                                    OutboundOperationStatus::retryWait, 1);
    // The lease owner of a waiting operation is copied as it stands, along with its attempt count
    // and time. The reset is for the running state.
    waiting.leaseOwner = QStringLiteral("kept");
    // No product p1 is arranged in either store, yet the edge is expected in the dependency table:
    // an edge is carried over without its target being there.
    waiting.dependencies = {IsarOutboundDependency{QStringLiteral("p1"), QStringLiteral("product"), std::nullopt, QStringLiteral("entity")}};
    IsarOutboundOperation done = legacyOperation(QStringLiteral("k-done"), QStringLiteral("orderEdit"), QStringLiteral("o2"),
                                                 OutboundOperationStatus::succeeded);
    arrange(QList<IsarOutboundOperation>{running, waiting, done});
    IsarOrder edited = legacyOrder(QStringLiteral("o2"), QStringLiteral("SUCCESS"));
    // The sale itself was already accepted and only its edit is open. The moved orderEdit
    // therefore has to settle editStatus, where an orderCreate settles syncStatus as for o1.
    edited.editStatus = QStringLiteral("FAIL");
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o1"), QStringLiteral("PROCESS")), edited});
    arrange(QList<IsarCustomer>{legacyCustomer(QStringLiteral("c1"), QStringLiteral("FAIL"))});

    startMoveOnly();
    LogCapture log;
    runTask(app().performMigrationDB());
    EXPECT_EQ(rows("SELECT deduplication_key, status, attempt_count, updated_at_ms, lease_owner, lease_until_ms, correlation_id, "
                   "last_failure_class, next_attempt_at_ms, last_error_message FROM outbound_operations ORDER BY deduplication_key"),
              (std::vector<std::string>{"k-done|succeeded|0|2000|NULL|NULL|NULL|NULL|NULL|NULL",
                                        "k-run|pending|3|" + std::to_string(kLegacyNowMs) + "|NULL|NULL|NULL|NULL|7000|no network",
                                        "k-wait|retryWait|1|2000|kept|NULL|NULL|NULL|NULL|NULL"}));
    EXPECT_EQ(one("SELECT count(*) FROM outbound_operation_dependencies"), "1");
    EXPECT_EQ(log.count(QStringLiteral("[INFO] performMigrationDB: moved 3 outbound operation(s) out of the legacy store")), 1);
    EXPECT_EQ(legacyQueueSize(), 0);
    // The rows the moved work was about are settled in the legacy store.
    EXPECT_EQ(legacyOrderNow(QStringLiteral("o1"))->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_EQ(legacyOrderNow(QStringLiteral("o2"))->editStatus, QStringLiteral("SUCCESS"));
    const auto customer = legacy::isarCustomers(store()).get(legacy::fastHash(QStringLiteral("c1")));
    EXPECT_EQ(customer->syncStatus, QStringLiteral("SUCCESS"));
    EXPECT_FALSE(customer->syncError);

    // The legacy queue is empty by now, so this second run finds nothing to move and the count
    // stays at 3.
    start();
    runTask(app().performMigrationDB());
    EXPECT_EQ(one("SELECT count(*) FROM outbound_operations"), "3");
}

// When both queues hold the same deduplication key, the SQLite row wins and takes only the higher
// attempt count: 5 against 7 gives 7, and 7 against 5 stays 7. The legacy side is running, but its
// count is compared as it is, without the extra attempt that a newly moved operation gets. Status
// and lease owner stay those of the SQLite row.
TEST_F(LegacyQueueMove, AnOperationTheQueueHoldsOnlyRaisesItsAttemptCount) {
    struct Case {
        qint64 sqlite;
        qint64 legacy;
        qint64 after;
    };
    for (const Case c : {Case{5, 7, 7}, Case{7, 5, 7}}) {
        SCOPED_TRACE(c.legacy);
        arrange(QList<IsarOutboundOperation>{legacyOperation(QStringLiteral("k1"), QStringLiteral("orderCreate"), QStringLiteral("o1"),
                                                             OutboundOperationStatus::running, c.legacy)});
        startMoveOnly();
        // Building the held row with the same mapper gives it the key k1 the move will meet. The
        // dereference is fine because a plain orderCreate maps.
        OutboundOperationRecord held = *legacy::LegacyOutboundOperationRecordMapper::toSqliteRecord(
            legacyOperation(QStringLiteral("k1"), QStringLiteral("orderCreate"), QStringLiteral("o1"), OutboundOperationStatus::blocked, c.sqlite));
        held.leaseOwner = QStringLiteral("this-build");
        enqueue(held);
        runTask(app().performMigrationDB());
        EXPECT_EQ(one("SELECT status, attempt_count, lease_owner FROM outbound_operations"),
                  "blocked|" + std::to_string(c.after) + "|this-build");
        EXPECT_EQ(legacyQueueSize(), 0);
        stop();
        // The next case starts over the same files: the queue row is written again by it.
    }
}

// An operation is left behind for an unknown kind, for an edge that cannot be typed, or for a
// missing deduplication key, without which a second run could not recognise it. Each one is logged
// with its own reason, and no "moved" line appears when nothing moved.
TEST_F(LegacyQueueMove, WhatCannotBeMovedStaysWithItsUnsentMark) {
    IsarOutboundOperation unknown = legacyOperation(QStringLiteral("k-unknown"), QStringLiteral("stockCount"), QStringLiteral("o1"));
    IsarOutboundOperation badEdge = legacyOperation(QStringLiteral("k-edge"), QStringLiteral("orderCreate"), QStringLiteral("o2"));
    // An entity edge with an empty entity id points at nothing. Moving the operation without the
    // edge would let it be sent without waiting, so the whole operation stays.
    badEdge.dependencies = {IsarOutboundDependency{QString(), QStringLiteral("customer"), std::nullopt, QStringLiteral("entity")}};
    IsarOutboundOperation noKey = legacyOperation(QString(), QStringLiteral("orderCreate"), QStringLiteral("o3"));
    arrange(QList<IsarOutboundOperation>{unknown, badEdge, noKey});
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o1"), QStringLiteral("PROCESS")), legacyOrder(QStringLiteral("o2"), QStringLiteral("PROCESS")),
                             legacyOrder(QStringLiteral("o3"), QStringLiteral("FAIL"))});
    startMoveOnly();
    LogCapture log;
    runTask(app().performMigrationDB());
    EXPECT_EQ(one("SELECT count(*) FROM outbound_operations"), "0");
    EXPECT_EQ(legacyQueueSize(), 3);
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] performMigrationDB: outbound operation k-unknown has the unknown kind \"stockCount\", left in "
                                       "the legacy store")),
              1);
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] performMigrationDB: outbound operation k-edge has an edge it cannot type, left in the legacy store")), 1);
    EXPECT_EQ(log.count(QStringLiteral("has no deduplication key, left in the legacy store")), 1);
    EXPECT_EQ(log.count(QStringLiteral("performMigrationDB: moved")), 0);
    // The marks must survive because nothing in SQLite stands for these sales. Settling them here
    // would make them look sent.
    for (const char* id : {"o1", "o2"}) EXPECT_EQ(legacyOrderNow(QString::fromLatin1(id))->syncStatus, QStringLiteral("PROCESS"));
    EXPECT_EQ(legacyOrderNow(QStringLiteral("o3"))->syncStatus, QStringLiteral("FAIL"));
    // They are still owed: the backlog counts them while the migration has not finished.
    const auto backlog = runTask(app().legacyBacklog());
    EXPECT_TRUE(backlog.orderIds.contains(QStringLiteral("o3")));
}

// The legacy operation may be removed and its sale settled only once the SQLite import has
// succeeded. With the import refused, k1 is still queued and o1 still says PROCESS, so the next
// start can simply do the move again.
TEST_F(LegacyQueueMove, AFailedImportLeavesBothStoresAsTheyWere) {
    arrange(QList<IsarOutboundOperation>{legacyOperation(QStringLiteral("k1"), QStringLiteral("orderCreate"), QStringLiteral("o1"))});
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o1"), QStringLiteral("PROCESS"))});
    startMoveOnly();
    runTask(till().db->run([](sql::Session& s) {
        // There is no WHEN clause, so every insert into the queue is refused.
        s.exec("CREATE TRIGGER refuse_queue BEFORE INSERT ON outbound_operations BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    LogCapture log;
    EXPECT_ANY_THROW(runTask(app().performMigrationDB()));
    EXPECT_EQ(log.count(QStringLiteral("[ERROR] import outbound operation error")), 1);
    EXPECT_EQ(legacyQueueSize(), 1);
    EXPECT_EQ(legacyOrderNow(QStringLiteral("o1"))->syncStatus, QStringLiteral("PROCESS"));

    runTask(till().db->run([](sql::Session& s) { s.exec("DROP TRIGGER refuse_queue"); }));
    start();
    runTask(app().performMigrationDB());
    EXPECT_EQ(one("SELECT deduplication_key FROM outbound_operations"), "k1");
    EXPECT_EQ(legacyQueueSize(), 0);
}

// Adoption copies a legacy row only if unresolved work needs it. p1 is named by a productCreate
// and o1 by an open edit, both in SQLite; c-pending is named by an operation still in the legacy
// queue. p-unnamed has no operation and the only one for c-done has succeeded, so both stay out.
TEST_F(LegacyQueueMove, AdoptionBringsInTheRowsUnresolvedWorkNames) {
    // Queued work in SQLite whose product and order a rolled-back build left only in the legacy
    // store; a pending legacy operation for one customer and a succeeded one for another.
    arrange(QList<IsarProduct>{legacyProduct(QStringLiteral("p1")), legacyProduct(QStringLiteral("p-unnamed"))});
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o1"), QStringLiteral("PROCESS"))});
    arrange(QList<IsarCustomer>{legacyCustomer(QStringLiteral("c-pending"), QStringLiteral("PROCESS")),
                                legacyCustomer(QStringLiteral("c-done"), QStringLiteral("PROCESS"))});
    arrange(QList<IsarOutboundOperation>{
        legacyOperation(QStringLiteral("k-c1"), QStringLiteral("customerCreate"), QStringLiteral("c-pending")),
        legacyOperation(QStringLiteral("k-c2"), QStringLiteral("customerCreate"), QStringLiteral("c-done"), OutboundOperationStatus::succeeded)});
    arrangeSetting(QStringLiteral("dbVersion"), QStringLiteral("8"));
    start();
    // The ladder is done on this database already (no copies), the adoption flag is set.
    runTask(till().storage->setDbVersion(8));
    // With the version at 8 no step copies rows, so whatever appears in the tables below came
    // through this flag.
    runTask(SyncMetadataDao(*till().db).writeLegacyRowAdoptionPending(true));
    auto create = *legacy::LegacyOutboundOperationRecordMapper::toSqliteRecord(
        legacyOperation(QStringLiteral("k-p1"), QStringLiteral("productCreate"), QStringLiteral("p1")));
    auto order = *legacy::LegacyOutboundOperationRecordMapper::toSqliteRecord(
        legacyOperation(QStringLiteral("k-o1"), QStringLiteral("orderCreate"), QStringLiteral("o1"), OutboundOperationStatus::succeeded));
    // An unresolved edit waits on the succeeded create; a cycle and a missing target end the walk.
    auto edit = *legacy::LegacyOutboundOperationRecordMapper::toSqliteRecord(
        legacyOperation(QStringLiteral("k-e1"), QStringLiteral("orderEdit"), QStringLiteral("o1")));
    edit.dependencies = {OutboundDependencyRecord::operation(order.operationId), OutboundDependencyRecord::operation(QStringLiteral("op-missing"))};
    // Now k-e1 waits on k-o1 and k-o1 on k-e1. A walk that did not remember what it had visited
    // would never end, and op-missing, which no queue holds, must not stop it either.
    order.dependencies = {OutboundDependencyRecord::operation(edit.operationId)};
    enqueue(create);
    enqueue(order);
    enqueue(edit);
    // Opened again so that the database is no longer a newly created one. Otherwise the replay
    // would copy every row, p-unnamed and c-done included.
    start();

    LogCapture log;
    runTask(app().performMigrationDB());
    EXPECT_EQ(rows("SELECT id FROM products ORDER BY id"), (std::vector<std::string>{"p1"}));
    EXPECT_EQ(one("SELECT id FROM orders"), "o1");
    EXPECT_EQ(rows("SELECT id FROM customers ORDER BY id"), (std::vector<std::string>{"c-pending"}));
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] performMigrationDB: adopting 1 card(s) a rolled-back build left in the legacy store")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] performMigrationDB: adopting 1 sale(s) a rolled-back build left in the legacy store")), 1);
    // Three operations were put into SQLite and two came from the legacy queue. The succeeded k-c2
    // is moved too, although its customer is not adopted.
    EXPECT_EQ(one("SELECT count(*) FROM outbound_operations"), "5");
    // The flag is cleared after a successful run, so adoption is not repeated at the next start.
    EXPECT_FALSE(runTask(SyncMetadataDao(*till().db).readLegacyRowAdoptionPending()));
}

}  // namespace
}  // namespace tovix::test
