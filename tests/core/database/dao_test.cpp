/*
 * Exercises the key-value, settings and persisted-state DAOs against a real database opened for
 * each test. LocalStorageDao gets the closest look: it answers reads from a copy in memory that
 * initialize() loads, and applies writes one after another in call order, so the tests compare
 * that copy with the rows in the table. Tasks are driven to their end with runTask, while results
 * that arrive through the event loop, such as watch events, are awaited with waitUntil. The
 * remaining tests cover defaults without a row, single-column writes and the JSON storage built on
 * HydratedStateDao.
 */
#include "database_fixture.h"

#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/debug_proxy_settings_dao.h"
#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/sqlite_hydrated_storage.h"

#include <algorithm>
#include <iterator>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

class DaoTest : public DatabaseTest {
protected:
    void SetUp() override { db = openDb(); }
    void TearDown() override { closeDb(db); }
    // Reads the table directly, past the DAO's copy in memory, so that a test can tell what was
    // really stored.
    QList<LocalStorageTableData> storedRows() {
        return onDb(*db, [](sql::Session& s) { return LocalStorageTable::select(s, "ORDER BY rowid"); });
    }
    std::shared_ptr<TovixSqliteDatabase> db;
};

// Returns the message of the exception, or an empty text when nothing was thrown. The callable
// wraps the call and the running of its task, so it does not matter at which of the two the error
// appears.
std::string errorText(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The refused calls must leave the table empty too. The later part stores "z" before "a" and
// expects that order back, which shows that keys() follows the stored order and does not sort.
TEST_F(DaoTest, LocalStorageRefusesUseBeforeInitialize) {
    auto& dao = db->localStorageDao();
    const std::string notReady = "LocalStorageDao must be initialized before use";
    EXPECT_EQ(errorText([&] { dao.read("a"); }), notReady);
    EXPECT_EQ(errorText([&] { dao.keys(); }), notReady);
    EXPECT_EQ(errorText([&] { runTask(dao.write("a", "1")); }), notReady);
    EXPECT_EQ(errorText([&] { runTask(dao.remove("a")); }), notReady);
    EXPECT_TRUE(storedRows().isEmpty());

    // Before the first load the legacy import may replace the table; after it, it may not.
    runTask(dao.replaceAll({{"z", "26"}, {"a", "1"}}));
    runTask(dao.initialize());
    EXPECT_EQ(dao.keys(), (QStringList{"z", "a"}));
    EXPECT_EQ(dao.read("z"), QString("26"));
    // Even an empty replacement is refused now, and the two rows are still there afterwards:
    // replacing the table at this point would leave the loaded copy out of step with it.
    EXPECT_EQ(errorText([&] { runTask(dao.replaceAll({})); }), "LocalStorageDao.replaceAll runs before initialize");
    EXPECT_EQ(storedRows().size(), 2);
    runTask(dao.write("a", "2"));  // after initialize a write goes through
    EXPECT_EQ(dao.read("a"), QString("2"));
}

TEST_F(DaoTest, LocalStorageKeepsKeyOrderByTheseRules) {
    struct Op {
        char kind;  // 'w' write, 'r' remove
        const char* key;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        QStringList keys;
    };
    const Case cases[] = {
        {"new keys go last", {{'w', "a"}, {'w', "b"}, {'w', "c"}}, {"a", "b", "c"}},
        {"rewriting keeps the place", {{'w', "a"}, {'w', "b"}, {'w', "a"}}, {"a", "b"}},
        {"removing and writing again puts it last", {{'w', "a"}, {'w', "b"}, {'r', "a"}, {'w', "a"}}, {"b", "a"}},
        {"removing a missing key is fine", {{'w', "a"}, {'r', "nothing"}}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new DAO per case starts without the keys that the previous one holds in memory. The
        // table is emptied before initialize() because that call loads whatever is stored.
        auto fresh = std::make_unique<LocalStorageDao>(*db);
        onDb(*db, [](sql::Session& s) { LocalStorageTable::deleteAll(s); });
        runTask(fresh->initialize());
        // Issued without waiting: the chain applies them in call order.
        std::vector<QCoro::Task<void>> pending;
        // Numbers the writes so that a rewrite really changes the value: the second case writes
        // a=1, b=2, a=3.
        int n = 0;
        for (const auto& op : c.ops) {
            if (op.kind == 'w') pending.push_back(fresh->write(op.key, QString::number(++n)));
            else pending.push_back(fresh->remove(op.key));
        }
        // Every task must finish before the comparison, since keys() shows only writes that have
        // been applied.
        for (auto& t : pending) runTask(std::move(t));
        EXPECT_EQ(fresh->keys(), c.keys);
        QStringList stored;
        for (const auto& row : storedRows()) stored << row.key;
        // Both sides are sorted because only the set of stored keys matters here; the order was
        // already checked through keys().
        std::sort(stored.begin(), stored.end());
        QStringList expected = c.keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(stored, expected);
    }
}

TEST_F(DaoTest, LocalStorageFailedWriteLeavesTheCopyAndDoesNotBlockTheNext) {
    auto& dao = db->localStorageDao();
    runTask(dao.initialize());
    runTask(dao.write("k", "old"));
    // The trigger reacts to UPDATE only, so "k" has to be stored beforehand for the bad write to
    // reach it. Being a TEMP trigger, it exists just for the connection that created it.
    onDb(*db, [](sql::Session& s) {
        s.exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON local_storage WHEN NEW.value = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    // Both writes are issued before either is awaited, so the second is queued behind one that is
    // going to fail. The error must reach the caller of the first alone.
    auto failing = dao.write("k", "bad");
    auto next = dao.write("k", "new");
    EXPECT_THROW(runTask(std::move(failing)), sql::SqliteError);
    EXPECT_EQ(dao.read("k"), QString("old"));
    runTask(std::move(next));
    EXPECT_EQ(dao.read("k"), QString("new"));
    // A read right after an unawaited write still sees the previous value.
    auto third = dao.write("k", "newer");
    EXPECT_EQ(dao.read("k"), QString("new"));
    runTask(std::move(third));
    EXPECT_EQ(dao.read("k"), QString("newer"));
}

// The two token keys are refused with an exception instead of being dropped silently, and neither
// the table nor the copy in memory may hold them afterwards.
TEST_F(DaoTest, LocalStorageNeverStoresSessionTokens) {
    auto& dao = db->localStorageDao();
    runTask(dao.initialize());
    for (const char* key : {"tovixAccessToken", "tovixRefreshToken"}) {
        EXPECT_THROW(runTask(dao.write(key, "secret")), std::invalid_argument) << key;
    }
    EXPECT_TRUE(storedRows().isEmpty());
    EXPECT_TRUE(dao.keys().isEmpty());
}

// A listener first gets the current value, which is nullopt for a missing key, and then one event
// per real change, with removal reported as nullopt again.
TEST_F(DaoTest, LocalStorageWatchEmitsOnlyChangesOfItsKey) {
    auto& dao = db->localStorageDao();
    runTask(dao.initialize());
    std::vector<std::optional<QString>> seen;
    auto sub = dao.watch("k").listen([&](const std::optional<QString>& v) { seen.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], std::nullopt);
    runTask(dao.write("k", "1"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], QString("1"));
    runTask(dao.write("k", "1"));
    runTask(dao.write("other", "x"));
    // The absence of an event cannot be waited for, so the loop runs for a while to let a wrong
    // one arrive. Neither the rewrite of the same value nor the write to "other" may add to the
    // two events seen.
    pumpEvents(50ms);
    EXPECT_EQ(seen.size(), 2u);
    runTask(dao.remove("k"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], std::nullopt);
}

// The reads at the top run before any row is written, so the defaults come back without one.
// Afterwards each write must change its own column and leave the others as they are.
TEST_F(DaoTest, AppSettingsDefaultsAndSingleColumnWrites) {
    auto& dao = db->appSettingsDao();
    EXPECT_FALSE(runTask(dao.readScaleWeight()));
    EXPECT_EQ(runTask(dao.readLocaleCode()), "ru");
    EXPECT_EQ(runTask(dao.readPrinterType()), "pdf");
    EXPECT_EQ(runTask(dao.readPriceTagId()), std::nullopt);
    EXPECT_EQ(runTask(dao.readPriceTagQuantityMode()), "leftover");

    std::vector<QString> locales;
    auto sub = dao.watchLocaleCode().listen([&](const QString& v) { locales.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return locales.size() == 1; }));

    runTask(dao.writePriceTagId(std::nullopt));  // creates the row with no template
    EXPECT_EQ(onDb(*db, [](sql::Session& s) { return AppSettingsTable::select(s); }),
              (QList<AppSettingsTableData>{{"default", false, "ru", "pdf", std::nullopt, "leftover"}}));
    // A change of the table gives the language code again, unchanged as it is.
    ASSERT_TRUE(waitUntil([&] { return locales.size() == 2; }));
    EXPECT_EQ(locales[1], "ru");

    runTask(dao.writeLocaleCode("en"));
    runTask(dao.writeReadScaleWeight(true));  // touches only its own column
    runTask(dao.writePrinterType("thermal"));
    runTask(dao.writePriceTagId(QString("t1")));
    runTask(dao.writePriceTagQuantityMode("fixed"));
    EXPECT_EQ(onDb(*db, [](sql::Session& s) { return AppSettingsTable::select(s); }),
              (QList<AppSettingsTableData>{{"default", true, "en", "thermal", "t1", "fixed"}}));
    runTask(dao.writePriceTagId(std::nullopt));
    EXPECT_EQ(runTask(dao.readPriceTagId()), std::nullopt);

    // How many times the watch repeats an unchanged code is left open, so this waits for the last
    // value instead of an exact count.
    ASSERT_TRUE(waitUntil([&] { return locales.size() >= 3 && locales.back() == "en"; }));
    pumpEvents(30ms);
    std::vector<QString> changes;
    // Collapses neighbouring repeats: ru, ru, en, en becomes ru, en. A code that jumped back, as
    // in ru, en, ru, en, would keep four entries and fail.
    std::unique_copy(locales.begin(), locales.end(), std::back_inserter(changes));
    EXPECT_EQ(changes, (std::vector<QString>{"ru", "en"}));
}

TEST_F(DaoTest, HydratedStateStoresOneTextPerKey) {
    auto& dao = db->hydratedStateDao();
    EXPECT_TRUE(runTask(dao.readAll()).isEmpty());
    // Deleting a missing key and clearing an empty table must both pass without an error.
    runTask(dao.deleteByKey("missing"));
    runTask(dao.deleteAll());
    runTask(dao.put("a", "1"));
    runTask(dao.put("b", "2"));
    runTask(dao.put("a", "3"));
    EXPECT_EQ(runTask(dao.readAll()), (QList<QPair<QString, QString>>{{"a", "3"}, {"b", "2"}}));
    runTask(dao.deleteByKey("a"));
    EXPECT_EQ(runTask(dao.readAll()), (QList<QPair<QString, QString>>{{"b", "2"}}));
    runTask(dao.deleteAll());
    EXPECT_TRUE(runTask(dao.readAll()).isEmpty());
}

TEST_F(DaoTest, PersistedStateStorageDropsStatesThatAreNoJson) {
    auto& dao = db->hydratedStateDao();
    runTask(dao.put("good", R"({"count":2})"));
    runTask(dao.put("broken", "{not json"));
    // Building the storage reads the saved texts and leaves out the one that does not parse, so
    // one broken state does not cost the good one.
    auto storage = runTask(SqliteHydratedStorage::build(dao));
    EXPECT_EQ(storage->read("good"), Json::parse(R"({"count":2})"));
    EXPECT_EQ(storage->read("broken"), std::nullopt);
    storage->write("new", Json{{"a", 1}});
    EXPECT_EQ(storage->read("new"), (Json{{"a", 1}}));
    // The storage shows a write to its readers at once, but the row reaches the table later, so
    // the table is polled. The same holds for clear() below.
    ASSERT_TRUE(waitUntil([&] { return runTask(dao.readAll()).size() == 2; }));
    EXPECT_EQ(runTask(dao.readAll()), (QList<QPair<QString, QString>>{{"good", R"({"count":2})"}, {"new", R"({"a":1})"}}));
    storage->clear();
    EXPECT_EQ(storage->read("good"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runTask(dao.readAll()).isEmpty(); }));
}

TEST_F(DaoTest, DebugProxySettingsReadAndWriteTheDefaultRow) {
    auto& dao = db->debugProxySettingsDao();
    // Without a row the result is nullopt, unlike the app settings, which fall back to defaults. A
    // stored row with the proxy off and blank fields is therefore a different answer from no row.
    EXPECT_EQ(runTask(dao.read()), std::nullopt);
    runTask(dao.write(false, "", ""));
    EXPECT_EQ(runTask(dao.read()), (DebugProxySettingsTableData{"default", false, "", ""}));
    runTask(dao.write(true, "10.0.0.2", "8888"));
    EXPECT_EQ(runTask(dao.read()), (DebugProxySettingsTableData{"default", true, "10.0.0.2", "8888"}));
}

// Identity matters most for LocalStorageDao, whose loaded copy and initialized state live in the
// object: a second instance would refuse use until it was initialized itself.
TEST_F(DaoTest, AccessorsGiveOneObjectEach) {
    EXPECT_EQ(&db->localStorageDao(), &db->localStorageDao());
    EXPECT_EQ(&db->appSettingsDao(), &db->appSettingsDao());
    EXPECT_EQ(&db->hydratedStateDao(), &db->hydratedStateDao());
    EXPECT_EQ(&db->debugProxySettingsDao(), &db->debugProxySettingsDao());
}

}  // namespace
}  // namespace tovix::test
