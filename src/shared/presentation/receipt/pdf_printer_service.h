#pragma once

// Receipts as PDF files sent straight to a system printer.

#include "core/utils/printer/printer_service.h"

namespace tovix {

class AppFiles;
class SystemPrinting;

class PdfPrinterService : public PrinterService {
public:
    // `printing`: the system's printers; QPrinterInfo and QPrinter when absent.
    explicit PdfPrinterService(std::shared_ptr<AppFiles> files, std::shared_ptr<SystemPrinting> printing = nullptr);

    QCoro::Task<bool> printOrderReceipt(std::shared_ptr<const OrderEntity> order, int paperSizeMm,
                                        std::optional<QString> printerUrl, std::optional<QString> orderId) override;

    static inline const QString kJobName = QStringLiteral("Receipt");

private:
    QCoro::Task<bool> print(std::shared_ptr<const OrderEntity> order, int paperSizeMm, std::optional<QString> printerUrl,
                            std::optional<QString> orderId);

    std::shared_ptr<AppFiles> files_;
    std::shared_ptr<SystemPrinting> printing_;
};

}  // namespace tovix
