#pragma once

// The traffic records on disk: one folder per local day with numbered JSON-lines files, kept
// inside hard byte limits and a seven-day window, and the password-protected diagnostic archive.
// Synchronous; one thread at a time, and only one store writes a given root.

#include "core/value/value.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tovix::network_debugger {

// A file-system operation failed (the message names the path).
class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NetworkLogStore {
public:
    static constexpr qint64 maxRecordBytes = 24576;
    static constexpr qint64 roomHeadroom = 32;
    static constexpr int windowDays = 7;

    using DeleteFile = std::function<void(const QString& path)>;
    using WriteRecord = std::function<void(const QString& path, const QByteArray& bytes)>;

    explicit NetworkLogStore(QString root);

    // The local calendar day of a time as yyyy-MM-dd.
    static QString day(const QDateTime& time);

    // True when written; false when refused. File-system errors propagate.
    bool append(const Json& record, const QDateTime& now);
    void maintain(const QDateTime& now);
    // Forces every file written since its last flush to the storage device.
    void flush();

    struct ExportOptions {
        bool includeNetworkLogs = true;
        Json manifest = Json::object();
    };
    // Writes the archive; every entry AES-256 encrypted when a password is given.
    void exportArchive(const QString& archivePath, const std::optional<QString>& password,
                       const std::optional<QString>& applicationLogFolder, const QString& applicationLogFolderName,
                       const std::vector<std::pair<QString, QString>>& extraFiles, const ExportOptions& options);
    void exportArchive(const QString& archivePath, const std::optional<QString>& password,
                       const std::optional<QString>& applicationLogFolder, const QString& applicationLogFolderName,
                       const std::vector<std::pair<QString, QString>>& extraFiles) {
        exportArchive(archivePath, password, applicationLogFolder, applicationLogFolderName, extraFiles, ExportOptions{});
    }

    const QString& root() const { return root_; }

    qint64 maxFileBytes = 5242880;
    qint64 maxDayBytes = 104857600;
    qint64 maxTotalBytes = 734003200;
    DeleteFile deleteFile;
    WriteRecord writeRecord;

private:
    struct FileEntry {
        QString path;
        QString name;
        qint64 size = 0;
    };

    bool makeRoom(std::vector<FileEntry> files, qint64 limit, bool allowErrors = true);
    std::vector<FileEntry> files() const;
    std::vector<FileEntry> filesIn(const QString& folder) const;
    void forgetCurrentFile(const QString& path);

    QString root_;
    std::set<QString> dirty_;
    std::optional<QString> lastMaintainedDay_;
    std::map<QString, QString> currentFiles_;
    std::map<QString, qint64> lastNumbers_;
};

}  // namespace tovix::network_debugger
