#pragma once

// The start-up sequence: the entry stage (log, controller observer, updater, package information)
// and the runner (background worker, settings repair, environment file, window, root scope, log
// header, title, migration, session, language, root view). Every step runs once, on the UI event
// loop, in this order; a failure on the way shows the start-up error page instead of the
// application.

#include "app/startup_error_app.h"
#include "app/tovix_app.h"
#include "core/config/desktop_distribution.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QKeyEvent;
class QWidget;

namespace tovix::di {
class Container;
}

namespace tovix {
class DiagnosticWindowLifecycle;
namespace desktop_update {
class DesktopUpdateCubit;
}
}  // namespace tovix

namespace tovix::app {

class MainWindow;

// Opens the shared-preferences file "shared_preferences.json" in `folder`; when it is corrupt the
// file is deleted and opened again. Never fails.
QCoro::Task<void> repairSharedPreferences(QString folder);

// The start-up steps over the root scope, as the runner runs them by default.
QCoro::Task<void> openPersistedState(di::Container& container);
QCoro::Task<void> startDebugProxy(di::Container& container);
QCoro::Task<QString> readStartLanguage(di::Container& container);

// At the end of the process: the persisted-state store is taken down and the root scope dropped,
// so the main database closes while the application object still exists.
QCoro::Task<void> tearDownRootScope(di::Container& container);

class Startup : public QObject {
    Q_OBJECT
public:
    struct Steps {
        DesktopDistribution distribution = desktop_distribution::current;
        QString version = QStringLiteral(TOVIX_VERSION);
        QString build = QStringLiteral(TOVIX_BUILD_NUMBER);
        // The environment file; the default is the one beside the executable.
        QString envFilePath;
        // Where "shared_preferences.json" lives; the default is the application-support folder.
        QString applicationSupportFolder;
        // Builds the root scope.
        std::function<QCoro::Task<void>(di::Container&)> configureDependencies;
        // The legacy store migration; the default runs the facade's, when one is registered.
        std::function<QCoro::Task<void>(di::Container&)> performMigration;
        // The stored access token; a session begins when it is not empty.
        std::function<QString(di::Container&)> storedAccessToken;
        // Opens the persisted controller-state store and installs it for every controller.
        std::function<QCoro::Task<void>(di::Container&)> openPersistedState;
        // Starts the debug proxy service over the stored proxy setting.
        std::function<QCoro::Task<void>(di::Container&)> startDebugProxy;
        // The interface language from the app settings.
        std::function<QCoro::Task<QString>(di::Container&)> startLanguage;
        // Every key event of the application (the debug menu's shortcut handler).
        std::function<void(QWidget*, QKeyEvent*)> keyHandler;
        // Builds the desktop updater once the root scope exists (pilot distribution); null when it
        // does not run. The default builds the installer repository and the controller.
        std::function<QCoro::Task<desktop_update::DesktopUpdateCubit*>(Startup&)> desktopUpdater;
    };

    enum class Outcome { pending,
                         rootView,
                         startupError };

    Startup(MainWindow& window, di::Container& container, Steps steps);

    // Both stages; never fails. Shows the root view or the start-up error page in the window.
    QCoro::Task<void> run();
    // When the event loop has ended: the exit request of the window lifecycle hook (the traffic
    // log reaches the disk unless a window close already saw to it), then the root scope goes.
    QCoro::Task<void> shutDown();

    Outcome outcome() const { return outcome_; }
    TovixApp* rootView() const { return rootView_; }
    desktop_update::DesktopUpdateCubit* desktopUpdater() const;
    // The updater's host answers: may the program restart now, and close it for the update.
    bool canRestartForUpdate() const;
    QCoro::Task<void> closeForUpdate();
    StartupErrorApp* errorPage() const { return errorPage_; }

private:
    QCoro::Task<void> runner();
    QCoro::Task<void> appMigration();
    QCoro::Task<void> startDesktopUpdater();
    void startLegacyVersionCheck();
    void prepareWindow();
    void writeSessionHeader();
    void showError(const QString& message);
    // The line of what start-up waits for; an empty key takes it away.
    void showWaitNotice(const QString& messageKey);

    QPointer<MainWindow> window_;
    di::Container& container_;
    Steps steps_;
    Outcome outcome_ = Outcome::pending;
    QPointer<TovixApp> rootView_;
    QPointer<StartupErrorApp> errorPage_;
    QPointer<QWidget> waitNotice_;
    QPointer<desktop_update::DesktopUpdateCubit> updater_;
    QPointer<QObject> legacyVersionCheck_;
    std::shared_ptr<DiagnosticWindowLifecycle> windowLifecycle_;
};

}  // namespace tovix::app
