/*
 * Exercises the export that packs chosen diagnostic sources into one password-protected ZIP and
 * hands it to a save step, up to the cubit that reports the outcome. The service reaches its
 * surroundings through an Operations struct of callbacks, and the fixture fills it with fakes that
 * write small known files under a temporary folder. Tests steer those fakes through the fixture's
 * fields, run getLogsZipPath or shareLogs, then reopen the archive with libzip to compare entry
 * names, order and content. Most also look at the temporary folder afterwards, since neither a
 * finished nor a failed export may leave its work files there.
 */
#include "network_debugger/features/export/diagnostic_export_cubit.h"
#include "network_debugger/features/export/diagnostic_export_service.h"
#include "network_debugger/features/file_recording/file_log_worker.h"
#include "network_debugger/features/file_recording/network_log_store.h"

#include "core/async/completer.h"
#include "core/config/env_file.h"

#include "coro_test.h"
#include "save_dialog_driver.h"
#include "temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <zip.h>

namespace tovix::network_debugger {
namespace {

using test::runTask;

// The entry names of an archive in their stored order, with the content of each, read with
// the password; an entry that does not open with it reads as "<locked>".
std::vector<std::pair<std::string, std::string>> exportEntries(const QString& path, const char* password) {
    // An archive that cannot be opened gives an empty list rather than an error, so a caller has
    // to compare against expected names or check the size; a bare loop over the result would pass
    // without testing anything.
    std::vector<std::pair<std::string, std::string>> out;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return out;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // Entry names and sizes can be read without the password, because ZIP encryption covers
        // the content and not the directory. That is why a locked entry still appears here under
        // its name.
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        zip_file_t* file = zip_fopen_index_encrypted(archive, zip_uint64_t(i), 0, password);
        std::string data = "<locked>";
        if (file) {
            // The buffer takes the uncompressed size from the stat, and a read that returns any
            // other count is treated as locked. With a wrong password the failure can come at the
            // open or at this read, so both paths end in the same marker.
            data.assign(stat.size, '\0');
            if (zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size)) data = "<locked>";
            zip_fclose(file);
        }
        out.emplace_back(stat.name, data);
    }
    // Discarding closes the archive without writing anything back. It has to come after the loop,
    // because stat.name points into memory the archive owns; emplace_back has copied each name
    // into a std::string by then.
    zip_discard(archive);
    return out;
}

// Creates missing parent folders and replaces an existing file's content. Failure is an exception
// and not a gtest assertion, so the helper can also be used inside the coroutine fakes, where it
// surfaces through the awaited task.
void writeExportFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("cannot write test file");
}

// What is left in the temporary folder whose name an export would use.
QStringList exportLeftovers(const QString& folder) {
    // Both patterns are matched against files and folders alike, so a forgotten work folder shows
    // up just as a forgotten archive does.
    return QDir(folder).entryList({QStringLiteral("tovix_export_*"), QStringLiteral("tovix_logs_*")},
                                  QDir::AllEntries | QDir::NoDotAndDotDot);
}

// The callbacks made by operations() capture this fixture, so a service or cubit built from them
// has to be gone before the fixture is. The tests keep them as locals, which guarantees it.
class DiagnosticExportTest : public test::TempDirTest {
protected:
    // Lays out a temporary folder, an empty "saved" folder to detect unwanted output, and two
    // application logs, one of them in a subfolder so that the export has to descend and keep
    // relative paths.
    void SetUp() override {
        QDir().mkpath(temp());
        QDir().mkpath(tempPath(QStringLiteral("saved")));
        writeExportFile(tempPath(QStringLiteral("docs/tovix_logs/tovix_log_2025-03-01.txt")), "log line\n");
        writeExportFile(tempPath(QStringLiteral("docs/tovix_logs/old/tovix_log_2025-02-27.txt")), "older\n");
    }

    QString temp() const { return tempPath(QStringLiteral("tmp")); }

