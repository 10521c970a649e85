/*
 * Sends an order's receipt to a system printer: it picks the printer, has AppFiles lay out the PDF
 * and hands over the bytes with their page format. The printer is chosen first, so no PDF is built
 * when there is nowhere to send it. printOrderReceipt wraps this work and turns an exception into
 * a logged false, the same answer as for a missing printer or file.
 */
#include "shared/presentation/receipt/pdf_printer_service.h"

#include "core/services/logging/log.h"
#include "core/utils/printer/system_printer.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/presentation/receipt/app_files.h"

namespace tovix {

PdfPrinterService::PdfPrinterService(std::shared_ptr<AppFiles> files, std::shared_ptr<SystemPrinting> printing)
    : files_(std::move(files)), printing_(std::move(printing)) {
    // The fallback lets print use printing_ without a null check.
    if (!printing_) printing_ = std::make_shared<QtSystemPrinting>();
}

QCoro::Task<bool> PdfPrinterService::printOrderReceipt(std::shared_ptr<const OrderEntity> order, int paperSizeMm,
                                                       std::optional<QString> printerUrl, std::optional<QString> orderId) {
    std::exception_ptr failure;
    try {
        auto printing = print(std::move(order), paperSizeMm, std::move(printerUrl), std::move(orderId));
        const bool accepted = co_await std::move(printing);
        co_return accepted;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("PdfPrinterService.printOrderReceipt failed"), LogError(failure));
    co_return false;
}

QCoro::Task<bool> PdfPrinterService::print(std::shared_ptr<const OrderEntity> order, int paperSizeMm,
                                           std::optional<QString> printerUrl, std::optional<QString> orderId) {
    // printing_ is read again after the layout has been awaited, so the service must live until
    // the task ends.
    auto* self = this;
    const QList<SystemPrinter> printers = self->printing_->printers();
    std::optional<SystemPrinter> target;
    if (printers.isEmpty()) {
        Log::w(QStringLiteral("[PdfPrinter] no system printers available"));
    } else {
        target = selectSystemPrinter(printers, printerUrl);
    }
    // An empty printer list and a url that selects no printer both end here.
    if (!target) {
        Log::w(QStringLiteral("[PdfPrinter] no target printer resolved url=") + printerUrl.value_or(QStringLiteral("null")));
        co_return false;
    }
    auto laying = self->files_->orderReceiptFile(std::move(order), std::move(orderId), paperSizeMm);
    const std::optional<GeneratedPdfFile> file = co_await std::move(laying);
    // AppFiles has already logged why there is no file.
    if (!file) co_return false;
    co_return self->printing_->printPdf(*target, kJobName, file->bytes, file->pageFormat);
}

}  // namespace tovix
