/*
 * Builds a password-protected archive from the selected sources and hands the user a copy. Control
 * runs from sharing, through the path and password checks, to the writing step, which gathers
 * database copies in a work folder before the zip is written. Everything outside this class is
 * reached through replaceable operations, some with defaults and the others checked where they are
 * used. Each stage cleans up its own temporary files before it passes an error on.
 */
#include "network_debugger/features/export/diagnostic_export_service.h"

#include "network_debugger/features/file_recording/file_log_worker.h"
#include "network_debugger/features/file_recording/network_log_store.h"

#include "core/async/async.h"
#include "core/config/env_file.h"
#include "core/services/logging/documents_folder.h"
#include "core/services/logging/log.h"
#include "core/utils/files/save_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

namespace tovix::network_debugger {

namespace {

// Removes a file, ignoring any failure.
void removeQuietly(const QString& path) {
    if (!path.isEmpty()) QFile::remove(path);
}

}  // namespace

// Only empty operations get a default. The worker, the log flush, the two database copies and the
// save dialog have none, so their absence is handled at the point of use.
DiagnosticExportService::DiagnosticExportService(Operations operations) : ops_(std::move(operations)) {
    if (!ops_.documentsFolder) ops_.documentsFolder = [] { return documentsFolder(); };
    if (!ops_.temporaryFolder) ops_.temporaryFolder = [] { return QDir::tempPath(); };
    if (!ops_.password) ops_.password = &DiagnosticExportService::environmentPassword;
    if (!ops_.now) ops_.now = [] { return QDateTime::currentDateTime(); };
    if (!ops_.captureDropped) ops_.captureDropped = [] { return qint64(0); };
}

QString DiagnosticExportService::proposedName(const QDateTime& now) {
    // For example tovix_logs_2024-03-05_14-07-09.zip. The time uses dashes because Windows forbids
    // colons in file names.
    return QStringLiteral("tovix_logs_") + now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".zip");
}

QString DiagnosticExportService::temporaryArchivePath(const QString& folder, const QDateTime& now) {
    // The clock gives milliseconds; the stamp still rises with every call, so two exports
    // within one millisecond get different paths as well.
    static std::atomic<qint64> lastStamp{0};
    // Milliseconds times 1000 leave room for 999 bumps before the next millisecond: two calls at
    // 5000 ms get 5000000 and 5000001.
    qint64 stamp = now.toMSecsSinceEpoch() * 1000;
    qint64 previous = lastStamp.load();
    do {
        // When another thread wins the exchange, `previous` is reloaded with its stamp and this
        // check runs again, so the stamp still ends up higher.
        if (stamp <= previous) stamp = previous + 1;
    } while (!lastStamp.compare_exchange_weak(previous, stamp));
    return folder + QStringLiteral("/tovix_logs_") + now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           QLatin1Char('_') + QString::number(stamp) + QStringLiteral(".zip");
}

QString DiagnosticExportService::environmentPassword() {
    if (!EnvFile::isLoaded()) throw EnvFileError("The environment file is not loaded");
    const std::optional<QString> value = EnvFile::value(QString::fromLatin1(kPasswordKey));
    // A key that is present but empty counts as not set, so no archive is built with an empty
    // password.
    if (!value || value->isEmpty()) throw ExportPasswordError("LOG_ZIP_PASSWORD not set in .env file");
    return *value;
}

DiagnosticExportService::SaveLocation DiagnosticExportService::fileDialogSaveLocation(QPointer<QWidget> parent) {
    return [parent](QString proposedName) { return QtSaveFileDialog::choose(parent, QString(), std::move(proposedName), {QStringLiteral("zip")}); };
}

void DiagnosticExportService::copyArchiveTo(const QString& archive, const QString& target) {
    const QString part = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a part file left by an earlier attempt would block this
    // one.
    QFile::remove(part);
    QFile source(archive);
    if (!source.copy(part)) {
        const QString reason = source.errorString();
        QFile::remove(part);
        throw FileSystemError("cannot save the archive to " + target.toStdString() + ": " + reason.toStdString());
    }
    // QFile::rename does not replace an existing file, so the old target has to go first. By now
    // the part file is fully copied; a target that cannot be removed stays as it was.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(part);
        throw FileSystemError("cannot replace " + target.toStdString());
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw FileSystemError("cannot save the archive to " + target.toStdString());
    }
}

