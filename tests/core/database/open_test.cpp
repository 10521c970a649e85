/*
 * Opens database files in good and bad states and checks which error comes back, which files are
 * renamed and what is logged. Most tests prepare a file in the temporary folder, open it through
 * the fixture or a database object, then look at the folder, the log or the file itself through a
 * raw connection. The rest cover the default folder, which depends on environment variables, and
 * the snapshot export.
 */
#include "database_fixture.h"

#include "core/database_sqlite/migration_hooks.h"
#include "core/database_sqlite/sql_errors.h"
#include "log_capture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tovix::test {
namespace {

class OpenTest : public DatabaseTest {
protected:
    void writeGarbage(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(8192, '\0');
        // A fixed pattern that starts with 13 and 151, so the file does not begin with SQLite's
        // header text. Being the same on each run, it also lets contents be compared byte for
        // byte.
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919 + 13) % 251);
        f.write(bytes);
    }
    QStringList folderEntries() const { return QDir(tempPath()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(OpenTest, NotADatabaseIsMovedAsideOnlyWhenAllowed) {
    writeGarbage(dbPath());
    // The write-ahead log sits beside the database under its own name and has to share its fate:
    // both stay or both move.
    writeGarbage(dbPath() + "-wal");
    auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray original = contents(dbPath());
    const QByteArray originalWal = contents(dbPath() + "-wal");
    LogCapture log;
    const QString untouched = QStringLiteral("TovixSqliteDatabase.open failed, database file left untouched: ") + dbPath();
    const QString movingAside = QStringLiteral("TovixSqliteDatabase.open found an unusable database file, moving it aside: ") + dbPath();

    // Kept: the error comes back and the files stay as they were.
    try {
        openDb(/*keepUnusableFile=*/true);
        FAIL() << "a foreign file opened";
    } catch (const sql::SqliteError& e) {
        // 26 is SQLite's code for a file that is not a database.
        EXPECT_EQ(e.primaryCode(), 26);
    }
    EXPECT_EQ(contents(dbPath()), original);
    EXPECT_EQ(contents(dbPath() + "-wal"), originalWal);
    EXPECT_TRUE(folderEntries().filter(QStringLiteral(".corrupt.")).isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), untouched), 1);
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), movingAside), 0);

    // Allowed: every file of the set gets the one suffix, and a fresh database opens.
    const QStringList present = folderEntries();
    // The suffix is a time in milliseconds, so these two readings around the open bracket the
    // values it may have.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    auto db = openDb(/*keepUnusableFile=*/false);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_TRUE(db->createdByThisOpen());
    closeDb(db);

    const QStringList moved = folderEntries().filter(QStringLiteral(".corrupt."));
    ASSERT_EQ(moved.size(), present.size()) << folderEntries().join(", ").toStdString();
    ASSERT_FALSE(moved.isEmpty());
    // Takes what follows the first ".corrupt.", so "tovix.sqlite.corrupt.123" gives "123". The
    // loop below then demands this same stamp on every file that was present, which keeps a moved
    // set recognisable as one.
    const QString stamp = moved.first().section(QStringLiteral(".corrupt."), 1);
    EXPECT_GE(stamp.toLongLong(), before);
    EXPECT_LE(stamp.toLongLong(), after);
    for (const QString& name : present) EXPECT_TRUE(moved.contains(name + ".corrupt." + stamp)) << name.toStdString();
    EXPECT_EQ(contents(tempPath("tovix.sqlite.corrupt." + stamp)), original);
    EXPECT_EQ(contents(tempPath("tovix.sqlite-wal.corrupt." + stamp)), originalWal);
    RawDb raw(dbPath());
    // The file under the original name is now a new one at the current schema version, not a
    // repaired copy of the garbage.
    EXPECT_EQ(raw.one("PRAGMA user_version"), "22");
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), movingAside), 1);
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), untouched), 1);  // only the first attempt's
    EXPECT_EQ(log.count(QStringLiteral("TovixSqliteDatabase.open failed on the replacement database")), 0);
}

