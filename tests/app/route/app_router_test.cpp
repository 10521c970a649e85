/*
 * Drives AppRouter through session states, navigation calls and route arguments, then reads back
 * its location, its page and whether the shell is shown. Most tests use ManualSession, whose set()
 * emits the state change the router follows; one runs the real session controller with stubbed
 * steps. Pages are told apart by kind: a PlaceholderPage names its route, while a refused argument
 * gives a page with the object name routeError. Page builders are installed on the class rather
 * than on one router, so the test that sets one clears it again. The last test checks the argument
 * types without a router.
 */
#include "app/main_window.h"
#include "app/route/app_router.h"
#include "app/route/arguments/all_sales_page_argument.h"
#include "app/route/arguments/catalog_page_argument.h"
#include "app/route/arguments/new_sale_page_argument.h"
#include "app/route/product_import_pages.h"
#include "app/session/session_scope_controller_impl.h"
#include "core/di/container.h"
#include "core/shared_ui/parts/loaders.h"
#include "shared/domain/entities/application_entity.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <QGraphicsEffect>
#include <QMap>
#include <QStackedWidget>

#include <unordered_set>

namespace tovix::app {
namespace {

using test::runTask;
using test::waitUntil;

// A session whose state the test sets directly.
class ManualSession : public SessionScopeController {
public:
    SessionState state() const override { return state_; }
    int generation() const override { return 1; }
    // Neither begin() nor the end() below touches the state; set() alone moves it.
    QCoro::Task<void> begin() override { co_return; }
    using SessionScopeController::end;
    // An override hides the base's overloads of the same name; the using line above keeps them
    // callable.
    QCoro::Task<void> end(int, OutboundRetentionPolicy) override { co_return; }
    // The state is stored before the signal goes out, so a listener that asks state() in its slot
    // gets the new one.
    void set(SessionState s) {
        state_ = s;
        Q_EMIT stateChanged(s);
    }

private:
    SessionState state_ = SessionState::inactive;
};

QString placeholderRoute(QWidget* page) {
    auto* p = qobject_cast<PlaceholderPage*>(page);
    return p ? p->routeName() : QString();
}
QString placeholderDetail(QWidget* page) {
    auto* p = qobject_cast<PlaceholderPage*>(page);
    return p ? p->detail() : QString();
}

// The redirect follows from state and location alone, so no router is needed. nullopt means the
// location may stay. When inactive, even the unknown /nowhere leads to authDomain; when ending,
// signingOut itself stays, so the redirect cannot loop.
TEST(AppRouter, RedirectTable) {
    using S = SessionState;
    const struct {
        S state;
        const char* location;
        std::optional<QString> expected;
    } cases[] = {
        {S::inactive, "/signingOut", routes::authDomain},
        {S::inactive, "/dashboardPage", routes::authDomain},
        {S::inactive, "/nowhere", routes::authDomain},
        {S::inactive, "/authDomain", std::nullopt},
        {S::inactive, "/authPassword", std::nullopt},
        {S::active, "/authDomain", routes::dashboardPage},
        {S::active, "/authPassword", routes::dashboardPage},
        {S::active, "/signingOut", routes::dashboardPage},
        {S::active, "/catalog", std::nullopt},
        {S::active, "/emptyPage", std::nullopt},
        {S::ending, "/dashboardPage", routes::signingOut},
        {S::ending, "/authDomain", routes::signingOut},
        {S::ending, "/signingOut", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppRouter::redirectOf(c.state, QString::fromLatin1(c.location)), c.expected)
            << int(c.state) << " " << c.location;
    }
    // Without an argument the start is authDomain; a given location is returned as it is.
    EXPECT_EQ(AppRouter::initialLocation(), routes::authDomain);
    EXPECT_EQ(AppRouter::initialLocation(QStringLiteral("/catalog")), QStringLiteral("/catalog"));
}

TEST(AppRouter, EveryRouteIsInTheTableOnce) {
    std::unordered_set<std::string> seen;
    int shell = 0;
    // insert() reports false for a path already seen, so a duplicate fails with its name. 17
    // routes with 13 in the shell leave 4 outside it.
    for (const auto& r : AppRouter::routeTable()) {
        EXPECT_TRUE(seen.insert(r.path.toStdString()).second) << r.path.toStdString();
        shell += r.inShell ? 1 : 0;
    }
    EXPECT_EQ(seen.size(), 17u);
    EXPECT_EQ(shell, 13);
}

TEST(AppRouter, FollowsTheSessionState) {
    auto session = std::make_shared<ManualSession>();
    AppRouter router(session);
    EXPECT_EQ(router.location(), routes::authDomain);
    EXPECT_EQ(placeholderRoute(router.currentPage()), routes::authDomain);
    EXPECT_FALSE(router.isShellShown());

    session->set(SessionState::active);
    EXPECT_EQ(router.location(), routes::dashboardPage);
    EXPECT_TRUE(router.isShellShown());
    EXPECT_EQ(placeholderRoute(router.currentPage()), routes::dashboardPage);

    // Redirects apply to direct navigation as well as to state changes: an active session that
    // asks for the password page stays on the dashboard.
    router.go(routes::authPassword, QMap<QString, QString>{});
    EXPECT_EQ(router.location(), routes::dashboardPage);

    session->set(SessionState::ending);
    EXPECT_EQ(router.location(), routes::signingOut);
    EXPECT_FALSE(router.isShellShown());
    router.go(routes::dashboardPage);
    EXPECT_EQ(router.location(), routes::signingOut);

    session->set(SessionState::inactive);
    EXPECT_EQ(router.location(), routes::authDomain);
}

TEST(AppRouter, FollowsTheRealSessionControllerThroughSignOut) {
    di::Container container;
    SessionScopeControllerImpl::Steps steps;
    // The session scope is pushed empty and the frame wait below returns at once, so what remains
    // to observe is the controller's own order of states.
    steps.initScope = [](di::Container& c) { return c.pushScope(QStringLiteral("session"), [](di::Container&) {}); };
    steps.waitForFrames = []() -> QCoro::Task<void> { co_return; };
    auto session = std::make_shared<SessionScopeControllerImpl>(container, nullptr, steps);
    AppRouter router(session);
    QStringList visited;
    // Connected after the router has taken its start location, so the list begins with the move to
    // the dashboard.
    QObject::connect(&router, &AppRouter::locationChanged, [&](const QString& l) { visited << l; });
    runTask(session->begin());
    // The generation is read after begin() has finished, so end() gets the number of the session
    // now running.
    runTask(session->end(session->generation(), false));
    EXPECT_EQ(visited, (QStringList{routes::dashboardPage, routes::signingOut, routes::authDomain}));
}

// Routes of pages not built yet show a stand-in naming the page; routes whose real page the
// application installs show a bare stand-in of the route without it. Either way a bad argument
// gives the route error page.
TEST(AppRouter, PagesAndTheirArguments) {
    // The session is made active before the router is built; otherwise the routes below would be
    // redirected to authDomain and their arguments would not be tested.
    auto session = std::make_shared<ManualSession>();
    session->set(SessionState::active);
    AppRouter router(session);

    const NewSalePageArgument sale{.financeEnabled = true};
    const AllSalesPageArgument sales{.userShopId = QStringLiteral("shop-1"), .tab = 5};
    const CatalogPageArgument unsynced{.syncStatuses = {CatalogSyncStatus::notSynced}};
    // An empty extra means no argument. newSale, allSales and productImportDraft fail without one;
    // catalog does without but refuses one of another type. The two sale routes share
    // NewSalePageArgument.
    const struct {
        QString location;
        std::any extra;
        std::optional<QString> detail;  // none: a route error page; empty: the route's bare stand-in
    } cases[] = {
        {routes::newSale, sale, QString()},
        {routes::grocerySale, NewSalePageArgument{.isGrocerySale = true}, QString()},
        {routes::newSale, {}, std::nullopt},
        {routes::newSale, sales, std::nullopt},
        {routes::grocerySale, unsynced, std::nullopt},
        {routes::allSales, sales, QString()},
        {routes::allSales, {}, std::nullopt},
        {routes::catalog, {}, QString()},
        {routes::catalog, unsynced, QString()},
        {routes::catalog, sales, std::nullopt},
        {routes::productImportDraft, {}, std::nullopt},
        {routes::productImportDraft, sales, std::nullopt},
        {routes::productImportDraft, product_import::ProductImportEntity{}, QString()},
        {routes::productImport, {}, QString()},
        {routes::customersList, {}, QString()},
        {routes::clientsDebt, {}, QString()},
    };
    for (const auto& c : cases) {
        router.go(c.location, c.extra);
        EXPECT_EQ(router.location(), c.location);
        // A refused argument changes the page but not the location, and the shell stays around the
        // error page.
        EXPECT_TRUE(router.isShellShown()) << c.location.toStdString();
        if (!c.detail) {
            EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("routeError")) << c.location.toStdString();
        } else {
            EXPECT_EQ(placeholderRoute(router.currentPage()), c.location);
            EXPECT_EQ(placeholderDetail(router.currentPage()), *c.detail) << c.location.toStdString();
        }
    }
}

// An installed page replaces the stand-in once it can be built, and gets only the arguments
// its route takes.
TEST(AppRouter, InstalledPagesAfterTheRoutesCheck) {
    auto session = std::make_shared<ManualSession>();
    session->set(SessionState::active);
    bool ready = false;
    int built = 0;
    // The lambda refers to ready and built, locals of this test, so it must not stay installed
    // after they are gone; the empty builder set further down replaces it.
    AppRouter::setPageBuilder(routes::catalog, [&](AppRouter&, const std::any&) -> QWidget* {
        ++built;
        if (!ready) return nullptr;
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("installedCatalog"));
        return page;
    });
    AppRouter router(session);
    router.go(routes::catalog);
    EXPECT_EQ(placeholderRoute(router.currentPage()), routes::catalog) << "not buildable yet";
    ready = true;
    // Going to the route already shown runs the builder again, which makes built 2.
    router.go(routes::catalog, CatalogPageArgument{});
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("installedCatalog"));
    router.go(routes::catalog, NewSalePageArgument{});
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("routeError"));
    EXPECT_EQ(built, 2) << "the route refused the argument before its page was built";
    AppRouter::setPageBuilder(routes::catalog, {});
    router.go(routes::catalog);
    EXPECT_EQ(placeholderRoute(router.currentPage()), routes::catalog);
}

