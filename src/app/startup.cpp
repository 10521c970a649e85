#include "app/startup.h"

#include "app/di/debug_proxy_settings_dao_store.h"
#include "app/di/injection.h"
#include "app/di/legacy_store_registrations.h"
#include "app/legacy_migration_notice.h"
#include "app/tovix_debug_menu.h"
#include "app/di/network_module.h"
#include "core/debugging/debug_menu_shortcut_handler.h"
#include "app/persisted_state_store.h"
#include "app/main_window.h"
#include "app/startup_error_app.h"
#include "app/startup_notice.h"
#include "app/tovix_app.h"
#include "core/async/background_worker.h"
#include "core/bloc/controller.h"
#include "core/config/env_file.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/debug_proxy_settings_dao.h"
#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/debugging/log.h"
#include "core/services/analytics_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/crash_reporting.h"
#include "core/services/device_info_service.h"
#include "core/services/logging/diagnostic_window_lifecycle.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "network_debugger/composition/network_debugger_setup.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/file_recording/file_log_worker.h"
#include "core/di/container.h"
#include "core/localization/translator.h"
#include "core/services/session_scope_controller.h"
#include "features/app_update/legacy_version_check.h"
#include "features/desktop_update/desktop_update_setup.h"
#include "core/network/clients/api_dio_factory.h"
#include "features/desktop_update/presentation/desktop_update_widgets.h"
#include "tovix_client/shared/isolate_compute.h"

#include <QKeyEvent>
#include <QDebug>
#include <QLabel>
#include <QScopeGuard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <stdexcept>

namespace tovix::app {

namespace {

// The page's sentence for a failure whose remedy is known.
QString hintKeyOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EnvFileError&) {
        return QString::fromLatin1(StartupErrorApp::kEnvironmentFileHint);
    } catch (...) {
    }
    return {};
}

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The debug console of the program (the application log writes its own lines beside it).
void toConsole(const QString& text) {
    qDebug().noquote() << text;
}

void openSharedPreferences(const QString& path) {
    QFile file(path);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) throw std::runtime_error(error.errorString().toStdString());
    if (!document.isObject()) throw std::runtime_error("the store is not a JSON object");
}

// The traffic records still queued, and the application log, reach the disk before the window goes.
QCoro::Task<bool> flushBeforeClose() {
    co_await Log::flushApplicationLogs();
    auto network = Log::network();
    if (!network || !network->worker()) co_return true;
    auto flushing = network->worker()->flush();
    co_return co_await std::move(flushing);
}

void reportUnusableDatabaseFile(std::exception_ptr error) {
    Log::e(QStringLiteral("Crash report: the main database file was unusable and has been moved aside"), LogError(error));
}

}  // namespace

QCoro::Task<void> openPersistedState(di::Container& container) {
    auto installing = installPersistedStateStore(container.get<HydratedStateDao>());
    co_await std::move(installing);
}

QCoro::Task<void> startDebugProxy(di::Container& container) {
    // The settings row is looked up when the service needs it, not now.
    DebugProxyService::StoreResolver resolver = [&container]() -> std::shared_ptr<DebugProxySettingsStore> {
        return std::make_shared<DebugProxySettingsDaoStore>(container.get<DebugProxySettingsDao>());
    };
    auto initializing = DebugProxyService::initialize(std::move(resolver));
    co_await std::move(initializing);
}

QCoro::Task<QString> readStartLanguage(di::Container& container) {
    // The locale code of the app settings ("ru" without a row), read straight from its DAO.
    auto dao = container.get<AppSettingsDao>();
    auto reading = dao->readLocaleCode();
    co_return co_await std::move(reading);
}

QCoro::Task<void> tearDownRootScope(di::Container& container) {
    bloc::HydratedStorage::install(nullptr);
    if (!container.hasScope(QStringLiteral("root"))) co_return;
    auto dropping = container.dropScope(QStringLiteral("root"));
    co_await std::move(dropping);
}

