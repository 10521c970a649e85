#pragma once

#include "core/services/session_scope_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QWidget;

namespace tovix::app {

namespace routes {
inline const QString authDomain = QStringLiteral("/authDomain");
inline const QString signingOut = QStringLiteral("/signingOut");
inline const QString applicationDetails = QStringLiteral("/applicationDetails");
inline const QString authPassword = QStringLiteral("/authPassword");
inline const QString emptyPage = QStringLiteral("/emptyPage");
inline const QString dashboardPage = QStringLiteral("/dashboardPage");
inline const QString catalog = QStringLiteral("/catalog");
inline const QString productImport = QStringLiteral("/productImport");
inline const QString productImportDraft = QStringLiteral("/productImportDraft");
inline const QString newSale = QStringLiteral("/newSale");
inline const QString allSales = QStringLiteral("/allSales");
inline const QString customersList = QStringLiteral("/customersList");
inline const QString clientsDebt = QStringLiteral("/clientsDebt");
inline const QString grocerySale = QStringLiteral("/grocerySale");
inline const QString profileSettings = QStringLiteral("/profileSettings");
inline const QString equipmentSettings = QStringLiteral("/equipmentSettings");
inline const QString applications = QStringLiteral("/applications");
}  // namespace routes

// The shell's pages fade in over 50 ms and out over 300 ms.
inline constexpr std::chrono::milliseconds kShellForwardTransition{50};
inline constexpr std::chrono::milliseconds kShellReverseTransition{300};
// The main page reloads the page it shows by passing through "/emptyPage" for this long.
inline constexpr std::chrono::milliseconds kEmptyPageReloadPause{100};

// A page opened with a missing argument, or one of another type.
class RouteArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The route table and the navigators: the sign-in pages and the signing-out page at the top
// level, the main page's shell with its own child navigator below. Follows the session state:
// every navigation and every state change runs the redirect.
class AppRouter : public QObject {
    Q_OBJECT
public:
    enum class Transition { none,
                            toolkitDefault,
                            shellFade };
    struct Route {
        QString path;
        bool inShell = false;
        Transition transition = Transition::toolkitDefault;
        // Throws RouteArgumentError for an extra value the route's page cannot take; runs before
        // any page is built. Empty: every value goes.
        std::function<void(const std::any& extra)> check;
        // The stand-in of a page not built yet, from the route's extra value; throws
        // RouteArgumentError for a bad one. Empty where the application installs the real page
        // (setPageBuilder); without it the route shows a stand-in naming the route.
        std::function<QWidget*(const std::any& extra)> build;
    };

    explicit AppRouter(std::shared_ptr<SessionScopeController> session, QObject* parent = nullptr);
    ~AppRouter() override;

    // Where to go instead of `location` in the given session state, or none.
    static std::optional<QString> redirectOf(SessionState state, const QString& location);
    // "/authDomain" when the platform starts at "/", else the platform's start route unchanged.
    static QString initialLocation(const QString& platformStartRoute = QStringLiteral("/"));
    static const std::vector<Route>& routeTable();

    // A real page for a route of the table, built with the router at hand (for navigation)
    // once the route's check let its argument through; a builder that answers nullptr leaves
    // the route's stand-in. Process-wide; set before the first router is made.
    using PageBuilder = std::function<QWidget*(AppRouter& router, const std::any& extra)>;
    static void setPageBuilder(const QString& path, PageBuilder builder);
    // The main page around the shell's child navigator: the builder gets the navigator to place
    // as its routed content and answers the shell widget (nullptr keeps the bare frame).
    using ShellBuilder = std::function<QWidget*(AppRouter& router, QWidget* navigator)>;
    static void setShellBuilder(ShellBuilder builder);
    // The shell widget while it is shown (the main page once it is built).
    QWidget* shell() const { return shell_; }

    // The root navigator: what the root view shows.
    QWidget* rootNavigator() const;
    QString location() const;
    // The page shown for the current location (inside the shell for a shell route).
    QWidget* currentPage() const;
    bool isShellShown() const;

    // Replaces what is shown with the location.
    void go(const QString& location, std::any extra = {});
    // Opens the location above the current page.
    void push(const QString& location, std::any extra = {});
    // Closes the page opened last by push.
    void pop();
    // Shows the target again by passing through "/emptyPage".
    QCoro::Task<void> reload(QString location, std::any extra = {});

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    struct Entry {
        QString location;
        bool inShell;
        QPointer<QWidget> page;
    };

    QString resolve(const QString& location) const;
    QWidget* buildPage(const Route* route, const std::any& extra) const;
    void ensureShell();
    void removeShell();
    void clearEntries();
    void setLocation(const QString& location);

    std::shared_ptr<SessionScopeController> session_;
    QPointer<QStackedWidget> root_;
    QPointer<QWidget> shell_;
    QPointer<QStackedWidget> shellNavigator_;
    std::vector<Entry> entries_;
    QString location_;
};

// The shell's standard transition: the page's content fades in over `duration`.
void fadeIn(QWidget* page, std::chrono::milliseconds duration = kShellForwardTransition);
// Fades the page out over `duration`, then runs `done`.
void fadeOut(QWidget* page, std::function<void()> done, std::chrono::milliseconds duration = kShellReverseTransition);

}  // namespace tovix::app