TEST(AppRouter, ApplicationDetailsNeedsAnApplication) {
    auto session = std::make_shared<ManualSession>();
    session->set(SessionState::active);
    AppRouter router(session);
    router.push(routes::applicationDetails, ApplicationEntity{.id = QStringLiteral("app-7")});
    EXPECT_EQ(placeholderRoute(router.currentPage()), routes::applicationDetails) << "the page itself is installed by the application";
    // push() checks arguments too: a value of another type gives the error page in place of the
    // details.
    router.push(routes::applicationDetails, NewSalePageArgument{});
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("routeError"));
}

TEST(AppRouter, SignInPasswordNeedsTheCompanyTexts) {
    auto session = std::make_shared<ManualSession>();
    AppRouter router(session);
    // The session is inactive, so the password page is not redirected and its arguments decide.
    // companyId alone gives the error page; with companyName and subdomen added the page is shown.
    router.go(routes::authPassword, QMap<QString, QString>{{QStringLiteral("companyId"), QStringLiteral("7")}});
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("routeError"));
    router.go(routes::authPassword, QMap<QString, QString>{{QStringLiteral("companyId"), QStringLiteral("7")},
                                                           {QStringLiteral("companyName"), QStringLiteral("Market")},
                                                           {QStringLiteral("subdomen"), QStringLiteral("market")}});
    EXPECT_EQ(placeholderRoute(router.currentPage()), routes::authPassword);
}

