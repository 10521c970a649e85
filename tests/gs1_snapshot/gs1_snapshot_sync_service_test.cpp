/*
 * Tests when the sync service checks for a snapshot, what it does with the answer and what it
 * stores. The database and the importer are real, while the metadata source, downloader, first
 * load, availability and clock are fakes set by the test. Timers run only when the test fires
 * them: 60 seconds arms the service after the first load, and 3600 seconds is the regular tick. A
 * tick asks the server only when a check is due, whereas checkNow skips that rule but not the
 * gates. Results are read from the status phase, the stored state and the number of requests the
 * fakes counted.
 */
#include "gs1_service_fakes.h"

#include "coro_test.h"
#include "log_capture.h"
#include "temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using gs1::Gs1SnapshotPhase;

// The fakes belong to the fixture and survive a restart of the service, while the service and
// database are built anew by startService. Tests that loop over cases must therefore clear
// counters by hand.
class Gs1SnapshotSyncServiceTest : public TempDirTest {
protected:
    // Version 5 with three records, the numbers the tests expect to find installed.
    void SetUp() override { fixture_ = gs1Fixture(5, 3); }
    void TearDown() override {
        // Looping tests call TearDown themselves and the framework calls it once more at the end,
        // so both pointers may already be empty. The service is disposed and released before the
        // database closes.
        if (service_) runTask(service_->dispose());
        service_.reset();
        if (db_) runTask(db_->close());
    }

    // A started service; `inMemory` gives it a database without a file.
    void startService(bool inMemory = false) {
        // An in-memory database has no file an import could open by path, which is why the service
        // reports itself unavailable with it.
        db_ = inMemory ? VevizaDatabase::inMemory() : runTask(VevizaDatabase::open(tempPath(QStringLiteral("veviza.sqlite"))));
        gs1::Gs1SnapshotServiceDeps d;
        d.meta = meta_;
        // The answer and bytes are taken from the fixture at this point. Changes to fixture_ must
        // come before startService, changes to meta_->answer after it.
        meta_->answer = fixture_.meta;
        downloader_->bytes = fixture_.bytes;
        d.downloader = downloader_;
        d.importer = std::make_shared<gs1::Gs1SnapshotImporter>();
        d.dao = std::shared_ptr<VevizaProductDao>(db_, &db_->vevizaProductDao());
        d.files = VevizaFiles(tempPath());
        d.initialSync = initialSync_;
        d.availability = availability_;
        // The callbacks read the members anew on each call, so a test can go offline or switch
        // environment without a new service.
        d.isOnline = [this] { return online_; };
        d.environment = [this] { return environment_; };
        d.clock = clock_;
        // Written before start, so the service finds the seeded state as if left by an earlier
        // run.
        for (const auto& state : seeded_) runTask(d.dao->writeState(state));
        service_ = std::make_shared<gs1::Gs1SnapshotSyncService>(std::move(d));
        runTask(service_->start());
    }
    void arm() {
        // Exactly one 60 second timer must be waiting. A count of 0 would mean the first load was
        // not noticed, 2 that the service armed twice.
        ASSERT_EQ(clock_->fire(60s), 1);
        settle();
    }
    // Lets the running check finish.
    void settle() {
        // Returns at once when no check is running, so it also suits ticks that were not due.
        waitUntil([this] { return !service_->isChecking(); });
    }
    VevizaSnapshotState state() { return runTask(db_->vevizaProductDao().readState()); }
    Gs1SnapshotPhase phase() const { return service_->status().phase; }

    Gs1Fixture fixture_;
    std::shared_ptr<FakeGs1Meta> meta_ = std::make_shared<FakeGs1Meta>();
    std::shared_ptr<FakeGs1Downloader> downloader_ = std::make_shared<FakeGs1Downloader>();
    std::shared_ptr<FakeInitialSync> initialSync_ = std::make_shared<FakeInitialSync>();
    std::shared_ptr<FakeGs1Availability> availability_ = std::make_shared<FakeGs1Availability>();
    std::shared_ptr<FakeGs1Clock> clock_ = std::make_shared<FakeGs1Clock>();
    QList<VevizaSnapshotState> seeded_;
    bool online_ = true;
    QString environment_ = QStringLiteral("development");
    std::shared_ptr<VevizaDatabase> db_;
    std::shared_ptr<gs1::Gs1SnapshotSyncService> service_;
};

