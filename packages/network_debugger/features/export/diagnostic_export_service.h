#pragma once

// The diagnostic archive for support: the application logs, the traffic files, a copy of the
// legacy store and a snapshot of the main database, each optional, in one password-protected
// zip that the user saves where they like. The database copies go into a work folder first;
// the archive is written on the file worker's thread when traffic files are wanted (it is the
// only writer of the traffic folder), else on a one-off pool thread. Nothing of an export
// outlives it but the saved copy.

#include "core/services/logging/diagnostic_export_source.h"
#include "core/utils/state_error.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QWidget;

namespace tovix::network_debugger {

class FileLogWorker;

// The password key is missing from the environment file, or its value is empty.
class ExportPasswordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The application logs were asked for and their folder does not exist.
class MissingLogFolderError : public StateError {
public:
    using StateError::StateError;
};

class DiagnosticExportService {
public:
    using PathOperation = std::function<QCoro::Task<void>(QString path)>;
    // Asks where to save the archive; none when the user cancelled.
    using SaveLocation = std::function<QCoro::Task<std::optional<QString>>(QString proposedName)>;

    struct Operations {
        // The file worker of the traffic capture; gone (null) means no traffic export.
        std::function<FileLogWorker*()> worker;
        std::function<QCoro::Task<void>()> flushApplicationLogs;
        PathOperation copyLegacyStore;
        PathOperation snapshotDatabase;
        QString legacyFileName = QStringLiteral("tovix_db.isar");
        QString databaseFileName = QStringLiteral("tovix.sqlite");
        // Records the capture side itself dropped.
        std::function<qint64()> captureDropped;

        // Platform: the folders, the archive password, the save dialog and the clock.
        std::function<QString()> documentsFolder;
        std::function<QString()> temporaryFolder;
        std::function<QString()> password;  // throws when unset
        SaveLocation chooseSaveLocation;
        std::function<QDateTime()> now;
    };

    static constexpr const char* kPasswordKey = "LOG_ZIP_PASSWORD";
    static constexpr const char* kApplicationLogFolderName = "tovix_logs";

    explicit DiagnosticExportService(Operations operations);

    // Builds the archive, offers the save dialog, copies the archive there and removes the
    // temporary one on every path. The path written; none when the save dialog was cancelled,
    // which ends normally.
    QCoro::Task<std::optional<QString>> shareLogs(DiagnosticExportSources sources);
    // Builds the temporary archive and returns its path.
    QCoro::Task<QString> getLogsZipPath(DiagnosticExportSources sources);
    // Writes the archive; a failure removes the partial archive, and the work folder goes always.
    QCoro::Task<void> exportArchive(DiagnosticExportSources sources, QString archivePath, QString password,
                                    QString applicationLogFolder, QString temporaryFolder);

    // "tovix_logs_yyyy-MM-dd_HH-mm-ss.zip" of the local time.
    static QString proposedName(const QDateTime& now);
    // The temporary archive: the time and the microseconds, so two exports never share a path.
    static QString temporaryArchivePath(const QString& folder, const QDateTime& now);
    // The password of the environment file; the reader's not-loaded error, or
    // ExportPasswordError when the key is missing or empty.
    static QString environmentPassword();
    // The platform's save dialog for a zip, proposing the name; none when cancelled.
    static SaveLocation fileDialogSaveLocation(QPointer<QWidget> parent);
    // Copies the archive to `target` through a sibling part file, so a failure leaves nothing
    // at the target.
    static void copyArchiveTo(const QString& archive, const QString& target);

private:
    Operations ops_;
};

}  // namespace tovix::network_debugger
