/*
 * Exercises what storing an operation's result does to its queue row and to the local entity it
 * names, and how finished rows are removed later. Most tests save a record through the dao, derive
 * a result with the same key from it, commit that, then compare what the dao reads with raw SQL
 * from a separate connection. The set-up places an entity 'e1' in four tables; that is the default
 * entity of op(), so a stamp has a row to land on. The later tests cover purging by age, deleting
 * by key and clearing the queue.
 */
#include "outbound_fixture.h"

namespace tovix::test {
namespace {

using K = OutboundOperationKind;
using St = OutboundOperationStatus;

class OutboundCommitTest : public OutboundDaoTest {
protected:
    // The base set-up must run first, because it opens the database whose tables these inserts
    // fill.
    void SetUp() override {
        OutboundDaoTest::SetUp();
        auto r = raw();
        for (const char* table : {"products", "customers"}) {
            ASSERT_EQ(r.exec(std::string("INSERT INTO ") + table + " (id) VALUES ('e1')"), "") << table;
        }
        ASSERT_EQ(r.exec("INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, created_by_user_id, "
                         "created_by_name, created_at, updated_at) VALUES ('e1', 'c', 's', 'n', 'n', 'draft', 'u', 'U', "
                         "'2026-01-01', '2026-01-01')"),
                  "");
        // The order starts with an error, force_edit set and local revision 3. Later tests can
        // therefore see the error go away, and see the flag fall only for a result that was sent
        // from revision 3.
        ASSERT_EQ(r.exec("INSERT INTO orders (id, sync_error, error_type, force_edit, local_revision) VALUES ('e1', 'boom', 'server', 1, 3)"), "");
    }
    // A column that was never stamped comes back as the text "NULL", which the tests compare
    // against.
    std::string confirmed(const char* table) { return raw().one(std::string("SELECT server_confirmed_at_ms FROM ") + table + " WHERE id = 'e1'"); }
    // Works on its own copy, so the caller's stored record stays as it was saved. Key, entity and
    // source revision carry over; a test can leave completedAt empty to see which time is used
    // instead.
    static OutboundOperationRecord succeeded(OutboundOperationRecord r, std::optional<qint64> completedAt, qint64 updatedAt = 900) {
        r.status = St::succeeded;
        r.completedAtMs = completedAt;
        r.updatedAtMs = updatedAt;
        r.attemptCount = 1;
        return r;
    }
};

TEST_F(OutboundCommitTest, ASucceededResultStampsItsEntityOnce) {
    struct Case {
        K kind;
        const char* table;
    };
    // Each case uses its table name as the key, so the four operations live side by side while all
    // of them point at an entity called 'e1'.
    for (const Case& c : {Case{K::productCreate, "products"}, Case{K::customerCreate, "customers"},
                          Case{K::productImportAccept, "product_imports"}, Case{K::orderCreate, "orders"}}) {
        SCOPED_TRACE(c.table);
        const auto stored = op(QString::fromUtf8(c.table), c.kind);
        runTask(dao->save(stored));
        runTask(dao->commitResult(succeeded(stored, std::nullopt, 700)));  // no completion time: the update time
        EXPECT_EQ(confirmed(c.table), "700");
        // The second commit brings 800. The entity keeps its first stamp of 700, but the queue row
        // takes the new completion time, so only the stamp is written once.
        runTask(dao->commitResult(succeeded(stored, 800)));
        EXPECT_EQ(confirmed(c.table), "700");
        EXPECT_EQ(runTask(dao->getByDeduplicationKey(stored.deduplicationKey))->completedAtMs, 800);
    }
    // A successful order result also clears the error that the set-up stored on the order.
    EXPECT_EQ(raw().one("SELECT sync_error IS NULL AND error_type IS NULL FROM orders"), "1");
}

TEST_F(OutboundCommitTest, AFailedOrUploadResultStampsNothingButIsStored) {
    // The upload names 'e1' too, so a stamp given to the wrong kind would show up on the order
    // below.
    auto upload = op("upload", K::eposLogUpload);
    auto create = op("create", K::orderCreate);
    runTask(dao->saveAll({upload, create}));
    runTask(dao->commitResult(succeeded(upload, 500)));
    auto failed = create;
    failed.status = St::retryWait;
    failed.attemptCount = 1;
    failed.lastErrorCode = "503";
    runTask(dao->commitResult(failed));
    EXPECT_EQ(confirmed("orders"), "NULL");
    // A failed result leaves the order's old error alone: 'boom' is neither cleared nor replaced
    // by the "503" that the operation itself records.
    EXPECT_EQ(raw().one("SELECT sync_error FROM orders"), "boom");
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("upload"))->status, St::succeeded);
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("create")), failed);
}

