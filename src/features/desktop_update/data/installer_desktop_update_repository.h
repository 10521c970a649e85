#pragma once

// The only caller of the installer framework: initialises it for this installation's channel,
// reports the installed version, checks for the update to a target version, downloads it,
// applies a finished download at start-up and schedules the restart into it. Every call is
// logged on failure and its failure turned into a DesktopUpdateError.

#include "core/config/desktop_distribution.h"
#include "features/desktop_update/data/installer_framework.h"
#include "features/desktop_update/domain/desktop_update_contracts.h"

#include <memory>

namespace tovix::desktop_update {

DesktopUpdate toEntity(const InstallerUpdateInfo& info);

// Logs a failing call as "<framework> <operation> failed" and rethrows it as a DesktopUpdateError
// of kind nativeOperation (a bare failure value keeps its kind).
class UpdateOperationLogger {
public:
    [[noreturn]] void fail(const QString& operation, std::exception_ptr error) const;
};

class InstallerDesktopUpdateRepository : public DesktopUpdateRepository, public StartupDesktopUpdateRepository {
public:
    struct Settings {
        QUrl feed;
        QString runtimeIdentifier;
        // Plain http on a loopback host is accepted (the development environment).
        bool allowLoopbackHttp = false;
    };
    InstallerDesktopUpdateRepository(std::shared_ptr<InstallerFramework> framework, Settings settings);

    // Refuses the legacy distribution, an unsupported runtime and a feed address that is not
    // allowed (kind unsupported).
    QCoro::Task<void> initialize(DesktopDistribution distribution);
    QCoro::Task<QString> installedVersion() override;
    QCoro::Task<std::optional<DesktopUpdate>> check(bool allowDowngrade, QString targetVersion) override;
    QCoro::Task<void> download(DesktopUpdate update, std::function<bool(int)> progress) override;
    QCoro::Task<void> scheduleRestart() override;
    QCoro::Task<bool> applyCompletedAtStartup(std::optional<QString> targetVersion) override;

    // "pilot-" and the runtime identifier for the pilot distribution, "stable-..." otherwise.
    QString channel(DesktopDistribution distribution) const;
    static QStringList supportedRuntimeIdentifiers();

private:
    std::shared_ptr<InstallerFramework> framework_;
    Settings settings_;
    UpdateOperationLogger logger_;
    std::optional<DesktopUpdate> lastFound_;
    bool allowDowngrade_ = false;
};

}  // namespace tovix::desktop_update
