/*
 * Connects the printer settings to local storage, the system's printers and the receipt renderer.
 * Preferences are read afresh from storage on request, and a save is written, read back and
 * compared, with a mismatch raised as an exception. Stored printer URLs are matched against the
 * installed printers before the screens see them. The demo receipt's preview and its test print
 * start from the same sample order, rendered to bytes in one case and sent to a printer service in
 * the other. Price tags take a separate path that resolves a printer, lays out the document and
 * submits it.
 */
#include "features/printer_settings/printer_settings_repository.h"

#include "core/local_source/local_storage.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/system_printer.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"
#include "shared/presentation/receipt/app_files.h"

namespace tovix::printing {

namespace {

// Returns the URL of the printer that selectSystemPrinter picks, which need not equal the stored
// one, or none when it picks no printer.
std::optional<QString> resolvedUrl(const QList<SystemPrinter>& printers, const std::optional<QString>& stored) {
    const auto chosen = selectSystemPrinter(printers, stored);
    return chosen ? std::optional<QString>(chosen->url) : std::nullopt;
}

// Turns a failed read-back into an exception, which is how the callers of a save learn that the
// value did not persist.
void requireSaved(bool same, const char* message) {
    if (!same) throw PrinterSettingsSaveError(message);
}

}  // namespace

PrinterDeviceLocalSource::PrinterDeviceLocalSource(std::shared_ptr<SystemPrinting> printing, Widths widths)
    : printing_(std::move(printing)), widths_(std::move(widths)) {}

PrinterDevicesEntity PrinterDeviceLocalSource::getDevices(const std::optional<QString>& receiptUrl,
                                                          const std::optional<QString>& priceTagUrl) const {
    // The system is asked once, so the list and both resolved URLs come from the same set of
    // printers and cannot disagree if one is added or removed meanwhile.
    const QList<SystemPrinter> system = printing_->printers();
    PrinterDevicesEntity out;
    out.printers.reserve(system.size());
    for (const auto& p : system) out.printers.push_back({p.url, p.name, p.isDefault});
    out.receiptPrinterUrl = resolvedUrl(system, receiptUrl);
    out.priceTagPrinterUrl = resolvedUrl(system, priceTagUrl);
    return out;
}

QList<int> PrinterDeviceLocalSource::receiptWidthsMm(const QString& url) const {
    // An empty std::function tests false, which selects the system lookup. A supplied function
    // replaces that lookup entirely, even when it returns no widths.
    return widths_ ? widths_(url) : PrinterCapabilitiesService().getReceiptPaperWidthsMm(url);
}

DemoReceiptLocalSource::DemoReceiptLocalSource(std::shared_ptr<AppFiles> files, std::shared_ptr<PrinterServiceResolver> printers,
                                               std::shared_ptr<LocalStorage> storage, std::shared_ptr<ReceiptDataSource> source)
    : files_(std::move(files)), printers_(std::move(printers)), storage_(std::move(storage)), source_(std::move(source)) {}

// Needs no storage or services, so the sample can be built from the arguments alone. A missing
// shop or cashier simply leaves those fields unset.
OrderEntity DemoReceiptLocalSource::demoReceipt(const std::optional<QString>& shopId, const std::optional<ShopEntity>& shop,
                                                const std::optional<UserEntity>& cashier) {
    OrderEntity order;
    order.orderNumber = QStringLiteral("DEMO-001");
    order.orderType = QStringLiteral("SALE");
    // The shop's wall clock, as a sale made here stores it.
    order.displaySoldAt = ShopClock::now().toString(kLocalDateTimePattern);
    order.createdOffline = false;
    order.localRevision = 0;
    OrderDetailEntity detail;
    detail.shopId = shopId;
    detail.shop = shop;
    if (cashier) {
        detail.userId = cashier->id;
        detail.user = cashier;
    }
    // Must agree with the lines below: 15000 x 1 + 10000 x 3 = 45000. The payment further down is
    // the same amount, so the sale is paid in full; change the three together.
    detail.totalPrice = 45000;
    QList<OrderItemEntity> lines;
    // Each tuple holds the name, unit price and quantity of one line.
    for (const auto& [name, price, quantity] : {std::tuple{"TOVIX DEMO 1", 15000.0, 1.0}, std::tuple{"TOVIX DEMO 2", 10000.0, 3.0}}) {
        OrderItemEntity line;
        ProductEntity product;
        product.name = QString::fromLatin1(name);
        line.product = product;
        line.price = price;
        line.discountPercent = 0;
        line.measurementValue = quantity;
        lines.push_back(line);
    }
    detail.orderItems = lines;
    OrderPaymentEntity payment;
    CompanyPaymentTypeEntity type;
    type.name = QStringLiteral("DEMO");
    payment.companyPaymentType = type;
    payment.paidAmount = 45000;
    detail.orderPayments = QList<OrderPaymentEntity>{payment};
    order.orderDetail = detail;
    return order;
}

// Collects what the sample needs. The shop id comes from storage even without a data source, while
// the shop's details and the cashier require one.
QCoro::Task<std::shared_ptr<const OrderEntity>> DemoReceiptLocalSource::demoOrder() {
    const std::optional<QString> shopId = storage_->currentShopId();
    std::optional<ShopEntity> shop;
    std::optional<UserEntity> cashier;
    if (source_) {
        auto readingShop = source_->shop(shopId);
        shop = co_await std::move(readingShop);
        const QString userId = storage_->userId();
        // An empty user id means there is nobody to look up, so the receipt is built without a
        // cashier.
        if (!userId.isEmpty()) {
            auto readingUser = source_->user(userId);
            const std::optional<ReceiptDataSource::User> user = co_await std::move(readingUser);
            if (user) {
                UserEntity u;
                u.id = userId;
                u.firstName = user->firstName;
                u.lastName = user->lastName;
                // Either name may be absent. The space is always inserted and then trimmed, so a
                // first name "Ann" with no last name gives "Ann", and two absent names give an
                // empty string.
                u.name = (user->firstName.value_or(QString()) + QLatin1Char(' ') + user->lastName.value_or(QString())).trimmed();
                cashier = u;
            }
        }
    }
    co_return std::make_shared<const OrderEntity>(demoReceipt(shopId, shop, cashier));
}

// The width comes from the caller, so a preview can be rendered for a width other than the stored
// one.
QCoro::Task<std::optional<QByteArray>> DemoReceiptLocalSource::render(int widthMm) {
    auto making = demoOrder();
    auto order = co_await std::move(making);
    auto building = files_->orderReceipt(widthMm, order, std::nullopt);
    co_return co_await std::move(building);
}

// The order is built again here instead of being reused from a preview, so it carries the current
// time, shop and cashier.
QCoro::Task<bool> DemoReceiptLocalSource::submit(int widthMm, std::optional<QString> printerUrl) {
    auto making = demoOrder();
    auto order = co_await std::move(making);
    auto printing = printers_->resolve()->printOrderReceipt(order, widthMm, std::move(printerUrl), std::nullopt);
    co_return co_await std::move(printing);
}

PrinterSettingsRepositoryImpl::PrinterSettingsRepositoryImpl(std::shared_ptr<LocalStorage> storage,
                                                             std::shared_ptr<PrinterDeviceLocalSource> devices,
                                                             std::shared_ptr<DemoReceiptLocalSource> demo)
    : storage_(std::move(storage)), devices_(std::move(devices)), demo_(std::move(demo)) {}

// An unset printer becomes an empty string here; printDemoReceipt turns that back into "none". The
// width and the flag saying whether one was stored are read separately, so a width is present even
// if nobody chose it.
PrintingPreferencesEntity PrinterSettingsRepositoryImpl::read() const {
    PrintingPreferencesEntity p;
    p.receiptPrinterUrl = storage_->printer().value_or(QString());
    p.priceTagPrinterUrl = storage_->priceTagPrinter().value_or(QString());
    p.paperSizeMm = storage_->paperSize();
    p.hasExplicitPaperSize = storage_->hasPaperSize();
    p.receiptPrintMode = receiptPrintModeFromName(storage_->receiptPrintMode());
    return p;
}

// Nothing is awaited, so the read has finished by the time the caller receives the task.
QCoro::Task<PrintingPreferencesEntity> PrinterSettingsRepositoryImpl::getPreferences() {
    PrintingPreferencesEntity p = read();
    co_return p;
}

QCoro::Task<PrinterDevicesEntity> PrinterSettingsRepositoryImpl::getDevices() {
    // The device source must have been supplied to the constructor; it is used here without a null
    // check.
    PrinterDevicesEntity devices = devices_->getDevices(storage_->printer(), storage_->priceTagPrinter());
    co_return devices;
}

// The write is awaited before the value is read back, since an earlier read could still return the
// old printer. On a mismatch the exception passes through the task to whoever awaits it.
QCoro::Task<void> PrinterSettingsRepositoryImpl::saveReceiptPrinter(QString url) {
    auto writing = storage_->setPrinter(url);
    co_await std::move(writing);
    requireSaved(storage_->printer() == url, "Failed to persist the receipt printer");
}

QCoro::Task<void> PrinterSettingsRepositoryImpl::savePriceTagPrinter(QString url) {
    auto writing = storage_->setPriceTagPrinter(url);
    co_await std::move(writing);
    requireSaved(storage_->priceTagPrinter() == url, "Failed to persist the price tag printer");
}

QCoro::Task<void> PrinterSettingsRepositoryImpl::savePaperSize(int widthMm) {
    auto writing = storage_->setPaperSize(widthMm);
    co_await std::move(writing);
    // Compares the width as later readers will get it, so a value that storage replaced or did not
    // keep counts as a failed save.
    requireSaved(storage_->paperSize() == widthMm, "Failed to persist the paper size");
}

QCoro::Task<void> PrinterSettingsRepositoryImpl::saveReceiptPrintMode(ReceiptPrintMode mode) {
    // The mode is stored by name, and read() converts that name back. The read-back therefore
    // compares names, not enum values.
    const QString name = receiptPrintModeName(mode);
    auto writing = storage_->store().put(QStringLiteral("receiptPrintMode"), name);
    co_await std::move(writing);
    requireSaved(storage_->receiptPrintMode() == name, "Failed to persist the receipt print mode");
}

QCoro::Task<QList<int>> PrinterSettingsRepositoryImpl::getReceiptPaperWidthsMm(QString url) {
    QList<int> widths = devices_->receiptWidthsMm(url);
    co_return widths;
}

QCoro::Task<std::optional<QByteArray>> PrinterSettingsRepositoryImpl::buildDemoReceipt(int widthMm) {
    auto rendering = demo_->render(widthMm);
    co_return co_await std::move(rendering);
}

// Preferences are read at the moment of printing, so the job uses what is stored and not a choice
// whose save failed. An empty URL is passed on as no printer rather than as an empty name.
QCoro::Task<bool> PrinterSettingsRepositoryImpl::printDemoReceipt() {
    const PrintingPreferencesEntity p = read();
    auto submitting = demo_->submit(p.paperSizeMm, p.receiptPrinterUrl.isEmpty() ? std::nullopt : std::optional<QString>(p.receiptPrinterUrl));
    co_return co_await std::move(submitting);
}

PriceTagPrinter::PriceTagPrinter(std::shared_ptr<SystemPrinting> printing, UrlSource url) : printing_(std::move(printing)), url_(std::move(url)) {}

QCoro::Task<bool> PriceTagPrinter::hasPrinters() {
    const bool any = !printing_->printers().isEmpty();
    co_return any;
}

// A printer is resolved before the layout runs, so without one no document is rendered.
QCoro::Task<bool> PriceTagPrinter::printPdf(ReceiptPageFormat format, Layout layout) {
    std::optional<QString> stored;
    // With no URL source, the stored URL stays unset and selectSystemPrinter chooses without a
    // preference.
    if (url_) {
        auto reading = url_();
        stored = co_await std::move(reading);
    }
    const auto printer = selectSystemPrinter(printing_->printers(), stored);
    if (!printer) co_return false;
    // The printer takes the label's own page.
    const QByteArray document = layout(format);
    co_return printing_->printPdf(*printer, kJobName, document, format);
}

}  // namespace tovix::printing
