#include "features/desktop_update/desktop_update_setup.h"

#include "core/config/env_file.h"
#include "core/debugging/log.h"
#include "core/services/remote_config/remote_config_service.h"
#include "features/desktop_update/data/desktop_update_policy.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <stdexcept>

#ifndef TOVIX_UPDATE_FEED_URL
#define TOVIX_UPDATE_FEED_URL "https://updates.tovix.example/desktop"
#endif

namespace tovix::desktop_update {

namespace {

// Resolves with the first fetch's outcome, false once `wait` has passed.
QCoro::Task<bool> firstFetchWithin(std::shared_ptr<RemoteConfigServiceImpl> service, std::chrono::milliseconds wait) {
    auto outcome = std::make_shared<std::optional<bool>>();
    auto waiting = [](std::shared_ptr<RemoteConfigServiceImpl> s, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
        const bool ok = co_await s->firstFetch();
        if (!*out) *out = ok;
    };
    waiting(service, outcome);
    QTimer timer;
    timer.setSingleShot(true);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!*outcome && std::chrono::steady_clock::now() < deadline) {
        timer.start(std::chrono::milliseconds(20));
        co_await timer;
    }
    const bool result = outcome->value_or(false);
    *outcome = result;
    co_return result;
}

QPointer<DesktopUpdateCubit>& runningUpdaterSlot() {
    static QPointer<DesktopUpdateCubit> slot;
    return slot;
}

}  // namespace

DesktopUpdateCubit* runningDesktopUpdater() { return runningUpdaterSlot().data(); }
void setRunningDesktopUpdater(DesktopUpdateCubit* cubit) { runningUpdaterSlot() = cubit; }

DesktopUpdateArchitecture architectureOfRuntime(const QString& runtimeIdentifier) {
    const QString part = runtimeIdentifier.section(QLatin1Char('-'), -1);
    if (part == QLatin1String("x64")) return DesktopUpdateArchitecture::x64;
    if (part == QLatin1String("arm64")) return DesktopUpdateArchitecture::arm64;
    throw std::runtime_error("Unsupported desktop update architecture.");
}

DesktopUpdaterOptions DesktopUpdaterOptions::fromEnvironment() {
    DesktopUpdaterOptions o;
    const QString configured = EnvFile::value(QStringLiteral("UPDATE_FEED_URL")).value_or(QString()).trimmed();
    o.feed = QUrl(configured.isEmpty() ? QStringLiteral(TOVIX_UPDATE_FEED_URL) : configured);
    o.allowLoopbackHttp = !configured.isEmpty();
    o.runtimeIdentifier = hostRuntimeIdentifier();
    o.installedVersion = QStringLiteral(TOVIX_VERSION);
    o.stagingFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("updates"));
#if defined(Q_OS_WIN)
    o.helperProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tovix_update_helper.exe"));
#else
    o.helperProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tovix_update_helper"));
#endif
    o.targetExecutable = QCoreApplication::applicationFilePath();
    o.restartArguments = QCoreApplication::arguments().mid(1);
    o.applicationSupportFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return o;
}

QCoro::Task<std::shared_ptr<InstallerDesktopUpdateRepository>> createInstallerRepository(DesktopDistribution distribution,
                                                                                         DesktopUpdaterOptions options) {
    if (!switchesOf(distribution).buildsDesktopUpdater) co_return std::shared_ptr<InstallerDesktopUpdateRepository>();
    FeedInstallerFramework::Options framework;
    framework.installedVersion = options.installedVersion;
    framework.stagingFolder = options.stagingFolder;
    framework.helperProgram = options.helperProgram;
    framework.targetExecutable = options.targetExecutable;
    framework.restartArguments = options.restartArguments;
    framework.allowLoopbackHttp = options.allowLoopbackHttp;
    auto repository = std::make_shared<InstallerDesktopUpdateRepository>(
        std::make_shared<FeedInstallerFramework>(std::move(framework)),
        InstallerDesktopUpdateRepository::Settings{options.feed, options.runtimeIdentifier, options.allowLoopbackHttp});
    std::exception_ptr failure;
    try {
        auto initializing = repository->initialize(distribution);
        co_await std::move(initializing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(QStringLiteral("Desktop updater unavailable"), LogError(failure));
        co_return std::shared_ptr<InstallerDesktopUpdateRepository>();
    }
    co_return repository;
}

QCoro::Task<DesktopUpdateCubit*> initializeDesktopUpdateCubit(DesktopDistribution distribution,
                                                              std::shared_ptr<InstallerDesktopUpdateRepository> repository,
                                                              DesktopUpdaterOptions options) {
    std::shared_ptr<RemoteConfigServiceImpl> remote =
        RemoteConfigServiceImpl::withClient(options.remoteConfig ? options.remoteConfig : HttpRemoteConfigClient::fromEnvironment());
    QPointer<DesktopUpdateCubit> cubit;
    std::exception_ptr failure;
    try {
        if (distribution != DesktopDistribution::pilot) {
            throw std::logic_error("stable desktop updates stay disabled until a production shutdown coordinator exists");
        }
        if (!repository) throw std::logic_error("no installer repository");
        const LoadedTrackPreference track = loadDesktopUpdateTrackPreference(options.applicationSupportFolder);
        auto initializing = remote->initialize();
        co_await std::move(initializing);
        RemoteUpdatePolicySource::Client client;
        client.platform = DesktopUpdatePlatform::windows;
        client.architecture = architectureOfRuntime(options.runtimeIdentifier);
        client.defaultChannel = DesktopUpdateChannel::pilot;
        client.installationId = options.installationId;
        std::weak_ptr<RemoteConfigServiceImpl> weak = remote;
        auto source = std::make_shared<RemoteUpdatePolicySource>(
            remote, [weak] { auto s = weak.lock(); return s && s->fetchedOnce(); }, client);
        DesktopUpdateCubit::Collaborators c;
        c.client = repository;
        c.startup = repository;
        c.shutdown = std::make_shared<AppShutdownCoordinator>(options.host);
        c.policy = std::make_shared<DesktopUpdatePolicyRepositoryImpl>(source, track.store, track.internalUpdates);
        c.disposePolicySource = [remote]() -> QCoro::Task<void> {
            remote->dispose();
            co_return;
        };
        cubit = new DesktopUpdateCubit(std::move(c));
        auto waiting = firstFetchWithin(remote, options.firstFetchWait);
        const bool ready = co_await std::move(waiting);
        if (!cubit) throw std::logic_error("the update controller went away");
        auto applying = cubit->applyCompletedAtStartup(ready);
        co_await std::move(applying);
        if (!cubit) throw std::logic_error("the update controller went away");
        cubit->start();
        cubit->check(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (cubit) {
            auto closing = cubit->close();
            co_await std::move(closing);
            if (cubit) cubit->deleteLater();
        } else {
            remote->dispose();
        }
        std::rethrow_exception(failure);
    }
    co_return cubit.data();
}

}  // namespace tovix::desktop_update
