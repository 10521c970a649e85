#pragma once

// The import of a downloaded snapshot file: read, zstd-decompressed, decoded and split as a stream
// on a worker thread with its own connection to the classifier database, written to the staging
// table in batches and promoted in one transaction. Imports run one at a time, process-wide.

#include "core/async/async.h"
#include "features/gs1_snapshot/domain/gs1_snapshot_entities.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace tovix::gs1 {

inline constexpr qint64 kGs1LineLimit = 1048576;
inline constexpr qint64 kGs1ChunkOutputLimit = 67108864;
inline constexpr int kGs1BatchSize = 5000;

struct Gs1SnapshotImportJob {
    QString partPath;
    QString databasePath;
    qint64 records = 0;
    VevizaSnapshotState installState;
    // Bytes read and decoded at a time; 0 for the decoder's own sizes. Tests use tiny ones to put
    // every chunk edge everywhere.
    std::size_t chunkBytes = 0;
};

// The whole import on the calling thread. `progress` gets the line count after each batch;
// `cancelled` is read at every line, at every batch and once before the promote.
Gs1SnapshotImportReport runGs1SnapshotImport(const Gs1SnapshotImportJob& job, const std::atomic<bool>& cancelled,
                                             const std::function<void(qint64)>& progress);

// The lowercase hexadecimal SHA-256 of a file, on a pool thread.
QCoro::Task<QString> gs1Sha256OfFile(QString path);

// One queued or running import.
class Gs1SnapshotImport {
public:
    Gs1SnapshotImport() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
    // Stops the import unless its promote has begun.
    void cancel() { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }
    // Fails with Gs1SnapshotFormatException, Gs1SnapshotImportCancelledException or the worker's error.
    QCoro::Task<Gs1SnapshotImportReport> report() const;

private:
    friend class Gs1SnapshotImporter;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    async::Completer<Gs1SnapshotImportReport> done_;
};

class Gs1SnapshotImporter {
public:
    Gs1SnapshotImporter();
    // Queues the import behind the previous one, whatever that one's outcome; returns at once.
    std::shared_ptr<Gs1SnapshotImport> start(QString databaseFile, qint64 records, VevizaSnapshotState installState,
                                             std::function<void(qint64)> progress, QString partFile);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace tovix::gs1
