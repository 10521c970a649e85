#pragma once

// What the classifier snapshot service needs of the rest of the system, and the face it shows
// the debug dialog.

#include "core/async/async.h"
#include "core/async/subscription.h"
#include "features/gs1_snapshot/domain/gs1_snapshot_entities.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace tovix::gs1 {

// The face of the sync service the debug dialog drives.
class Gs1SnapshotRepository {
public:
    virtual ~Gs1SnapshotRepository() = default;
    // The current status at once, then every published one; `onDone` when the service goes.
    [[nodiscard]] virtual Subscription watchStatus(std::function<void(const Gs1SnapshotStatusEntity&)> onStatus,
                                                   std::function<void()> onDone = {}) = 0;
    virtual QCoro::Task<void> checkNow() = 0;
    virtual QCoro::Task<void> deleteLocalBase() = 0;
    virtual QCoro::Task<void> shiftLastCheckBack() = 0;
};

// Whether the company uses the classifier: its setting and the feature flag.
class Gs1SnapshotAvailability {
public:
    virtual ~Gs1SnapshotAvailability() = default;
    virtual bool isEnabled() const = 0;
    [[nodiscard]] virtual Subscription onChange(std::function<void()> fn) = 0;
};

// Whether the session's first full inbound download has completed.
class InitialSyncStatus {
public:
    virtual ~InitialSyncStatus() = default;
    virtual QCoro::Task<bool> read() = 0;
    [[nodiscard]] virtual Subscription onCompleted(std::function<void()> fn) = 0;
};

// The descriptor request; none when the server has no snapshot.
class Gs1SnapshotMetaDataSource {
public:
    virtual ~Gs1SnapshotMetaDataSource() = default;
    virtual QCoro::Task<std::optional<Gs1SnapshotMetaEntity>> fetchMeta(std::optional<qint64> version = std::nullopt) = 0;
};

// One resumable attempt to bring the part file to `expectedSize` bytes.
class Gs1SnapshotFileDownloader {
public:
    virtual ~Gs1SnapshotFileDownloader() = default;
    virtual QCoro::Task<Gs1SnapshotDownloadResult> download(async::CancelToken token, std::function<void(qint64)> progress, QString partFile,
                                                            qint64 expectedSize, QString url) = 0;
};

// The service's clock and timers, replaced in tests.
class Gs1SnapshotClock {
public:
    virtual ~Gs1SnapshotClock() = default;
    virtual QDateTime now() const = 0;
    [[nodiscard]] virtual Subscription after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
    [[nodiscard]] virtual Subscription every(std::chrono::milliseconds period, std::function<void()> fn) = 0;
};

// The wall clock and QTimer.
class SystemGs1SnapshotClock : public Gs1SnapshotClock {
public:
    QDateTime now() const override;
    Subscription after(std::chrono::milliseconds delay, std::function<void()> fn) override;
    Subscription every(std::chrono::milliseconds period, std::function<void()> fn) override;
};

}  // namespace tovix::gs1
