/*
 * Runs the local storage over a real SQLite file, to show that values survive closing and
 * reopening it. open() stacks the database, its table, the key-value store and the local storage,
 * and close() releases the file. The fixture holds one database at a time, so a test closes before
 * it opens again.
 */
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/local_storage_dao_backend.h"

#include "coro_test.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

class LocalStorageDatabaseTest : public TempDirTest {
protected:
    // Opens the file, loads the table and builds the store over it, as start-up does.
    std::shared_ptr<LocalStorage> open() {
        db = runTask(TovixSqliteDatabase::openFile(tempPath("tovix.sqlite"), true));
        runTask(db->localStorageDao().initialize());
        auto kv = std::make_shared<KeyValueStore>(std::make_shared<LocalStorageDaoBackend>(db), nullptr);
        return runTask(LocalStorage::create(kv, secure));
    }
    void close() {
        runTask(db->close());
        // A null db tells TearDown that there is nothing left to close.
        db.reset();
    }
    void TearDown() override {
        if (db) close();
    }

    std::shared_ptr<TovixSqliteDatabase> db;
    // Created once per test and passed to each open(), so the tokens outlast a restart of the
    // database.
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
};

TEST_F(LocalStorageDatabaseTest, EveryEncodingSurvivesARestartOfTheDatabase) {
    {
        auto s = open();
        runTask(s->setProfile("acc", "c1", "Shop", "ref", "shop1", "u1"));
        runTask(s->setIsAdmin(true));
        runTask(s->setServerUtcTimeDifference(-18000));
        runTask(s->setSellerUserIds({"a", "", "b"}));
        // The decimal point is kept in the text: 3.0 is stored as "3.0", so it stays distinct from
        // the whole number 58.
        runTask(s->setKeys({{"ratio", 0.25}, {"whole", 3.0}, {storage_keys::paperSize, qint64(58)}}));
        runTask(s->setLastDateTimeOnline("2024-05-01 10:00:00"));
        close();
    }
    auto s = open();
    EXPECT_EQ(s->tovixAccessToken(), "acc");
    EXPECT_FALSE(s->store().get(storage_keys::tovixAccessToken));  // never in the table
    EXPECT_EQ(s->companyName(), "Shop");
    EXPECT_TRUE(s->isAdmin());
    EXPECT_EQ(s->serverUtcTimeDifference(), -18000);
    // The empty entry between a and b is dropped.
    EXPECT_EQ(s->sellerUserIds(), QStringList({"a", "b"}));
    EXPECT_EQ(s->store().get("ratio"), "0.25");
    EXPECT_EQ(s->store().get("whole"), "3.0");
    EXPECT_EQ(s->paperSize(), 58);
    EXPECT_EQ(s->lastDateTimeOnline(), "2024-05-01 10:00:00");

    runTask(s->clear());
    close();
    auto after = open();
    QStringList left = after->store().getKeys().values();
    left.sort();
    // Of all the keys written above, these two outlast clear(), also after a reopening.
    EXPECT_EQ(left, QStringList({"paperSize", "subDomain"}));
    EXPECT_EQ(after->tovixAccessToken(), "");
}

TEST_F(LocalStorageDatabaseTest, FlagStreamsFollowTheTable) {
    auto s = open();
    QList<bool> seen;
    auto sub = s->watchAllowNegativeBalance([&](bool v) { seen.push_back(v); });
    // The stream delivers through the event loop, so the test waits for the first value, false for
    // an unset flag, before it changes the flag.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runTask(s->setAllowNegativeBalance(true));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, QList<bool>({false, true}));
}

}  // namespace
}  // namespace tovix::test