TEST_F(Gs1SnapshotSyncServiceTest, EachGateShowsItsPhaseAndLeavesTheStateAlone) {
    struct Case {
        const char* name;
        bool firstLoadDone, enabled, inMemory, online;
        Gs1SnapshotPhase phase;
    };
    // In each case one gate is closed and the others are open, so the phase can only come from
    // that gate.
    for (const Case c : {Case{"before the first load", false, true, false, true, Gs1SnapshotPhase::waitingInitialSync},
                         Case{"switched off", true, false, false, true, Gs1SnapshotPhase::disabled},
                         Case{"in memory", true, true, true, true, Gs1SnapshotPhase::unavailable},
                         Case{"offline", true, true, false, false, Gs1SnapshotPhase::offline}}) {
        SCOPED_TRACE(c.name);
        initialSync_->completed = c.firstLoadDone;
        availability_->enabled = c.enabled;
        online_ = c.online;
        startService(c.inMemory);
        // Even a check asked for by hand has to stop at a closed gate, without a request and
        // without writing a state.
        runTask(service_->checkNow());
        EXPECT_EQ(phase(), c.phase);
        EXPECT_TRUE(meta_->asked.empty());
        EXPECT_EQ(state(), VevizaSnapshotState{});
        TearDown();
        service_.reset();
        db_.reset();
    }
}

