/*
 * Adapts the installer framework to the domain's update contracts and turns its release records
 * into DesktopUpdate values. A run goes initialize, check, download, scheduleRestart; check
 * remembers the update it returned and the downgrade permission it was given, and the later calls
 * rely on that memory beside the framework's own selection. Failures, including refusals thrown as
 * bare DesktopUpdateFailure values, leave through one logger that does not return.
 */
#include "features/desktop_update/data/installer_desktop_update_repository.h"

#include "core/debugging/log.h"

#include <limits>

namespace tovix::desktop_update {

namespace {

// A plain cast would turn 2^63 or more negative, so such sizes stop at the qint64 maximum.
qint64 signedSize(quint64 size) {
    return size >= quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(size);
}

}  // namespace

DesktopUpdate toEntity(const InstallerUpdateInfo& info) {
    DesktopUpdate u;
    u.version = info.target.version;
    u.notes = info.target.notes;
    u.fullBytes = signedSize(info.target.size);
    // A delta total needs both a base release and at least one delta: deltas of 10 and 15 bytes
    // give 25. Otherwise deltaBytes keeps its default.
    if (info.baseRelease && !info.deltaSizes.isEmpty()) {
        qint64 sum = 0;
        for (const quint64 d : info.deltaSizes) sum += signedSize(d);
        u.deltaBytes = sum;
    }
    return u;
}

// Callers depend on this not returning: their catch blocks have no value to give back, and check
// would otherwise go on with an empty result.
void UpdateOperationLogger::fail(const QString& operation, std::exception_ptr error) const {
    Log::e(QStringLiteral("Installer ") + operation + QStringLiteral(" failed"), LogError(error));
    throw DesktopUpdateError::from(error, DesktopUpdateFailure::nativeOperation);
}

InstallerDesktopUpdateRepository::InstallerDesktopUpdateRepository(std::shared_ptr<InstallerFramework> framework, Settings settings)
    : framework_(std::move(framework)), settings_(std::move(settings)) {}

QStringList InstallerDesktopUpdateRepository::supportedRuntimeIdentifiers() {
    QStringList ids{QStringLiteral("win-x64"), QStringLiteral("osx-arm64"), QStringLiteral("osx-x64")};
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // Tests and the development environment run the whole cycle on this host.
    ids.append(hostRuntimeIdentifier());
#endif
    return ids;
}

QString InstallerDesktopUpdateRepository::channel(DesktopDistribution distribution) const {
    // The legacy distribution would get the stable name here, but initialize refuses it before
    // asking.
    return (distribution == DesktopDistribution::pilot ? QStringLiteral("pilot-") : QStringLiteral("stable-")) + settings_.runtimeIdentifier;
}

QCoro::Task<void> InstallerDesktopUpdateRepository::initialize(DesktopDistribution distribution) {
    try {
        // Refusals are thrown inside the try so that they are logged like framework failures; all
        // three come before the framework is touched.
        if (distribution == DesktopDistribution::legacy) throw DesktopUpdateFailure::unsupported;
        if (!supportedRuntimeIdentifiers().contains(settings_.runtimeIdentifier)) throw DesktopUpdateFailure::unsupported;
        if (!isAllowedFeedUrl(settings_.feed, settings_.allowLoopbackHttp)) throw DesktopUpdateFailure::unsupported;
        framework_->initialize(settings_.feed, channel(distribution));
        // The value is dropped: a framework that throws when asked for its version fails here, not
        // at a later call.
        framework_->currentVersion();
    } catch (...) {
        logger_.fail(QStringLiteral("initialize"), std::current_exception());
    }
    // Nothing above awaits, so this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<QString> InstallerDesktopUpdateRepository::installedVersion() {
    try {
        co_return framework_->currentVersion();
    } catch (...) {
        logger_.fail(QStringLiteral("installedVersion"), std::current_exception());
    }
}

QCoro::Task<std::optional<DesktopUpdate>> InstallerDesktopUpdateRepository::check(bool allowDowngrade, QString targetVersion) {
    // Kept for download and scheduleRestart, which take no permission of their own and must act
    // under the one this check used.
    allowDowngrade_ = allowDowngrade;
    std::optional<InstallerUpdateInfo> info;
    try {
        // The target is passed as a present value, even when empty, so the framework looks for
        // that exact version and does not pick the newest.
        auto checking = framework_->checkForUpdates(allowDowngrade, targetVersion);
        info = co_await std::move(checking);
    } catch (...) {
        logger_.fail(QStringLiteral("check"), std::current_exception());
    }
    lastFound_ = info ? std::optional<DesktopUpdate>(toEntity(*info)) : std::nullopt;
    co_return std::optional<DesktopUpdate>(lastFound_);
}

QCoro::Task<void> InstallerDesktopUpdateRepository::download(DesktopUpdate update, std::function<bool(int)> progress) {
    try {
        // The framework downloads its own last selection, not `update`, so the caller must hand
        // back exactly what the last successful check returned. After a check that found nothing
        // this throws noSelection.
        if (!lastFound_ || !(update == *lastFound_)) throw DesktopUpdateFailure::noSelection;
        auto downloading = framework_->downloadUpdate(allowDowngrade_, std::move(progress));
        co_await std::move(downloading);
    } catch (...) {
        logger_.fail(QStringLiteral("download"), std::current_exception());
    }
}

QCoro::Task<void> InstallerDesktopUpdateRepository::scheduleRestart() {
    try {
        // Completes once the hand-over is made; ending the program is left to the caller.
        auto scheduling = framework_->waitExitThenApply(allowDowngrade_);
        co_await std::move(scheduling);
    } catch (...) {
        logger_.fail(QStringLiteral("scheduleRestart"), std::current_exception());
    }
}

QCoro::Task<bool> InstallerDesktopUpdateRepository::applyCompletedAtStartup(std::optional<QString> targetVersion) {
    try {
        auto applying = framework_->applyCompletedAtStartup(std::move(targetVersion));
        co_return co_await std::move(applying);
    } catch (...) {
        logger_.fail(QStringLiteral("applyCompletedAtStartup"), std::current_exception());
    }
}

}  // namespace tovix::desktop_update
