/*
 * Checks how SyncMetadataDao stores sync progress: one cursor row per resource in sync_metadata
 * and a single row of flags in sync_global_state. Writes go through the DAO, each task run to its
 * end by runTask, and the outcome is often read back with plain SQL through a RawDb on the same
 * file, so those checks don't depend on the DAO's own reads. Key naming matters throughout: some
 * resources keep their cursor under a "sqlite." key, beside a bare row of the same name that the
 * DAO treats differently.
 */
#include "../database_fixture.h"

#include "core/database_sqlite/daos/sync_metadata_dao.h"

namespace tovix::test {
namespace {

class SyncMetadataDaoTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        dao = std::make_unique<SyncMetadataDao>(*db);
        // A new file carries the creation step's flags; these cases start from no global row.
        RawDb(dbPath()).exec("DELETE FROM sync_global_state");
    }
    // The DAO was built on *db, so it is destroyed before the database is closed.
    void TearDown() override {
        dao.reset();
        closeDb(db);
    }
    std::vector<std::string> rows(const std::string& sql) { return RawDb(dbPath()).rows(sql); }
    // Joins the flags with '|' in the order of the SELECT, for example "default|0|NULL|1|0|0|0".
    // The ifnull keeps an offset that was never set apart from an offset of 0.
    std::string global() {
        return RawDb(dbPath()).one("SELECT id, initial_sync_completed, ifnull(server_utc_offset_seconds, 'NULL'), legacy_cursors_migrated, "
                                   "legacy_row_adoption_pending, legacy_references_copied, customers_repull_pending FROM sync_global_state");
    }
    // Sets these four columns in every case, so a nullopt argument means "write NULL", not "leave
    // the column alone". Columns such as consecutiveFailures stay absent unless a test adds them
    // to the result.
    static SyncMetadataTableCompanion cursor(const QString& key, std::optional<QDateTime> startedAt, std::optional<QString> marker,
                                             std::optional<QString> error = std::nullopt) {
        SyncMetadataTableCompanion c;
        c.set(&SyncMetadataTableData::resource, key);
        c.set(&SyncMetadataTableData::lastStartedAt, startedAt);
        c.set(&SyncMetadataTableData::inProgressWatermarkUtc, marker);
        c.set(&SyncMetadataTableData::lastError, error);
        return c;
    }
    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<SyncMetadataDao> dao;
};

TEST(SyncMetadataKeys, OwnCursorsLiveUnderTheirPrefix) {
    struct Case {
        const char* resource;
        const char* key;
    };
    // productsDelta and clientDebts are stored with the prefix, while shops keeps its bare name as
    // its key. Both directions are checked, so keyOf and resourceOfKey must stay inverse to each
    // other.
    for (const Case& c : {Case{"productsDelta", "sqlite.productsDelta"}, Case{"clientDebts", "sqlite.clientDebts"}, Case{"shops", "shops"}}) {
        EXPECT_EQ(SyncMetadataDao::keyOf(c.resource), QString(c.key));
        EXPECT_EQ(SyncMetadataDao::resourceOfKey(c.key), std::optional<QString>(c.resource));
    }
    // A bare productsDelta is not the key this DAO uses for that resource, and shops has no
    // prefixed form, so neither key maps back to a resource.
    EXPECT_EQ(SyncMetadataDao::resourceOfKey("productsDelta"), std::nullopt);
    EXPECT_EQ(SyncMetadataDao::resourceOfKey("sqlite.shops"), std::nullopt);
    // Pins the size of the list: adding a resource with its own prefixed cursor means changing
    // this number too.
    EXPECT_EQ(SyncMetadataDao::ownCursorResources().size(), 8);
}

