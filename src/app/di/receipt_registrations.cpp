#include "app/di/receipt_registrations.h"

#include <QDir>
#include <QStandardPaths>

#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/utils/printer/file_printing.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/receipt_logo_loader.h"
#include "features/main_page/main_repository.h"
#include "features/printer_settings/printer_settings_repository.h"
#include "features/sale/data/repositories/sale_reference_repository_impl.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/presentation/receipt/app_files.h"
#include "shared/presentation/receipt/pdf_printer_service.h"

namespace tovix::app {

using di::Container;

namespace {

// The stored order becomes the entity through their shared JSON form: both name their fields
// alike, and the entity keeps what the receipt shows.
std::optional<OrderEntity> orderEntityOf(const OrderSnapshot& snapshot) {
    try {
        return fromJson<OrderEntity>(toJson(snapshot));
    } catch (...) {
        Log::e(QStringLiteral("Receipt: the stored order could not be read"), LogError(std::current_exception()));
        return std::nullopt;
    }
}

class StoreReceiptDataSource final : public ReceiptDataSource {
public:
    StoreReceiptDataSource(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<OrderDao> orders, std::shared_ptr<LocalStorage> storage)
        : db_(std::move(db)), orders_(std::move(orders)), storage_(std::move(storage)) {}

    QCoro::Task<std::optional<OrderEntity>> order(QString id) override {
        auto reading = orders_->get(id);
        const std::optional<OrderSnapshot> stored = co_await std::move(reading);
        if (!stored) co_return std::nullopt;
        // One order converts well within a frame.
        co_return orderEntityOf(*stored);
    }
    QCoro::Task<std::optional<ShopEntity>> shop(std::optional<QString> id) override {
        auto reading = db_->shopDao().get(id);
        const std::optional<ShopSnapshot> stored = co_await std::move(reading);
        if (!stored) co_return std::nullopt;
        co_return main_page::shopEntityOf(*stored);
    }
    QCoro::Task<std::optional<ChequeEntity>> cheque(std::optional<QString> id) override {
        auto reading = db_->chequeDao().get(id);
        const std::optional<ChequeSnapshot> stored = co_await std::move(reading);
        if (!stored) co_return std::nullopt;
        co_return sale::dbChequeToEntity(*stored);
    }
    QCoro::Task<std::optional<User>> user(QString id) override {
        auto reading = db_->userDao().find(id);
        const std::optional<UserSnapshot> stored = co_await std::move(reading);
        if (!stored) co_return std::nullopt;
        co_return User{stored->firstName, stored->lastName};
    }
    QCoro::Task<bool> fiscalDataMissing(QString orderId) override {
        auto reading = db_->run([orderId](sql::Session& s) { return FiscalRefundDao::withoutFiscalAnswer(s, {orderId}).contains(orderId); });
        co_return co_await std::move(reading);
    }
    QString retailCurrency() override { return storage_->retailCurrency(); }
    QString userId() override { return storage_->userId(); }

private:
    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<OrderDao> orders_;
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace

QString filePrinterFolder() {
    const QString configured = qEnvironmentVariable("TOVIX_FILE_PRINTER_DIR");
    if (!configured.isEmpty()) return configured;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("printed"));
}

std::shared_ptr<SystemPrinting> systemPrintingOf(std::shared_ptr<LocalStorage> storage) {
    // The folder printer shows in the development environment, or wherever its folder is named.
    const bool named = !qEnvironmentVariable("TOVIX_FILE_PRINTER_DIR").isEmpty();
    return std::make_shared<CombinedSystemPrinting>(std::make_shared<QtSystemPrinting>(), std::make_shared<FilePrinting>(filePrinterFolder()),
                                                    [storage, named] { return named || (storage && storage->serverType() == QLatin1String("DEV")); });
}

void registerReceipts(Container& c) {
    c.lazy<ReceiptDataSource>([](Container& c) {
        return std::make_shared<StoreReceiptDataSource>(c.get<TovixSqliteDatabase>(), c.get<OrderDao>(), c.get<LocalStorage>());
    });
    c.lazy<AppFiles>([](Container& c) { return std::make_shared<AppFiles>(c.get<ReceiptDataSource>(), c.get<ReceiptLogoLoader>()); });
    c.lazy<SystemPrinting>([](Container& c) { return systemPrintingOf(c.get<LocalStorage>()); });
    c.lazy<PdfPrinterService>([](Container& c) { return std::make_shared<PdfPrinterService>(c.get<AppFiles>(), c.get<SystemPrinting>()); });
    c.lazy<PrinterServiceResolver>([](Container& c) { return std::make_shared<PrinterServiceResolver>(c.get<PdfPrinterService>()); });
    c.lazy<printing::PrinterSettingsStore>([](Container& c) {
        auto storage = c.get<LocalStorage>();
        return std::make_shared<printing::PrinterSettingsRepositoryImpl>(
            storage, std::make_shared<printing::PrinterDeviceLocalSource>(c.get<SystemPrinting>()),
            std::make_shared<printing::DemoReceiptLocalSource>(c.get<AppFiles>(), c.get<PrinterServiceResolver>(), storage,
                                                               c.get<ReceiptDataSource>()));
    });
    c.lazy<printing::PrinterSettingsRepository>([](Container& c) -> std::shared_ptr<printing::PrinterSettingsRepository> {
        return c.get<printing::PrinterSettingsStore>();
    });
}

}  // namespace tovix::app
