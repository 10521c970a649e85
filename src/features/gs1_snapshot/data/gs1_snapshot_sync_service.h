#pragma once

// Keeps the classifier database in step with the snapshot the server describes. Session-scoped:
// started after the sync engines, armed 60 s after the first full inbound download, then checks
// on a timer, when connectivity returns, when availability changes and from the debug dialog.
// A check fetches the descriptor, decides, downloads with resume, verifies the digest and size,
// has the file imported and promoted on a worker, and records every outcome in the state row.
// Checks are single-flight; everything runs on the main event loop.

#include "core/database_veviza/veviza_files.h"
#include "features/gs1_snapshot/data/gs1_snapshot_importer.h"
#include "features/gs1_snapshot/domain/gs1_snapshot_contracts.h"

#include <memory>
#include <vector>

namespace tovix {
class VevizaProductDao;
}

namespace tovix::gs1 {

struct Gs1SnapshotServiceDeps {
    std::shared_ptr<Gs1SnapshotMetaDataSource> meta;
    std::shared_ptr<Gs1SnapshotFileDownloader> downloader;
    std::shared_ptr<Gs1SnapshotImporter> importer;
    std::shared_ptr<VevizaProductDao> dao;
    VevizaFiles files;
    std::shared_ptr<InitialSyncStatus> initialSync;
    std::shared_ptr<Gs1SnapshotAvailability> availability;
    std::function<bool()> isOnline;
    std::function<Subscription(std::function<void(bool)>)> onlineChanges;
    // The name of the server environment: "production", "staging", "development" or "qualityAssurance".
    std::function<QString()> environment;
    std::shared_ptr<Gs1SnapshotClock> clock;  // the system clock when none
    // The digest of a file; gs1Sha256OfFile when none.
    std::function<QCoro::Task<QString>(QString)> sha256;
};

class Gs1SnapshotSyncService : public Gs1SnapshotRepository, public std::enable_shared_from_this<Gs1SnapshotSyncService> {
public:
    static constexpr std::chrono::seconds kFirstCheckDelay{60};
    static constexpr std::chrono::seconds kPeriod{3600};
    static constexpr qint64 kInstalledRecheckSeconds = 345600;
    static constexpr qint64 kRecheckSeconds = 3600;
    static constexpr qint64 kShiftSeconds = 345600;
    static constexpr qint64 kMaxSize = 209715200;

    explicit Gs1SnapshotSyncService(Gs1SnapshotServiceDeps deps);
    ~Gs1SnapshotSyncService() override;

    // Runs once; later calls wait for the same start.
    QCoro::Task<void> start();
    QCoro::Task<void> dispose();

    Subscription watchStatus(std::function<void(const Gs1SnapshotStatusEntity&)> onStatus, std::function<void()> onDone = {}) override;
    QCoro::Task<void> checkNow() override;
    QCoro::Task<void> deleteLocalBase() override;
    QCoro::Task<void> shiftLastCheckBack() override;

    const Gs1SnapshotStatusEntity& status() const { return status_; }
    bool isArmed() const { return armed_; }
    bool isChecking() const { return run_ != nullptr; }

    struct CheckRun;

private:
    friend struct Gs1SnapshotServiceSteps;

    QCoro::Task<void> runCheck(bool force, QString reason);
    void trigger(const QString& reason);
    void onInitialSyncCompleted();

    void show(Gs1SnapshotPhase phase, qint64 importedLines = 0, std::optional<QString> message = std::nullopt);
    void publish(Gs1SnapshotStatusEntity status);
    void showDownload(qint64 received, qint64 total);
    QDateTime now() const;

    Gs1SnapshotServiceDeps d_;
    Listeners<Gs1SnapshotStatusEntity> statusListeners_;
    Listeners<> doneListeners_;
    std::vector<Subscription> subscriptions_;
    Gs1SnapshotStatusEntity status_;
    std::shared_ptr<async::Completer<void>> started_;
    Subscription firstCheckTimer_;
    Subscription periodicTimer_;
    std::shared_ptr<CheckRun> run_;
    bool initialSyncSeen_ = false;
    bool armed_ = false;
    bool deleting_ = false;
    bool disposed_ = false;
};

}  // namespace tovix::gs1
