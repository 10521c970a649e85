/*
 * Checks the DAO over a real database file: the single state row, the staging table, the promotion
 * of staged rows into the table that lookups read, and clearing. Rows become visible to
 * findByBarcode after promoteStaging, so the tests that look something up stage first and promote
 * second. Where the DAO cannot show a detail, the tests run SQL through the database's own session
 * or a separate read-only connection.
 */
#include "gs1_test_support.h"

#include "coro_test.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

class VevizaProductDaoTest : public TempDirTest {
protected:
    void SetUp() override { db_ = runTask(VevizaDatabase::open(tempPath(QStringLiteral("veviza.sqlite")))); }
    void TearDown() override { runTask(db_->close()); }
    VevizaProductDao& dao() { return db_->vevizaProductDao(); }
    // Turns barcode and name pairs into complete staging rows; the other four columns get fixed
    // fillers. The order of the list is kept, which matters where a barcode occurs twice.
    QList<VevizaProductStagingTableCompanion> rows(std::initializer_list<std::pair<const char*, const char*>> list) {
        QList<VevizaProductStagingTableCompanion> out;
        for (const auto& [barcode, name] : list) out.push_back(stagingInsert(barcode, name, "i", "p", "b", "c"));
        return out;
    }
    std::shared_ptr<VevizaDatabase> db_;
};

TEST_F(VevizaProductDaoTest, WritingTheStateReplacesTheWholeRow) {
    EXPECT_EQ(runTask(dao().readState()), VevizaSnapshotState{});
    VevizaSnapshotState pending;
    pending.pendingVersion = 7;
    pending.lastError = QStringLiteral("boom");
    runTask(dao().writeState(pending));
    // Sets a different field than the first state did. If writeState merged, version 7 and "boom"
    // would survive and the comparison with this value would fail.
    VevizaSnapshotState later;
    later.installedVersion = 6;
    runTask(dao().writeState(later));
    EXPECT_EQ(runTask(dao().readState()), later);
    runTask(dao().writeState(VevizaSnapshotState{}));
    EXPECT_EQ(runTask(dao().readState()), VevizaSnapshotState{});
    // An empty state is stored as a row whose version is null; writing it does not remove the row.
    EXPECT_EQ(sqlInt(tempPath(QStringLiteral("veviza.sqlite")), "select count(*) from veviza_snapshot_state where installed_version is null"), 1);
}

TEST_F(VevizaProductDaoTest, TimesKeepTheirFormsCreatedAtAsIsoTextTheOthersAsWholeSeconds) {
    VevizaSnapshotState s;
    s.installedCreatedAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    // Has 750 milliseconds on purpose, to show that they are lost on the way through the table.
    s.installedAt = QDateTime(QDate(2024, 5, 2), QTime(12, 0, 0, 750));
    runTask(dao().writeState(s));
    auto body = [](sql::Session& session) {
        // Reads the column itself, because readState() would turn the text back into a time and
        // hide the stored form.
        return session.scalar("select installed_created_at from veviza_snapshot_state where id = 1");
    };
    const auto text = runTask(db_->run(body));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::get<QString>(*text), QStringLiteral("2024-05-01T10:00:00.000Z"));
    const VevizaSnapshotState back = runTask(dao().readState());
    EXPECT_EQ(back.installedCreatedAt, s.installedCreatedAt);
    // 12:00:00.750 comes back as 12:00:00, cut down and not rounded up to the next second.
    EXPECT_EQ(back.installedAt, QDateTime(QDate(2024, 5, 2), QTime(12, 0, 0)));
}