TEST_F(OpenTest, AFailingReplacementEndsTheOpenWithItsOwnErrorAndKeepsTheMovedFile) {
    writeGarbage(dbPath());
    // The fresh file fails in its creation step; the first open never gets that far.
    std::atomic<int> creations = 0;
    sql::MigrationHooks failing;
    failing.writeLegacyRowAdoptionPending = [&creations](sql::Session&, bool) {
        ++creations;
        // The extended code is 10 + 256 = 266; its low byte, 10, is the primary code. It differs
        // from 26 so that the catch below can tell which of the two opens the error came from.
        throw sql::SqliteError(10 | (1 << 8), "replacement refused");  // an I/O error
    };
    TovixSqliteDatabase::setMigrationHooks(failing);
    // The hooks are static and outlive this test. A destructor puts the defaults back even when
    // the test leaves early through an exception.
    struct Restore {
        ~Restore() { TovixSqliteDatabase::setMigrationHooks(sql::defaultMigrationHooks()); }  // the program's own, for later tests
    } restore;
    LogCapture log;
    try {
        openDb(/*keepUnusableFile=*/false);
        ADD_FAILURE() << "the replacement opened";
    } catch (const sql::SqliteError& e) {
        EXPECT_EQ(e.extendedCode(), 266);  // the second error, not the first (26)
    }
    EXPECT_EQ(creations, 1);  // no third attempt
    // The anchored pattern matches the main file alone, so a moved companion such as a -wal file
    // would not upset the count.
    EXPECT_EQ(folderEntries().filter(QRegularExpression(QStringLiteral("^tovix\\.sqlite\\.corrupt\\.\\d+$"))).size(), 1);
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("TovixSqliteDatabase.open failed on the replacement database: ") + dbPath()), 1);
    EXPECT_EQ(log.count(QStringLiteral("TovixSqliteDatabase.open failed, database file left untouched")), 0);
}

TEST_F(OpenTest, LockedFileIsNeverMovedAside) {
    {
        RawDb setup(dbPath());
        ASSERT_EQ(setup.exec("CREATE TABLE t (x)"), "");
    }
    RawDb holder(dbPath());
    // EXCLUSIVE takes the lock at once instead of at the first write. The file itself is healthy,
    // so permission to replace an unusable file must not apply to it.
    ASSERT_EQ(holder.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)"), "");
    try {
        openDb(/*keepUnusableFile=*/false);  // waits out the busy time-out, then fails
        FAIL() << "opened a locked file";
    } catch (const sql::SqliteError& e) {
        EXPECT_EQ(e.primaryCode(), 5);  // busy
    }
    EXPECT_TRUE(folderEntries().filter(QStringLiteral(".corrupt.")).isEmpty());
    holder.exec("ROLLBACK");
}

TEST_F(OpenTest, UnusableFileTestLooksThroughAtMostEightWrappers) {
    // Each round nests the previous error inside a new DatabaseCallError; zero levels returns the
    // error as it came.
    auto wrapped = [](std::exception_ptr e, int levels) {
        for (int i = 0; i < levels; ++i) e = std::make_exception_ptr(sql::DatabaseCallError(e));
        return e;
    };
    struct Case {
        int code;
        int levels;
        bool unusable;
    };
    // The low byte decides: 267 is 11 + 256 and 779 is 11 + 3 * 256, so both count as 11, a
    // corrupt file, while 517 is 5 + 2 * 256 and counts as busy. The two rows with 8 and 9 levels
    // mark the last depth that is searched and the first that is not.
    const Case cases[] = {
        {11, 0, true},
        {26, 0, true},
        {267, 0, true},
        {779, 0, true},
        {26, 8, true},
        {26, 9, false},
        {5, 0, false},
        {6, 0, false},
        {10, 0, false},
        {23, 0, false},
        {517, 0, false},
    };
    for (const auto& c : cases) {
        auto error = wrapped(std::make_exception_ptr(sql::SqliteError(c.code, "x")), c.levels);
        EXPECT_EQ(TovixSqliteDatabase::describesUnusableDatabaseFile(error), c.unusable) << c.code << " in " << c.levels;
    }
    // Neither a code that appears only in a message text nor a null pointer counts as an unusable
    // file.
    EXPECT_FALSE(TovixSqliteDatabase::describesUnusableDatabaseFile(std::make_exception_ptr(std::runtime_error("26"))));
    EXPECT_FALSE(TovixSqliteDatabase::describesUnusableDatabaseFile(nullptr));
}

