/*
 * Covers reading the queue: which rows each query selects, what happens to rows holding values
 * this build does not know, and how long id lists are handled. Unreadable rows are put in with raw
 * SQL, because the dao could not produce them. Reads that build records leave such rows out,
 * whereas reads that only need a column, such as keys or entity ids, still see them. A row that
 * contradicts itself is treated differently and makes the read throw.
 */
#include "outbound_fixture.h"

namespace tovix::test {
namespace {

using K = OutboundOperationKind;
using St = OutboundOperationStatus;

// Rows written by a build that knows more values than this one.
class OutboundUnreadableTest : public OutboundDaoTest {
protected:
    // Only 'plain' is readable. Each other row has a single defect, named by its key: an unknown
    // kind, status, failure class, dependency entity type or dependency type. That way no row is
    // skipped for a second reason.
    void SetUp() override {
        OutboundDaoTest::SetUp();
        auto plain = op("plain", K::orderCreate, "e-plain");
        plain.historyRootId = "r1";
        plain.createdAtMs = 50;
        runTask(dao->save(plain));
        auto r = raw();
        ASSERT_EQ(r.exec("INSERT INTO outbound_operations (deduplication_key, operation_id, company_id, kind, entity_id, status, "
                         "history_root_id, created_at_ms) VALUES ('kind', 'op-kind', 'c1', 'stockMove', 'e-kind', 'pending', 'r1', 5),"
                         " ('status', 'op-status', 'c1', 'orderCreate', 'e-status', 'paused', NULL, 0),"
                         " ('failure', 'op-failure', 'c1', 'orderCreate', 'e-failure', 'pending', NULL, 0),"
                         " ('dep', 'op-dep', 'c1', 'customerCreate', 'e-dep', 'pending', NULL, 0),"
                         " ('deptype', 'op-deptype', 'c1', 'customerCreate', 'e-deptype', 'pending', NULL, 0)"),
                  "");
        r.exec("UPDATE outbound_operations SET last_failure_class = 'cosmic' WHERE deduplication_key = 'failure'");
        ASSERT_EQ(r.exec("INSERT INTO outbound_operation_dependencies VALUES ('dep', 'entity:shop:s', 'entity', 'shop', 's', NULL),"
                         " ('deptype', 'future:x', 'future', NULL, NULL, NULL)"),
                  "");
    }
};

TEST_F(OutboundUnreadableTest, AreSkippedByEveryRecordReadButStillCountAsStored) {
    // The filter lists a wide set of statuses, so the rows with a known status are missing because
    // they cannot be read and not because the filter left them out.
    const OutboundStatuses all{St::pending, St::running, St::blocked, St::retryWait, St::succeeded, St::failedPermanent, St::cancelled};
    EXPECT_EQ(keysOf(runTask(dao->getByStatuses("c1", all))), QStringList{"plain"});
    EXPECT_EQ(keysOf(runTask(dao->getByStatusesInEveryCompany())), QStringList{"plain"});
    const QStringList ids{"e-plain", "e-kind", "e-status", "e-failure", "e-dep", "e-deptype"};
    EXPECT_EQ(keysOf(runTask(dao->getByEntityIds(ids, all))), QStringList{"plain"});
    const QStringList keys{"plain", "kind", "status", "failure", "dep", "deptype"};
    EXPECT_EQ(keysOf(runTask(dao->getByDeduplicationKeys(keys))), QStringList{"plain"});
    // Skips 'plain'. The prefixes match the ids inserted in the set-up, so the lookups do hit
    // stored rows and still answer with nothing.
    for (const auto& k : keys.mid(1)) {
        EXPECT_EQ(runTask(dao->getByDeduplicationKey(k)), std::nullopt) << k.toStdString();
        EXPECT_EQ(runTask(dao->getByOperationId("op-" + k)), std::nullopt) << k.toStdString();
        EXPECT_TRUE(runTask(dao->getByEntityId("e-" + k)).isEmpty()) << k.toStdString();
    }
    // Only the row 'dep' refers to 's', and it cannot be read.
    EXPECT_EQ(keysOf(runTask(dao->referencing("s"))), QStringList{});

    // Unread rows still block appends and count for the key list, history roots and entity ids.
    auto replacement = op("kind", K::customerCreate);
    runTask(dao->appendAll({replacement}));
    EXPECT_EQ(raw().one("SELECT kind FROM outbound_operations WHERE deduplication_key = 'kind'"), "stockMove");
    EXPECT_EQ(runTask(dao->getKeys()).size(), 6);
    // 'plain' was created at 50 and the unreadable 'kind' row at 5, both under root r1. The answer
    // 5 shows that the unreadable row counts.
    EXPECT_EQ(runTask(dao->historyRootBirths("c1")), (QHash<QString, qint64>{{"r1", 5}}));
    // Both rows have a known kind; only their dependencies are unreadable, which does not matter
    // for a list of entity ids.
    EXPECT_EQ(runTask(dao->getEntityIds({K::customerCreate})), (QSet<QString>{"e-dep", "e-deptype"}));
}

TEST_F(OutboundDaoTest, AnInconsistentDependencyRowFailsTheRead) {
    runTask(dao->save(op("k")));
    // The type 'operation' is known but the operation id is empty. Unlike an unknown type, which
    // hides the row, this is an error.
    raw().exec("INSERT INTO outbound_operation_dependencies VALUES ('k', 'operation:', 'operation', NULL, NULL, '')");
    // Caught by hand so that the message can be checked as well as the throw.
    try {
        runTask(dao->getByDeduplicationKey("k"));
        FAIL() << "the read passed";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid outbound dependency");
    }
    EXPECT_THROW(runTask(dao->getByEntityId("e1")), std::exception);
}

TEST_F(OutboundDaoTest, ReadsSelectByTheirConditions) {
    // The six records differ in kind, entity, status and company, so each query below has near
    // misses that it must leave out.
    auto a = op("a", K::orderEdit, "o1", St::pending);
    auto b = op("b", K::orderEdit, "o1", St::running);
    auto c = op("c", K::orderCreate, "o1", St::succeeded);
    auto d = op("d", K::orderEdit, "o2", St::pending);
    auto e = op("e", K::customerCreate, "cu1", St::blocked);
    e.companyId = "c2";
    auto f = op("f", K::orderCreate, "o9", St::pending);
    f.dependencies = {onCustomer("cu1")};
    runTask(dao->saveAll({a, b, c, d, e, f}));

    EXPECT_EQ(keysOf(runTask(dao->getByStatuses("c1", {St::pending}))), (QStringList{"a", "d", "f"}));
    // An empty status list selects nothing; it does not mean that statuses are ignored.
    EXPECT_TRUE(runTask(dao->getByStatuses("c1", {})).isEmpty());
    // Takes no company and no statuses: the pending, running and blocked records come back, 'e' of
    // company c2 among them, but not the succeeded 'c'.
    EXPECT_EQ(keysOf(runTask(dao->getByStatusesInEveryCompany())), (QStringList{"a", "b", "d", "e", "f"}));
    // The blank id is ignored, and the optional kind narrows the result further.
    EXPECT_EQ(keysOf(runTask(dao->getByEntityIds({"o1", "o2", ""}, {St::pending, St::running}, K::orderEdit))), (QStringList{"a", "b", "d"}));
    EXPECT_EQ(keysOf(runTask(dao->getByEntityIds({"o1"}, {St::succeeded}))), QStringList{"c"});
    EXPECT_TRUE(runTask(dao->getByEntityIds({"", ""}, {St::pending})).isEmpty());
    EXPECT_TRUE(runTask(dao->getByEntityIds({"o1"}, {})).isEmpty());
    EXPECT_EQ(keysOf(runTask(dao->getByEntityId("o1"))), (QStringList{"a", "b", "c"}));
    // An id given twice yields one record, and an unknown id yields none.
    EXPECT_EQ(keysOf(runTask(dao->getByOperationIds({"op-a", "op-e", "op-a", "nothing"}))), (QStringList{"a", "e"}));
    EXPECT_TRUE(runTask(dao->getByOperationIds({})).isEmpty());
    // 'e' matches because cu1 is its own entity, 'f' because it depends on cu1.
    EXPECT_EQ(keysOf(runTask(dao->referencing("cu1"))), (QStringList{"e", "f"}));
    EXPECT_TRUE(runTask(dao->referencing("")).isEmpty());
    EXPECT_EQ(runTask(dao->getEntityIds({K::orderEdit, K::orderCreate})), (QSet<QString>{"o1", "o2", "o9"}));
    EXPECT_TRUE(runTask(dao->getEntityIds({})).isEmpty());
}

TEST_F(OutboundDaoTest, LongIdListsAreReadInChunksWithTheirDependencies) {
    OutboundRecords records;
    QStringList ids;
    for (int i = 0; i < 1200; ++i) {
        auto r = op(QString::number(i));
        // Each record gets a dependency with its own number, so one attached to the wrong record
        // would be noticed even when the totals are right.
        r.dependencies = {onCustomer("cu" + QString::number(i))};
        records.push_back(r);
        ids.push_back(r.operationId);
    }
    runTask(dao->saveAll(records));
    const auto back = runTask(dao->getByOperationIds(ids));
    ASSERT_EQ(back.size(), 1200);
    for (const auto& r : back) {
        ASSERT_EQ(r.dependencies.size(), 1);
        EXPECT_EQ(r.dependencies.front(), onCustomer("cu" + r.deduplicationKey));
    }
    // The lookup by key is a separate read and must cope with a list of the same length.
    QStringList keys;
    for (const auto& r : records) keys.push_back(r.deduplicationKey);
    EXPECT_EQ(runTask(dao->getByDeduplicationKeys(keys)).size(), 1200);
}

TEST_F(OutboundDaoTest, HistoryRootBirthsTakeTheEarliestCreationOfEachRoot) {
    EXPECT_TRUE(runTask(dao->historyRootBirths("c1")).isEmpty());
    auto a = op("a", K::orderCreate, "o1", St::succeeded);
    // 'a' at 30 and 'b' at 10 share a root, so the earliest is 10, even though 'b' is a cancelled
    // edit. 'c' is older still but has no root, and the root of 'd' belongs to another company.
    a.historyRootId = "r";
    a.createdAtMs = 30;
    auto b = op("b", K::orderEdit, "o1", St::cancelled);
    b.historyRootId = "r";
    b.createdAtMs = 10;
    auto c = op("c");
    c.createdAtMs = 1;
    auto d = op("d");
    d.historyRootId = "other-company";
    d.companyId = "c2";
    runTask(dao->saveAll({a, b, c, d}));
    EXPECT_EQ(runTask(dao->historyRootBirths("c1")), (QHash<QString, qint64>{{"r", 10}}));
}

}  // namespace
}  // namespace tovix::test
