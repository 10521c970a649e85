#include "app/route/app_router.h"
#include "core/shared_ui/motion.h"
#include "core/utils/functions/free_memory.h"

#include "app/main_window.h"
#include "app/route/arguments/all_sales_page_argument.h"
#include "app/route/arguments/catalog_page_argument.h"
#include "app/route/arguments/new_sale_page_argument.h"
#include "app/route/product_import_pages.h"
#include "core/async/async.h"
#include "core/shared_ui/parts/loaders.h"
#include "shared/domain/entities/application_entity.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMap>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <map>

namespace tovix::app {

namespace {

using Extra = std::any;

// The argument a route requires; a missing one or one of another type fails the page's build.
template <class T>
const T& required(const Extra& extra, const QString& path) {
    if (const T* value = std::any_cast<T>(&extra)) return *value;
    throw RouteArgumentError(QStringLiteral("%1 needs its argument").arg(path).toStdString());
}

void requireSaleArgument(const Extra& extra, const QString& path) { required<NewSalePageArgument>(extra, path); }

// The page a failed build shows instead of its route's page.
class RouteErrorPage : public QWidget {
public:
    explicit RouteErrorPage(const QString& text) {
        setObjectName(QStringLiteral("routeError"));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("routeErrorText"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
};

using T = AppRouter::Transition;

// Every route's page is installed by the application; a route here checks its argument only.
const std::vector<AppRouter::Route> kRoutes = {
    // Top level.
    {routes::authDomain, false, T::toolkitDefault, {}, {}},
    {routes::signingOut, false, T::none, {}, {}},
    {routes::applicationDetails, false, T::toolkitDefault, [](const Extra& e) { required<ApplicationEntity>(e, routes::applicationDetails); }, {}},
    {routes::authPassword, false, T::toolkitDefault, [](const Extra& e) {
         const auto& texts = required<QMap<QString, QString>>(e, routes::authPassword);
         for (const char* key : {"companyId", "companyName", "subdomen"}) {
             if (!texts.contains(QLatin1String(key))) {
                 throw RouteArgumentError(QStringLiteral("/authPassword needs %1").arg(QLatin1String(key)).toStdString());
             }
         }
     },
     {}},
    // Inside the main page's shell.
    {routes::emptyPage, true, T::shellFade, {}, [](const Extra&) { return new QWidget; }},
    {routes::dashboardPage, true, T::shellFade, {}, {}},
    {routes::catalog, true, T::shellFade, [](const Extra& e) {
         if (e.has_value() && !std::any_cast<CatalogPageArgument>(&e)) throw RouteArgumentError("/catalog takes a CatalogPageArgument");
     },
     {}},
    {routes::productImport, true, T::shellFade, {}, {}},
    {routes::productImportDraft, true, T::shellFade, [](const Extra& e) {
         if (!std::any_cast<product_import::ProductImportEntity>(&e) && !std::any_cast<ProductImportDraftArgument>(&e)) {
             throw RouteArgumentError("/productImportDraft needs its document");
         }
     },
     {}},
    {routes::newSale, true, T::shellFade, [](const Extra& e) { requireSaleArgument(e, routes::newSale); }, {}},
    {routes::allSales, true, T::shellFade, [](const Extra& e) { required<AllSalesPageArgument>(e, routes::allSales); }, {}},
    {routes::customersList, true, T::shellFade, {}, {}},
    {routes::clientsDebt, true, T::shellFade, {}, {}},
    {routes::grocerySale, true, T::shellFade, [](const Extra& e) { requireSaleArgument(e, routes::grocerySale); }, {}},
    {routes::profileSettings, true, T::shellFade, {}, {}},
    {routes::equipmentSettings, true, T::shellFade, {}, {}},
    {routes::applications, true, T::shellFade, {}, {}},
};

std::map<QString, AppRouter::PageBuilder>& pageBuilders() {
    static std::map<QString, AppRouter::PageBuilder> builders;
    return builders;
}

AppRouter::ShellBuilder& shellBuilder() {
    static AppRouter::ShellBuilder builder;
    return builder;
}

const AppRouter::Route* findRoute(const QString& location) {
    for (const auto& r : kRoutes) {
        if (r.path == location) return &r;
    }
    return nullptr;
}

// The path of a location, without query or fragment.
QString pathOf(const QString& location) {
    const qsizetype cut = location.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return cut < 0 ? location : location.left(cut);
}

}  // namespace

AppRouter::AppRouter(std::shared_ptr<SessionScopeController> session, QObject* parent)
    : QObject(parent), session_(std::move(session)), root_(new QStackedWidget) {
    root_->setObjectName(QStringLiteral("rootNavigator"));
    if (session_) {
        connect(session_.get(), &SessionScopeController::stateChanged, this, [this] {
            if (const auto target = redirectOf(session_->state(), pathOf(location_))) go(*target);
        });
    }
    go(initialLocation());
}

AppRouter::~AppRouter() {
    // The root view owns the navigator once it shows it; delete it only if nobody took it.
    if (root_ && !root_->parent()) delete root_;
}

std::optional<QString> AppRouter::redirectOf(SessionState state, const QString& location) {
    const bool signIn = location == routes::authDomain || location == routes::authPassword;
    switch (state) {
    case SessionState::inactive:
        return signIn ? std::nullopt : std::optional<QString>(routes::authDomain);
    case SessionState::active:
        return signIn || location == routes::signingOut ? std::optional<QString>(routes::dashboardPage) : std::nullopt;
    case SessionState::ending:
        return location == routes::signingOut ? std::nullopt : std::optional<QString>(routes::signingOut);
    }
    return std::nullopt;
}

QString AppRouter::initialLocation(const QString& platformStartRoute) {
    return platformStartRoute == QStringLiteral("/") ? routes::authDomain : platformStartRoute;
}

const std::vector<AppRouter::Route>& AppRouter::routeTable() {
    return kRoutes;
}

void AppRouter::setPageBuilder(const QString& path, PageBuilder builder) {
    pageBuilders()[path] = std::move(builder);
}

void AppRouter::setShellBuilder(ShellBuilder builder) {
    shellBuilder() = std::move(builder);
}

QWidget* AppRouter::rootNavigator() const {
    return root_;
}

QString AppRouter::location() const {
    return location_;
}

QWidget* AppRouter::currentPage() const {
    return entries_.empty() ? nullptr : entries_.back().page.data();
}

bool AppRouter::isShellShown() const {
    return shell_ && root_->currentWidget() == shell_;
}

QString AppRouter::resolve(const QString& location) const {
    QString target = location;
    if (!session_) return target;
    // A redirect may lead to a location that redirects again; the table settles within two steps.
    for (int i = 0; i < 4; ++i) {
        const auto next = redirectOf(session_->state(), pathOf(target));
        if (!next || *next == target) break;
        target = *next;
    }
    return target;
}

QWidget* AppRouter::buildPage(const Route* route, const std::any& extra) const {
    if (!route) {
        auto* page = new ErrorPage;
        // Queued: going home replaces the page whose button asked for it.
        connect(
            page, &ErrorPage::navigate, const_cast<AppRouter*>(this), [self = const_cast<AppRouter*>(this)](const QString& home) { self->go(home); },
            Qt::QueuedConnection);
        return page;
    }
    try {
        if (route->check) route->check(extra);
        const auto builder = pageBuilders().find(route->path);
        if (builder != pageBuilders().end() && builder->second) {
            if (QWidget* page = builder->second(*const_cast<AppRouter*>(this), extra)) return page;
        }
        if (route->build) return route->build(extra);
        // A route whose real page the application installs, not installed here or not
        // buildable yet (no session for it).
        return new PlaceholderPage(route->path);
    } catch (const RouteArgumentError& e) {
        return new RouteErrorPage(QString::fromUtf8(e.what()));
    }
}

void AppRouter::go(const QString& requested, std::any extra) {
    const QString location = resolve(requested);
    if (location != requested) extra.reset();
    const Route* route = findRoute(pathOf(location));
    QWidget* page = buildPage(route, extra);
    clearEntries();
    if (route && route->inShell) {
        ensureShell();
        shellNavigator_->addWidget(page);
        shellNavigator_->setCurrentWidget(page);
        root_->setCurrentWidget(shell_);
        if (route->transition == Transition::shellFade) fadeIn(page);
        entries_.push_back({location, true, page});
    } else {
        removeShell();
        root_->addWidget(page);
        root_->setCurrentWidget(page);
        entries_.push_back({location, false, page});
    }
    setLocation(location);
    // The pages left go, and what they read with them.
    releaseKeptMemoryWhenSettled();
}

void AppRouter::push(const QString& requested, std::any extra) {
    const QString location = resolve(requested);
    if (location != requested) {
        go(location);
        return;
    }
    const Route* route = findRoute(pathOf(location));
    QWidget* page = buildPage(route, extra);
    if (route && route->inShell && isShellShown()) {
        shellNavigator_->addWidget(page);
        shellNavigator_->setCurrentWidget(page);
        if (route->transition == Transition::shellFade) fadeIn(page);
        entries_.push_back({location, true, page});
    } else {
        root_->addWidget(page);
        root_->setCurrentWidget(page);
        entries_.push_back({location, false, page});
    }
    setLocation(location);
}

void AppRouter::pop() {
    if (entries_.size() < 2) return;
    Entry top = entries_.back();
    entries_.pop_back();
    const Entry& below = entries_.back();
    auto reveal = [this, page = top.page, belowPage = below.page, inShell = below.inShell] {
        if (belowPage) {
            if (inShell && shellNavigator_) {
                shellNavigator_->setCurrentWidget(belowPage);
                root_->setCurrentWidget(shell_);
            } else {
                root_->setCurrentWidget(belowPage);
            }
        }
        if (page) page->deleteLater();
        releaseKeptMemoryWhenSettled();
    };
    if (top.inShell && top.page) {
        fadeOut(top.page, reveal);
    } else {
        reveal();
    }
    setLocation(below.location);
}

QCoro::Task<void> AppRouter::reload(QString location, std::any extra) {
    go(routes::emptyPage);
    QPointer<AppRouter> self(this);
    auto pause = async::delay(kEmptyPageReloadPause);
    co_await std::move(pause);
    if (self) self->go(location, std::move(extra));
}

void AppRouter::ensureShell() {
    if (shell_) return;
    // The main page's frame with its own child navigator; the main page itself takes this place
    // when it is built.
    auto* shell = new QWidget;
    shell->setObjectName(QStringLiteral("shell:MainPage"));
    auto* layout = new QVBoxLayout(shell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* navigator = new QStackedWidget(shell);
    navigator->setObjectName(QStringLiteral("shellNavigator"));
    layout->addWidget(navigator, 1);
    shell_ = shell;
    shellNavigator_ = navigator;
    if (shellBuilder()) {
        if (QWidget* built = shellBuilder()(*this, navigator)) {
            // The built shell took the navigator; the bare frame is not needed.
            if (navigator->parentWidget() != shell) {
                delete shell;
                shell_ = built;
            } else {
                layout->addWidget(built);
            }
        }
    }
    root_->addWidget(shell_);
}

void AppRouter::removeShell() {
    if (!shell_) return;
    root_->removeWidget(shell_);
    shell_->deleteLater();
    shell_ = nullptr;
    shellNavigator_ = nullptr;
}

void AppRouter::clearEntries() {
    for (auto& entry : entries_) {
        if (!entry.page) continue;
        if (entry.inShell && shellNavigator_) {
            shellNavigator_->removeWidget(entry.page);
        } else {
            root_->removeWidget(entry.page);
        }
        entry.page->deleteLater();
    }
    entries_.clear();
}

void AppRouter::setLocation(const QString& location) {
    location_ = location;
    Q_EMIT locationChanged(location);
}

void fadeIn(QWidget* page, std::chrono::milliseconds duration) {
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", page);
    animation->setDuration(motionMs(int(duration.count())));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The effect goes when the page is fully shown: it costs on every repaint.
    QObject::connect(animation, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void fadeOut(QWidget* page, std::function<void()> done, std::chrono::milliseconds duration) {
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(1.0);
    page->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", page);
    animation->setDuration(motionMs(int(duration.count())));
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    QObject::connect(animation, &QPropertyAnimation::finished, page, [done = std::move(done)] { done(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace tovix::app