TEST_F(OpenTest, FailedObjectKeepsFailingAndClosedObjectRefusesWork) {
    writeGarbage(dbPath());
    auto db = std::make_shared<TovixSqliteDatabase>(dbPath());
    // Constructing the object reports nothing; the failure arrives with the work. The second round
    // shows that the same object does not recover after a failed open.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(runTask(db->run([](sql::Session& s) { s.scalar("select 1"); })), sql::SqliteError);
    }
    runTask(db->close());
    // Once closed, the object answers with the closed error in place of the earlier SQLite error.
    EXPECT_THROW(runTask(db->run([](sql::Session& s) { s.scalar("select 1"); })), sql::DatabaseClosedError);
}

TEST_F(OpenTest, FolderFollowsUserProfileAndFallsBackToThePlatformFolder) {
    // qgetenv gives a null array for an unset variable, which isNull() tells apart from one set to
    // empty. The restore at the end relies on that.
    const QByteArray saved = qgetenv("USERPROFILE");
    qputenv("USERPROFILE", tempPath().toUtf8());
    const QString folder = TovixSqliteDatabase::defaultDirectory();
    EXPECT_EQ(QDir::fromNativeSeparators(folder), tempPath() + "/AppData/Local/TOVIX 2.0 Desktop");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir::fromNativeSeparators(TovixSqliteDatabase::defaultDatabaseFile()), QDir::fromNativeSeparators(folder) + "/tovix.sqlite");

    qunsetenv("USERPROFILE");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // Qt reads this variable for its data folder on Unix-like platforms other than macOS, so the
    // fallback also lands in the temporary folder.
    qputenv("XDG_DATA_HOME", tempPath("data").toUtf8());
    const QString fallback = QDir::fromNativeSeparators(TovixSqliteDatabase::defaultDirectory());
    EXPECT_TRUE(QDir::isAbsolutePath(fallback));
    EXPECT_EQ(fallback, tempPath("data") + "/TOVIX 2.0 Desktop");
    EXPECT_TRUE(QFileInfo(fallback).isDir());

    if (savedData.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", savedData);
    if (!saved.isNull()) qputenv("USERPROFILE", saved);
}

TEST_F(OpenTest, SnapshotExportRefusesAnExistingFileAndWritesAStandaloneCopyWithoutTokens) {
    auto db = openDb();
    onDb(*db, [](sql::Session& s) {
        s.execute("INSERT INTO local_storage (key, value) VALUES (?, ?)", QStringLiteral("k"), QStringLiteral("v"));
        s.execute("INSERT INTO company_payment_types (id, company_id, token, name) VALUES ('pt1', 'c1', 'terminal-secret', 'Card')");
    });
    const QString taken = tempPath("taken.sqlite");
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not empty");
    }
    // The target is an ordinary non-empty file, and the export must fail instead of writing over
    // it.
    EXPECT_THROW(runTask(db->exportSnapshot(taken)), sql::SqliteError);

    const QString copy = tempPath("copy.sqlite");
    runTask(db->exportSnapshot(copy));
    // The source is closed before the copy is read, so the copy has to hold its data by itself.
    closeDb(db);
    RawDb raw(copy);
    EXPECT_EQ(raw.one("select key, value from local_storage"), "k|v");
    EXPECT_EQ(raw.one("PRAGMA user_version"), "22");
    // The payment type row is kept and just its token is emptied.
    EXPECT_EQ(raw.one("select name || ':' || ifnull(token, 'null') from company_payment_types"), "Card:null");
    QFile bytes(copy);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    // A query cannot show this: SQLite may leave old values in unused parts of a page after an
    // update. Searching the raw bytes proves that the token is nowhere in the file.
    EXPECT_FALSE(bytes.readAll().contains("terminal-secret"));
}

}  // namespace
}  // namespace tovix::test
