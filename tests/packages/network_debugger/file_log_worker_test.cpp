/*
 * Checks the worker that takes network log records on the caller's side, holds a bounded number of
 * them and passes them to a writer thread that stores them as day files. Tests replace its
 * writeRecord option to stall or fail the disk on demand, then read the status, the counters and
 * the files. The rule behind most of them is that a record is either stored or counted as dropped,
 * and that trouble on disk does not reach the code being recorded. Further tests cover the
 * exclusive hold on a folder, the archive built by the worker and the log lines about lost
 * traffic.
 */
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/file_recording/file_log_worker.h"
#include "network_debugger/features/file_recording/network_log_store.h"

#include "coro_test.h"
#include "log_capture.h"
#include "temp_dir.h"

#include <QDirIterator>
#include <QFile>

#include <zip.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#if !defined(_WIN32)
#include <sys/file.h>
#endif

namespace tovix::network_debugger {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

// A small record with the fields these tests depend on: day decides where it is filed, and failed
// affects which record gives way in a full queue.
Json record(bool failed, int id) {
    return Json{{"eventId", id}, {"day", NetworkLogStore::day(QDateTime::currentDateTime()).toStdString()}, {"failed", failed}};
}

// Lines of every day file under the folder, and the largest file's size.
std::pair<qint64, qint64> storedLines(const QString& root) {
    // Lines are counted by their newline, so a last line cut short is not counted as a stored
    // record. Files that cannot be opened are skipped, which lowers the count instead of failing
    // here.
    qint64 lines = 0;
    qint64 largest = 0;
    QDirIterator it(root, {QStringLiteral("*.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = file.readAll();
        lines += data.count('\n');
        largest = std::max<qint64>(largest, data.size());
    }
    return {lines, largest};
}

// Stands in for the real disk write behind a gate or a switch. Appending matters, since one day
// file receives many records; a failure is thrown as the same error type the failing-disk tests
// use.
void appendToFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        throw FileSystemError("cannot write " + path.toStdString());
    }
}

// Holds the writer thread inside its first write until opened.
struct Gate {
    // pass() runs on the writer thread and release() on the test's thread. Once opened the gate
    // stays open, so later writes go straight through.
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // Counts arrivals and is not lowered again. It is atomic because the tests read it without
    // taking the mutex.
    std::atomic<int> waiting{0};
    void pass() {
        std::unique_lock lock(mutex);
        // Raised before the wait, so a test that sees a value above zero knows the writer has
        // reached its write.
        ++waiting;
        cv.wait(lock, [&] { return open; });
    }
    void release() {
        {
            // The flag changes under the mutex so that the writer cannot check it, find it false
            // and go to sleep just after the notification was sent.
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

class FileLogWorkerTest : public test::TempDirTest {
protected:
    QString root() const { return tempPath(QStringLiteral("network_logs")); }
};

TEST_F(FileLogWorkerTest, ABurstOfTrafficReachesTheStoreWithinItsLimitsWhileTheDiskStalls) {
    auto gate = std::make_shared<Gate>();
    FileLogWorker::Options options;
    options.writeRecord = [gate](const QString& path, const QByteArray& bytes) {
        gate->pass();
        appendToFile(path, bytes);
    };
    FileLogWorker worker(root(), options);
    NetworkLogService service(&worker);
    runTask(worker.start());
    ASSERT_EQ(worker.status(), QStringLiteral("ready"));

    // 5000 calls give 10 000 records; the writer is stuck in its first write all along.
    const QUrl url(QStringLiteral("https://api.example.test/v1/orders?access_token=abc"));
    // Every tenth call ends with 500, so the burst mixes 500 failed and 4500 successful calls.
    // Beginning and finishing a call make one record each.
    for (int i = 0; i < 5000; ++i) {
        auto call = service.begin(QStringLiteral("POST"), url, Json{{"Authorization", "Bearer x"}}, Json{{"n", i}});
        service.finish(call, i % 10 == 0 ? 500 : 200);
        // The limit covers waiting records and those already handed to the writer together;
        // counting the queue alone would miss records held by a stalled disk.
        ASSERT_LE(worker.queuedCount() + worker.inFlightCount(), 42);
    }
    // The list in memory has its own limit and keeps growing to it while the disk stands still.
    EXPECT_EQ(service.requests().size(), 300);
    ASSERT_TRUE(waitUntil([&] { return gate->waiting > 0; }));
    gate->release();
    ASSERT_TRUE(runTask(worker.flush()));

    const auto [lines, largest] = storedLines(root());
    EXPECT_GT(lines, 0);
    // No record may vanish unnoticed: with 50 lines on disk, for example, the drop counter has to
    // say 9950.
    EXPECT_EQ(lines + worker.droppedEvents(), 10000);
    EXPECT_LE(largest, NetworkLogStore(root()).maxFileBytes);

    QDirIterator it(root(), {QStringLiteral("*.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
    // All day files are joined so that the search covers whatever was stored: neither the header's
    // credential, nor the token from the query, nor the internal size field may reach the disk.
    QByteArray all;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        all += file.readAll();
    }
    EXPECT_FALSE(all.contains("Bearer x"));
    EXPECT_FALSE(all.contains("access_token=abc"));
    EXPECT_FALSE(all.contains("_recordBytes"));
}

TEST_F(FileLogWorkerTest, FlushGivesUpWhileTheWriterDoesNotAnswer) {
    auto gate = std::make_shared<Gate>();
    FileLogWorker::Options options;
    // Shortened so that the flush gives up quickly; the writer is held at the gate far longer than
    // this.
    options.flushLimit = 100ms;
    options.writeRecord = [gate](const QString& path, const QByteArray& bytes) {
        gate->pass();
        appendToFile(path, bytes);
    };
    FileLogWorker worker(root(), options);
    runTask(worker.start());
    EXPECT_TRUE(runTask(worker.flush()));  // nothing held
    worker.add(record(false, 1));
    // A flush that runs out of time reports false but leaves the record in flight. Once the gate
    // opens it is written, so the drop count stays 0 and one line is found.
    EXPECT_FALSE(runTask(worker.flush()));
    EXPECT_EQ(worker.inFlightCount(), 1);
    gate->release();
    EXPECT_TRUE(test::waitUntil([&] { return worker.inFlightCount() == 0; }));
    EXPECT_TRUE(runTask(worker.flush()));
    EXPECT_EQ(worker.droppedEvents(), 0);
    EXPECT_EQ(storedLines(root()).first, 1);
}

TEST_F(FileLogWorkerTest, AnUnwritableFolderLosesRecordsButNeverFailsOrStalls) {
    // A plain file takes the place of the parent folder, so the log folder cannot be created below
    // it.
    QFile blocker(tempPath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    FileLogWorker worker(tempPath(QStringLiteral("file/network_logs")));
    NetworkLogService service(&worker);
    runTask(worker.start());
    ASSERT_TRUE(waitUntil([&] { return worker.status() == QStringLiteral("worker unavailable"); }));
    for (int i = 0; i < 100; ++i) {
        auto call = service.begin(QStringLiteral("GET"), QUrl(QStringLiteral("https://h.test/x")));
        service.finish(call, 200);
    }
    EXPECT_EQ(service.requests().size(), 100);
    // 100 calls with two records each, all counted as lost, while the in-memory list above still
    // has the 100 calls.
    EXPECT_EQ(worker.droppedEvents(), 200);
    // Nothing is held any more, so the flush succeeds instead of waiting for a writer that does
    // not exist.
    EXPECT_TRUE(runTask(worker.flush(), 100ms));
    // Exporting is different from recording: the caller asked for a result, so the missing writer
    // is reported as an exception.
    EXPECT_THROW(runTask(worker.exportArchive(tempPath(QStringLiteral("x.zip")), {}, {}, {}, 0)), StateError);

    // No folder at all behaves the same.
    FileLogWorker none{QString()};
    runTask(none.start());
    EXPECT_EQ(none.status(), QStringLiteral("worker unavailable"));
    none.add(record(false, 1));
    EXPECT_EQ(none.droppedEvents(), 1);
}

TEST_F(FileLogWorkerTest, AFailingDiskBacksOffAndCountsWhatItCouldNotStore) {
    FileLogWorker::Options options;
    options.writeRecord = [](const QString& path, const QByteArray&) { throw FileSystemError("disk full: " + path.toStdString()); };
    FileLogWorker worker(root(), options);
    runTask(worker.start());
    for (int i = 0; i < 3; ++i) worker.add(record(false, i));
    // True means that no record is still pending, not that the records were stored; the drop count
    // tells how many were lost.
    EXPECT_TRUE(runTask(worker.flush()));
    EXPECT_EQ(worker.status(), QStringLiteral("disk backoff"));
    EXPECT_EQ(worker.droppedEvents(), 3);

    // A record without a day puts a healthy worker into backoff too.
    FileLogWorker healthy(tempPath(QStringLiteral("healthy")));
    runTask(healthy.start());
    // The record has no day to be filed under. The valid record sent next falls into the backoff
    // that follows, which makes two losses.
    healthy.add(Json{{"failed", false}});
    EXPECT_TRUE(runTask(healthy.flush()));
    healthy.add(record(false, 1));
    EXPECT_TRUE(runTask(healthy.flush()));
    EXPECT_EQ(healthy.status(), QStringLiteral("disk backoff"));
    EXPECT_EQ(healthy.droppedEvents(), 2);
}

TEST_F(FileLogWorkerTest, AFullQueueGivesUpItsOldestSuccessfulRecordFirst) {
    // Without a writer nothing leaves the queue, so the counts below are exact and do not depend
    // on timing.
    FileLogWorker worker(root());  // never started: records stay held
    worker.add(record(true, 0));
    // One failed record and 41 successful ones fill the queue to 42. The next record is accepted
    // and the size stays the same, so one older record has to go.
    for (int i = 1; i < 42; ++i) worker.add(record(false, i));
    ASSERT_EQ(worker.queuedCount(), 42);
    worker.add(record(false, 42));
    EXPECT_EQ(worker.queuedCount(), 42);
    EXPECT_EQ(worker.droppedEvents(), 1);
    EXPECT_FALSE(runTask(worker.flush(), 100ms));  // held, and nothing to send them to

    // With no successful record to give up, the limit still holds and a failed one is lost.
    FileLogWorker failedOnly(tempPath(QStringLiteral("failed")));
    for (int i = 0; i < 42; ++i) failedOnly.add(record(true, i));
    failedOnly.add(record(true, 99));
    EXPECT_EQ(failedOnly.queuedCount(), 42);
    EXPECT_EQ(failedOnly.droppedEvents(), 1);

    // Delivers by hand a message as the writer would send it. Its count is added to the losses so
    // far, 1 + 3 = 4, and its text becomes the status.
    failedOnly.onMessage({FileLogWorker::Message::Kind::written, QStringLiteral("storage budget exhausted"), 3});
    EXPECT_EQ(failedOnly.droppedEvents(), 4);
    EXPECT_EQ(failedOnly.status(), QStringLiteral("storage budget exhausted"));
}

TEST_F(FileLogWorkerTest, AFolderIsWrittenByOneWorkerOnly) {
    FileLogWorker first(root());
    runTask(first.start());
    EXPECT_EQ(first.status(), QStringLiteral("ready"));
    // The first worker is still alive and holds the folder, so the second cannot take it even
    // within the same process.
    FileLogWorker second(root());
    runTask(second.start());
    EXPECT_EQ(second.status(), QStringLiteral("worker unavailable"));

#if !defined(_WIN32)
    // Another process holding the folder's lock.
    const QString locked = tempPath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    // flock() belongs to the opened file and not to the process, so this separate handle blocks
    // the worker just as another process would. LOCK_NB makes the setup fail at once instead of
    // hanging if the lock is taken.
    QFile lock(locked + QStringLiteral("/.writer.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
    FileLogWorker third(locked);
    runTask(third.start());
    EXPECT_TRUE(waitUntil([&] { return third.status() == QStringLiteral("worker unavailable"); }));
#endif
}

TEST_F(FileLogWorkerTest, AGoneMessageBeforeStartIsHarmless) {
    FileLogWorker worker(root());
    // There is no writer thread to clean up yet, and the second message finds the worker already
    // marked unavailable; neither may crash.
    worker.onMessage({FileLogWorker::Message::Kind::gone});
    EXPECT_EQ(worker.status(), QStringLiteral("worker unavailable"));
    worker.onMessage({FileLogWorker::Message::Kind::gone});
}

TEST_F(FileLogWorkerTest, ExportBuildsTheArchiveOnTheWriterThread) {
    FileLogWorker worker(root());
    runTask(worker.start());
    worker.add(record(false, 1));
    QFile extra(tempPath(QStringLiteral("db.sqlite")));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("db");
    // Closing writes the buffered bytes out before the writer thread reads the file for the
    // archive.
    extra.close();
    const QString archive = tempPath(QStringLiteral("export.zip"));
    runTask(worker.exportArchive(archive, QStringLiteral("pw"), std::nullopt,
                                 {{QStringLiteral("tovix.sqlite"), tempPath(QStringLiteral("db.sqlite"))}}, 4));

    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    const zip_int64_t index = zip_name_locate(zip, "network_logs/manifest.json", 0);
    ASSERT_GE(index, 0);
    zip_file_t* file = zip_fopen_index_encrypted(zip, zip_uint64_t(index), 0, "pw");
    ASSERT_NE(file, nullptr);
    // Zero-filled and read with one byte to spare, so the text is terminated wherever the manifest
    // ends and can be parsed as a C string.
    char buffer[512] = {};
    zip_fread(file, buffer, sizeof buffer - 1);
    zip_fclose(file);
    zip_discard(zip);
    const Json manifest = Json::parse(buffer);
    // The total is the sum of the two counts below it: 0 lost by the worker plus the 4 passed in
    // by the caller.
    EXPECT_EQ(manifest["droppedEvents"], 4);
    EXPECT_EQ(manifest["workerDroppedEvents"], 0);
    EXPECT_EQ(manifest["captureDroppedEvents"], 4);

    const QString failed = tempPath(QStringLiteral("failed.zip"));
    try {
        // An entry name that climbs out of its folder makes the export fail. The caller gets one
        // general message, and no half-built archive stays at the target path.
        runTask(worker.exportArchive(failed, {}, std::nullopt, {{QStringLiteral("../x"), tempPath(QStringLiteral("db.sqlite"))}}, 0));
        ADD_FAILURE() << "export with an unsafe entry succeeded";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "Network log export failed");
    }
    EXPECT_FALSE(QFile::exists(failed));
}

// A disk that fails for a while: the log says that traffic is not written and why, and that it
// is written again once the disk takes records, and the records that came after are on disk.
TEST_F(FileLogWorkerTest, TheLogSaysWhenTrafficStopsBeingWrittenAndWhenItIsWrittenAgain) {
    // Flipped by the test while the writer thread reads it, hence atomic; the shared pointer keeps
    // it alive for the callback.
    auto failing = std::make_shared<std::atomic<bool>>(true);
    FileLogWorker::Options options;
    // Short enough for the worker to leave its backoff several times over within the five-second
    // wait below.
    options.diskBackoff = 50ms;
    options.dispatchPeriod = 20ms;
    options.writeRecord = [failing](const QString& path, const QByteArray& bytes) {
        if (*failing) throw FileSystemError("disk full: " + path.toStdString());
        appendToFile(path, bytes);
    };
    test::LogCapture log;
    FileLogWorker worker(root(), options);
    runTask(worker.start());
    worker.add(record(false, 1));
    ASSERT_TRUE(runTask(worker.flush()));
    ASSERT_EQ(worker.status(), QStringLiteral("disk backoff"));
    EXPECT_TRUE(log.contains(QStringLiteral("network log: traffic is not written to ") + root() + QStringLiteral(": disk backoff")));

    *failing = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            // A new record is offered on each poll, because those that arrive during the backoff
            // are dropped and the worker needs one that succeeds to become ready again.
            worker.add(record(false, 2));
            return worker.status() == QStringLiteral("ready");
        },
        5s));
    ASSERT_TRUE(runTask(worker.flush()));
    // Exactly one line announces the recovery, however many records were offered on the way. How
    // many of those were stored depends on timing, so the next check asks for at least one.
    EXPECT_EQ(log.count(QStringLiteral("network log: traffic is written to ") + root() + QStringLiteral(" again")), 1);
    EXPECT_GE(storedLines(root()).first, 1);

    // A writer that cannot start says so too.
    FileLogWorker none{QString()};
    runTask(none.start());
    EXPECT_TRUE(log.contains(QStringLiteral("network log: traffic is not written to disk: worker unavailable")));
}

}  // namespace
}  // namespace tovix::network_debugger
