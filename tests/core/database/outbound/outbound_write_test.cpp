/*
 * Covers how records enter the queue and what each way of writing does when the key is already
 * taken. Append leaves the existing row, enqueue leaves it too but answers with it, and save
 * replaces it together with its dependencies. The remaining tests check that each field survives
 * storage, that credentials are cut from error texts, that a failed write is undone as a whole,
 * and that watchers are told about changes.
 */
#include "outbound_fixture.h"

namespace tovix::test {
namespace {

using K = OutboundOperationKind;
using St = OutboundOperationStatus;

TEST_F(OutboundDaoTest, AppendAllStoresOnlyNewKeysAndTheFirstRecordOfEach) {
    auto done = op("done", K::orderCreate, "e1", St::succeeded);
    runTask(dao->save(done));
    auto first = op("new");
    first.sequence = 1;
    auto second = op("new");
    second.sequence = 2;
    auto again = op("done", K::orderCreate, "e1", St::pending);
    // 'done' is already stored and is left alone. Of the two records for 'new' in the same call
    // the first wins, giving sequence 1; saveAll does the opposite and keeps the later one.
    runTask(dao->appendAll({first, again, second}));

    const auto stored = runTask(dao->getByDeduplicationKey("new"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sequence, 1);
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("done"))->status, St::succeeded);  // never touched
    runTask(dao->appendAll({}));
    EXPECT_EQ(runTask(dao->getKeys()), (QSet<QString>{"new", "done"}));
}

TEST_F(OutboundDaoTest, EnqueueAnswersTheStoredRecordAndWritesNothing) {
    auto stored = op("k");
    stored.attemptCount = 3;
    // With a free key the record is stored and returned as given.
    EXPECT_EQ(runTask(dao->enqueue(stored)), stored);
    auto other = op("k");
    other.entityId = "changed";
    // With a taken key the caller gets the earlier record back, still with three attempts and
    // entity 'e1', and the new content is dropped.
    EXPECT_EQ(runTask(dao->enqueue(other)), stored);
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("k"))->entityId, QString("e1"));
}

TEST_F(OutboundDaoTest, EnqueueOverwritesARowThisBuildCannotRead) {
    // The status cannot be read, so enqueue has no stored record to answer with and treats the key
    // as free. Append, by contrast, leaves such a row in place.
    raw().exec("INSERT INTO outbound_operations (deduplication_key, kind, status) VALUES ('k', 'orderCreate', 'paused')");
    auto r = op("k");
    EXPECT_EQ(runTask(dao->enqueue(r)), r);
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("k")), r);
}

TEST_F(OutboundDaoTest, SaveReplacesTheRowAndItsWholeDependencySet) {
    auto r = op("k");
    // Four entries go in and three are stored, since cu1 is listed twice; the position of its
    // first mention counts.
    r.dependencies = {onCustomer("cu1"), onOperation("op-a"), onCustomer("cu1"), onProduct("p1")};
    runTask(dao->save(r));
    const auto back = runTask(dao->getByDeduplicationKey("k"));
    ASSERT_TRUE(back);
    // Repeated dependency stored once; order as written.
    EXPECT_EQ(back->dependencies, (QList<OutboundDependencyRecord>{onCustomer("cu1"), onOperation("op-a"), onProduct("p1")}));
    EXPECT_EQ(dependencyRows("outbound_operation_dependencies"),
              (std::vector<std::string>{"k|entity:customer:cu1", "k|operation:op-a", "k|entity:product:p1"}));

    // An empty list must remove the old dependency rows: saving replaces the set and does not
    // merge into it.
    r.dependencies.clear();
    r.attemptCount = 2;
    runTask(dao->save(r));
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("k")), r);
    EXPECT_EQ(count("outbound_operation_dependencies"), "0");
}

TEST_F(OutboundDaoTest, TwoRecordsWithOneKeyInOneSaveKeepTheLaterWithOnlyItsDependencies) {
    auto older = op("k");
    older.dependencies = {onCustomer("old")};
    auto newer = op("k");
    newer.sequence = 9;
    newer.dependencies = {onProduct("new")};
    // The two records with key 'k' are kept apart by another one. The later must win as a whole,
    // so the dependency of the older may not remain beside its own.
    runTask(dao->saveAll({older, op("other"), newer}));
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("k")), newer);
    EXPECT_EQ(dependencyRows("outbound_operation_dependencies"), (std::vector<std::string>{"k|entity:product:new"}));
}

