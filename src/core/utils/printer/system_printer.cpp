#include "core/utils/printer/system_printer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

namespace tovix {

std::optional<SystemPrinter> selectSystemPrinter(const QList<SystemPrinter>& printers,
                                                 const std::optional<QString>& savedUrl) {
    if (savedUrl) {
        for (const auto& p : printers) {
            if (p.url == *savedUrl) return p;
        }
    }
    for (const auto& p : printers) {
        if (p.isDefault) return p;
    }
    if (printers.isEmpty()) return std::nullopt;
    return printers.first();
}

QList<SystemPrinter> QtSystemPrinting::printers() {
    QList<SystemPrinter> out;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const auto& info : QPrinterInfo::availablePrinters()) {
        SystemPrinter p;
        p.url = info.printerName();
        p.name = info.printerName();
        p.model = info.makeAndModel();
        p.location = info.location();
        p.comment = info.description();
        p.isDefault = info.isDefault() || info.printerName() == defaultName;
        p.isAvailable = info.state() != QPrinter::Error;
        out.append(p);
    }
    return out;
}

bool drawPdfOnPrinter(QPrinter& printer, const QByteArray& pdf, const ReceiptPageFormat& format) {
    QByteArray data = pdf;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) return false;

    const QPageSize size(QSizeF(format.width, format.height), QPageSize::Point, QString(), QPageSize::ExactMatch);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const double dpi = std::min(300, std::max(72, printer.resolution()));
    const double toDevice = printer.resolution() / 72.0;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0) printer.newPage();
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels(int(std::ceil(points.width() * dpi / 72.0)), int(std::ceil(points.height() * dpi / 72.0)));
        constexpr int kBand = 1024;
        for (int top = 0; top < pixels.height(); top += kBand) {
            const int height = std::min(kBand, pixels.height() - top);
            QPdfDocumentRenderOptions options;
            options.setScaledSize(pixels);
            options.setScaledClipRect(QRect(0, top, pixels.width(), height));
            const QImage band = document.render(page, QSize(pixels.width(), height), options);
            const QRectF target(0, top * 72.0 / dpi * toDevice, points.width() * toDevice, height * 72.0 / dpi * toDevice);
            painter.drawImage(target, band);
        }
    }
    return painter.end();
}

bool QtSystemPrinting::printPdf(const SystemPrinter& target, const QString& jobName, const QByteArray& pdf,
                                const ReceiptPageFormat& format) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(target.url);
    if (!printer.isValid()) return false;
    printer.setDocName(jobName);
    return drawPdfOnPrinter(printer, pdf, format);
}

}  // namespace tovix