TEST_F(Gs1SnapshotSyncServiceTest, ItArmsSixtySecondsAfterTheFirstLoadAndThenInstalls) {
    initialSync_->completed = false;
    startService();
    EXPECT_EQ(phase(), Gs1SnapshotPhase::waitingInitialSync);
    // The notice of a finished pass is enough to leave the waiting phase, though nothing is
    // checked until the 60 seconds have passed.
    initialSync_->passes.notify();
    EXPECT_EQ(phase(), Gs1SnapshotPhase::idle);
    availability_->changes.notify();  // a trigger before arming starts nothing
    // There is no regular tick before arming, so firing this length must not lead to a request.
    clock_->fire(3600s);
    EXPECT_TRUE(meta_->asked.empty());
    arm();
    EXPECT_EQ(phase(), Gs1SnapshotPhase::upToDate);
    const VevizaSnapshotState s = state();
    EXPECT_EQ(s.installedVersion, 5);
    EXPECT_EQ(s.installedRecords, 3);
    EXPECT_EQ(s.installedRows, 3);
    EXPECT_EQ(s.environment, QStringLiteral("development"));
    EXPECT_EQ(s.installedSha256, fixture_.meta.sha256);
    // The pending version marks an unfinished download and has to be gone after the install, or
    // the next tick would count as due.
    EXPECT_FALSE(s.pendingVersion);
    EXPECT_FALSE(s.lastError);
    EXPECT_TRUE(runTask(db_->vevizaProductDao().findByBarcode(QStringLiteral("4781"))));
    // The part file is of no use after the import and must not stay on the disk.
    EXPECT_TRUE(QDir(tempPath()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    // Installed and error-free: the next timer tick is not due.
    clock_->fire(3600s);
    settle();
    // Still the single request from arming.
    EXPECT_EQ(meta_->asked.size(), 1u);
    EXPECT_EQ(phase(), Gs1SnapshotPhase::upToDate);
}

TEST_F(Gs1SnapshotSyncServiceTest, TheDueRuleDecidesWhetherATimerTickAsksTheServer) {
    // Firing a timer does not move this clock. Otherwise the failure 3599 seconds old would pass
    // the hour during the 60 second arming.
    const QDateTime now = clock_->current;
    struct Case {
        const char* name;
        VevizaSnapshotState state;
        bool due;
        Gs1SnapshotPhase resting;
    };
    auto installed = [&](qint64 checkedAgo, const char* env = "development") {
        VevizaSnapshotState s;
        s.installedVersion = 4;
        s.environment = QString::fromLatin1(env);
        s.lastCheckedAt = now.addSecs(-checkedAgo);
        // The recent attempt shows that, without an error, only the last answered check counts:
        // the case four days old is due although an attempt was made ten seconds ago.
        s.lastAttemptAt = now.addSecs(-10);
        return s;
    };
    VevizaSnapshotState failed;
    failed.lastError = QStringLiteral("boom");
    failed.lastAttemptAt = now.addSecs(-3599);
    VevizaSnapshotState failedLongAgo = failed;
    failedLongAgo.lastAttemptAt = now.addSecs(-3600);
    // Checked ten seconds ago and so not due by time, but the pending version alone makes it due.
    VevizaSnapshotState pending = installed(10);
    pending.pendingVersion = 5;
    // Both limits include their last second: 345600 seconds are four days and due, 345599 are not,
    // and a failure is tried again from 3600 seconds on. A check time in the future counts as due,
    // so a clock set back cannot hold checks up. The empty phase in the due cases is not compared.
    const Case cases[] = {
        {"installed, checked just under four days ago", installed(345599), false, Gs1SnapshotPhase::upToDate},
        {"installed, checked four days ago", installed(345600), true, {}},
        {"installed, checked in the future", installed(-60), true, {}},
        {"installed for another environment", installed(10, "production"), false, Gs1SnapshotPhase::upToDate},
        {"a failure under an hour ago", failed, false, Gs1SnapshotPhase::failed},
        {"a failure an hour ago", failedLongAgo, true, {}},
        {"nothing at all", VevizaSnapshotState{}, true, {}},
        {"a pending version", pending, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seeded_ = {c.state};
        startService();
        // Must follow startService, which sets the answer. With no snapshot on offer a due check
        // ends in noSnapshot and nothing is downloaded.
        meta_->answer.reset();
        arm();
        EXPECT_EQ(meta_->asked.size(), c.due ? 1u : 0u);
        if (!c.due) EXPECT_EQ(phase(), c.resting);
        else EXPECT_EQ(phase(), Gs1SnapshotPhase::noSnapshot);
        meta_->asked.clear();
        TearDown();
        service_.reset();
        db_.reset();
        // The file is removed so that the next case sees only its own seeded state.
        QFile::remove(tempPath(QStringLiteral("veviza.sqlite")));
    }
}

TEST_F(Gs1SnapshotSyncServiceTest, ARunningCheckIsJoinedAndDeletingTheBaseStopsIt) {
    // The gate holds the download open, so the other calls are sure to meet a running check.
    downloader_->gate = std::make_shared<async::Completer<void>>();
    writeFile(tempPath(QStringLiteral("veviza-snapshot-5.ndjson.zst.part")), "abc");
    startService();
    auto first = service_->checkNow();
    auto second = service_->checkNow();
    // Once the downloader has been called, the pending version is already stored, so the next
    // lines can read it.
    waitUntil([&] { return downloader_->calls == 1; });
    EXPECT_EQ(meta_->asked.size(), 1u);
    EXPECT_EQ(state().pendingVersion, 5);
    LogCapture log;
    // Not awaited yet, so that the next call comes while the check is still being stopped.
    auto deleting = service_->deleteLocalBase();
    auto during = service_->checkNow();  // joins the stopping check
    runTask(std::move(deleting));
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(during));
    EXPECT_TRUE(log.contains(QStringLiteral("gs1 snapshot: the download was stopped")));
    EXPECT_EQ(phase(), Gs1SnapshotPhase::idle);
    EXPECT_EQ(state(), VevizaSnapshotState{});
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("veviza-snapshot-5.ndjson.zst.part"))));
    // Neither the joined calls nor the deletion led to a second request.
    EXPECT_EQ(meta_->asked.size(), 1u);
}