TEST(AppRouter, UnknownLocationShowsTheErrorPage) {
    auto session = std::make_shared<ManualSession>();
    session->set(SessionState::active);
    AppRouter router(session);
    // This needs the active session: when inactive, an unknown location is redirected to
    // authDomain and no error page appears.
    router.go(QStringLiteral("/nowhere"));
    auto* page = qobject_cast<ErrorPage*>(router.currentPage());
    ASSERT_NE(page, nullptr);
    // Its button leads back to the dashboard.
    auto* home = page->findChild<QAbstractButton*>(QStringLiteral("errorPageHome"));
    ASSERT_NE(home, nullptr);
    home->click();
    // Polled rather than read at once, so the check does not depend on the navigation happening
    // within click().
    ASSERT_TRUE(waitUntil([&] { return router.location() == routes::dashboardPage; }));
    EXPECT_EQ(qobject_cast<ErrorPage*>(router.currentPage()), nullptr);
}

TEST(AppRouter, ShellPagesFadeInAndPushedPagesFadeOut) {
    auto session = std::make_shared<ManualSession>();
    session->set(SessionState::active);
    AppRouter router(session);
    QWidget* dashboard = router.currentPage();
    ASSERT_NE(dashboard, nullptr);
    // The effect is there while the page fades in, and gone when it is fully shown.
    EXPECT_NE(dashboard->graphicsEffect(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return dashboard->graphicsEffect() == nullptr; }));

    router.push(routes::profileSettings);
    // A QPointer turns null when its widget is deleted, which lets the test watch the popped page
    // go without touching a dangling pointer.
    QPointer<QWidget> settings = router.currentPage();
    EXPECT_EQ(placeholderRoute(settings), routes::profileSettings);
    router.pop();
    EXPECT_EQ(router.location(), routes::dashboardPage);
    // This is the same widget as before the push, not a rebuilt one, so the dashboard was kept
    // while the settings page was shown.
    EXPECT_EQ(router.currentPage(), dashboard);
    ASSERT_FALSE(settings.isNull()) << "the popped page stays while it fades out";
    EXPECT_NE(settings->graphicsEffect(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings.isNull(); }));
}

