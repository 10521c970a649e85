/*
 * Checks that goods receipt operations (kind productImportAccept) are held twice, in the main
 * queue tables and in the product_import twin tables, and that the two sides repair each other.
 * The first test follows the copy through save, commit and delete. The others change one side with
 * raw SQL and then reopen the database, since the opening is when lost operations are restored or
 * copied across. Rows are compared column by column, so a partly refreshed copy fails.
 */
#include "outbound_fixture.h"

namespace tovix::test {
namespace {

using K = OutboundOperationKind;
using St = OutboundOperationStatus;

class OutboundMirrorTest : public OutboundDaoTest {
protected:
    // The dao is dropped before the database it was built on. The same file is opened again, so
    // rows changed by raw SQL are what the new opening finds.
    void reopen() {
        dao.reset();
        closeDb(db);
        db = openDb();
        dao = std::make_unique<OutboundOperationDao>(*db);
    }
    // Selects all columns, so comparing the two tables needs the same values in the same column
    // order. A key that is not there gives an empty list.
    std::vector<std::string> operationRow(const char* table, const char* key) {
        return raw().rows(QStringLiteral("SELECT * FROM %1 WHERE deduplication_key = '%2'").arg(table, key).toStdString());
    }
    std::vector<std::string> twinOperation(const char* key) { return operationRow("product_import_outbound_operations", key); }
    std::vector<std::string> mainOperation(const char* key) { return operationRow("outbound_operations", key); }
};

TEST_F(OutboundMirrorTest, EveryWriteOfAGoodsReceiptOperationRefreshesItsTwinCopy) {
    auto accept = op("accept", K::productImportAccept, "imp1");
    accept.dependencies = {onProduct("p1"), onProduct("p2")};
    // The sale is an ordinary order and must leave no twin, hence the single row counted below.
    runTask(dao->saveAll({accept, op("sale")}));
    EXPECT_EQ(twinOperation("accept"), mainOperation("accept"));
    EXPECT_EQ(count("product_import_outbound_operations"), "1");
    EXPECT_EQ(dependencyRows("product_import_outbound_dependencies"),
              (std::vector<std::string>{"accept|entity:product:p1", "accept|entity:product:p2"}));

    // With p1 gone from the list, its twin dependency row must go too; a refresh that only added
    // rows would leave it behind.
    accept.dependencies = {onProduct("p2")};
    accept.status = St::running;
    runTask(dao->save(accept));
    EXPECT_EQ(twinOperation("accept"), mainOperation("accept"));
    EXPECT_EQ(dependencyRows("product_import_outbound_dependencies"), (std::vector<std::string>{"accept|entity:product:p2"}));

    // Committing a result is a separate write path and has to refresh the twin as well.
    runTask(dao->commitResult([&] {
        auto r = accept;
        r.status = St::failedPermanent;
        return r;
    }()));
    EXPECT_EQ(twinOperation("accept"), mainOperation("accept"));
    runTask(dao->deleteByKeys({"accept"}));
    EXPECT_EQ(count("product_import_outbound_operations"), "0");
    EXPECT_EQ(count("product_import_outbound_dependencies"), "0");
}

TEST_F(OutboundMirrorTest, TheOpeningRestoresAnOperationOnlyTheTwinsHoldLessItsSettledProductEdges) {
    auto r = raw();
    // 'confirmed' and 'created' both carry a server stamp, but 'created' also has a productCreate
    // still waiting in the queue. 'absent' gets no row at all.
    ASSERT_EQ(r.exec("INSERT INTO products (id, server_confirmed_at_ms) VALUES ('confirmed', 1), ('unconfirmed', NULL), ('created', 5)"), "");
    auto create = op("create", K::productCreate, "created", St::pending);
    auto accept = op("accept", K::productImportAccept, "imp1", St::retryWait);
    accept.attemptCount = 3;
    // Two of the six edges count as settled: 'confirmed' is stamped with no create waiting, and
    // 'absent' has no product row. 'unconfirmed' has no stamp and 'created' is still to be sent,
    // so those two stay, as do the operation and customer edges.
    accept.dependencies = {onProduct("confirmed"), onProduct("absent"), onProduct("unconfirmed"), onProduct("created"), onOperation("op-x"),
                           onCustomer("cu")};
    runTask(dao->saveAll({create, accept}));
    const auto twinBefore = dependencyRows("product_import_outbound_dependencies");
    // The queue lost the operation; orphaned dependency rows stayed behind.
    r.exec("PRAGMA foreign_keys = OFF");
    // With foreign keys off on this connection the delete does not cascade, so the six dependency
    // rows outlive their operation.
    r.exec("DELETE FROM outbound_operations WHERE deduplication_key = 'accept'");
    ASSERT_EQ(count("outbound_operation_dependencies"), "6");
    reopen();

    auto restored = runTask(dao->getByDeduplicationKey("accept"));
    ASSERT_TRUE(restored);
    auto expected = accept;
    expected.dependencies = {onProduct("unconfirmed"), onProduct("created"), onOperation("op-x"), onCustomer("cu")};
    EXPECT_EQ(*restored, expected);
    EXPECT_EQ(dependencyRows("product_import_outbound_dependencies"), twinBefore);  // the twin keeps its copy

    // A second opening finds both sides agreeing.
    reopen();
    // The dropped edges must not come back from the twin, which still lists all six.
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("accept")), expected);
    EXPECT_EQ(count("product_import_outbound_operations"), "1");
}

TEST_F(OutboundMirrorTest, TheOpeningCopiesReadableQueueOperationsTheTwinsLack) {
    auto accept = op("accept", K::productImportAccept, "imp1");
    accept.dependencies = {onProduct("p")};
    runTask(dao->save(accept));
    auto r = raw();
    // Now the twin side is the one that lost the operation, and the queue has to supply it again
    // with its dependency.
    r.exec("DELETE FROM product_import_outbound_operations");
    ASSERT_EQ(r.exec("INSERT INTO outbound_operations (deduplication_key, operation_id, kind, status) "
                     "VALUES ('odd', 'op-odd', 'productImportAccept', 'paused')"),
              "");
    reopen();
    EXPECT_EQ(twinOperation("accept"), mainOperation("accept"));
    EXPECT_EQ(dependencyRows("product_import_outbound_dependencies"), (std::vector<std::string>{"accept|entity:product:p"}));
    // The queue row with the unreadable status is not copied; only readable operations cross over.
    EXPECT_TRUE(twinOperation("odd").empty());
    reopen();
    // Opening again must not copy anything twice.
    EXPECT_EQ(count("product_import_outbound_operations"), "1");
}

TEST_F(OutboundMirrorTest, DamagedTwinsDoNotStopTheOpening) {
    auto accept = op("accept", K::productImportAccept, "imp1");
    accept.dependencies = {onOperation("y")};
    runTask(dao->save(accept));
    auto r = raw();
    r.exec("PRAGMA foreign_keys = OFF");
    // Twin dependencies without their operation; the queue lost the operation but not its
    // dependency row, which the restored copy would collide with.
    r.exec("INSERT INTO product_import_outbound_dependencies VALUES ('ghost', 'entity:product:p', 'entity', 'product', 'p', NULL)");
    r.exec("DELETE FROM outbound_operations");
    reopen();
    // The leftover dependency row for 'y' must neither stop the restore nor end up listed twice.
    EXPECT_EQ(runTask(dao->getByDeduplicationKey("accept")), accept);
    // Dependency rows alone are not enough to bring an operation back.
    EXPECT_TRUE(runTask(dao->getByDeduplicationKey("ghost")) == std::nullopt);
}

}  // namespace
}  // namespace tovix::test
