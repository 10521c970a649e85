#pragma once

// The printing preferences as every printing path reads them, from the four printing keys of the
// settings store, and the rest the printer settings screens need: the installed printers with
// the printer each role resolves to, the saves (each read back), the receipt widths a printer
// offers, the demo receipt, and the adapter price tags print through.

#include "core/shared_ui/print/receipt_printing.h"
#include "core/utils/printer/receipt_page_format.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tovix {
class AppFiles;
class LocalStorage;
class PrinterCapabilitiesService;
class PrinterServiceResolver;
class ReceiptDataSource;
class SystemPrinting;
struct OrderEntity;
struct ShopEntity;
struct UserEntity;
}  // namespace tovix

namespace tovix::printing {

struct PrinterDeviceEntity {
    QString url;
    QString name;
    bool isDefault = false;
    bool operator==(const PrinterDeviceEntity&) const = default;
};

struct PrinterDevicesEntity {
    QList<PrinterDeviceEntity> printers;
    std::optional<QString> receiptPrinterUrl;
    std::optional<QString> priceTagPrinterUrl;
    bool operator==(const PrinterDevicesEntity&) const = default;
};

// A save whose read-back differs from what was written.
class PrinterSettingsSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PrinterSettingsStore : public PrinterSettingsRepository {
public:
    virtual QCoro::Task<PrinterDevicesEntity> getDevices() = 0;
    virtual QCoro::Task<void> saveReceiptPrinter(QString url) = 0;
    virtual QCoro::Task<void> savePriceTagPrinter(QString url) = 0;
    virtual QCoro::Task<void> savePaperSize(int widthMm) = 0;
    virtual QCoro::Task<void> saveReceiptPrintMode(ReceiptPrintMode mode) = 0;
    virtual QCoro::Task<QList<int>> getReceiptPaperWidthsMm(QString url) = 0;
    // None when the receipt layout produced nothing.
    virtual QCoro::Task<std::optional<QByteArray>> buildDemoReceipt(int widthMm) = 0;
    // The demo receipt on the stored receipt printer at the stored width.
    virtual QCoro::Task<bool> printDemoReceipt() = 0;
};

class PrinterDeviceLocalSource {
public:
    using Widths = std::function<QList<int>(const QString& url)>;
    // `widths`: the printer's receipt widths; the system's paper sizes when not set.
    explicit PrinterDeviceLocalSource(std::shared_ptr<SystemPrinting> printing, Widths widths = {});
    // The printers as the system lists them and the printer each stored URL resolves to.
    PrinterDevicesEntity getDevices(const std::optional<QString>& receiptUrl, const std::optional<QString>& priceTagUrl) const;
    QList<int> receiptWidthsMm(const QString& url) const;

private:
    std::shared_ptr<SystemPrinting> printing_;
    Widths widths_;
};

class DemoReceiptLocalSource {
public:
    // `source`: where the current shop and the signed-in cashier are read; without it the
    // receipt names neither.
    DemoReceiptLocalSource(std::shared_ptr<AppFiles> files, std::shared_ptr<PrinterServiceResolver> printers,
                           std::shared_ptr<LocalStorage> storage, std::shared_ptr<ReceiptDataSource> source = nullptr);
    virtual ~DemoReceiptLocalSource() = default;
    virtual QCoro::Task<std::optional<QByteArray>> render(int widthMm);
    virtual QCoro::Task<bool> submit(int widthMm, std::optional<QString> printerUrl);
    // The fixed two-line sale of the current shop, built anew each time; the shop and the
    // cashier fill the receipt's lines of the same names.
    static OrderEntity demoReceipt(const std::optional<QString>& shopId, const std::optional<ShopEntity>& shop = std::nullopt,
                                   const std::optional<UserEntity>& cashier = std::nullopt);

private:
    QCoro::Task<std::shared_ptr<const OrderEntity>> demoOrder();

    std::shared_ptr<AppFiles> files_;
    std::shared_ptr<PrinterServiceResolver> printers_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<ReceiptDataSource> source_;
};

class PrinterSettingsRepositoryImpl final : public PrinterSettingsStore {
public:
    // Only the preferences are read without the local sources.
    explicit PrinterSettingsRepositoryImpl(std::shared_ptr<LocalStorage> storage, std::shared_ptr<PrinterDeviceLocalSource> devices = nullptr,
                                           std::shared_ptr<DemoReceiptLocalSource> demo = nullptr);
    QCoro::Task<PrintingPreferencesEntity> getPreferences() override;
    PrintingPreferencesEntity read() const;

    QCoro::Task<PrinterDevicesEntity> getDevices() override;
    QCoro::Task<void> saveReceiptPrinter(QString url) override;
    QCoro::Task<void> savePriceTagPrinter(QString url) override;
    QCoro::Task<void> savePaperSize(int widthMm) override;
    QCoro::Task<void> saveReceiptPrintMode(ReceiptPrintMode mode) override;
    QCoro::Task<QList<int>> getReceiptPaperWidthsMm(QString url) override;
    QCoro::Task<std::optional<QByteArray>> buildDemoReceipt(int widthMm) override;
    QCoro::Task<bool> printDemoReceipt() override;

private:
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<PrinterDeviceLocalSource> devices_;
    std::shared_ptr<DemoReceiptLocalSource> demo_;
};

// The price-tag printer: the stored price-tag printer (or the one it resolves to) takes the
// document that `layout` renders for the page the job is printed on.
class PriceTagPrinter {
public:
    static inline const QString kJobName = QStringLiteral("TOVIX PRICE TAG");
    using UrlSource = std::function<QCoro::Task<std::optional<QString>>()>;
    using Layout = std::function<QByteArray(const ReceiptPageFormat&)>;

    PriceTagPrinter(std::shared_ptr<SystemPrinting> printing, UrlSource url);
    QCoro::Task<bool> hasPrinters();
    // False when no printer resolves or the system refuses the job; the layout's error reaches
    // the caller, so nothing half built is sent.
    QCoro::Task<bool> printPdf(ReceiptPageFormat format, Layout layout);

private:
    std::shared_ptr<SystemPrinting> printing_;
    UrlSource url_;
};

}  // namespace tovix::printing