QCoro::Task<void> repairSharedPreferences(QString folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("shared_preferences.json"));
    std::exception_ptr failure;
    try {
        openSharedPreferences(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Crash reporting of these errors comes with the crash reporter.
    toConsole(QStringLiteral("Shared preferences cache is corrupted: ") + errorText(failure) + QStringLiteral("\nStacktrace: "));
    QFile::remove(path);
    try {
        openSharedPreferences(path);
    } catch (...) {
        toConsole(QStringLiteral("Error reloading shared preferences after deleting JSON file: ") + errorText(std::current_exception()) +
                  QStringLiteral("\nStacktrace: "));
    }
}

Startup::Startup(MainWindow& window, di::Container& container, Steps steps)
    : window_(&window), container_(container), steps_(std::move(steps)) {
    if (steps_.envFilePath.isEmpty()) steps_.envFilePath = EnvFile::defaultPath();
    if (steps_.applicationSupportFolder.isEmpty()) {
        steps_.applicationSupportFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    if (!steps_.configureDependencies) steps_.configureDependencies = &configureDependencies;
    if (!steps_.openPersistedState) steps_.openPersistedState = &openPersistedState;
    if (!steps_.startDebugProxy) steps_.startDebugProxy = &startDebugProxy;
    if (!steps_.startLanguage) steps_.startLanguage = &readStartLanguage;
    if (!steps_.storedAccessToken) steps_.storedAccessToken = &storedAccessToken;
    if (!steps_.performMigration) steps_.performMigration = &performLegacyMigration;
    if (!steps_.keyHandler) {
        // One debug menu shortcut handler for the application root.
        auto handler = std::make_shared<DebugMenuShortcutHandler>(
            [](QWidget* context) { return showDebugMenu(context, DebugMenuServices::current()); });
        steps_.keyHandler = [handler](QWidget* window, QKeyEvent* event) { handler->handleKeyEvent(window, *event); };
    }
}

QCoro::Task<void> Startup::run() {
    std::exception_ptr failure;
    try {
        // 1. The process-wide HTTP override: clients made from here on go through the debug
        //    proxy when one is configured.
        GlobalHttpOverrides::install();
        // 2. The UI toolkit is bound: the application object exists.
        if (!QCoreApplication::instance()) throw std::logic_error("start-up needs the application object");
        // 3. The application log.
        Log::initLogger();
        // 4. The network-traffic log.
        auto startingNetworkLog = network_debugger::initializeNetwork();
        co_await std::move(startingNetworkLog);
        // 5. The window lifecycle hook: a close request flushes the traffic log once, then the
        //    window goes, also when the flush fails.
        QPointer<MainWindow> window = window_;
        windowLifecycle_ = std::make_shared<DiagnosticWindowLifecycle>(&flushBeforeClose, [window] {
            // Closed from the event loop: the close request that started this is still being handled.
            if (window) QTimer::singleShot(0, window, [window] { window->closeNow(); });
        });
        // 6. The process-wide controller observer (the default behaviour).
        bloc::ControllerObserver::install(std::make_shared<bloc::ControllerObserver>());
        // 7. The update repository, unless the distribution is legacy: built with the controller
        //    once the environment file and the root scope are there (the runner's step 7b).
        // 8. The package information: steps_.version and steps_.build.
        // 9. Crash reporting has no reporter here; the runner runs directly. What it would be sent
        //    is logged: a main database file found unusable and moved aside.
        TovixSqliteDatabase::setUnusableFileReporter(&reportUnusableDatabaseFile);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = NetworkLogSanitizer::safeError(failure);
        toConsole(QStringLiteral("Fatal Pre-Initialization Error: ") + text + QLatin1Char('\n'));
        Log::e(QStringLiteral("Fatal Pre-Initialization Error"), LogError(failure));
        showError(QStringLiteral("Fatal initialization error: ") + text);
        co_return;
    }
    co_await runner();
}

QCoro::Task<void> Startup::shutDown() {
    if (updater_) {
        QPointer<desktop_update::DesktopUpdateCubit> updater = updater_;
        desktop_update::setRunningDesktopUpdater(nullptr);
        auto closing = updater->close();
        co_await std::move(closing);
        if (updater) delete updater.data();
    }
    if (windowLifecycle_) {
        auto exiting = windowLifecycle_->didRequestAppExit();
        co_await std::move(exiting);
    }
    auto tearingDown = tearDownRootScope(container_);
    co_await std::move(tearingDown);
}

QCoro::Task<void> Startup::runner() {
    std::exception_ptr failure;
    try {
        // 1. The remote services' project and 2. the desktop-update controller join with remote
        //    configuration and the updater.
        // 3. The shared background worker.
        async::BackgroundWorker::pool();
        // The API clients convert their answers through it from now on.
        api::setComputeHook(api::backgroundWorkerHook());
        // 4. The shared-preferences repair.
        auto repairing = repairSharedPreferences(steps_.applicationSupportFolder);
        co_await std::move(repairing);
        // 5. The environment file; a missing or unreadable one fails start-up.
        EnvFile::load(steps_.envFilePath);
        // 6. The window, with close intercepted.
        prepareWindow();
        // 7. The root scope. While it waits on something outside the program (the credential
        //    service's prompt), the window says what.
        {
            startup_notice::listen([this](const QString& key) { showWaitNotice(key); });
            const auto stopListening = qScopeGuard([this] {
                startup_notice::listen(nullptr);
                showWaitNotice(QString());
            });
            auto building = steps_.configureDependencies(container_);
            co_await std::move(building);
        }
        // 7b. The desktop updater: a failure is logged and start-up goes on without it.
        auto updating = startDesktopUpdater();
        co_await std::move(updating);
        // 8. The log's session header with the device facts.
        writeSessionHeader();
        // 9. The window title.
        if (window_) window_->setWindowTitle(MainWindow::windowTitleFor(steps_.version, steps_.build));
        // 10. The persisted controller-state store.
        auto openingPersistedState = steps_.openPersistedState(container_);
        co_await std::move(openingPersistedState);
        // 11. The debug proxy service.
        auto startingDebugProxy = steps_.startDebugProxy(container_);
        co_await std::move(startingDebugProxy);
        // 12. The connectivity service listens from now on; not awaited.
        if (container_.isRegistered<ConnectivityService>()) container_.get<ConnectivityService>()->start();
        // 13. The legacy store migration.
        auto migrating = appMigration();
        co_await std::move(migrating);
        // 14. Product analytics: its back end is made with the service; one launch event per start.
        if (container_.isRegistered<AnalyticsService>()) container_.get<AnalyticsService>()->sendEvent(QStringLiteral("app_launch"));
        // 15. The crash-reporting user joins with the crash reporter.
        // 16. The session, when an access token is stored.
        auto session = container_.get<SessionScopeController>();
        if (steps_.storedAccessToken && !steps_.storedAccessToken(container_).isEmpty()) {
            auto beginning = session->begin();
            co_await std::move(beginning);
        }
        // 17. The interface language.
        auto readingLanguage = steps_.startLanguage(container_);
        const QString language = co_await std::move(readingLanguage);
        // 18. The root view below the localization layer. The process-wide controllers (update
        //     check, weight scale, diagnostic export), the configuration-value and feature-flag
        //     providers and the desktop-update controller join with their subsystems.
        Translator::instance().setLanguage(language);
        TovixApp::Options options;
        options.distribution = steps_.distribution;
        options.keyHandler = steps_.keyHandler;
        options.desktopUpdater = updater_;
        options.legacyVersionCheck = [this] { startLegacyVersionCheck(); };
        auto* root = new TovixApp(session, options);
        rootView_ = root;
        if (window_) window_->showPage(root);
        outcome_ = Outcome::rootView;
        // 19. The start after an earlier release says what its store brought over.
        if (window_ && container_.isRegistered<legacy::AppDB>()) showLegacyMigrationNotice(window_.data(), *container_.get<legacy::AppDB>(), session.get());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const QString text = NetworkLogSanitizer::safeError(failure);
    toConsole(QStringLiteral("Error: ") + text + QStringLiteral("\nStackTrace: "));
    CrashReporting::recordError(QStringLiteral("Start-up error"), failure);
    // No stack trace is kept for a failure here: the page shows the error's own text.
    showError(QStringLiteral("error: ") + text, hintKeyOf(failure));
}

desktop_update::DesktopUpdateCubit* Startup::desktopUpdater() const { return updater_.data(); }

bool Startup::canRestartForUpdate() const {
    // No payment or export may be cut off by the restart.
    return UpdateRestartBlockers::isFree();
}

QCoro::Task<void> Startup::closeForUpdate() {
    co_await flushBeforeClose();
    // Past the close interception: the window goes and the event loop ends.
    if (window_) window_->closeNow();
    QCoreApplication::exit(0);
}

namespace {

QCoro::Task<desktop_update::DesktopUpdateCubit*> buildStartupDesktopUpdater(Startup& startup, DesktopDistribution distribution, di::Container& container,
                                                                            QString applicationSupportFolder) {
    using namespace desktop_update;
    DesktopUpdaterOptions options = DesktopUpdaterOptions::fromEnvironment();
    options.applicationSupportFolder = std::move(applicationSupportFolder);
    if (container.isRegistered<DeviceInfoService>()) options.installationId = container.get<DeviceInfoService>()->readDeviceID();
    QPointer<Startup> self(&startup);
    options.host.canRestart = [self]() -> std::optional<bool> {
        if (!self) return std::nullopt;
        return self->canRestartForUpdate();
    };
    options.host.closeForUpdate = [self]() -> QCoro::Task<void> {
        if (self) co_await self->closeForUpdate();
    };
    auto creating = createInstallerRepository(distribution, options);
    auto repository = co_await std::move(creating);
    if (!repository) co_return nullptr;
    std::exception_ptr failure;
    DesktopUpdateCubit* cubit = nullptr;
    try {
        auto initializing = initializeDesktopUpdateCubit(distribution, repository, options);
        cubit = co_await std::move(initializing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(QStringLiteral("Desktop update policy unavailable"), LogError(failure));
    co_return cubit;
}

}  // namespace

QCoro::Task<void> Startup::startDesktopUpdater() {
    if (!switchesOf(steps_.distribution).buildsDesktopUpdater) co_return;
    QPointer<Startup> self(this);
    desktop_update::DesktopUpdateCubit* cubit = nullptr;
    if (steps_.desktopUpdater) {
        auto building = steps_.desktopUpdater(*this);
        cubit = co_await std::move(building);
    } else {
        auto building = buildStartupDesktopUpdater(*this, steps_.distribution, container_, steps_.applicationSupportFolder);
        cubit = co_await std::move(building);
    }
    if (!self) co_return;
    updater_ = cubit;
    desktop_update::setRunningDesktopUpdater(cubit);
}

void Startup::startLegacyVersionCheck() {
    using namespace app_update;
    const QString client = QString::fromLatin1(net::client_names::versionDio);
    if (!container_.isRegistered<net::HttpClient>(client)) return;
    auto source = std::make_shared<AppUpdateRemoteDataSource>(container_.get<net::HttpClient>(client), legacyVersionLocation());
    // Major, minor and patch of the program, without its build number.
    auto* bloc = new AppUpdateBloc(std::make_shared<AppUpdateRepositoryImpl>(source), steps_.distribution, steps_.version, window_.data());
    legacyVersionCheck_ = bloc;
    // The sign-in page, the main page and the side menu follow its offer.
    setRunningAppUpdateBloc(bloc);
    bloc->checkNewVersion();
}

void Startup::writeSessionHeader() {
    if (!container_.isRegistered<DeviceInfoService>()) {
        Log::logSessionStart(steps_.version, steps_.build, QSysInfo::prettyProductName(), QSysInfo::machineHostName());
        return;
    }
    auto device = container_.get<DeviceInfoService>();
    Log::logSessionStart(device->package().version, device->package().buildNumber, device->osVersion(), device->computerName());
}

QCoro::Task<void> Startup::appMigration() {
    if (!steps_.performMigration) co_return;
    std::exception_ptr failure;
    auto migrating = steps_.performMigration(container_);
    try {
        co_await std::move(migrating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    toConsole(QStringLiteral("Migration error: ") + NetworkLogSanitizer::safeError(failure) + QStringLiteral("\nStacktrace: "));
    CrashReporting::recordError(QStringLiteral("Migration error"), failure);
    if (switchesOf(steps_.distribution).migrationFailureStopsStartup) std::rethrow_exception(failure);
}

void Startup::prepareWindow() {
    if (!window_) return;
    // Closing reaches the lifecycle hook instead of ending the process.
    std::weak_ptr<DiagnosticWindowLifecycle> weak = windowLifecycle_;
    QPointer<MainWindow> window = window_;
    window_->setCloseInterceptor([weak, window] {
        auto lifecycle = weak.lock();
        if (!lifecycle) {
            if (window) window->closeNow();
            return;
        }
        if (lifecycle->isClosing()) return;
        auto closing = lifecycle->onWindowClose();
        Q_UNUSED(closing);
    });
}

void Startup::showWaitNotice(const QString& messageKey) {
    if (messageKey.isEmpty()) {
        // The stack lets go of a page deleted under it.
        delete waitNotice_.data();
        return;
    }
    if (!window_) return;
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("startupWaitNotice"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(48, 48, 48, 48);
    auto* text = new QLabel(tovix::tr(messageKey), page);
    text->setObjectName(QStringLiteral("startupWaitText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // Read at a glance beside the system's own window; the middle half of the page, so that the
    // wrapped lines take the height they need.
    QFont font = text->font();
    font.setPointSize(15);
    text->setFont(font);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(text, 2);
    row->addStretch(1);
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    window_->showPage(page);
    waitNotice_ = page;
}

void Startup::showError(const QString& message, const QString& hintKey) {
    QWidget* recovery = updater_ ? new desktop_update::DesktopUpdateRecoveryPanel(updater_) : nullptr;
    auto* page = new StartupErrorApp(message, QLocale::system(), recovery, hintKey);
    errorPage_ = page;
    if (window_) window_->showPage(page);
    outcome_ = Outcome::startupError;
}

}  // namespace tovix::app