    // The fakes read the fixture's fields when they are called, not when the struct is built. A
    // test may therefore change password_, target_ or legacyFails_ after creating the service and
    // the next export sees the new value.
    DiagnosticExportService::Operations operations() {
        DiagnosticExportService::Operations ops;
        // Gives null until startWorker() has run, which is how the tests express that no network
        // log worker exists.
        ops.worker = [this] { return worker_.get(); };
        ops.flushApplicationLogs = [this]() -> QCoro::Task<void> {
            ++flushes_;
            co_return;
        };
        // The failure is thrown before the file is written, so a failed legacy copy contributes
        // nothing to the work folder itself; anything left there comes from the service's other
        // steps.
        ops.copyLegacyStore = [this](QString path) -> QCoro::Task<void> {
            if (legacyFails_) throw std::runtime_error("legacy copy failed");
            writeExportFile(path, "legacy store");
            co_return;
        };
        ops.snapshotDatabase = [](QString path) -> QCoro::Task<void> {
            writeExportFile(path, "main database");
            co_return;
        };
        // A fixed count that the first test looks for in the manifest as captureDroppedEvents,
        // proving that the number travels from this callback into the archive.
        ops.captureDropped = [] { return qint64(3); };
        ops.documentsFolder = [this] { return tempPath(QStringLiteral("docs")); };
        ops.temporaryFolder = [this] { return temp(); };
        // An empty password_ plays the part of a missing setting and raises the typed error from
        // which the passwordNotSet failure kind is derived.
        ops.password = [this]() -> QString {
            if (password_.isEmpty()) throw ExportPasswordError("LOG_ZIP_PASSWORD not set in .env file");
            return password_;
        };
        // Notes the proposed file name, then answers with target_. An unset target_ is the user
        // cancelling, so a test that leaves it alone gets a cancelled save.
        ops.chooseSaveLocation = [this](QString proposed) -> QCoro::Task<std::optional<QString>> {
            proposals_ << proposed;
            co_return std::optional<QString>(target_);
        };
        return ops;
    }

    // The record is added after start() has finished and carries today's day and a failed flag,
    // giving the network log export at least one day file to pack.
    void startWorker() {
        worker_ = std::make_unique<FileLogWorker>(tempPath(QStringLiteral("docs/network_logs")));
        runTask(worker_->start());
        worker_->add(Json{{"eventId", 1}, {"day", NetworkLogStore::day(QDateTime::currentDateTime()).toStdString()}, {"failed", false}});
    }

    std::unique_ptr<FileLogWorker> worker_;
    QString password_ = QStringLiteral("support-secret");
    std::optional<QString> target_;
    QStringList proposals_;
    int flushes_ = 0;
    bool legacyFails_ = false;
};

std::vector<std::string> exportNames(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.first);
    return names;
}

TEST_F(DiagnosticExportTest, EachChosenSourceAppearsInItsPlaceAndEveryEntryNeedsThePassword) {
    startWorker();
    using S = DiagnosticExportSource;
    struct Case {
        DiagnosticExportSources sources;
        std::vector<std::string> names;  // "network_logs/<day files>" checked apart
        bool network;
    };
    // Written in sorted order, "old/" before "tovix_log_", because the test sorts the log entries
    // it finds before comparing.
    const std::vector<std::string> logs = {"tovix_logs/old/tovix_log_2025-02-27.txt", "tovix_logs/tovix_log_2025-03-01.txt"};
    // The expected names follow the archive's own order: application logs, legacy store, then main
    // database. The order in which a case lists its sources has no influence; {sqlite, isar} still
    // expects the isar entry first.
    const std::vector<Case> cases = {
        {{S::sqlite}, {"sqlite/tovix.sqlite"}, false},
        {{S::isar, S::tovixLogs}, {logs[0], logs[1], "isar/tovix_db.isar"}, false},
        {{S::sqlite, S::isar}, {"isar/tovix_db.isar", "sqlite/tovix.sqlite"}, false},
        {{S::networkLogs}, {}, true},
        {{S::tovixLogs, S::networkLogs, S::isar, S::sqlite}, {logs[0], logs[1], "isar/tovix_db.isar", "sqlite/tovix.sqlite"}, true},
    };
    for (const auto& c : cases) {
        DiagnosticExportService service(operations());
        const QString archive = runTask(service.getLogsZipPath(c.sources));
        SCOPED_TRACE(archive.toStdString());
        EXPECT_TRUE(QFileInfo(archive).fileName().startsWith(QStringLiteral("tovix_logs_")));
        const auto entries = exportEntries(archive, "support-secret");
        std::vector<std::string> names = exportNames(entries);
        // Network entries come first in the archive, with the manifest at index 0. Day files
        // depend on the current date, so they are counted and cut off instead of being compared by
        // name.
        if (c.network) {
            ASSERT_GE(names.size(), 2u);
            EXPECT_EQ(names[0], "network_logs/manifest.json");
            EXPECT_NE(entries[0].second.find("\"captureDroppedEvents\":3"), std::string::npos) << entries[0].second;
            // Starts after the manifest and stops at the first entry of another source. With a
            // manifest and one day file it ends at 2, the smallest value accepted, and erasing the
            // first two names leaves just the entries listed in the case.
            std::size_t i = 1;
            while (i < names.size() && names[i].rfind("network_logs/", 0) == 0) ++i;
            EXPECT_GE(i, 2u) << "no traffic day file";
            names.erase(names.begin(), names.begin() + std::ptrdiff_t(i));
        }
        // The log folder's files come in the order the file system lists them.
        const auto logsBegin = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("tovix_logs/", 0) == 0; });
        // The search starts at logsBegin, so the range is the first unbroken run of log entries.
        // Sorting that run alone keeps the check on where the logs stand relative to the database
        // entries; sorting the whole list would hide a wrong order.
        const auto logsEnd = std::find_if(logsBegin, names.end(), [](const std::string& n) { return n.rfind("tovix_logs/", 0) != 0; });
        std::sort(logsBegin, logsEnd);
        EXPECT_EQ(names, c.names);
        for (const auto& e : entries) {
            EXPECT_NE(e.second, "<locked>") << e.first;
            if (e.first == "sqlite/tovix.sqlite") {
                EXPECT_EQ(e.second, "main database");
            }
            if (e.first == "isar/tovix_db.isar") {
                EXPECT_EQ(e.second, "legacy store");
            }
        }
        // The same archive read with another password must yield no content for any entry, the
        // manifest included.
        for (const auto& e : exportEntries(archive, "wrong")) EXPECT_EQ(e.second, "<locked>") << e.first;
        // Only the archive itself is left: the work folder went with the database copies.
        EXPECT_EQ(exportLeftovers(temp()), QStringList{QFileInfo(archive).fileName()});
        // Removed so that the next case finds the temporary folder empty and its leftover check
        // sees its own archive alone.
        QFile::remove(archive);
    }
    // Two of the five cases include tovixLogs, and the application logs are flushed once for each
    // of those; the other sources do not trigger a flush.
    EXPECT_EQ(flushes_, 2);
}

