#include "core/services/logging/application_log.h"
#include "core/services/logging/documents_folder.h"
#include "core/services/logging/log.h"

#include "coro_test.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using test::runTask;

const QDateTime kNow(QDate(2025, 3, 1), QTime(10, 20, 30, 456));

QString readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

class ApplicationLogTest : public test::TempDirTest {
protected:
    ApplicationLog::Options options(QDateTime now = kNow) const {
        return {tempPath(), [now] { return now; }, false};
    }
    QString dayFile() const { return tempPath(QStringLiteral("tovix_logs/tovix_log_2025-03-01.txt")); }
};

TEST_F(ApplicationLogTest, WritesEntriesInTheirExactLayoutAndKeepsDebugOnTheConsole) {
    {
        ApplicationLog log(options());
        log.write(LogLevel::info, QStringLiteral("plain"), {}, {});
        log.write(LogLevel::debug, QStringLiteral("console only"), {}, {});
        log.write(LogLevel::warning, QStringLiteral("careful"), QStringLiteral("disk slow"), {});
        log.write(LogLevel::error, QStringLiteral("failed"), QStringLiteral("boom"), QStringLiteral("#0 main"));
        runTask(log.flush());
        EXPECT_EQ(log.logFilePath(), dayFile());
        const auto history = log.history();
        ASSERT_EQ(history.size(), 4);
        EXPECT_EQ(history[1].level, LogLevel::debug);
        EXPECT_EQ(history[1].text, QStringLiteral("[2025-03-01 10:20:30.456] [DEBUG] console only"));
    }
    EXPECT_EQ(readAll(dayFile()),
              QStringLiteral("[2025-03-01 10:20:30.456] [INFO] plain\n"
                             "\n"
                             "[2025-03-01 10:20:30.456] [WARNING] careful\n"
                             "Error: disk slow\n"
                             "\n"
                             "[2025-03-01 10:20:30.456] [ERROR] failed\n"
                             "Error: boom\n"
                             "StackTrace: #0 main\n"
                             "\n"));
}

TEST_F(ApplicationLogTest, ASecondRunOfTheSameDayAppendsItsSessionHeaderAndEntries) {
    {
        ApplicationLog first(options());
        first.write(LogLevel::info, QStringLiteral("first run"), {}, {});
    }
    {
        ApplicationLog second(options(kNow.addSecs(3600)));
        second.writeSessionHeader(QStringLiteral("2.0.0"), QStringLiteral("7"), QStringLiteral("Linux 6.1"),
                                  QStringLiteral("till-1"));
        second.write(LogLevel::info, QStringLiteral("second run"), {}, {});
    }
    EXPECT_EQ(readAll(dayFile()),
              QStringLiteral("[2025-03-01 10:20:30.456] [INFO] first run\n"
                             "\n"
                             "\n"
                             "[2025-03-01 11:20:30.456] [INFO] ========== SESSION START ==========\n"
                             "[2025-03-01 11:20:30.456] [INFO] version=2.0.0 build=7 os=Linux 6.1 device=till-1\n"
                             "\n"
                             "[2025-03-01 11:20:30.456] [INFO] second run\n"
                             "\n"));
}

TEST_F(ApplicationLogTest, CleanUpDeletesEveryFileOlderThanFiveWholeDays) {
    const QDateTime now = QDateTime::currentDateTime();
    QDir().mkpath(tempPath(QStringLiteral("tovix_logs/archive")));
    struct Case {
        QString name;
        qint64 ageSeconds;
        bool kept;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("tovix_log_recent.txt"), 86400, true},
        {QStringLiteral("tovix_log_edge.txt"), 5 * 86400 + 23 * 3600, true},
        {QStringLiteral("tovix_log_six.txt"), 6 * 86400, false},
        {QStringLiteral("notes.bin"), 30 * 86400, false},
    };
    for (const auto& c : cases) {
        QFile file(tempPath(QStringLiteral("tovix_logs/") + c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        ASSERT_TRUE(file.setFileTime(now.addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
    }
    ApplicationLog log({tempPath(), [now] { return now; }, false});
    runTask(log.flush());
    for (const auto& c : cases) {
        EXPECT_EQ(QFile::exists(tempPath(QStringLiteral("tovix_logs/") + c.name)), c.kept) << c.name.toStdString();
    }
    EXPECT_TRUE(QDir(tempPath(QStringLiteral("tovix_logs/archive"))).exists());
    EXPECT_TRUE(QFile::exists(log.logFilePath()));
}

TEST_F(ApplicationLogTest, WithoutAUsableDocumentsFolderItLogsToTheConsoleOnly) {
    QFile blocker(tempPath(QStringLiteral("not_a_folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    for (const QString& documents : {QString(), tempPath(QStringLiteral("not_a_folder"))}) {
        ApplicationLog log({documents, {}, false});
        log.write(LogLevel::error, QStringLiteral("still logged"), QStringLiteral("why"), {});
        runTask(log.flush(), 1s);
        EXPECT_TRUE(log.logFilePath().isEmpty());
        EXPECT_TRUE(test::waitUntil([&] { return log.history().size() == 1; }));
    }
}

TEST_F(ApplicationLogTest, FlushGivesUpAtItsLimitWhileTheDiskStalls) {
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
    bool writing = false;
    auto opts = options();
    opts.beforeFileWrite = [&] {
        std::unique_lock lock(mutex);
        writing = true;
        cv.wait(lock, [&] { return released; });
    };
    {
        ApplicationLog log(opts);
        log.write(LogLevel::info, QStringLiteral("stuck"), {}, {});
        EXPECT_TRUE(test::waitUntil([&] {
            std::lock_guard lock(mutex);
            return writing;
        }));
        runTask(log.flush(200ms), 5s);  // returns although the entry is still being written
        log.write(LogLevel::info, QStringLiteral("queued behind"), {}, {});
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
    }
    EXPECT_EQ(readAll(dayFile()), QStringLiteral("[2025-03-01 10:20:30.456] [INFO] stuck\n\n"
                                                 "[2025-03-01 10:20:30.456] [INFO] queued behind\n\n"));
}

TEST_F(ApplicationLogTest, EntriesFromWorkerThreadsStayWholeAndInCallOrder) {
    setDocumentsFolderOverride(tempPath());
    Log::initLogger();
    // An earlier test of this process may have set the logger up already: read only what this
    // test adds to its file.
    runTask(Log::flushApplicationLogs());
    const qsizetype before = readAll(Log::logFilePath()).size();
    constexpr int threads = 4;
    constexpr int perThread = 100;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                Log::w(QStringLiteral("worker %1 entry %2").arg(t).arg(i), QStringLiteral("line one\nline two"));
            }
        });
    }
    for (auto& w : workers) w.join();
    runTask(Log::flushApplicationLogs());
    setDocumentsFolderOverride({});

    const QString text = readAll(Log::logFilePath());
    const QRegularExpression entry(QStringLiteral(R"(\[[0-9: .-]{23}\] \[WARNING\] worker (\d) entry (\d+)\nError: line one\nline two\n\n)"));
    std::map<int, int> next;
    qsizetype at = before;
    int count = 0;
    while (at < text.size()) {
        const auto match = entry.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        ASSERT_TRUE(match.hasMatch()) << "broken entry at " << at << ": " << text.mid(at, 80).toStdString();
        const int t = match.captured(1).toInt();
        EXPECT_EQ(match.captured(2).toInt(), next[t]++);
        at = match.capturedEnd();
        ++count;
    }
    EXPECT_EQ(count, threads * perThread);
}

}  // namespace
}  // namespace tovix
