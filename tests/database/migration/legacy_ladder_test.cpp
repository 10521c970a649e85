// The start-up migration on real files: the ladder from a fresh installation, the copy of what
// an earlier release left (once, however often it runs), the replay onto a new main database,
// the versions without a step, and a failing step.

#include "core/local_source/key_value_backend.h"
#include "database/client_debt/isar_client_debt.h"
#include "support/legacy_store_fixture.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using legacy::IsarClientDebt;
using legacy::IsarCustomer;
using legacy::IsarOrder;
using legacy::IsarProduct;

// Runs the start-up migration on real legacy and SQLite files and checks the final version, the
// copied rows and the log lines. A test fills the legacy store with arrange() or arrangeSetting(),
// start() opens both stores, and performMigrationDB() climbs from the stored version to 8. The
// files outlive start(), so calling it again plays a later start over what the previous run left.
// The second fixture further down works on the legacy store's file itself: where it lies, and what
// happens when it cannot be opened.
class LegacyLadder : public LegacyStoreTest {};

TEST_F(LegacyLadder, AFreshInstallationClimbsTheWholeLadderAndCopiesNothing) {
    LogCapture log;
    start();
    runTask(app().performMigrationDB());
    EXPECT_FALSE(app().migrationInProgress());
    EXPECT_EQ(till().storage->dbVersion(), 8);
    EXPECT_EQ(one("SELECT count(*) FROM orders"), "0");
    EXPECT_EQ(log.count(QStringLiteral("performMigrationDB: copied 0 client debt(s) from the legacy store, 0 without an id skipped")), 1);
    // The version is mirrored into the legacy store, so a new main database can pick it up.
    const auto mirrored = legacy::isarStorages(store()).get(legacy::fastHash(QStringLiteral("dbVersion")));
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->data, QStringLiteral("8"));
}