TEST_F(DiagnosticExportTest, FailuresLeaveNoPartialArchiveAndNoWorkFolder) {
    using S = DiagnosticExportSource;
    // Tells the loop which fixture setting to spoil. Cases with none fail through their sources
    // alone: an empty selection, or network logs while this test has no worker.
    enum class Fault { none,
                       legacyCopy,
                       noLogFolder,
                       noPassword,
                       unwritableTarget };
    struct Case {
        const char* name;
        DiagnosticExportSources sources;
        Fault fault;
        std::string error;
        DiagnosticExportFailure kind;  // what the user is told
    };
    using K = DiagnosticExportFailure;
    const std::vector<Case> cases = {
        {"no source", {}, Fault::none, "Select at least one export source", K::other},
        {"legacy copy fails", {S::sqlite, S::isar}, Fault::legacyCopy, "legacy copy failed", K::other},
        {"no worker", {S::networkLogs, S::sqlite}, Fault::none, "Network log worker unavailable", K::other},
        {"no log folder", {S::tovixLogs}, Fault::noLogFolder, "No application logs directory found", K::noApplicationLogs},
        {"no password", {S::sqlite}, Fault::noPassword, "LOG_ZIP_PASSWORD not set in .env file", K::passwordNotSet},
        {"save place cannot be written", {S::sqlite}, Fault::unwritableTarget, "cannot save the archive", K::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each setting is recomputed for every case, so a fault from one case does not carry over
        // into the next.
        legacyFails_ = c.fault == Fault::legacyCopy;
        password_ = c.fault == Fault::noPassword ? QString() : QStringLiteral("support-secret");
        target_.reset();
        // The parent folders of this path do not exist, so the archive is built first and the
        // failure comes at the saving step. This case thereby covers cleaning up after a finished
        // archive.
        if (c.fault == Fault::unwritableTarget) target_ = tempPath(QStringLiteral("missing/folder/out.zip"));
        // The log folder is not put back afterwards. That works because the cases that follow ask
        // for the database alone; a new case that needs application logs has to stand before this
        // one.
        if (c.fault == Fault::noLogFolder) QDir(tempPath(QStringLiteral("docs/tovix_logs"))).removeRecursively();
        DiagnosticExportService service(operations());
        try {
            runTask(service.shareLogs(c.sources));
            ADD_FAILURE() << "the export succeeded";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            // Error texts can reach the user and the log, so the password must not be part of
            // them.
            EXPECT_EQ(std::string(e.what()).find("support-secret"), std::string::npos);
            // std::current_exception() refers to the exception being handled, so the call has to
            // stay inside the catch block.
            EXPECT_EQ(failureOf(std::current_exception()), c.kind);
        }
        EXPECT_TRUE(exportLeftovers(temp()).isEmpty()) << exportLeftovers(temp()).join(u' ').toStdString();
        EXPECT_TRUE(QDir(tempPath(QStringLiteral("saved"))).isEmpty());
    }
}

TEST_F(DiagnosticExportTest, TheSavedCopyIsTheArchiveAndCancellingSavesNothing) {
    DiagnosticExportService service(operations());
    // target_ is still unset here, so the save is cancelled: the result is nullopt, not an
    // exception, and the archive that was already built is deleted.
    EXPECT_EQ(runTask(service.shareLogs({DiagnosticExportSource::sqlite})), std::nullopt) << "nothing written";
    ASSERT_EQ(proposals_.size(), 1);
    EXPECT_TRUE(proposals_[0].contains(QRegularExpression(QStringLiteral("^tovix_logs_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.zip$"))))
        << proposals_[0].toStdString();
    EXPECT_TRUE(QDir(tempPath(QStringLiteral("saved"))).isEmpty());
    EXPECT_TRUE(exportLeftovers(temp()).isEmpty());

    // An older file at the chosen place is replaced.
    target_ = tempPath(QStringLiteral("saved/support.zip"));
    // The old content has to be gone completely; the check for "PK", the first two bytes of a ZIP
    // file, would fail on what is written here.
    writeExportFile(*target_, "older");
    EXPECT_EQ(runTask(service.shareLogs({DiagnosticExportSource::sqlite})), target_) << "the path written";
    QFile saved(*target_);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.read(2), QByteArray("PK"));
    // Closed before libzip opens the same path, so the test holds no second handle on the file.
    saved.close();
    EXPECT_EQ(exportNames(exportEntries(*target_, "support-secret")), std::vector<std::string>{"sqlite/tovix.sqlite"});
    // Exactly one file may be in the folder, which also rules out a temporary or backup copy left
    // beside the saved one.
    EXPECT_EQ(QDir(tempPath(QStringLiteral("saved"))).entryList(QDir::Files), QStringList{QStringLiteral("support.zip")});
    EXPECT_TRUE(exportLeftovers(temp()).isEmpty());
}

