/*
 * Exercises how the snapshot database is opened: over garbage, over files with other schema
 * versions, over a path that cannot be a file, and next to a second connection. Each test works on
 * one path in its temporary folder and checks the outcome through the DAO, through the log or
 * through a separate raw read of the file.
 */
#include "gs1_test_support.h"

#include "coro_test.h"
#include "log_capture.h"
#include "temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

class VevizaDatabaseTest : public TempDirTest {
protected:
    QString file() const { return tempPath(QStringLiteral("veviza.sqlite")); }
    std::shared_ptr<VevizaDatabase> open() { return runTask(VevizaDatabase::open(file())); }
};

TEST_F(VevizaDatabaseTest, ARandomFileAndItsCompanionsAreReplacedByAFreshDatabase) {
    QByteArray noise(8192, Qt::Uninitialized);
    // A repeatable pattern that starts 7, 138, 18, so the file does not begin with the SQLite
    // header text.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 131 + 7) % 251);
    writeFile(file(), noise);
    writeFile(file() + QStringLiteral("-wal"), noise.left(500));
    writeFile(file() + QStringLiteral("-shm"), noise.left(300));
    LogCapture log;
    auto db = open();
    ASSERT_TRUE(db->file());
    EXPECT_EQ(log.count(QStringLiteral("is unusable, creating it anew")), 1);
    auto& dao = db->vevizaProductDao();
    EXPECT_EQ(runTask(dao.readState()), VevizaSnapshotState{});
    EXPECT_EQ(runTask(dao.countStaging()), 0);
    runTask(db->close());
    // Read after close(), on a connection of its own, so the value comes from the file and not
    // from the object that was just tested.
    EXPECT_EQ(sqlInt(file(), "pragma user_version"), 1);
    EXPECT_EQ(sqlInt(file(), "select count(*) from sqlite_master where type = 'table'"), 3);
}

TEST_F(VevizaDatabaseTest, AnyUserVersionButOursDropsTheTablesAndOursKeepsThem) {
    struct Case {
        int userVersion;
        qint64 rowsAfter;
    };
    // Older, newer and negative numbers are treated alike: with 2, 7 or -1 the staged row is gone,
    // and with 1 it is still there.
    for (const Case c : {Case{2, 0}, Case{7, 0}, Case{-1, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.userVersion);
        // The cases share one path, so each must start without the file of the case before.
        QFile::remove(file());
        {
            // Lives in its own block so that it is gone before open() looks at the version it left
            // behind.
            VevizaConnection raw(file());
            VevizaProductSql::insertStagingBatch(raw.session(), {stagingInsert("1", "a", "b", "c", "d", "e")});
            raw.session().exec("pragma user_version = " + std::to_string(c.userVersion) + ";");
        }
        auto db = open();
        EXPECT_EQ(runTask(db->vevizaProductDao().countStaging()), c.rowsAfter);
        runTask(db->close());
        EXPECT_EQ(sqlInt(file(), "pragma user_version"), 1);
    }
}

TEST_F(VevizaDatabaseTest, AFileThatCannotBeOpenedLeavesItAloneAndKeepsTheBaseInMemory) {
    ASSERT_TRUE(QDir().mkpath(file()));  // a folder where the file should be
    LogCapture log;
    auto db = open();
    EXPECT_FALSE(db->file());
    EXPECT_EQ(log.count(QStringLiteral("gs1 snapshot: cannot open ")), 1);
    EXPECT_TRUE(QFileInfo(file()).isDir());
    // The lookup gives an empty result instead of throwing, so the in-memory base has its tables
    // too.
    EXPECT_EQ(runTask(db->vevizaProductDao().findByBarcode(QStringLiteral("1"))), std::nullopt);
    // Passing no path at all ends in the same state as a path that fails.
    EXPECT_FALSE(runTask(VevizaDatabase::open(std::nullopt))->file());
}

TEST_F(VevizaDatabaseTest, TheImportConnectionAndTheSharedOneWorkOnOneFile) {
    auto db = open();
    runTask(db->vevizaProductDao().writeState(VevizaSnapshotState{.installedVersion = 3}));
    {
        // A second connection while the shared one is still open: it must see the state written
        // there, and the shared one must see its staged row.
        VevizaConnection worker(file());
        VevizaProductSql::insertStagingBatch(worker.session(), {stagingInsert("9", "n", "i", "p", "b", "c")});
        EXPECT_EQ(VevizaProductSql::readState(worker.session()).installedVersion, 3);
    }
    EXPECT_EQ(runTask(db->vevizaProductDao().countStaging()), 1);
    // The companion file shows write-ahead logging is on, the SQLite mode in which readers and a
    // writer do not block each other.
    EXPECT_TRUE(QFileInfo::exists(file() + QStringLiteral("-wal")));
}

}  // namespace
}  // namespace tovix::test
