#include "app/startup.h"

#include "app/di/injection.h"
#include "app/main_window.h"
#include "app/startup_error_app.h"
#include "app/tovix_app.h"
#include "core/async/background_worker.h"
#include "core/bloc/controller.h"
#include "core/config/env_file.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/debugging/log.h"
#include "core/services/logging/diagnostic_window_lifecycle.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "network_debugger/composition/network_debugger_setup.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/file_recording/file_log_worker.h"
#include "core/di/container.h"
#include "core/localization/translator.h"
#include "core/services/session_scope_controller.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <stdexcept>

namespace tovix::app {

namespace {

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

}  // namespace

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
        co_await network_debugger::initializeNetwork();
        // 5. The window lifecycle hook: a close request flushes the traffic log once, then the
        //    window goes, also when the flush fails.
        QPointer<MainWindow> window = window_;
        windowLifecycle_ = std::make_shared<DiagnosticWindowLifecycle>(&flushBeforeClose, [window] {
            // Closed from the event loop: the close request that started this is still being handled.
            if (window) QTimer::singleShot(0, window, [window] { window->closeNow(); });
        });
        // 6. The process-wide controller observer (the default behaviour).
        bloc::ControllerObserver::install(std::make_shared<bloc::ControllerObserver>());
        // 7. The update repository, unless the distribution is legacy: joins with the updater.
        // 8. The package information: steps_.version and steps_.build.
        // 9. Crash reporting joins with its reporter; the runner runs directly.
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

QCoro::Task<void> Startup::runner() {
    std::exception_ptr failure;
    try {
        // 1. The remote services' project and 2. the desktop-update controller join with remote
        //    configuration and the updater.
        // 3. The shared background worker.
        async::BackgroundWorker::pool();
        // 4. The shared-preferences repair.
        co_await repairSharedPreferences(steps_.applicationSupportFolder);
        // 5. The environment file; a missing or unreadable one fails start-up.
        EnvFile::load(steps_.envFilePath);
        // 6. The window, with close intercepted.
        prepareWindow();
        // 7. The root scope.
        co_await steps_.configureDependencies(container_);
        // 8. The log's session header (the device facts come from the device information service
        //    when it is registered).
        Log::logSessionStart(steps_.version, steps_.build, QSysInfo::prettyProductName(), QSysInfo::machineHostName());
        // 9. The window title.
        if (window_) window_->setWindowTitle(MainWindow::windowTitleFor(steps_.version, steps_.build));
        // 10. The persisted controller-state store, 11. the debug proxy service and 12. the
        //     connectivity service join with the database, the diagnostics and the core services.
        // 13. The legacy store migration.
        co_await appMigration();
        // 14. Product analytics and 15. the crash-reporting user join with their services.
        // 16. The session, when an access token is stored.
        auto session = container_.get<SessionScopeController>();
        if (steps_.storedAccessToken && !steps_.storedAccessToken(container_).isEmpty()) co_await session->begin();
        // 17. The interface language.
        QString language = Translator::fallbackLanguage();
        if (steps_.startLanguage) language = co_await steps_.startLanguage(container_);
        // 18. The root view below the localization layer. The process-wide controllers (update
        //     check, weight scale, diagnostic export), the configuration-value and feature-flag
        //     providers and the desktop-update controller join with their subsystems.
        Translator::instance().setLanguage(language);
        TovixApp::Options options;
        options.distribution = steps_.distribution;
        options.keyHandler = steps_.keyHandler;
        auto* root = new TovixApp(session, options);
        rootView_ = root;
        if (window_) window_->showPage(root);
        outcome_ = Outcome::rootView;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const QString text = NetworkLogSanitizer::safeError(failure);
    toConsole(QStringLiteral("Error: ") + text + QStringLiteral("\nStackTrace: "));
    // Reporting the error to crash reporting joins with the crash reporter.
    showError(QStringLiteral("error: ") + text + QStringLiteral("\n stacktrace: "));
}

QCoro::Task<void> Startup::appMigration() {
    if (!steps_.performMigration) co_return;
    std::exception_ptr failure;
    try {
        co_await steps_.performMigration(container_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    toConsole(QStringLiteral("Migration error: ") + NetworkLogSanitizer::safeError(failure) + QStringLiteral("\nStacktrace: "));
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

void Startup::showError(const QString& message) {
    auto* page = new StartupErrorApp(message, QLocale::system());
    errorPage_ = page;
    if (window_) window_->showPage(page);
    outcome_ = Outcome::startupError;
}

}  // namespace tovix::app
