#pragma once

// What the print decision needs of printing: the printing preferences, the receipt printer
// service and the process-wide guard that runs one print job at a time. The receipt PDF and
// the system printer live behind ReceiptPrinterService.

#include <QCoroTask>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace tovix {
struct OrderEntity;
}

namespace tovix::printing {

enum class ReceiptPrintMode { always, never, ask };
// The stored name; nothing or an unknown name reads as always.
ReceiptPrintMode receiptPrintModeFromName(const std::optional<QString>& name);
QString receiptPrintModeName(ReceiptPrintMode mode);

struct PrintingPreferencesEntity {
    QString receiptPrinterUrl;
    QString priceTagPrinterUrl;
    int paperSizeMm = 80;
    bool hasExplicitPaperSize = false;
    ReceiptPrintMode receiptPrintMode = ReceiptPrintMode::always;
};

class PrinterSettingsRepository {
public:
    virtual ~PrinterSettingsRepository() = default;
    virtual QCoro::Task<PrintingPreferencesEntity> getPreferences() = 0;
};

class ReceiptPrinterService {
public:
    virtual ~ReceiptPrinterService() = default;
    // Builds the receipt of the order (or of the order id) at the paper width and prints it on
    // the printer named by the URL; false when nothing was printed.
    virtual QCoro::Task<bool> printOrderReceipt(std::shared_ptr<const OrderEntity> order, int paperWidthMm,
                                                QString printerUrl, std::optional<QString> orderId) = 0;
};

class PrinterServiceResolver {
public:
    virtual ~PrinterServiceResolver() = default;
    virtual std::shared_ptr<ReceiptPrinterService> resolve() = 0;
};

// One job at a time for the whole process, in request order; a key already queued or running
// is answered with nothing at once.
class PrintJobGuard {
public:
    using Job = std::function<QCoro::Task<bool>()>;
    QCoro::Task<std::optional<bool>> run(QString key, Job job);
    bool isBusy(const QString& key) const { return keys_.count(key) > 0; }

private:
    struct Waiter;
    std::set<QString> keys_;
    std::shared_ptr<void> tail_;  // the completion of the last started job
};

}  // namespace tovix::printing