TEST_F(SyncMetadataDaoTest, UpsertSetsOnlyThePresentColumnsAndANullClears) {
    const QDateTime at(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    SyncMetadataTableCompanion first = cursor("shops", at, QString("w1"), QString("boom"));
    first.set(&SyncMetadataTableData::consecutiveFailures, qint64(2));
    runTask(dao->upsert(first));
    // This companion carries the marker and the error as present nulls and has no
    // consecutiveFailures at all. The first two are therefore cleared, and the 2 written before
    // survives.
    runTask(dao->upsert(cursor("shops", at, std::nullopt)));
    const auto row = runTask(dao->read("shops"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->inProgressWatermarkUtc, std::nullopt);
    EXPECT_EQ(row->lastError, std::nullopt);
    EXPECT_EQ(row->consecutiveFailures, 2);
    EXPECT_EQ(row->lastStartedAt, at);
    EXPECT_EQ(runTask(dao->read("nothing")), std::nullopt);
}

TEST_F(SyncMetadataDaoTest, StaleMarkersAreClearedKeepingAnEarlierError) {
    const QDateTime cutoff(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    // One minute on either side of noon: 11:59 counts as stale, 12:01 does not.
    const QDateTime before = cutoff.addSecs(-60), after = cutoff.addSecs(60);
    for (const auto& c : {cursor("shops", before, QString("m"), QString("earlier")), cursor("sqlite.ordersDelta", before, QString("m")),
                          cursor("cashBoxes", after, QString("m")), cursor("ordersDelta", before, QString("m")),
                          cursor("users", std::nullopt, QString("m"))}) {
        runTask(dao->upsert(c));
    }
    runTask(dao->resetStaleLocks(cutoff));
    // shops and sqlite.ordersDelta lose their markers; only the latter had no error, so only it
    // receives the standard message. cashBoxes started after the cutoff, users has no start time
    // to compare, and the bare ordersDelta is not this DAO's key, so those three keep their
    // markers.
    EXPECT_EQ(rows("SELECT resource, ifnull(in_progress_watermark_utc, '-'), ifnull(last_error, '-') FROM sync_metadata ORDER BY resource"),
              (std::vector<std::string>{"cashBoxes|m|-", "ordersDelta|m|-", "shops|-|earlier",
                                        "sqlite.ordersDelta|-|the run was killed mid-flight; its in-progress marker went stale", "users|m|-"}));
}

TEST_F(SyncMetadataDaoTest, EachFlagWriteCreatesTheRowWithTheOthersAtTheirDefaults) {
    // Without a global row the flag readers answer false, while readGlobalState reports the
    // absence itself.
    EXPECT_FALSE(runTask(dao->readLegacyRowAdoptionPending()));
    EXPECT_FALSE(runTask(dao->readCustomersRepullPending()));
    EXPECT_FALSE(runTask(dao->readLegacyReferencesCopied()));
    EXPECT_EQ(runTask(dao->readGlobalState()), std::nullopt);
    struct Case {
        std::function<QCoro::Task<void>(SyncMetadataDao&)> write;
        const char* row;
    };
    const Case cases[] = {
        {[](SyncMetadataDao& d) { return d.writeInitialSyncCompleted(); }, "default|1|NULL|0|0|0|0"},
        {[](SyncMetadataDao& d) { return d.writeServerUtcOffsetSeconds(-7); }, "default|0|-7|0|0|0|0"},
        {[](SyncMetadataDao& d) { return d.writeLegacyCursorsMigrated(); }, "default|0|NULL|1|0|0|0"},
        {[](SyncMetadataDao& d) { return d.writeLegacyRowAdoptionPending(true); }, "default|0|NULL|0|1|0|0"},
        {[](SyncMetadataDao& d) { return d.writeLegacyReferencesCopied(true); }, "default|0|NULL|0|0|1|0"},
        {[](SyncMetadataDao& d) { return d.writeCustomersRepullPending(true); }, "default|0|NULL|0|0|0|1"},
    };
    for (const auto& c : cases) {
        // Deleting the row before each write forces the write to insert it, so the text compared
        // shows the one value written and the defaults of the other columns.
        RawDb(dbPath()).exec("DELETE FROM sync_global_state");
        runTask(c.write(*dao));
        EXPECT_EQ(global(), c.row);
    }
    // The row left by the last case still has customers_repull_pending at 1.
    EXPECT_TRUE(runTask(dao->readCustomersRepullPending()));
}

TEST_F(SyncMetadataDaoTest, SignOutDropsTheCursorsAndResetsTwoFlagsOnly) {
    runTask(dao->upsert(cursor("shops", std::nullopt, std::nullopt)));
    runTask(dao->clearForLogout());
    // No global row existed, so signing out has to create one, with legacy_cursors_migrated
    // already at 1.
    EXPECT_EQ(global(), "default|0|NULL|1|0|0|0");
    runTask(dao->writeInitialSyncCompleted());
    runTask(dao->writeServerUtcOffsetSeconds(30));
    runTask(dao->writeCustomersRepullPending(true));
    runTask(dao->clearForLogout());
    // initial_sync_completed falls from 1 to 0 and legacy_cursors_migrated stays 1. The offset of
    // 30 and the pending customer re-pull outlive the sign-out.
    EXPECT_EQ(global(), "default|0|30|1|0|0|1");
    EXPECT_TRUE(runTask(dao->readAll()).isEmpty());
}

TEST_F(SyncMetadataDaoTest, SeedingCopiesBareRowsToTheirOwnKeysAndForgettingDropsOnlyThose) {
    auto bare = cursor("customersDelta", std::nullopt, QString("legacy"));
    bare.set(&SyncMetadataTableData::lastSuccessfulRowId, std::optional<QString>("row-9"));
    runTask(dao->upsert(bare));
    runTask(dao->upsert(cursor("ordersDelta", std::nullopt, QString("legacy"))));
    runTask(dao->upsert(cursor("sqlite.ordersDelta", std::nullopt, QString("own"))));
    runTask(dao->upsert(cursor("shops", std::nullopt, QString("s"))));
    // Each resource takes a different path. customersDelta is copied along with its row id;
    // ordersDelta already has a prefixed row, whose "own" marker must not be overwritten; shops
    // has no prefixed key to seed; productsDelta has no bare row to copy from.
    runTask(dao->seedOwnCursors({"customersDelta", "ordersDelta", "shops", "productsDelta"}));
    EXPECT_EQ(rows("SELECT resource, in_progress_watermark_utc, ifnull(last_successful_row_id, '-') FROM sync_metadata ORDER BY resource"),
              (std::vector<std::string>{"customersDelta|legacy|row-9", "ordersDelta|legacy|-", "shops|s|-", "sqlite.customersDelta|legacy|row-9",
                                        "sqlite.ordersDelta|own|-"}));
    // Only sqlite.customersDelta goes. The bare customersDelta row stays, shops stays because its
    // bare key is not a prefixed cursor, and sqlite.ordersDelta stays because it was not named.
    runTask(dao->forgetOwnCursors({"customersDelta", "shops"}));
    EXPECT_EQ(rows("SELECT resource FROM sync_metadata ORDER BY resource"),
              (std::vector<std::string>{"customersDelta", "ordersDelta", "shops", "sqlite.ordersDelta"}));
    runTask(dao->clear());
    EXPECT_TRUE(runTask(dao->readAll()).isEmpty());
}

}  // namespace
}  // namespace tovix::test