TEST_F(VevizaProductDaoTest, StagingKeepsTheLastRowOfABarcodeAndRefusesAnIncompleteBatchWhole) {
    // Three rows with two barcodes: "B" replaces "A" under barcode 1, so two rows are counted.
    runTask(dao().insertStagingBatch(rows({{"1", "A"}, {"1", "B"}, {"2", "C"}})));
    EXPECT_EQ(runTask(dao().countStaging()), 2);
    auto incomplete = rows({{"3", "D"}});
    VevizaProductStagingTableCompanion missing;
    // Sets the barcode alone, leaving the required columns without a value.
    missing.set(&VevizaProductStagingTableData::barcode, QStringLiteral("4"));
    incomplete.push_back(missing);
    try {
        runTask(dao().insertStagingBatch(incomplete));
        FAIL() << "the batch was written";
    } catch (const std::exception& e) {
        // The message has to name a missing column, so that a refused batch can be traced to its
        // cause.
        EXPECT_NE(std::string(e.what()).find("categoryName"), std::string::npos) << e.what();
    }
    // The count is still 2, so the complete row "3" that came before the bad one was not kept
    // either.
    EXPECT_EQ(runTask(dao().countStaging()), 2);
    // Lookups do not read staging, so the rows are promoted before the name can be checked.
    runTask(dao().promoteStaging(VevizaSnapshotState{.installedVersion = 1}));
    const auto found = runTask(dao().findByBarcode(QStringLiteral("1")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("B"));
}

TEST_F(VevizaProductDaoTest, PromoteSwapsTheTablesAndStoresTheStateOrChangesNothing) {
    // Puts "old" in the live table with version 1, the state that a failed promotion has to leave
    // untouched.
    runTask(dao().insertStagingBatch(rows({{"old", "Old"}})));
    runTask(dao().promoteStaging(VevizaSnapshotState{.installedVersion = 1}));
    runTask(dao().insertStagingBatch(rows({{"new", "New"}, {"bad", "Bad"}})));
    // A trigger that refuses one row makes the promote fail half-way through its copy.
    auto addTrigger = [](sql::Session& s) {
        // RAISE(ABORT) undoes just the failing statement. The rest of the promotion is undone only
        // if it runs in one transaction, and that is what the checks after it prove.
        s.exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON veviza_products WHEN NEW.barcode = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END;");
    };
    runTask(db_->run(addTrigger));
    EXPECT_ANY_THROW(runTask(dao().promoteStaging(VevizaSnapshotState{.installedVersion = 2})));
    EXPECT_TRUE(runTask(dao().findByBarcode(QStringLiteral("old"))));
    // Both staged rows remain, so the promotion can be tried again without staging them anew.
    EXPECT_EQ(runTask(dao().countStaging()), 2);
    EXPECT_EQ(runTask(dao().readState()).installedVersion, 1);

    auto dropTrigger = [](sql::Session& s) { s.exec("DROP TRIGGER refuse_bad;"); };
    runTask(db_->run(dropTrigger));
    // The same call with the same rows succeeds once the trigger is gone. It replaces the live
    // rows instead of adding to them, so "old" disappears.
    runTask(dao().promoteStaging(VevizaSnapshotState{.installedVersion = 2}));
    EXPECT_FALSE(runTask(dao().findByBarcode(QStringLiteral("old"))));
    EXPECT_TRUE(runTask(dao().findByBarcode(QStringLiteral("new"))));
    EXPECT_EQ(runTask(dao().countStaging()), 0);
    EXPECT_EQ(runTask(dao().readState()).installedVersion, 2);
}

TEST_F(VevizaProductDaoTest, TheLookupIsExactAndClearAllEmptiesEverything) {
    runTask(dao().insertStagingBatch(rows({{"4780001", "Tea"}, {"AbC", "Case"}})));
    runTask(dao().promoteStaging(VevizaSnapshotState{.installedVersion = 1}));
    // Each text differs from a stored barcode by a space, by letter case or by a missing last
    // digit; none may be trimmed, folded or matched as a prefix.
    for (const char* miss : {"4780001 ", " 4780001", "abc", "ABC", "478000"}) {
        EXPECT_FALSE(runTask(dao().findByBarcode(QString::fromLatin1(miss)))) << miss;
    }
    EXPECT_TRUE(runTask(dao().findByBarcode(QStringLiteral("AbC"))));
    // Stages a row again, since the promotion emptied staging and clearAll() would otherwise have
    // nothing to remove there.
    runTask(dao().insertStagingBatch(rows({{"x", "X"}})));
    runTask(dao().clearAll());
    EXPECT_EQ(runTask(dao().readState()), VevizaSnapshotState{});
    EXPECT_EQ(runTask(dao().countStaging()), 0);
    EXPECT_FALSE(runTask(dao().findByBarcode(QStringLiteral("4780001"))));
}

}  // namespace
}  // namespace tovix::test
