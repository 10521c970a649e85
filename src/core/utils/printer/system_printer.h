#pragma once

// The system's printers and the one way a generated PDF reaches one of them: its pages drawn
// from the PDF file itself onto the printer, with the roll's page size, without a dialog.

#include "core/utils/printer/receipt_page_format.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QPrinter;

namespace tovix {

struct SystemPrinter {
    QString url;  // the identifier the settings keep as the chosen printer
    QString name;
    QString model;
    QString location;
    QString comment;
    bool isDefault = false;
    bool isAvailable = true;

    bool operator==(const SystemPrinter&) const = default;
};

// The printer with the saved URL, else the system's default one, else the first one.
std::optional<SystemPrinter> selectSystemPrinter(const QList<SystemPrinter>& printers,
                                                 const std::optional<QString>& savedUrl);

class SystemPrinting {
public:
    virtual ~SystemPrinting() = default;
    virtual QList<SystemPrinter> printers() = 0;
    // Sends every page of `pdf` as one job named `jobName` on paper of `format`'s size. True
    // when the job was accepted.
    virtual bool printPdf(const SystemPrinter& printer, const QString& jobName, const QByteArray& pdf,
                          const ReceiptPageFormat& format) = 0;
};

// Over QPrinterInfo and QPrinter. The PDF's pages are rendered by QtPdf at the printer's
// resolution (at most 300 dpi, in bands so a long roll does not need one huge image).
class QtSystemPrinting : public SystemPrinting {
public:
    QList<SystemPrinter> printers() override;
    bool printPdf(const SystemPrinter& printer, const QString& jobName, const QByteArray& pdf,
                  const ReceiptPageFormat& format) override;
};

// Draws every page of `pdf` on a printer already set up (page size, output); false when the
// bytes are not a readable PDF or the printer cannot start. Shared with the file-printer tests.
bool drawPdfOnPrinter(QPrinter& printer, const QByteArray& pdf, const ReceiptPageFormat& format);

}  // namespace tovix
