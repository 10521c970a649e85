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
#include "core/local_source/secure_storage.h"
#include "core/services/device_info_service.h"
#include "core/utils/files/save_file_dialog.h"
#include "core/utils/files/xlsx_file_saver.h"
#include "features/catalog/data/repositories/catalog_repository_impl.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

namespace tovix::app {

namespace {

// The stored hash and count of the last label-scale upload.
class SecureScalesSnapshotStore final : public catalog::ShtrihScalesRepository {
public:
    explicit SecureScalesSnapshotStore(std::shared_ptr<SecureStorage> secure) : secure_(std::move(secure)) {}
    QCoro::Task<std::optional<QString>> getSnapshot() override {
        if (!secure_) co_return std::nullopt;
        auto reading = secure_->read(QStringLiteral("scales_snapshot"));
        co_return co_await std::move(reading);
    }
    QCoro::Task<std::optional<qint64>> getCount() override {
        if (!secure_) co_return std::nullopt;
        auto reading = secure_->read(QStringLiteral("scales_count"));
        const std::optional<QString> text = co_await std::move(reading);
        if (!text) co_return std::nullopt;
        bool ok = false;
        const qint64 count = text->toLongLong(&ok);
        if (!ok) co_return std::nullopt;
        co_return count;
    }

private:
    std::shared_ptr<SecureStorage> secure_;
};

template <class T>
std::shared_ptr<T> catalogOptional(di::Container& c) {
    return c.isRegistered<T>() ? c.get<T>() : nullptr;
}

QWidget* catalogRoutePage(AppRouter&, const std::any& extra) {
    auto& c = getIt();
    if (!c.isRegistered<TovixSqliteDatabase>() || !c.isRegistered<LocalStorage>()) return nullptr;
    catalog::CatalogStores stores{c.get<TovixSqliteDatabase>(), c.get<LocalStorage>(), catalogOptional<OutboundStatusSnapshots>(c)};
    catalog::CatalogPage::Services services;
    services.repository = catalog::CatalogRepositoryImpl::create(stores);
    services.storage = stores.storage;
    services.openEditProduct = editProductFlowOf(c);
    services.openPriceTags = priceTagPrintOpenerOf(c);
    auto secure = catalogOptional<SecureStorageService>(c);
    services.scales = std::make_shared<SecureScalesSnapshotStore>(secure ? secure->storage() : nullptr);
    services.xlsx = std::make_shared<catalog::GenerateXlsxForCatalogTable>(
        std::make_shared<XlsxFileSaver>(catalogOptional<SaveFileDialog>(c) ? c.get<SaveFileDialog>() : std::make_shared<QtSaveFileDialog>()));
    if (const auto* argument = std::any_cast<CatalogPageArgument>(&extra)) {
        for (CatalogSyncStatus s : argument->syncStatuses) services.syncStatuses << catalog::CatalogSyncStatus(int(s));
    }
    return new catalog::CatalogPage(std::move(services));
}

}  // namespace

void installCatalogPages() { AppRouter::setPageBuilder(routes::catalog, &catalogRoutePage); }

}  // namespace tovix::app
