/*
 * Builds the catalogue page from what the dependency container holds at the moment its route is
 * opened. The bundle for a product's details is put together first, and the page takes its
 * repository, storage, product editor and price-tag opener from that bundle, so page and details
 * work on the same objects. The page then adds its own extras: the label-scale upload, the
 * spreadsheet export and the sync-status filter carried by the route's argument.
 */
#include "features/shared/gcc_workarounds.h"

#include "app/route/catalog_pages.h"

#include "app/di/injection.h"
#include "app/di/product_editor_registrations.h"
#include "app/route/app_router.h"
#include "app/route/equipment_pages.h"
#include "app/route/arguments/catalog_page_argument.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/device_info_service.h"
#include "core/utils/files/save_file_dialog.h"
#include "core/utils/files/xlsx_file_saver.h"
#include "features/catalog/data/repositories/catalog_repository_impl.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

namespace tovix::app {

namespace {

// Asks for the registration before fetching, so an absent service becomes null and the caller
// decides whether it can do without it.
template <class T>
std::shared_ptr<T> catalogOptional(di::Container& c) {
    return c.isRegistered<T>() ? c.get<T>() : nullptr;
}


}  // namespace

catalog::ProductDetailsFlowServices productDetailsFlowOf(di::Container& c) {
    catalog::ProductDetailsFlowServices flow;
    if (!c.isRegistered<TovixSqliteDatabase>() || !c.isRegistered<LocalStorage>()) return flow;
    // Database and storage are known to be registered by now; the outbound snapshots may still be
    // null here.
    catalog::CatalogStores stores{c.get<TovixSqliteDatabase>(), c.get<LocalStorage>(), catalogOptional<OutboundStatusSnapshots>(c)};
    flow.repository = catalog::CatalogRepositoryImpl::create(stores);
    flow.storage = stores.storage;
    flow.openEditProduct = editProductFlowOf(c);
    flow.openPriceTags = priceTagPrintOpenerOf(c);
    return flow;
}

namespace {

QWidget* catalogRoutePage(AppRouter&, const std::any& extra) {
    auto& c = getIt();
    catalog::ProductDetailsFlowServices details = productDetailsFlowOf(c);
    if (!details.canOpen()) return nullptr;
    catalog::CatalogPage::Services services;
    services.repository = details.repository;
    services.storage = details.storage;
    services.openEditProduct = details.openEditProduct;
    services.openPriceTags = details.openPriceTags;
    // The label-scale upload keeps its values in the credential store.
    services.scales = c.isRegistered<SecureStorageService>() ? catalogOptional<scales::ShtrihScalesRepository>(c) : nullptr;
    // A registered save dialog wins; otherwise the Qt one is created.
    services.xlsx = std::make_shared<catalog::GenerateXlsxForCatalogTable>(
        std::make_shared<XlsxFileSaver>(catalogOptional<SaveFileDialog>(c) ? c.get<SaveFileDialog>() : std::make_shared<QtSaveFileDialog>()));
    // The pointer form of any_cast gives null for an empty or differently typed extra, so a route
    // opened without an argument leaves the filter at its default instead of throwing.
    if (const auto* argument = std::any_cast<CatalogPageArgument>(&extra)) services.syncStatuses = argument->syncStatuses;
    return new catalog::CatalogPage(std::move(services));
}

}  // namespace

void installCatalogPages() { AppRouter::setPageBuilder(routes::catalog, &catalogRoutePage); }

}  // namespace tovix::app
