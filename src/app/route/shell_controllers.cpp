/*
 * Builds the dashboard and profile settings pages and the longer-lived controllers behind them.
 * The router calls a page builder, which checks the container, asks ShellControllers for a bloc or
 * cubit and wraps it in a new page. The first request builds a controller from container services,
 * and later ones return the same pointer until close() drops it. Services tested with isRegistered
 * may be absent and then become empty functions or null pointers. Callbacks hold services by
 * shared_ptr and Qt objects by QPointer, since they can run after the builder has returned.
 */
#include "app/route/shell_controllers.h"

#include "app/outbound_sync_gateway.h"
#include "features/shared/gcc_workarounds.h"

#include "app/di/injection.h"
#include "app/route/app_router.h"
#include "app/route/arguments/all_sales_page_argument.h"
#include "app/route/arguments/catalog_page_argument.h"
#include "app/session/local_data_wiper.h"
#include "app/tovix_diagnostic_export.h"
#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/services/analytics_service.h"
#include "core/services/connectivity_service.h"
#include "app/di/network_adapters.h"
#include "core/network/interceptors/service_health.h"
#include "core/shared_ui/status/outbound_status.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/app_settings/app_settings_repository.h"
#include "features/app_settings/profile_settings_page.h"
#include "features/dashboard/dashboard_bloc.h"
#include "features/dashboard/dashboard_page.h"
#include "features/dashboard/dashboard_repository.h"
#include "features/dashboard/download_data_dialog.h"
#include "features/main_page/main_page.h"
#include "features/shared/first_load_progress.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/products/products_api_client.h"

#include <QApplication>
#include <QEvent>

