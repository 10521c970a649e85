#pragma once

// What the update controller needs of its collaborators, and its state.

#include "core/async/subscription.h"
#include "features/app_update/app_update.h"
#include "features/desktop_update/domain/desktop_update_types.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace tovix::desktop_update {

using app_update::DesktopUpdatePhase;

class DesktopUpdateTrackStore {
public:
    virtual ~DesktopUpdateTrackStore() = default;
    // False without a file; throws DesktopUpdateError of kind trackStorage.
    virtual bool read() = 0;
    // Replaces the file whole; throws DesktopUpdateError of kind trackStorage, the old file kept.
    virtual void write(bool internalUpdates) = 0;
};

class SelectableDesktopUpdatePolicyRepository {
public:
    virtual ~SelectableDesktopUpdatePolicyRepository() = default;
    // The policy of the current track; none when no update applies. Throws
    // DesktopUpdatePolicyPending before the first activation, else DesktopUpdateError.
    virtual std::optional<DesktopUpdatePolicy> read() = 0;
    // One call after each activated remote-configuration update.
    [[nodiscard]] virtual Subscription changes(std::function<void()> fn) = 0;
    virtual bool internalUpdates() const = 0;
    // Stored first, in force after; throws DesktopUpdateError of kind trackStorage.
    virtual QCoro::Task<void> setInternalUpdates(bool value) = 0;
};

// The update client (the installer framework's repository). Failures are DesktopUpdateError.
class DesktopUpdateRepository {
public:
    virtual ~DesktopUpdateRepository() = default;
    virtual QCoro::Task<QString> installedVersion() = 0;
    virtual QCoro::Task<std::optional<DesktopUpdate>> check(bool allowDowngrade, QString targetVersion) = 0;
    // Reports whole-number percentages; `progress` answers false to stop the download.
    virtual QCoro::Task<void> download(DesktopUpdate update, std::function<bool(int)> progress) = 0;
    virtual QCoro::Task<void> scheduleRestart() = 0;
};

class StartupDesktopUpdateRepository {
public:
    virtual ~StartupDesktopUpdateRepository() = default;
    virtual QCoro::Task<bool> applyCompletedAtStartup(std::optional<QString> targetVersion) = 0;
};

// The application's two answers around a restart into an update.
class UpdateShutdownCoordinator {
public:
    virtual ~UpdateShutdownCoordinator() = default;
    // Completes when the program may restart now; throws DesktopUpdateFailure::shutdownNotReady
    // when not, DesktopUpdateError of kind nativeOperation when the question fails.
    virtual QCoro::Task<void> prepare() = 0;
    // Closes the program for the update.
    virtual QCoro::Task<void> terminate() = 0;
};

// The controller's one next-check timer and its random source, replaceable in tests.
class UpdateTimer {
public:
    virtual ~UpdateTimer() = default;
    // Replaces any pending call.
    virtual void schedule(std::chrono::seconds delay, std::function<void()> fn) = 0;
    virtual void cancel() = 0;
};

struct DesktopUpdateState {
    DesktopUpdatePhase phase = DesktopUpdatePhase::idle;
    std::optional<DesktopUpdate> update;
    int progress = 0;
    std::optional<DesktopUpdateError> error;
    bool internalUpdates = false;
    std::optional<DesktopUpdatePolicy> selectedPolicy;
    bool policyChanged = false;
    bool busy = false;
    bool started = false;
    bool startupChecked = false;
    std::optional<QString> startupRequiredVersion;
    int failureCount = 0;
    bool operator==(const DesktopUpdateState&) const = default;
};

}  // namespace tovix::desktop_update