QCoro::Task<std::optional<QString>> DiagnosticExportService::shareLogs(DiagnosticExportSources sources) {
    // A failure here leaves the method directly, since there is no finished archive to remove yet.
    auto building = getLogsZipPath(sources);
    const QString archive = co_await std::move(building);
    const QString name = proposedName(ops_.now());
    std::exception_ptr failure;
    std::optional<QString> target;
    try {
        // Thrown inside the try so that the archive already built is still removed.
        if (!ops_.chooseSaveLocation) throw std::logic_error("no save dialog");
        auto choosing = ops_.chooseSaveLocation(name);
        target = co_await std::move(choosing);
        if (target) copyArchiveTo(archive, *target);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after a save, a cancelled dialog and a failure alike, because the exception is held
    // back until the temporary archive is gone.
    removeQuietly(archive);
    if (failure) std::rethrow_exception(failure);
    co_return target;
}

// Settles everything that can fail cheaply, the log folder and the password, before any copying
// starts. The application logs are flushed first so that their latest lines can be part of the
// archive.
QCoro::Task<QString> DiagnosticExportService::getLogsZipPath(DiagnosticExportSources sources) {
    if (sources.contains(DiagnosticExportSource::tovixLogs) && ops_.flushApplicationLogs) {
        // Waits at most 2 s and never fails; the rest of the export does not depend on it.
        try {
            auto flushing = ops_.flushApplicationLogs();
            co_await std::move(flushing);
        } catch (...) {
        }
    }
    const QString logFolder = ops_.documentsFolder() + QLatin1Char('/') + QString::fromLatin1(kApplicationLogFolderName);
    if (sources.contains(DiagnosticExportSource::tovixLogs) && !QFileInfo(logFolder).isDir()) {
        throw MissingLogFolderError("No application logs directory found");
    }
    const QString temporary = ops_.temporaryFolder();
    const QString password = ops_.password();
    const QString archive = temporaryArchivePath(temporary, ops_.now());
    auto exporting = exportArchive(sources, archive, password, logFolder, temporary);
    co_await std::move(exporting);
    co_return archive;
}

QCoro::Task<void> DiagnosticExportService::exportArchive(DiagnosticExportSources sources, QString archivePath, QString password,
                                                         QString applicationLogFolder, QString temporaryFolder) {
    // Checked before the work folder is created, so an empty selection leaves nothing on disk.
    if (sources.isEmpty()) throw std::invalid_argument("Select at least one export source");
    // Qt replaces the XXXXXX with random characters, which keeps parallel exports apart. As a
    // local of the coroutine the folder survives every co_await below.
    QTemporaryDir work(temporaryFolder + QStringLiteral("/tovix_export_XXXXXX"));
    if (!work.isValid()) throw FileSystemError("cannot create a work folder in " + temporaryFolder.toStdString());
    // Removed with its content when this frame ends, whatever happened.
    work.setAutoRemove(true);

    std::exception_ptr failure;
    try {
        // Pairs of a prefixed name and the path of the copy in the work folder, such as
        // sqlite/tovix.sqlite and the snapshot's path.
        std::vector<std::pair<QString, QString>> extras;
        if (sources.contains(DiagnosticExportSource::isar)) {
            if (!ops_.copyLegacyStore) throw StateError("No legacy store to copy");
            const QString path = work.path() + QLatin1Char('/') + ops_.legacyFileName;
            auto copying = ops_.copyLegacyStore(path);
            co_await std::move(copying);
            extras.emplace_back(QStringLiteral("isar/") + ops_.legacyFileName, path);
        }
        if (sources.contains(DiagnosticExportSource::sqlite)) {
            if (!ops_.snapshotDatabase) throw StateError("No database to copy");
            const QString path = work.path() + QLatin1Char('/') + ops_.databaseFileName;
            auto copying = ops_.snapshotDatabase(path);
            co_await std::move(copying);
            extras.emplace_back(QStringLiteral("sqlite/") + ops_.databaseFileName, path);
        }
        std::optional<QString> logFolder;
        if (sources.contains(DiagnosticExportSource::tovixLogs)) logFolder = applicationLogFolder;
        const QString folderName = QString::fromLatin1(kApplicationLogFolderName);
        // With traffic wanted, the worker writes the archive after flushing its queue, and the
        // number of records dropped on the capture side goes along. Without a worker the export
        // fails instead of silently leaving the traffic out.
        if (sources.contains(DiagnosticExportSource::networkLogs)) {
            FileLogWorker* worker = ops_.worker ? ops_.worker() : nullptr;
            if (!worker) throw StateError("Network log worker unavailable");
            auto writing = worker->exportArchive(archivePath, password, logFolder, extras, ops_.captureDropped(), folderName);
            co_await std::move(writing);
        } else {
            // No traffic files: the traffic folder and its lock are not touched.
            auto writing = async::runInPool([archivePath, password, logFolder, folderName, extras] {
                // The store is pointed at the archive's own folder, and the option below keeps
                // traffic files out. The lambda owns copies of its inputs because it runs on a
                // pool thread.
                NetworkLogStore store(QFileInfo(archivePath).absolutePath());
                NetworkLogStore::ExportOptions options;
                options.includeNetworkLogs = false;
                store.exportArchive(archivePath, password, logFolder, folderName, extras, options);
            });
            co_await std::move(writing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        removeQuietly(archivePath);
        std::rethrow_exception(failure);
    }
}

}  // namespace tovix::network_debugger