// The archive through the program's own save dialog: a cancelled save ends the download with
// nothing saved, a folder that cannot be written is a failure that says why, and a saved archive
// opens with the password.
TEST_F(DiagnosticExportTest, TheArchiveThroughTheSaveDialogEndsOnCancelOnFailureAndOnSuccess) {
    // Everything but the save step stays faked, so the cubit, the service and the real dialog are
    // run together.
    auto ops = operations();
    ops.chooseSaveLocation = DiagnosticExportService::fileDialogSaveLocation(nullptr);
    DiagnosticExportCubit cubit(std::make_shared<DiagnosticExportService>(ops));

    // The task is kept instead of being run to its end at once: it cannot finish until the dialog
    // is answered, so waiting for it here would block the very code that answers it.
    auto cancelled = cubit.shareLogs({DiagnosticExportSource::sqlite});
    QFileDialog* dialog = test::shownSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("ZIP (*.zip)")});
    EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().startsWith(QStringLiteral("tovix_logs_")));
    test::cancelSaveDialog(dialog);
    runTask(std::move(cancelled));
    // Cancelling is reported as success; the missing savedPath is what distinguishes it from a
    // completed save.
    EXPECT_EQ(cubit.state().status, DiagnosticExportStatus::success);
    EXPECT_EQ(cubit.state().savedPath, std::nullopt);
    EXPECT_TRUE(QDir(tempPath(QStringLiteral("saved"))).isEmpty());

    // A regular file stands where the folder should be. Saving below it fails whatever the user's
    // rights are, which a permission-based setup could not promise for an administrator account.
    const QString blocker = tempPath(QStringLiteral("not_a_folder"));
    writeExportFile(blocker, "a file");
    auto failing = cubit.shareLogs({DiagnosticExportSource::sqlite});
    test::answerSaveDialog(test::shownSaveDialog(), blocker + QStringLiteral("/support.zip"));
    runTask(std::move(failing));
    EXPECT_EQ(cubit.state().status, DiagnosticExportStatus::failure);
    EXPECT_TRUE(cubit.state().reason.contains(QStringLiteral("cannot save the archive to "))) << cubit.state().reason.toStdString();
    EXPECT_TRUE(exportLeftovers(temp()).isEmpty());

    const QString target = tempPath(QStringLiteral("saved/support.zip"));
    // The same cubit is used again, which shows that an earlier failure does not block the next
    // export.
    auto saving = cubit.shareLogs({DiagnosticExportSource::sqlite});
    test::answerSaveDialog(test::shownSaveDialog(), target);
    runTask(std::move(saving));
    EXPECT_EQ(cubit.state().status, DiagnosticExportStatus::success);
    EXPECT_EQ(cubit.state().savedPath, target);
    EXPECT_EQ(exportNames(exportEntries(target, "support-secret")), std::vector<std::string>{"sqlite/tovix.sqlite"});
}