TEST_F(OutboundDaoTest, EveryFieldRoundTrips) {
    // Times and counters have different values, so two columns swapped in writing or reading would
    // break the comparison.
    OutboundOperationRecord r = op("full", K::orderEdit, "o1", St::retryWait);
    r.shopId = "s";
    r.userId = "u";
    r.deviceId = "d";
    r.historyRootId = "root";
    r.sequence = 4;
    r.sourceRevision = 7;
    r.attemptCount = 2;
    r.backoffAttempt = 1;
    r.nextAttemptAtMs = 5000;
    r.leaseOwner = "engine";
    r.leaseUntilMs = 6000;
    r.correlationId = "corr";
    r.lastErrorCode = "E1";
    r.lastErrorMessage = "boom";
    r.lastErrorData = "{\"a\":1}";
    r.lastFailureClass = OutboundFailureClass::unknownOutcome;
    r.completedAtMs = 7000;
    r.onlineFailureSinceMs = 8000;
    r.flags.skipOfd = true;
    r.dependencies = {onOperation("x")};
    runTask(dao->save(r));
    EXPECT_EQ(runTask(dao->getByOperationId("op-full")), r);
    EXPECT_EQ(toText(r.dependencies.front()), QString("OutboundDependencyRecord.operation(operationId: x)"));
}

TEST_F(OutboundDaoTest, ErrorTextsAreStoredWithoutCredentials) {
    auto r = op("k", K::orderCreate, "e1", St::retryWait);
    r.lastErrorMessage = "401 for Authorization: Bearer abc.def.ghi";
    // Only the token value may disappear from the data; the detail next to it has to stay
    // readable.
    r.lastErrorData = R"({"token": "s3cret", "detail": "expired"})";
    runTask(dao->save(r));
    const auto back = runTask(dao->getByDeduplicationKey("k"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->lastErrorMessage->contains("abc.def.ghi"));
    EXPECT_FALSE(back->lastErrorData->contains("s3cret"));
    EXPECT_TRUE(back->lastErrorData->contains("expired"));
}

TEST_F(OutboundDaoTest, AFailedWriteLeavesNothingHalfWritten) {
    // The trigger refuses the dependency of the second record, by which time 'good' may already
    // have been written with its twin.
    raw().exec("CREATE TRIGGER refuse AFTER INSERT ON outbound_operation_dependencies WHEN NEW.operation_key = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto good = op("good", K::productImportAccept);
    good.dependencies = {onProduct("p")};
    auto bad = op("bad");
    bad.dependencies = {onProduct("p")};
    EXPECT_THROW(runTask(dao->saveAll({good, bad})), std::exception);
    // Both records share one transaction, so the failure of 'bad' also undoes 'good' in the queue
    // and in the twin table.
    EXPECT_EQ(count("outbound_operations"), "0");
    EXPECT_EQ(count("product_import_outbound_operations"), "0");
    EXPECT_EQ(count("outbound_operation_dependencies"), "0");
}

TEST_F(OutboundDaoTest, ImportAllReportsAFailureAsFalseAndStoresNothing) {
    EXPECT_TRUE(runTask(dao->importAll({})));
    raw().exec("CREATE TRIGGER refuse AFTER INSERT ON outbound_operations WHEN NEW.deduplication_key = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The same kind of failure that makes saveAll throw is answered here with false, and 'a' is
    // not left behind.
    EXPECT_FALSE(runTask(dao->importAll({op("a"), op("bad")})));
    EXPECT_EQ(count("outbound_operations"), "0");
    // The trigger is still in place but matches neither key, so both records are stored.
    EXPECT_TRUE(runTask(dao->importAll({op("a"), op("b")})));
    EXPECT_EQ(count("outbound_operations"), "2");
}

TEST_F(OutboundDaoTest, AWriteJoinsTheCallersTransaction) {
    EXPECT_THROW(onDb(*db,
                      [](sql::Session& s) {
                          s.transaction([](sql::Session& tx) {
                              // This form takes the caller's session and does not commit on its
                              // own. When the caller's block throws afterwards, the appended
                              // record is rolled back together with the caller's other writes.
                              OutboundOperationDao::appendAll(tx, {op("k")});
                              throw std::runtime_error("the entity write failed");
                          });
                      }),
                 std::runtime_error);
    EXPECT_EQ(count("outbound_operations"), "0");
}

TEST_F(OutboundDaoTest, WatchFiresForTheQueueTablesOnly) {
    int events = 0;
    auto sub = dao->watch().listen([&](const bool&) { ++events; });
    runTask(dao->save(op("k")));
    // Waits for the first event before writing again, so that the two changes to the queue cannot
    // be reported as one.
    waitUntil([&] { return events == 1; });
    // The twin table is reported as written by hand and must not reach the watcher.
    onDb(*db, [](sql::Session& s) { s.execute("DELETE FROM product_import_outbound_operations"); s.noteWrite("product_import_outbound_operations"); });
    runTask(dao->deleteByKeys({"k"}));
    waitUntil([&] { return events >= 2; });
    // One event for the save and one for the delete; an event for the twin table would raise the
    // count.
    EXPECT_EQ(events, 2);
}

}  // namespace
}  // namespace tovix::test