TEST_F(LegacyLadder, CopiesWhatTheLegacyStoreHoldsInPagesOnceAcrossRuns) {
    QList<IsarCustomer> customers;
    // With the one lacking an id, 4002 customers are stored, so page sizes such as 500, 1000 or
    // 2000 leave a last page of 2. A copy that lost its partial page would miss the 4001 expected
    // below.
    for (int i = 0; i < 4001; ++i) customers.push_back(legacyCustomer(QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0'))));
    customers.push_back(legacyCustomer(QString()));  // no id: skipped
    arrange(customers);
    // o1 carries an unsent mark and o2 is given no status. That makes created_offline 1 and 0, and
    // neither counts as confirmed, hence o1|1|1 and o2|0|1 below.
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o1"), QStringLiteral("PROCESS")), legacyOrder(QStringLiteral("o2"))});
    arrange(QList<IsarProduct>{legacyProduct(QStringLiteral("p1")), legacyProduct(QStringLiteral("p2"))});
    IsarClientDebt debt;
    debt.id = QStringLiteral("d1");
    debt.amount = 100;
    IsarClientDebt noId;
    noId.amount = 5;
    arrange(QList<IsarClientDebt>{debt, noId});
    // The debts are given no company of their own, so company-1 in the client_debts row has to
    // come from this setting.
    arrangeSetting(QStringLiteral("companyId"), QStringLiteral("company-1"));

    LogCapture log;
    start();
    runTask(app().performMigrationDB());
    EXPECT_EQ(one("SELECT count(*) FROM customers"), "4001");
    EXPECT_EQ(one("SELECT count(*) FROM products"), "2");
    EXPECT_EQ(rows("SELECT id, created_offline, server_confirmed_at_ms IS NULL FROM orders ORDER BY id"),
              (std::vector<std::string>{"o1|1|1", "o2|0|1"}));
    EXPECT_EQ(one("SELECT id, company_id FROM client_debts"), "d1|company-1");
    EXPECT_EQ(log.count(QStringLiteral("performMigrationDB: copied 1 client debt(s) from the legacy store, 1 without an id skipped")), 1);

    // A later start with the ladder complete copies nothing again, and a local change stays.
    runTask(till().db->run([](sql::Session& s) { s.exec("UPDATE orders SET order_number = 'kept' WHERE id = 'o2'"); }));
    // Going back to 6 makes the product, order and customer step due again, now over filled
    // tables. The order number 'kept' shows that a row already in SQLite is not overwritten from
    // the legacy store.
    runTask(till().storage->setDbVersion(6));
    start();
    runTask(app().performMigrationDB());
    EXPECT_EQ(one("SELECT count(*) FROM customers"), "4001");
    EXPECT_EQ(one("SELECT order_number FROM orders WHERE id = 'o2'"), "kept");
    EXPECT_EQ(one("SELECT count(*) FROM client_debts"), "1");
}

// At version 8 no step is due, so by the stored version alone an empty main database would stay
// without o1. That the file was created by this open is what sets the case apart: the ladder runs
// again and ends at 8 once more.
TEST_F(LegacyLadder, ANewMainDatabaseReplaysTheLadderFromTheMirroredVersion) {
    arrangeSetting(QStringLiteral("dbVersion"), QStringLiteral("8"));
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o1"), QStringLiteral("FAIL"))});
    LogCapture log;
    start();
    EXPECT_TRUE(till().db->createdByThisOpen());
    EXPECT_EQ(till().storage->dbVersion(), 8);  // came back through the reference import
    runTask(app().performMigrationDB());
    EXPECT_EQ(log.count(QStringLiteral("[WARNING] performMigrationDB: tovix.sqlite was created by this open while the ladder stood at 8")), 1);
    EXPECT_EQ(one("SELECT id FROM orders"), "o1");
    EXPECT_EQ(till().storage->dbVersion(), 8);
}

TEST_F(LegacyLadder, VersionsWithoutAStep) {
    struct Case {
        const char* stored;
        qint64 after;
        int warnings;
    };
    // 0 and -3 lie below the first step: each is logged once and the climb still ends at 8. 9 lies
    // above the ladder and stays 9 without a warning, so the version is not lowered.
    for (const Case c : {Case{"0", 8, 1}, Case{"-3", 8, 1}, Case{"9", 9, 0}}) {
        SCOPED_TRACE(c.stored);
        start();
        runTask(till().storage->store().put(QStringLiteral("dbVersion"), QString::fromLatin1(c.stored)));
        start();  // the file exists now: no replay
        LogCapture log;
        runTask(app().performMigrationDB());
        EXPECT_EQ(till().storage->dbVersion(), c.after);
        EXPECT_EQ(log.count(QStringLiteral("[WARNING] performMigrationDB: no migration step for version ") + QString::fromLatin1(c.stored)),
                  c.warnings);
        stop();
    }
}

// The parts of step 6 commit separately, so a failure can leave products filled while the version
// stays at 6. The next start runs the whole step again, which relies on a repeated copy adding no
// duplicates: p1 is still there once.
TEST_F(LegacyLadder, AFailedStepStopsTheLadderThereAndTheNextStartFinishesIt) {
    arrange(QList<IsarProduct>{legacyProduct(QStringLiteral("p1"))});
    arrange(QList<IsarOrder>{legacyOrder(QStringLiteral("o1"), QStringLiteral("PROCESS")), legacyOrder(QStringLiteral("o2"))});
    start();
    // The order table refuses a row: the order copy fails and takes all its pages back.
    runTask(till().db->run([](sql::Session& s) {
        // Only o2 is refused. RAISE(ABORT) undoes just the statement that met it, so an o1 written
        // by an earlier statement goes away only if the whole transaction is rolled back, as the
        // zero orders below require.
        s.exec("CREATE TRIGGER refuse_o2 BEFORE INSERT ON orders WHEN NEW.id = 'o2' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    LogCapture log;
    EXPECT_ANY_THROW(runTask(app().performMigrationDB()));
    EXPECT_TRUE(app().migrationInProgress());
    EXPECT_EQ(till().storage->dbVersion(), 6);
    EXPECT_EQ(one("SELECT count(*) FROM orders"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM products"), "1");  // committed before the orders
    EXPECT_EQ(log.count(QStringLiteral("[ERROR] import order error")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[ERROR] product, order and customer migration error")), 1);

    runTask(till().db->run([](sql::Session& s) { s.exec("DROP TRIGGER refuse_o2"); }));
    start();
    runTask(app().performMigrationDB());
    EXPECT_FALSE(app().migrationInProgress());
    EXPECT_EQ(one("SELECT count(*) FROM orders"), "2");
    EXPECT_EQ(one("SELECT count(*) FROM products"), "1");
}

TEST_F(LegacyLadder, AStepThatCannotRaiseTheVersionIsStuckAndNotRunAgain) {
    start();
    // The version write fails (logged and swallowed by the store), so step 1 never advances.
    auto backend = std::make_shared<MemoryKeyValueBackend>();
    backend->failingKeys.insert(QStringLiteral("dbVersion"));
    auto keyValues = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
    auto storage = runTask(LocalStorage::create(keyValues, std::make_shared<MemorySecureStorage>()));
    // This local hides the fixture's app(). It shares the opened stores but takes its settings
    // from memory, where no version is stored, so the ladder begins at 1.
    legacy::AppDB app(till().store, till().db, storage, [] { return kLegacyNowMs; });
    try {
        runTask(app.performMigrationDB());
        ADD_FAILURE() << "the ladder went on";
    } catch (const std::exception& e) {
        // The full text is compared because it holds both numbers: the step ran for version 1 and
        // the version read afterwards is still 1.
        EXPECT_EQ(std::string(e.what()),
                  "performMigrationDB is stuck at database version 1: the step for it returned without advancing the version (now 1). "
                  "Refusing to run it again in a loop.");
    }
    EXPECT_TRUE(app.migrationInProgress());
}

}  // namespace
}  // namespace tovix::test

namespace tovix::test {
namespace {

class LegacyStoreFile : public LegacyStoreTest {
protected:
    QString storeFile() const { return legacy::LegacyObjectStore::filePath(legacy::AppDB::storeFolder(), QStringLiteral("tovix_db")); }
    // QFile does not create folders, so the path is made first. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so comparing with non-empty bytes also fails
    // when the file is gone.
    QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LegacyStoreFile, TheDocumentsCopyMovesInButNeverOverAStoreInUse) {
    arrange(QList<legacy::IsarOrder>{legacyOrder(QStringLiteral("in-documents"))});
    QDir().mkpath(documents());
    const QString moved = legacy::LegacyObjectStore::filePath(documents(), QStringLiteral("tovix_db"));
    // The rename leaves the usual place without a store, the one situation here in which the
    // Documents copy is taken over. Its old path being gone after start() shows a move, not a
    // copy.
    ASSERT_TRUE(QFile::rename(storeFile(), moved));
    start();
    EXPECT_TRUE(legacy::isarOrders(store()).get(legacy::fastHash(QStringLiteral("in-documents"))));
    EXPECT_FALSE(QFileInfo::exists(moved));
    stop();

    // A second copy in Documents: the store in use stays, both files are kept.
    writeFile(moved, QByteArray("older copy"));
    LogCapture log;
    start();
    EXPECT_TRUE(legacy::isarOrders(store()).get(legacy::fastHash(QStringLiteral("in-documents"))));
    EXPECT_EQ(readFile(moved), QByteArray("older copy"));
    EXPECT_EQ(log.count(QStringLiteral("the copy in the Documents folder is left where it is")), 1);
}

// Two kinds of unreadable file get opposite answers. Bytes of another format give an empty result
// and stay untouched, and the till runs without legacy data. A file that starts like SQLite but is
// broken throws, and the message has to contain its path.
TEST_F(LegacyStoreFile, AnotherEnginesFileIsLeftAloneAndADamagedStoreStopsTheStart) {
    const QByteArray foreign("ISAR-like bytes of another engine, not ours at all");
    writeFile(storeFile(), foreign);
    LogCapture log;
    EXPECT_FALSE(legacy::AppDB::getInstance(documents()));
    EXPECT_EQ(readFile(storeFile()), foreign);
    EXPECT_EQ(log.count(QStringLiteral("the till starts without its data")), 1);
    // The till still starts, with nothing to migrate.
    start();
    runTask(app().performMigrationDB());
    EXPECT_EQ(till().storage->dbVersion(), 8);
    stop();

    QByteArray damaged("SQLite format 3");
    // The SQLite header is 16 bytes and ends in a NUL, which the literal above does not bring
    // along. 15 + 1 + 4080 filler bytes make 4096, recognised by the header but unusable after it.
    damaged.append('\0');
    damaged.append(QByteArray(4080, '\xAB'));
    writeFile(storeFile(), damaged);
    try {
        legacy::AppDB::getInstance(documents());
        ADD_FAILURE() << "a damaged store opened";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QDir::toNativeSeparators(storeFile())), -1) << e.what();
    }
}

}  // namespace
}  // namespace tovix::test