TEST_F(Gs1SnapshotSyncServiceTest, ABadVersionIsRejectedOnceAndThenOnlyRemembered) {
    struct Case {
        const char* name;
        std::function<void(gs1::Gs1SnapshotMetaEntity&)> change;
        QString reason;
        int downloads;
    };
    // The last number is the downloads expected. A wrong compression or size is seen in the
    // descriptor, so nothing is fetched. A digest mismatch is tried a second time before the
    // version is given up, while a wrong record count or an oversized body ends it after one. The
    // size limit is 200 * 1048576 = 209715200 bytes, so 209715201 is one too many.
    const Case cases[] = {
        {"compression", [](auto& m) { m.compression = QStringLiteral("gzip"); }, QStringLiteral("compression gzip"), 0},
        {"empty", [](auto& m) { m.size = 0; }, QStringLiteral("size 0"), 0},
        {"too large", [](auto& m) { m.size = 209715201; }, QStringLiteral("size 209715201"), 0},
        {"digest", [](auto& m) { m.sha256 = QString(64, QLatin1Char('0')); }, QStringLiteral("sha256 mismatch"), 2},
        {"record count", [](auto& m) { m.records = 4; }, QStringLiteral("the file has 3 records, the server announced 4"), 1},
        {"too much", [](auto& m) { m.url = QStringLiteral("https://x"); }, QStringLiteral("the storage sent more than"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case changed the descriptor, so each case starts from a new one.
        fixture_ = gs1Fixture(5, 3);
        c.change(fixture_.meta);
        downloader_->calls = 0;
        // Compared as a string, since comparing the bare pointers would not compare the text.
        if (std::string(c.name) == "too much") downloader_->results = {gs1::Gs1SnapshotDownloadResult::oversized};
        startService();
        runTask(service_->checkNow());
        EXPECT_EQ(phase(), Gs1SnapshotPhase::rejected);
        EXPECT_TRUE(service_->status().message.value_or(QString()).startsWith(c.reason)) << service_->status().message->toStdString();
        EXPECT_EQ(downloader_->calls, c.downloads);
        VevizaSnapshotState s = state();
        EXPECT_EQ(s.rejectedVersion, 5);
        EXPECT_FALSE(s.pendingVersion);
        EXPECT_FALSE(s.installedVersion);
        // The same version again: nothing is downloaded, only the check time moves.
        clock_->current = clock_->current.addSecs(100);
        runTask(service_->checkNow());
        EXPECT_EQ(phase(), Gs1SnapshotPhase::rejected);
        // The downloader's count has not moved: the remembered version is refused from the state
        // alone.
        EXPECT_EQ(downloader_->calls, c.downloads);
        EXPECT_EQ(state().lastCheckedAt, clock_->current);
        // Puts the clock back so that the next case starts at the same time.
        clock_->current = clock_->current.addSecs(-100);
        TearDown();
        service_.reset();
        db_.reset();
        QFile::remove(tempPath(QStringLiteral("veviza.sqlite")));
    }
}

TEST_F(Gs1SnapshotSyncServiceTest, FailuresAreRecordedAndAVersionGoneTwiceFailsTheCheck) {
    startService();
    meta_->failWith = [] { throw std::runtime_error("the server is down"); };
    runTask(service_->checkNow());
    EXPECT_EQ(phase(), Gs1SnapshotPhase::failed);
    EXPECT_EQ(state().lastError, QStringLiteral("the server is down"));
    meta_->failWith = {};
    downloader_->results = {gs1::Gs1SnapshotDownloadResult::notFound, gs1::Gs1SnapshotDownloadResult::notFound};
    runTask(service_->checkNow());
    // One request from the failed check and two from this one: after the first notFound the
    // descriptor is fetched again, and the second notFound ends the check.
    EXPECT_EQ(meta_->asked.size(), 3u);
    EXPECT_EQ(phase(), Gs1SnapshotPhase::failed);
    EXPECT_EQ(state().lastError, QStringLiteral("the snapshot version is gone from the server"));
    // The lost version is forgotten, so the next check does not go on with a file that is gone.
    EXPECT_FALSE(state().pendingVersion);
    // Gone once: the latest descriptor is fetched again and installed.
    downloader_->results = {gs1::Gs1SnapshotDownloadResult::notFound};
    runTask(service_->checkNow());
    EXPECT_EQ(phase(), Gs1SnapshotPhase::upToDate);
    EXPECT_EQ(state().installedVersion, 5);
    // A successful check clears the error of the one before.
    EXPECT_FALSE(state().lastError);
}

TEST_F(Gs1SnapshotSyncServiceTest, ShiftingTheLastCheckBackMakesTheNextTickDue) {
    startService();
    // Arming comes first because a trigger before it starts nothing. It also installs the
    // snapshot, so by time no check is due for four days.
    arm();
    ASSERT_EQ(phase(), Gs1SnapshotPhase::upToDate);
    const QDateTime checked = *state().lastCheckedAt;
    // Cleared so that the count below covers only what the shift causes.
    meta_->asked.clear();
    runTask(service_->shiftLastCheckBack());
    settle();
    EXPECT_EQ(meta_->asked.size(), 1u);  // the shift triggers a check, now due
    EXPECT_EQ(phase(), Gs1SnapshotPhase::upToDate);
    EXPECT_EQ(state().lastCheckedAt, clock_->current);
    // The clock stood still throughout, so the time stored before the shift equals the one after
    // it. The request count is what shows that a new check ran.
    EXPECT_EQ(checked, clock_->current);
}

}  // namespace
}  // namespace tovix::test