namespace tovix::app {

using di::Container;

namespace {

// The wiper comes in by value, so the coroutine itself keeps it alive across the await. Exit comes
// last because leaving the event loop earlier could stop the wipe halfway. With a null wiper
// nothing is erased, but the application still exits with code 0.
QCoro::Task<void> wipeAndExit(std::shared_ptr<LocalDataWiper> wiper) {
    if (wiper) co_await wiper->wipe(OutboundRetentionPolicy::discardEverything);
    QCoreApplication::exit(0);
}

// The five stores taken first are required and fetched without a check. The outbound snapshot and
// the rights reader are optional and stay empty functions when their service is not registered.
std::shared_ptr<dashboard::DashboardDbClient> dashboardDbClient(Container& c) {
    dashboard::DashboardDbClient::Stores stores;
    stores.db = c.get<TovixSqliteDatabase>();
    stores.products = c.get<ProductDao>();
    stores.customers = c.get<CustomerDao>();
    stores.orders = c.get<OrderDao>();
    stores.storage = c.get<LocalStorage>();
    if (c.isRegistered<OutboundStatusSnapshots>()) {
        std::shared_ptr<OutboundStatusSnapshots> statuses = c.get<OutboundStatusSnapshots>();
        stores.outboundSnapshot = [statuses] { return statuses->read(); };
    }
    // The groups the user's rights keep from the till read through the inbound gates.
    if (c.isRegistered<UserPermissionsDao>()) {
        // Built once and shared by later reads. It needs stores.storage, so this must stay below
        // that assignment and above the move of stores.
        auto rights = std::make_shared<sync::SyncPermissionRepositoryImpl>(c.get<UserPermissionsDao>(),
                                                                           std::make_shared<sync::SyncSessionContext>(stores.storage));
        stores.rights = [rights] { return rights->readSnapshot(); };
    }
    return std::make_shared<dashboard::DashboardDbClient>(std::move(stores));
}

// Every widget redraws its texts in the language now set.
void applyLanguage(const QString& code) {
    // The language has to change before the events go out, because widgets fetch their new texts
    // while handling them.
    Translator::instance().setLanguage(code);
    for (QWidget* w : QApplication::allWidgets()) {
        // sendEvent delivers at once and does not take ownership, so an event on the stack is
        // enough. postEvent would need one from the heap.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &change);
    }
}

// LocalStorage is checked here because building the dashboard bloc fetches it from the container
// with no check of its own.
bool shellReady() {
    auto& c = getIt();
    return c.isRegistered<ShellControllers>() && c.isRegistered<LocalStorage>();
}

QWidget* dashboardPage(AppRouter& router, const std::any&) {
    if (!shellReady()) return nullptr;
    auto& c = getIt();
    auto controllers = c.get<ShellControllers>();
    dashboard::DashboardBloc* bloc = controllers->dashboardBloc();
    if (!bloc) return nullptr;
    dashboard::DashboardPage::Services services;
    // The page keeps this callback, so the router is held weakly and a click after its destruction
    // does nothing.
    QPointer<AppRouter> navigator(&router);
    services.navigate = [navigator](const dashboard::DashboardLink& link) {
        if (!navigator) return;
        using T = dashboard::DashboardLink::Target;
        // The catalog link carries its sync statuses and the all-sales link its shop and tab, so
        // the target opens already filtered. The customers list takes no argument.
        switch (link.target) {
        case T::catalog: {
            CatalogPageArgument argument;
            argument.syncStatuses = link.catalogStatuses;
            navigator->go(routes::catalog, argument);
            break;
        }
        case T::customersList:
            navigator->go(routes::customersList);
            break;
        case T::allSales: {
            AllSalesPageArgument argument;
            argument.userShopId = link.userShopId;
            argument.tab = link.tab;
            navigator->go(routes::allSales, argument);
            break;
        }
        }
    };
    std::shared_ptr<FirstLoadProgress> progress = c.isRegistered<FirstLoadProgress>() ? c.get<FirstLoadProgress>() : nullptr;
    QPointer<dashboard::DashboardBloc> weakBloc(bloc);
    // Captures of a coroutine lambda live in the lambda object, not in the coroutine frame. Both
    // are therefore used or copied into dialog before the await, and nothing reads them after it.
    services.showDownloadDataDialog = [progress, weakBloc](QWidget* page) -> QCoro::Task<void> {
        // Without the inbound engine's first load there is nothing to follow.
        if (!progress) co_return;
        dashboard::DownloadDataDialog::Services dialog;
        dialog.progress = progress;
        // The bloc can be closed with the session while the dialog is still open, in which case
        // the reset is dropped.
        dialog.resetLocalData = [weakBloc] {
            if (weakBloc) weakBloc->add(dashboard::ResetLocalData{});
        };
        dialog.logExport = dashboardLogExport();
        QPointer<QWidget> context(page);
        // The main page is looked up when sign-out is chosen, not when the dialog opens. If the
        // page has gone by then, or sits in no main page, nothing happens.
        dialog.signOut = [context] {
            if (auto* shell = context ? main_page::MainPage::of(context) : nullptr) shell->leave();
        };
        co_await dashboard::showDownloadDataDialog(page, std::move(dialog));
    };
    if (c.isRegistered<UserPermissionsDao>()) {
        std::shared_ptr<UserPermissionsDao> permissions = c.get<UserPermissionsDao>();
        // Each new permissions snapshot is reduced to one flag, whether "clients" is active. The
        // result of listen goes back to the page, which thereby controls the subscription.
        services.watchClientsPermission = [permissions](std::function<void(bool)> fn) {
            return permissions->watch().listen([fn](const UserPermissionsSnapshot& tree) {
                fn(UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree).isActive(QStringLiteral("clients")));
            });
        };
    }
    // Either source may be null here, and the watch is still created.
    services.watchService = app::serviceReachabilityWatch(c.isRegistered<ConnectivityService>() ? c.get<ConnectivityService>() : nullptr,
                                                          c.isRegistered<net::ServiceHealth>() ? c.get<net::ServiceHealth>() : nullptr);
    if (c.isRegistered<OutboundSyncGateway>()) {
        services.watchQueueSending = [gateway = c.get<OutboundSyncGateway>()](std::function<void(bool)> fn) {
            return gateway->watchSending(std::move(fn));
        };
    }
    // The page gets a plain pointer to the bloc, which stays owned by ShellControllers. The page
    // itself has no parent yet, so the caller takes it over.
    return new dashboard::DashboardPage(bloc, std::move(services));
}

QWidget* profileSettingsPage(AppRouter&, const std::any&) {
    if (!shellReady()) return nullptr;
    auto controllers = getIt().get<ShellControllers>();
    auto* cubit = controllers->appSettingsCubit();
    if (!cubit) return nullptr;
    // The page receives applyLanguage as a callback, so a language chosen there reaches widgets
    // outside the page too.
    return new app_settings::ProfileSettingsPage(cubit, &applyLanguage);
}

}  // namespace

// Nothing is looked up yet. Only a reference is kept, so the container must outlive this object.
ShellControllers::ShellControllers(Container& container) : container_(container) {}

// After an explicit close() this second call finds both pointers empty and does nothing.
ShellControllers::~ShellControllers() { close(); }

