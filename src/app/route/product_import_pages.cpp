/*
 * Builds the product import list and the page of a single import draft, both over a repository
 * that joins the local database with the outbound queue. Opening either page needs the catalogue
 * right, and the same check goes into the repository as a function, so it can be asked again
 * later. The list pushes a draft together with a callback; the draft pops itself and reports
 * through that callback whether it was accepted. A draft opened without a callback returns by
 * going to the list's route instead.
 */
#include "app/route/product_import_pages.h"

#include "app/di/injection.h"
#include "app/di/product_editor_registrations.h"
#include "app/di/sale_bloc_factory.h"
#include "app/route/app_router.h"
#include "app/route/equipment_pages.h"
#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/services/feature_flags.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/utils/files/save_file_dialog.h"
#include "core/utils/files/xlsx_file_saver.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/main_page.h"
#include "features/product_import/data/repositories/product_import_repository_impl.h"
#include "features/product_import/presentation/pages/product_import_draft_page.h"
#include "features/product_import/presentation/pages/product_import_page.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

#include <QPointer>

namespace tovix::app {

namespace {

using namespace product_import;  // NOLINT: this file builds alone (see src/CMakeLists.txt)

const QString kCatalogOperations = QStringLiteral("catalog-operations");

// Returns a check that finds the main page's state anew on each call, so rights changed while a
// page is open count. It answers no when the router, the main page or its bloc is missing.
std::function<bool(const QString&)> permissionsOf(AppRouter& router) {
    QPointer<AppRouter> navigator(&router);
    return [navigator](const QString& slug) {
        auto* main = navigator ? qobject_cast<main_page::MainPage*>(navigator->shell()) : nullptr;
        return main && main->bloc() && main->bloc()->state().permissions.isActive(slug);
    };
}

}  // namespace

std::shared_ptr<product_import::ProductImportRepository> productImportRepositoryOf(di::Container& c, std::function<bool()> mayOperate) {
    auto db = optionalOf<TovixSqliteDatabase>(c);
    auto storage = optionalOf<LocalStorage>(c);
    auto products = optionalOf<ProductDao>(c);
    auto suppliers = optionalOf<SupplierDao>(c);
    auto factory = optionalOf<OutboundIntentFactory>(c);
    auto session = optionalOf<OutboundSessionValues>(c);
    // One missing store or service means no repository, and both pages then build nothing.
    if (!db || !storage || !products || !suppliers || !factory || !session) return nullptr;
    product_import::ProductImportStores stores;
    // This raw pointer owns nothing. The shop and user pointers below share ownership of the
    // database, so the database lives as long as the stores hold them.
    stores.db = db.get();
    stores.imports = std::make_shared<ProductImportDao>(*db);
    stores.hiddenColumns = std::make_shared<ProductImportHiddenColumnDao>(*db);
    stores.products = products;
    // Points at the DAO inside the database object while sharing ownership of the database; no
    // separate DAO is created or deleted.
    stores.shops = std::shared_ptr<ShopDao>(db, &db->shopDao());
    stores.suppliers = suppliers;
    stores.users = std::shared_ptr<UserDao>(db, &db->userDao());
    stores.storage = storage;
    // The session values are copied now, so the closure keeps those of the moment the repository
    // was built. A later change in the container does not reach it.
    OutboundSessionValues values = *session;
    // Runs on the database session its caller passes in and opens none itself, so the queue entry
    // is written through the same session as the caller's other statements.
    stores.queueAcceptance = [factory, values](sql::Session& s, const QString& id) {
        OutboundIntentService::productImportAccepted(s, *factory, values, id);
    };
    stores.mayAccept = std::move(mayOperate);
    return std::make_shared<product_import::ProductImportRepositoryImpl>(stores);
}

namespace {

QWidget* listPage(AppRouter& router, const std::any&) {
    auto& c = getIt();
    auto can = permissionsOf(router);
    // Checked before anything is built. The lambda on the next line hands the same check to the
    // repository, which can then ask it after the page was opened.
    if (!can(kCatalogOperations)) return nullptr;
    auto repository = productImportRepositoryOf(c, [can] { return can(kCatalogOperations); });
    auto storage = optionalOf<LocalStorage>(c);
    if (!repository || !storage) return nullptr;
    ProductImportPage::Services services;
    services.repository = repository;
    services.currency = [storage] { return storage->retailCurrency(); };
    services.statuses = optionalOf<OutboundStatusSnapshots>(c);
    QPointer<AppRouter> navigator(&router);
    // Pushed over the list rather than replacing it, because the draft pops itself when it closes.
    // The callback travels in the argument and is called from the draft's leave function.
    services.openDocument = [navigator](ProductImportEntity document, std::function<void(bool)> onClosed) {
        if (navigator) navigator->push(routes::productImportDraft, ProductImportDraftArgument{std::move(document), std::move(onClosed)});
    };
    return new ProductImportPage(std::move(services));
}

// Works out what the draft page may do about a barcode it has no product for. Linking needs the
// edit right, multiple barcodes switched on and a connection, where a connection value never
// stored counts as online. Offering needs the quick-create flag, GS1 and at least one of the two
// rights. With the create right alone and flag and GS1 on, the result is create yes, link no,
// offer yes; without a flags service offering is off, though mayCreate stays as it was.
ProductImportCardAccess cardAccessOf(const std::function<bool(const QString&)>& can, const std::shared_ptr<LocalStorage>& storage,
                                     const std::shared_ptr<CompanyFeatureFlags>& flags) {
    ProductImportCardAccess access;
    access.mayCreate = can(QStringLiteral("product-create"));
    access.mayLink = can(QStringLiteral("product-edit")) && storage->multipleBarcodesEnabled() &&
                     storage->store().getBool(QStringLiteral("internetConnection")).value_or(true);
    access.mayOffer = flags && flags->isSalesQuickCreateProductEnabled() && storage->gs1Enabled() && (access.mayCreate || access.mayLink);
    return access;
}

QWidget* draftPage(AppRouter& router, const std::any& extra) {
    ProductImportDraftArgument argument;
    // The extra must hold either the full argument or a bare import document. The second form
    // leaves onClosed empty, which decides how the page is left further down.
    if (const auto* full = std::any_cast<ProductImportDraftArgument>(&extra)) argument = *full;
    else argument.document = std::any_cast<ProductImportEntity>(extra);
    auto& c = getIt();
    auto can = permissionsOf(router);
    if (!can(kCatalogOperations)) return nullptr;
    auto repository = productImportRepositoryOf(c, [can] { return can(kCatalogOperations); });
    auto storage = optionalOf<LocalStorage>(c);
    if (!repository || !storage) return nullptr;
    std::shared_ptr<SaveFileDialog> dialog = optionalOf<SaveFileDialog>(c);
    if (!dialog) dialog = std::make_shared<QtSaveFileDialog>();
    // The exporter gets the currency as it is now, while the page's own currency function below
    // reads it on each call.
    auto exporter = std::make_shared<ProductImportXlsxExporter>(storage->retailCurrency(), std::make_shared<XlsxFileSaver>(dialog));
    ProductImportDraftPage::Services services;
    const auto document = argument.document;
    // Each call makes a new bloc from the document as it was passed to the route; the exporter and
    // the repository are shared between them.
    services.createBloc = [document, exporter, repository] { return std::make_unique<ProductImportDraftBloc>(document, exporter, repository); };
    services.currency = [storage] { return storage->retailCurrency(); };
    services.precision = [storage] { return int(storage->retailPrecision()); };
    auto flags = optionalOf<CompanyFeatureFlags>(c);
    // Computed on each call, so a right, a setting or the connection changing while the draft is
    // open is taken into account. The flags may be null, which cardAccessOf handles.
    services.cardAccess = [can, storage, flags] { return cardAccessOf(can, storage, flags); };
    // An empty flow leaves offerCard unset, so the page has nothing to call for an unknown
    // barcode.
    if (auto flow = unknownBarcodeFlowOf(c, {})) {
        services.offerCard = [flow](QWidget* context, QString barcode, ProductImportCardAccess access, QString shopId,
                                    std::function<void(QString)> onProduct) {
            new_sale::UnknownBarcodeRequest request;
            request.barcode = std::move(barcode);
            request.mayCreate = access.mayCreate;
            request.mayAttach = access.mayLink;
            request.shopId = std::move(shopId);
            // Only the product's id goes back to the draft, as an empty string when it has none;
            // the second value the flow reports is ignored here.
            request.onProduct = [onProduct](sale::SaleProductEntity product, std::optional<QStringList>) {
                onProduct(product.id.value_or(QString()));
            };
            flow(context, std::move(request));
        };
    }
    // A dialog registered in the container replaces the usual price-tag opener.
    if (auto tags = optionalOf<ProductImportPriceTagDialog>(c)) services.showPriceTags = *tags;
    else services.showPriceTags = priceTagPrintOpenerOf(c);
    QPointer<AppRouter> navigator(&router);
    auto onClosed = argument.onClosed;
    // The router is held weakly and nothing happens once it is gone. With a callback the draft is
    // popped first and the callback is told the outcome afterwards, so showing a success message
    // is left to the opener.
    services.leave = [navigator, onClosed](bool accepted) {
        if (!navigator) return;
        if (onClosed) {
            navigator->pop();
            onClosed(accepted);
            return;
        }
        // Reached by its route alone: the list takes its place.
        if (accepted) {
            // Shown before the route changes, on the page that is current at that moment; leaving
            // without acceptance shows nothing.
            if (auto* page = navigator->currentPage()) AppFlashBar::show(page, tr(QStringLiteral("PRODUCT_IMPORT_ACCEPT_SUCCESS")), FlashBarType::success);
        }
        navigator->go(routes::productImport);
    };
    return new ProductImportDraftPage(std::move(services));
}

}  // namespace

// Only records the two builder functions; the container and the rights are first read when a route
// is opened.
void installProductImportPages() {
    AppRouter::setPageBuilder(routes::productImport, &listPage);
    AppRouter::setPageBuilder(routes::productImportDraft, &draftPage);
}

}  // namespace tovix::app
