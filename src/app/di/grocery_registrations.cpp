/*
 * Builds the function that creates a grocery sale widget. The outer function runs once against the
 * given container and gathers repositories and optional hooks into one dependency set. The
 * function it returns captures that set by value, and on each call adds what belongs to a single
 * screen: the callbacks, the scale, the shell settings and a bloc builder. Hooks are closures over
 * shared pointers, so the services they call live at least as long as the closures.
 */
#include "app/di/grocery_registrations.h"

#include "app/di/injection.h"
#include "app/di/network_adapters.h"
#include "app/di/sale_bloc_factory.h"
#include "app/route/shell_controllers.h"
#include "database/app_db.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/interceptors/service_health.h"
#include "core/services/analytics_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/feature_flags.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/grocery_sale/data/company_bookmark_repository_impl.h"
#include "features/grocery_sale/data/grocery_repository_impl.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/printer_settings/printer_settings_cubit.h"
#include "features/sale/data/repositories/discount_limit_repository.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "features/tovix_pay/data/tovix_pay_repositories.h"
#include "tovix_client/bookmarks/bookmarks_api_client.h"

namespace tovix::app {

using di::Container;

namespace {

// The engine is taken by value, so the coroutine frame owns a reference to it until the run has
// finished, even if the caller's closure goes away meanwhile.
QCoro::Task<sync::InboundSyncResult> groceryRunResource(std::shared_ptr<sync::InboundSyncEngine> engine, sync::SyncResource resource) {
    auto running = engine->runResource(resource);
    auto result = co_await std::move(running);
    co_return result;
}

}  // namespace

// Without the database, the storage or the sale repository the result is an empty std::function,
// so the caller has to test it before calling. The other services are optional: a hook whose
// service is absent stays unset.
std::function<QWidget*(new_sale::GroceryCallbacks)> groceryModuleFactory(Container& c) {
    if (!c.isRegistered<TovixSqliteDatabase>() || !c.isRegistered<LocalStorage>() || !c.isRegistered<sale::SaleRepository>()) return {};
    auto storage = c.get<LocalStorage>();
    auto db = c.get<TovixSqliteDatabase>();
    grocery::GrocceryBlocDeps base;
    base.sales = c.get<sale::SaleRepository>();
    base.lookup = optionalOf<sale::SaleLookupRepository>(c);
    base.reference = optionalOf<sale::SaleReferenceRepository>(c);
    base.discountLimits = optionalOf<sale::DiscountLimitRepositoryImpl>(c);
    base.search = optionalOf<sale::SaleSearchRepository>(c);
    base.paymentTypes = optionalOf<payment::CompanyPaymentTypesRepository>(c);
    base.storage = storage;
    base.grocery = std::make_shared<grocery::GroceryRepositoryImpl>(std::make_shared<grocery::GroceryDataSource>(db), storage);
    if (auto api = optionalOf<api::bookmarks::BookmarksApiClient>(c)) {
        // Stays an empty function when AppDB is not registered, and is handed to the local data
        // source in that state.
        grocery::BookmarkLocalDataSource::ReplaceRows replace;
        if (c.isRegistered<legacy::AppDB>()) {
            auto app = c.get<legacy::AppDB>();
            replace = [app](QString companyId, QList<CompanyBookmarkSnapshot> rows) {
                return app->replaceCompanyBookmarks(std::move(companyId), std::move(rows));
            };
        }
        base.bookmarks = std::make_shared<grocery::CompanyBookmarkRepositoryImpl>(
            api, std::make_shared<grocery::BookmarkLocalDataSource>(db, storage, std::move(replace)), storage);
    }
    if (auto flags = optionalOf<CompanyFeatureFlags>(c)) {
        base.quickCreateProductEnabled = [flags] { return flags->isSalesQuickCreateProductEnabled(); };
    }
    if (auto engine = optionalOf<sync::InboundSyncEngine>(c)) {
        base.runResource = [engine](sync::SyncResource r) { return groceryRunResource(engine, r); };
    }
    if (auto tovixPay = optionalOf<payment::TovixPayRepository>(c)) {
        // The type-erased pointer travels with each withdrawal, so the database stays alive for as
        // long as that call keeps its copy.
        std::shared_ptr<void> keepAlive = db;
        base.withdrawQrInvoices = [tovixPay, keepAlive](QString orderId) { return tovix_pay::withdrawInvoicesQuietly(tovixPay, std::move(orderId), keepAlive); };
    }
    if (auto analytics = optionalOf<AnalyticsService>(c)) {
        base.sendAnalytics = [analytics](const QString& name, const std::optional<QString>& sub) { analytics->sendEvent(name, sub); };
    }
    // The connection back, or the server serving again after failures: the favourites that could
    // not be read then are read again. The watch's first call tells the present, which is no return.
    auto connectivity = optionalOf<ConnectivityService>(c);
    auto health = optionalOf<net::ServiceHealth>(c);
    if (connectivity || health) {
        auto watch = app::serviceReachabilityWatch(connectivity, health);
        base.listenConnectivity = [watch](std::function<void(bool)> fn) {
            // The flag is made per subscription, so each listener skips its own first call. It
            // sits behind a shared pointer because the lambda's captures are const and copies of
            // the callback must share one flag. With calls true, false, true the exchange swallows
            // the first, and fn receives false, then true.
            auto first = std::make_shared<bool>(true);
            return watch([fn, first](bool serving) {
                if (std::exchange(*first, false)) return;
                fn(serving);
            });
        };
    }
    return [base, storage](new_sale::GroceryCallbacks callbacks) -> QWidget* {
        // The scale reader starts its device search when it is made: only for a grocery screen.
        auto& c = getIt();
        std::shared_ptr<grocery::WeightScaleCubit> scale = optionalOf<grocery::WeightScaleCubit>(c);
        std::shared_ptr<ShellControllers> shell = optionalOf<ShellControllers>(c);
        grocery::GroceryModuleServices services;
        services.callbacks = std::move(callbacks);
        services.storage = storage;
        services.scale = scale.get();
        services.printerSettings = optionalOf<printing::PrinterSettingsStore>(c);
        if (shell) {
            services.appSettings = shell->appSettingsCubit();
            // The setting is read at each call, so a change applies to an open screen without
            // rebuilding it. A missing cubit counts as weighing switched off. Without a shell
            // neither this hook nor appSettings is set.
            services.readScaleWeight = [shell] {
                auto* settings = shell->appSettingsCubit();
                return settings && settings->state().settings.readScaleWeight;
            };
        }
        services.createBloc = [base](grocery::GrocerySession session, grocery::GroceryModuleServices::KeyStream keys) {
            // Each bloc gets its own copy of the shared set, because the key stream belongs to one
            // screen; the captured base stays unchanged for the next bloc.
            auto deps = base;
            deps.listenKeys = std::move(keys);
            return std::make_unique<grocery::GrocceryBloc>(std::move(deps), std::move(session));
        };
        return grocery::createGrocerySaleModule(std::move(services));
    };
}

}  // namespace tovix::app
