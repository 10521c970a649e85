#pragma once

// A printer that writes every job it takes as a PDF file into a folder, listed beside the
// system's printers where the environment asks for it, so a print can be looked at without paper.

#include "core/utils/printer/system_printer.h"

#include <functional>
#include <memory>

namespace tovix {

class FilePrinting final : public SystemPrinting {
public:
    static inline const QString kUrl = QStringLiteral("file-printer");

    explicit FilePrinting(QString folder, QString name = QStringLiteral("PDF folder"));
    QList<SystemPrinter> printers() override;
    // Writes the document as it is, named after the job and the time, without overwriting.
    bool printPdf(const SystemPrinter& printer, const QString& jobName, const QByteArray& pdf, const ReceiptPageFormat& format) override;

    const QString& folder() const { return folder_; }
    // The files written so far, oldest first.
    QStringList writtenFiles() const { return written_; }

private:
    QString folder_;
    QString name_;
    QStringList written_;
};

// The system's printers followed by extra ones while `listed` says so (always without it); a
// job goes to the printing that lists its printer.
class CombinedSystemPrinting final : public SystemPrinting {
public:
    CombinedSystemPrinting(std::shared_ptr<SystemPrinting> system, std::shared_ptr<SystemPrinting> extra,
                           std::function<bool()> listed = {});
    QList<SystemPrinter> printers() override;
    bool printPdf(const SystemPrinter& printer, const QString& jobName, const QByteArray& pdf, const ReceiptPageFormat& format) override;

private:
    std::shared_ptr<SystemPrinting> system_;
    std::shared_ptr<SystemPrinting> extra_;
    std::function<bool()> listed_;
};

}  // namespace tovix