TEST_F(DiagnosticExportTest, TwoTemporaryArchivesOfOneSecondGetDifferentPaths) {
    // One timestamp is passed to both calls, so the difference between the paths cannot come from
    // the clock.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_NE(DiagnosticExportService::temporaryArchivePath(temp(), now), DiagnosticExportService::temporaryArchivePath(temp(), now));
}

TEST_F(DiagnosticExportTest, TheControllerRunsOneExportAtATimeAndKeepsTheFailureReason) {
    auto ops = operations();
    // Holds the first export inside its save step for as long as the test wants. The Completer is
    // shared between the test and the callback, which may be suspended on it.
    auto gate = std::make_shared<async::Completer<std::optional<QString>>>();
    int dialogs = 0;
    ops.chooseSaveLocation = [gate, &dialogs](QString) -> QCoro::Task<std::optional<QString>> {
        ++dialogs;
        co_return co_await gate->wait();
    };
    DiagnosticExportCubit cubit(std::make_shared<DiagnosticExportService>(ops));
    std::vector<DiagnosticExportStatus> seen;
    auto listening = cubit.listen([&seen](const DiagnosticExportState& s) { seen.push_back(s.status); });

    auto first = cubit.shareLogs({DiagnosticExportSource::sqlite});
    test::waitUntil([&] { return dialogs == 1; });
    // While the first export waits at the gate, a second call finishes without opening a dialog
    // and without emitting a state, so seen still holds the single inProgress.
    runTask(cubit.shareLogs({DiagnosticExportSource::sqlite}));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(seen, std::vector<DiagnosticExportStatus>{DiagnosticExportStatus::inProgress});
    // Completing with nullopt acts as a cancel, which lets the first export end in success.
    gate->complete(std::nullopt);
    runTask(std::move(first));
    EXPECT_EQ(cubit.state().status, DiagnosticExportStatus::success);

    // The failures run after a completed export and after each other, so they also show that the
    // one-at-a-time guard is released on both outcomes.
    legacyFails_ = true;
    runTask(cubit.shareLogs({DiagnosticExportSource::isar}));
    EXPECT_EQ(cubit.state().status, DiagnosticExportStatus::failure);
    EXPECT_TRUE(cubit.state().reason.contains(QStringLiteral("legacy copy failed"))) << cubit.state().reason.toStdString();
    EXPECT_EQ(cubit.state().failure, DiagnosticExportFailure::other);
    EXPECT_TRUE(exportLeftovers(temp()).isEmpty());

    legacyFails_ = false;
    password_.clear();
    runTask(cubit.shareLogs({DiagnosticExportSource::sqlite}));
    EXPECT_EQ(cubit.state().status, DiagnosticExportStatus::failure);
    EXPECT_EQ(cubit.state().failure, DiagnosticExportFailure::passwordNotSet);
}

TEST_F(DiagnosticExportTest, ThePasswordComesFromTheEnvironmentFileAndMustNotBeEmpty) {
    const QString env = tempPath(QStringLiteral("env"));
    // The key is present with nothing after the equals sign, which has to be refused like a
    // missing password instead of producing an archive locked with an empty one.
    writeExportFile(env, "OTHER=1\nLOG_ZIP_PASSWORD=\n");
    EnvFile::load(env);
    EXPECT_THROW(DiagnosticExportService::environmentPassword(), ExportPasswordError);
    // The second load replaces the first one's value, and the surrounding quotes are not part of
    // the password while the space inside is kept.
    writeExportFile(env, "LOG_ZIP_PASSWORD=\"from env\"\n");
    EnvFile::load(env);
    EXPECT_EQ(DiagnosticExportService::environmentPassword(), QStringLiteral("from env"));
}

}  // namespace
}  // namespace tovix::network_debugger