// Everything is wired on the first call: repository, analytics, sync source, the bloc itself, then
// its watches. Later calls return before touching the container.
dashboard::DashboardBloc* ShellControllers::dashboardBloc() {
    if (dashboard_) return dashboard_.get();
    auto& c = container_;
    auto repository = std::make_shared<dashboard::DashboardRepositoryImpl>(c.get<api::products::ProductsApiClient>(),
                                                                           c.get<api::customers::CustomersApiClient>(), dashboardDbClient(c));
    dashboard::DashboardBloc::SendEvent sendEvent;
    if (c.isRegistered<AnalyticsService>()) {
        std::shared_ptr<AnalyticsService> analytics = c.get<AnalyticsService>();
        sendEvent = [analytics](const QString& name, const std::optional<QString>& sub) { analytics->sendEvent(name, sub); };
    }
    // Stays empty without the inbound engine, and the sync source then works from the metadata
    // table's DAO alone.
    std::function<QCoro::Task<bool>()> initialSyncCompleted;
    if (c.isRegistered<sync::InboundSyncEngine>()) {
        std::shared_ptr<sync::InboundSyncEngine> engine = c.get<sync::InboundSyncEngine>();
        initialSyncCompleted = [engine] { return engine->readInitialSyncCompleted(); };
    }
    auto sync = std::make_shared<dashboard::SyncMetadataDashboardSource>(c.get<SyncMetadataDao>(), std::move(initialSyncCompleted));
    std::shared_ptr<LocalDataWiper> wiper = c.isRegistered<LocalDataWiper>() ? c.get<LocalDataWiper>() : nullptr;
    // A missing wiper is passed on as null, so the bloc's reset action then merely ends the
    // application.
    dashboard_ = std::make_unique<dashboard::DashboardBloc>(repository, sendEvent, sync, [wiper] { return wipeAndExit(wiper); });
    // The figures follow the outbound queue and the download cursors as they change, so the side
    // menu's progress and the dashboard never show what was true some minutes ago.
    dashboard::DashboardBloc::Watch queue;
    if (c.isRegistered<OutboundStatusSnapshots>()) {
        std::shared_ptr<OutboundStatusSnapshots> statuses = c.get<OutboundStatusSnapshots>();
        // The snapshot itself is dropped. The callback is just a signal that the queue has
        // changed.
        queue = [statuses](std::function<void()> fn) { return statuses->snapshots([fn](const OutboundStatusSnapshot&) { fn(); }); };
    }
    dashboard::DashboardBloc::Watch cursors;
    if (c.isRegistered<TovixSqliteDatabase>()) {
        std::shared_ptr<TovixSqliteDatabase> db = c.get<TovixSqliteDatabase>();
        cursors = [db](std::function<void()> fn) {
            // A change to {orders} is ignored, while {orders, sync_metadata} calls fn once, so
            // ordinary writes do not trigger this watch.
            return db->onTablesChanged([fn](const QSet<QString>& tables) {
                if (tables.contains(QStringLiteral("sync_metadata"))) fn();
            });
        };
    }
    // Either watch may be empty when its service is missing.
    dashboard_->follow(std::move(queue), std::move(cursors));
    return dashboard_.get();
}

app_settings::AppSettingsCubit* ShellControllers::appSettingsCubit() {
    if (settings_) return settings_.get();
    auto repository = std::make_shared<app_settings::AppSettingsRepositoryImpl>(container_.get<AppSettingsDao>());
    settings_ = std::make_unique<app_settings::AppSettingsCubit>(repository);
    return settings_.get();
}

// Both controllers are told to close before either is released. The pointers end up null, so
// repeated calls are harmless, but asking for a controller afterwards would build a new one.
void ShellControllers::close() {
    if (dashboard_) dashboard_->closeDashboard();
    if (settings_) settings_->close();
    dashboard_.reset();
    settings_.reset();
}

void registerShellControllers(Container& c) {
    // The dispose hook runs close() when the container lets go, even if someone still holds the
    // shared_ptr.
    c.lazy<ShellControllers>([](Container& c) { return std::make_shared<ShellControllers>(c); },
                             {.dispose = di::disposeBy(&ShellControllers::close)});
}

// The builders test the container on each call, so they can be installed before a session exists.
void installShellContentPages() {
    AppRouter::setPageBuilder(routes::dashboardPage, &dashboardPage);
    AppRouter::setPageBuilder(routes::profileSettings, &profileSettingsPage);
}

}  // namespace tovix::app