TEST(AppRouter, ReloadPassesThroughTheEmptyPage) {
    auto session = std::make_shared<ManualSession>();
    session->set(SessionState::active);
    AppRouter router(session);
    QStringList visited;
    QObject::connect(&router, &AppRouter::locationChanged, [&](const QString& l) { visited << l; });
    // The router is already on the dashboard, so the step through emptyPage is what makes the
    // reload visible, as two location changes.
    runTask(router.reload(routes::dashboardPage));
    EXPECT_EQ(visited, (QStringList{routes::emptyPage, routes::dashboardPage}));
}

TEST(RouteArguments, ValueEqualityAndTextForm) {
    const CatalogPageArgument a{.syncStatuses = {CatalogSyncStatus::synced, CatalogSyncStatus::syncError}};
    const CatalogPageArgument b{.syncStatuses = {CatalogSyncStatus::syncError, CatalogSyncStatus::synced}};
    // The same statuses in another order make a different argument: the comparison goes by
    // sequence.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, (CatalogPageArgument{.syncStatuses = {CatalogSyncStatus::synced, CatalogSyncStatus::syncError}}));
    // Equal arguments have to hash alike, or a lookup in a hash container would miss an equal key.
    EXPECT_EQ(hashOf(a), hashOf(CatalogPageArgument{.syncStatuses = {CatalogSyncStatus::synced, CatalogSyncStatus::syncError}}));

    EXPECT_EQ(toText(NewSalePageArgument{.financeEnabled = true, .isGrocerySale = true}),
              QStringLiteral("NewSalePageArgument(financeEnabled: true, shopHasWebKassa: false, getUserFromApi: false, isGrocerySale: true)"));
    const AllSalesPageArgument sales{.userShopId = QStringLiteral("s1"), .tab = 0, .search = QStringLiteral("1024")};
    // Unset dates are written as null, whereas a tab set to 0 is written as 0.
    EXPECT_EQ(toText(sales), QStringLiteral("AllSalesPageArgument(userShopId: s1, tab: 0, search: 1024, startDate: null, endDate: null)"));
    // Leaving the tab out is not the same as tab 0, so the two differ although shop and search
    // match.
    EXPECT_NE(sales, (AllSalesPageArgument{.userShopId = QStringLiteral("s1"), .search = QStringLiteral("1024")}));
}

}  // namespace
}  // namespace tovix::app