TEST_F(OutboundCommitTest, AnEditClearsForceEditOnlyForTheRevisionItSent) {
    auto edit = op("edit", K::orderEdit);
    edit.sourceRevision = 2;  // the order is at revision 3 by now
    runTask(dao->save(edit));
    runTask(dao->commitResult(succeeded(edit, 500)));
    // The two columns come back joined by a bar. Revision 2 was sent and the order is at 3, so
    // force_edit stays 1, while the error is cleared regardless of the revision.
    EXPECT_EQ(raw().one("SELECT force_edit, sync_error IS NULL FROM orders"), "1|1");
    // Saving under the same key replaces the succeeded row. This time source revision 3 equals the
    // order's local revision 3, and the flag drops to 0.
    auto current = op("edit", K::orderEdit);
    current.sourceRevision = 3;
    runTask(dao->save(current));
    runTask(dao->commitResult(succeeded(current, 600)));
    EXPECT_EQ(raw().one("SELECT force_edit FROM orders"), "0");
}

TEST_F(OutboundCommitTest, AResultForAnOlderRevisionOfAnEditMakesTheStoredEditPendingAgain) {
    // The fields that a reset has to clear are filled with values first; otherwise the comparison
    // at the end would pass without proving that they were cleared.
    auto stored = op("edit", K::orderEdit, "e1", St::running);
    stored.sourceRevision = 5;
    stored.backoffAttempt = 4;
    stored.leaseOwner = "engine";
    stored.leaseUntilMs = 99;
    stored.nextAttemptAtMs = 98;
    stored.lastErrorCode = "E";
    stored.lastFailureClass = OutboundFailureClass::retryable;
    stored.correlationId = "corr";
    stored.dependencies = {onCustomer("cu")};
    runTask(dao->save(stored));
    auto result = succeeded(stored, 500, 650);
    // The result belongs to revision 4 while the queue already holds revision 5, so the newer
    // content has not been sent yet and must go out again.
    result.sourceRevision = 4;
    result.attemptCount = 6;
    runTask(dao->commitResult(result));

    // Built from the stored record, so revision 5, the correlation id and the dependencies must
    // survive. The attempt count 6 and update time 650 come from the result, the backoff restarts
    // at 0, and the result's completion time 500 is dropped.
    auto expected = stored;
    expected.status = St::pending;
    expected.attemptCount = 6;
    expected.backoffAttempt = 0;
    expected.updatedAtMs = 650;
    expected.leaseOwner.reset();
    expected.leaseUntilMs.reset();
    expected.nextAttemptAtMs.reset();
    expected.lastErrorCode.reset();
    expected.lastFailureClass.reset();
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("edit")), expected);
    EXPECT_EQ(confirmed("orders"), "NULL");
}

TEST_F(OutboundCommitTest, AResultWithoutAReadableStoredOperationChangesNothing) {
    // A result whose key is not in the queue must not create a row.
    runTask(dao->commitResult(succeeded(op("gone", K::productCreate), 500)));
    EXPECT_EQ(count("outbound_operations"), "0");
    // The status 'paused' is one the dao cannot read. The row then counts as having no usable
    // operation: it is not overwritten, and product 'e1' is not stamped.
    raw().exec("INSERT INTO outbound_operations (deduplication_key, operation_id, kind, entity_id, status) "
               "VALUES ('odd', 'op-odd', 'productCreate', 'e1', 'paused')");
    runTask(dao->commitResult(succeeded(op("odd", K::productCreate), 500)));
    EXPECT_EQ(confirmed("products"), "NULL");
    EXPECT_EQ(raw().one("SELECT status FROM outbound_operations"), "paused");
}

TEST_F(OutboundCommitTest, ADeletedOrderCancelsItsWaitingEditsButNotOneBeingSent) {
    OutboundRecords edits;
    for (auto st : {St::pending, St::blocked, St::retryWait, St::failedPermanent, St::running, St::succeeded}) {
        // The status name doubles as the key, which lets the checks below find each edit again.
        // The lease owner, next attempt and attempt count are set so that it shows which of them a
        // cancel clears.
        auto e = op(QString::fromUtf8(enumName(st).data()), K::orderEdit, "e1", st);
        e.leaseOwner = "x";
        e.nextAttemptAtMs = 1;
        e.attemptCount = 2;
        edits.push_back(e);
    }
    // A pending edit of a different order shows that the cancelling goes by entity and not by kind
    // alone.
    auto elsewhere = op("elsewhere", K::orderEdit, "other-order");
    edits.push_back(elsewhere);
    auto del = op("delete", K::orderDelete);
    edits.push_back(del);
    runTask(dao->saveAll(edits));
    // Completion and update times differ by one, so the checks can tell which of them reached
    // which column of the cancelled edits.
    runTask(dao->commitResult(succeeded(del, 777, 778)));

    // A permanently failed edit is cancelled along with the waiting ones. The cancel drops lease
    // and schedule but keeps the attempt count of 2.
    for (auto st : {St::pending, St::blocked, St::retryWait, St::failedPermanent}) {
        const auto e = runTask(dao->getByDeduplicationKey(QString::fromUtf8(enumName(st).data())));
        SCOPED_TRACE(enumName(st));
        EXPECT_EQ(e->status, St::cancelled);
        EXPECT_EQ(e->completedAtMs, 777);
        EXPECT_EQ(e->updatedAtMs, 778);
        EXPECT_EQ(e->leaseOwner, std::nullopt);
        EXPECT_EQ(e->nextAttemptAtMs, std::nullopt);
        EXPECT_EQ(e->attemptCount, 2);
    }
    // The edit being sent keeps its status, because its own result is still to come.
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("running"))->status, St::running);
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("elsewhere"))->status, St::pending);
    EXPECT_EQ(confirmed("orders"), "777");
}

