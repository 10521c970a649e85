/*
 * Runs initializeNetwork() against a temporary folder and checks what it leaves behind. The test
 * first fills tmp with entries that differ in name, kind and age, then points TMPDIR and the
 * documents folder at sub-folders of the same place, starts up and looks at what survived. The
 * debugger made on the way is read back through Log::network(), which outlives the call, so a
 * second start-up has to find that same object.
 */
#include "network_debugger/composition/network_debugger_setup.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/file_recording/file_log_worker.h"

#include "core/services/logging/documents_folder.h"
#include "core/services/logging/log.h"

#include "coro_test.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <filesystem>

namespace tovix::network_debugger {
namespace {

using test::runTask;

class NetworkDebuggerSetupTest : public test::TempDirTest {
protected:
    // An old entry was last changed an hour ago, past the export time-out.
    void make(const QString& name, bool folder, bool old) {
        const QString path = tempPath(QStringLiteral("tmp/") + name);
        if (folder) {
            QDir().mkpath(path + QStringLiteral("/inner"));
        } else {
            QDir().mkpath(tempPath(QStringLiteral("tmp")));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The time is set last: creating inner changes the folder's own modification time, so a
        // value set earlier would be lost.
        if (old) {
            const std::filesystem::path fsPath(QFile::encodeName(path).toStdString());
            std::filesystem::last_write_time(fsPath, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
    }
    bool exists(const QString& name) const { return QFileInfo::exists(tempPath(QStringLiteral("tmp/") + name)); }
};

TEST_F(NetworkDebuggerSetupTest, StartUpMakesTheCaptureOnceAndRemovesExportLeftovers) {
    struct Case {
        QString name;
        bool folder;
        bool old;
        bool kept;
    };
    // An entry goes only when name, kind and age all fit: an old folder named tovix_export_... or
    // an old file named tovix_logs_....zip. tovix_export_file carries the folder's prefix but is a
    // file, so it stays.
    const std::vector<Case> cases = {
        {QStringLiteral("tovix_export_20250301"), true, true, false},
        {QStringLiteral("tovix_logs_2025-03-01_10-00-00.zip"), false, true, false},
        // A second instance's export that is still running.
        {QStringLiteral("tovix_export_running"), true, false, true},
        {QStringLiteral("tovix_logs_2025-03-01_10-00-01_1.zip"), false, false, true},
        {QStringLiteral("tovix_export_file"), false, true, true},
        {QStringLiteral("tovix_logs_folder.zip"), true, true, true},
        {QStringLiteral("tovix_logs_notes.txt"), false, true, true},
        {QStringLiteral("other"), true, true, true},
    };
    for (const auto& c : cases) make(c.name, c.folder, c.old);

    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Both locations have to be redirected before initializeNetwork() runs, or it would work on
    // the real folders.
    qputenv("TMPDIR", tempPath(QStringLiteral("tmp")).toUtf8());
    setDocumentsFolderOverride(tempPath(QStringLiteral("docs")));
    runTask(initializeNetwork());
    qputenv("TMPDIR", oldTmp);

    for (const auto& c : cases) EXPECT_EQ(exists(c.name), c.kept) << c.name.toStdString();
    auto network = Log::network();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->worker()->directory(), tempPath(QStringLiteral("docs/network_logs")));
    EXPECT_EQ(network->worker()->status(), QStringLiteral("ready"));
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("docs/network_logs/.writer.lock"))));

    // A second start-up leaves the first debugger in place, and setNetwork() answers false once
    // one is set.
    runTask(initializeNetwork());
    EXPECT_EQ(Log::network(), network);
    EXPECT_FALSE(Log::setNetwork(std::make_shared<NetworkDebugger>(nullptr)));
    setDocumentsFolderOverride({});
}

}  // namespace
}  // namespace tovix::network_debugger
