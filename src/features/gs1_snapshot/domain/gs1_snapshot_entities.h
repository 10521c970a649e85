#pragma once

// The shapes of the classifier snapshot service: its published status, the server's descriptor
// of a snapshot, the outcome of one download attempt and the result of an import.

#include "core/database_veviza/models/veviza_snapshot_state.h"
#include "core/value/value.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tovix::gs1 {

enum class Gs1SnapshotPhase {
    idle,
    waitingInitialSync,
    disabled,
    offline,
    unavailable,
    checking,
    downloading,
    importing,
    upToDate,
    noSnapshot,
    rejected,
    failed,
};
TOVIX_ENUM(Gs1SnapshotPhase, idle, waitingInitialSync, disabled, offline, unavailable, checking, downloading, importing, upToDate,
           noSnapshot, rejected, failed)

struct Gs1SnapshotStatusEntity {
    Gs1SnapshotPhase phase = Gs1SnapshotPhase::idle;
    VevizaSnapshotState state;
    QString directoryPath;
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    qint64 importedLines = 0;
    std::optional<QString> message;
    bool operator==(const Gs1SnapshotStatusEntity&) const = default;
};
TOVIX_VALUE(Gs1SnapshotStatusEntity, phase, state, directoryPath, receivedBytes, totalBytes, importedLines, message)

// The server's description of its snapshot.
struct Gs1SnapshotMetaEntity {
    qint64 version = 0;
    QString url;  // signed, time-limited: never logged or stored
    std::optional<QDateTime> expiresAt;
    QString compression;
    qint64 size = 0;
    qint64 records = 0;
    QString sha256;
    std::optional<QDateTime> createdAt;
    bool operator==(const Gs1SnapshotMetaEntity&) const = default;
};
TOVIX_VALUE(Gs1SnapshotMetaEntity, version, url, expiresAt, compression, size, records, sha256, createdAt)

enum class Gs1SnapshotDownloadResult { completed,
                                       linkRefused,
                                       notFound,
                                       oversized };
TOVIX_ENUM(Gs1SnapshotDownloadResult, completed, linkRefused, notFound, oversized)

struct Gs1SnapshotImportReport {
    qint64 records = 0;
    qint64 rows = 0;
    qint64 duplicates = 0;
    bool operator==(const Gs1SnapshotImportReport&) const = default;
};
TOVIX_VALUE(Gs1SnapshotImportReport, records, rows, duplicates)

// What is wrong with a snapshot file; the version is refused with the message.
class Gs1SnapshotFormatException : public std::runtime_error {
public:
    explicit Gs1SnapshotFormatException(const QString& message)
        : std::runtime_error("Gs1SnapshotFormatException: " + message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class Gs1SnapshotImportCancelledException : public std::runtime_error {
public:
    Gs1SnapshotImportCancelledException() : std::runtime_error("Gs1SnapshotImportCancelledException") {}
};

// The link without its query and user info: what error texts and logs may show of it.
QString gs1LinkForText(const QString& url);

}  // namespace tovix::gs1
