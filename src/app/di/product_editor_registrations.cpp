#include "app/di/product_editor_registrations.h"

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity_service.h"
#include "features/create_product/data/repositories/product_repository_impl.h"
#include "features/create_product/presentation/pages/edit_product_page.h"
#include "features/create_product/presentation/unknown_barcode_flow.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "tovix_client/files/files_api_client.h"
#include "tovix_client/products/products_api_client.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace tovix::app {

void registerProductEditor(di::Container& c) {
    c.lazy<create_product::ProductRepository>([](di::Container& c) {
        create_product::ProductRepositoryDeps deps;
        deps.products = c.get<api::products::ProductsApiClient>();
        deps.files = c.get<api::files::FilesApiClient>();
        deps.db = c.get<TovixSqliteDatabase>();
        deps.intents = std::make_shared<create_product::OutboundProductIntentGateway>(c.get<OutboundIntentService>());
        deps.storage = c.get<LocalStorage>();
        auto connectivity = c.get<ConnectivityService>();
        deps.connectivityChanges = [connectivity](std::function<void(bool)> fn) { return connectivity->onChange(std::move(fn)); };
        if (c.isRegistered<create_product::VevizaProductDao>()) deps.veviza = c.get<create_product::VevizaProductDao>();
        return std::make_shared<create_product::ProductRepositoryImpl>(std::move(deps));
    });
    if (!c.isRegistered<create_product::ProductPhotoPicker>()) {
        c.lazy<create_product::ProductPhotoPicker>([](di::Container&) { return std::make_shared<create_product::FileDialogPhotoPicker>(); });
    }
}

namespace {

template <class T>
std::shared_ptr<T> editorOptional(di::Container& c) {
    return c.isRegistered<T>() ? c.get<T>() : nullptr;
}

// The window the catalogue's details sheet belongs to; the sheet steps aside while the page is up.
QCoro::Task<std::optional<QString>> openEditOver(std::shared_ptr<create_product::ProductRepository> repository, std::shared_ptr<LocalStorage> storage,
                                                 QString productId) {
    QPointer<QWidget> details = QApplication::activeModalWidget();
    QWidget* window = details && details->parentWidget() ? details->parentWidget()->window() : QApplication::activeWindow();
    if (details) details->hide();
    auto editing = create_product::showEditProductFlow(window, productId, repository, storage);
    const auto outcome = co_await std::move(editing);
    if (details && !outcome) details->show();
    if (!outcome) co_return std::nullopt;
    co_return toText(*outcome);
}

}  // namespace

std::function<void(QWidget*, new_sale::UnknownBarcodeRequest)> unknownBarcodeFlowOf(
    di::Container& c, std::function<QCoro::Task<std::optional<QStringList>>(QWidget*, sale::SaleProductEntity)> scanMarkingCodes) {
    create_product::UnknownBarcodeFlowServices services;
    services.repository = editorOptional<create_product::ProductRepository>(c);
    services.search = editorOptional<sale::SaleSearchRepository>(c);
    services.storage = editorOptional<LocalStorage>(c);
    services.photos = editorOptional<create_product::ProductPhotoPicker>(c);
    services.scanMarkingCodes = std::move(scanMarkingCodes);
    if (!services.repository || !services.search) return {};
    return [services](QWidget* context, new_sale::UnknownBarcodeRequest request) {
        create_product::showUnknownBarcodeFlow(context, request.barcode, request.mayCreate, request.mayAttach, request.shopId, request.fiscalMode,
                                               request.onProduct, services);
    };
}

std::function<QCoro::Task<std::optional<QString>>(QString)> editProductFlowOf(di::Container& c) {
    auto repository = editorOptional<create_product::ProductRepository>(c);
    auto storage = editorOptional<LocalStorage>(c);
    if (!repository) return {};
    return [repository, storage](QString productId) { return openEditOver(repository, storage, std::move(productId)); };
}

}  // namespace tovix::app
