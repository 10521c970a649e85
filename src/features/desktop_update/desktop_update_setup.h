#pragma once

// Building the desktop updater at start-up: the installer repository (unless the distribution is
// legacy), then the policy source over a remote configuration service of its own, the track
// preference, the controller, the start-up apply step, periodic checks and the first check.

#include "core/config/desktop_distribution.h"
#include "features/desktop_update/data/app_shutdown_coordinator.h"
#include "features/desktop_update/data/installer_desktop_update_repository.h"
#include "features/desktop_update/presentation/desktop_update_cubit.h"

#include <chrono>
#include <memory>

namespace tovix {
class RemoteConfigClient;
}

namespace tovix::desktop_update {

struct DesktopUpdaterOptions {
    // The release feed: the environment file's "UPDATE_FEED_URL" (plain http accepted on a
    // loopback host only), else the build's production feed (https).
    QUrl feed;
    bool allowLoopbackHttp = false;
    QString runtimeIdentifier;  // the host's by default
    QString installedVersion;   // the program's by default
    QString stagingFolder;      // "updates" in the application's data folder by default
    QString helperProgram;      // tovix_update_helper beside the program by default
    QString targetExecutable;   // the program itself by default
    QStringList restartArguments;
    // The per-user application support folder of the track file.
    QString applicationSupportFolder;
    QString installationId;
    AppShutdownCoordinator::Host host;
    // The remote configuration's client; from the environment file by default.
    std::shared_ptr<RemoteConfigClient> remoteConfig;
    std::chrono::milliseconds firstFetchWait{10000};

    // The defaults above filled in from the environment file and the program.
    static DesktopUpdaterOptions fromEnvironment();
};

// Null when the distribution is legacy or the initialisation failed ("Desktop updater unavailable").
QCoro::Task<std::shared_ptr<InstallerDesktopUpdateRepository>> createInstallerRepository(DesktopDistribution distribution,
                                                                                         DesktopUpdaterOptions options);

// The controller, started and checking; throws after closing what it built.
QCoro::Task<DesktopUpdateCubit*> initializeDesktopUpdateCubit(DesktopDistribution distribution,
                                                              std::shared_ptr<InstallerDesktopUpdateRepository> repository,
                                                              DesktopUpdaterOptions options);

// The controller of this process while the updater runs (set by start-up); null otherwise.
DesktopUpdateCubit* runningDesktopUpdater();
void setRunningDesktopUpdater(DesktopUpdateCubit* cubit);

// The policy architecture of a runtime identifier: the part after its last "-"; throws
// "Unsupported desktop update architecture." for any other.
DesktopUpdateArchitecture architectureOfRuntime(const QString& runtimeIdentifier);

}  // namespace tovix::desktop_update