TEST_F(OutboundCommitTest, PurgeKeepsWhatIsUnfinishedRecentOrStillAwaited) {
    auto old = [](const char* key, St st, qint64 updated) {
        auto r = op(key, K::orderCreate, "e1", st);
        r.updatedAtMs = updated;
        return r;
    };
    auto awaited = old("awaited", St::succeeded, 10);
    auto waiter = op("waiter", K::orderEdit);
    // Dependencies name the operation id, which op() builds as "op-" plus the key, and not the key
    // itself.
    waiter.dependencies = {onOperation("op-awaited")};
    auto foreign = old("foreign", St::succeeded, 10);
    foreign.companyId = "c2";
    runTask(dao->saveAll({old("done", St::succeeded, 10), old("cancelled", St::cancelled, 99), old("atCutoff", St::succeeded, 100),
                          old("pending", St::pending, 1), old("failed", St::failedPermanent, 1), old("retry", St::retryWait, 1), awaited,
                          waiter, foreign}));
    // The cutoff is exclusive: 'done' at 10 and 'cancelled' at 99 go, 'atCutoff' at 100 stays. The
    // unfinished and failed rows stay although they were updated at 1, 'awaited' stays because a
    // pending edit depends on it, and 'foreign' belongs to another company.
    EXPECT_EQ(runTask(dao->purgeBefore("c1", 100)), 2);
    EXPECT_EQ(runTask(dao->getKeys()), (QSet<QString>{"atCutoff", "pending", "failed", "retry", "awaited", "waiter", "foreign"}));

    // Once the waiter has succeeded nothing unfinished needs 'awaited', so it is purged. The
    // waiter itself was updated at 500 and stays, which makes the count 1.
    waiter.status = St::succeeded;
    waiter.updatedAtMs = 500;
    runTask(dao->save(waiter));
    EXPECT_EQ(runTask(dao->purgeBefore("c1", 100)), 1);
    EXPECT_FALSE(runTask(dao->getKeys()).contains("awaited"));
    EXPECT_EQ(runTask(dao->purgeBefore("nobody", 100)), 0);
}

TEST_F(OutboundCommitTest, DeleteByKeysCountsWhatWasThereInChunks) {
    OutboundRecords records;
    QStringList keys;
    for (int i = 0; i < 1001; ++i) {
        // Odd numbers give 500 goods receipt operations, which also have twin rows, and even
        // numbers give 501 orders, so one call has to clean up both kinds.
        auto r = op(QString::number(i), i % 2 ? K::productImportAccept : K::orderCreate);
        r.dependencies = {onProduct("p")};
        records.push_back(r);
        keys.push_back(r.deduplicationKey);
    }
    runTask(dao->saveAll(records));
    runTask(dao->save(op("kept")));
    // A repeated key and an unknown one must not change the answer: the count is of rows removed,
    // 1001, not of the 1003 keys passed.
    keys << "0"
         << "missing";
    EXPECT_EQ(runTask(dao->deleteByKeys(keys)), 1001);
    EXPECT_EQ(runTask(dao->deleteByKeys({})), 0);
    EXPECT_EQ(runTask(dao->getKeys()), QSet<QString>{"kept"});
    // 'kept' has no dependencies and is not a goods receipt operation, so these tables must end up
    // empty.
    for (const char* t : {"outbound_operation_dependencies", "product_import_outbound_operations", "product_import_outbound_dependencies"}) {
        EXPECT_EQ(count(t), "0") << t;
    }
}

TEST_F(OutboundCommitTest, ClearExceptKeepsTheNamedWorkWithItsRowsAndAnEmptySetClearsAll) {
    auto keep = op("keep", K::productImportAccept);
    keep.dependencies = {onProduct("p")};
    auto drop = op("drop", K::productImportAccept);
    drop.dependencies = {onProduct("p")};
    runTask(dao->saveAll({keep, drop, op("other")}));
    // A key to keep that is not stored is simply ignored.
    runTask(dao->clearExcept({"keep", "not-stored"}));
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("keep")), keep);
    EXPECT_EQ(runTask(dao->getKeys()), QSet<QString>{"keep"});
    EXPECT_EQ(dependencyRows("product_import_outbound_dependencies"), (std::vector<std::string>{"keep|entity:product:p"}));
    // An empty set means that nothing is kept, not that there is nothing to do.
    runTask(dao->clearExcept({}));
    for (const char* t : {"outbound_operations", "outbound_operation_dependencies", "product_import_outbound_operations",
                          "product_import_outbound_dependencies"}) {
        EXPECT_EQ(count(t), "0") << t;
    }
}

}  // namespace
}  // namespace tovix::test
