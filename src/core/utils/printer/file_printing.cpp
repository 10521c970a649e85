/*
 * Print jobs are stored as PDF files in a folder, and that folder can be offered as one more
 * printer beside the system's. Routing goes by the printer's url: the combined printing asks the
 * extra one whether it lists that url and passes everything else to the system.
 */
#include "core/utils/printer/file_printing.h"

#include "core/utils/functions/shop_clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace tovix {

FilePrinting::FilePrinting(QString folder, QString name) : folder_(std::move(folder)), name_(std::move(name)) {}

QList<SystemPrinter> FilePrinting::printers() {
    SystemPrinter p;
    p.url = kUrl;
    p.name = name_;
    p.location = folder_;
    return {p};
}

bool FilePrinting::printPdf(const SystemPrinter& printer, const QString& jobName, const QByteArray& pdf, const ReceiptPageFormat&) {
    // The folder is created on the first job if it is missing; a wrong url or data without the PDF
    // header writes nothing.
    if (printer.url != kUrl || !pdf.startsWith("%PDF") || !QDir().mkpath(folder_)) return false;
    // Only letters, digits and dashes of the job name reach the file name.
    static const QRegularExpression kUnsafe(QStringLiteral("[^A-Za-z0-9-]+"));
    // Each run of other characters becomes one dash, so "Receipt #12" starts the name as
    // "receipt-12-".
    const QString stem = QString(jobName).replace(kUnsafe, QStringLiteral("-")).toLower() + QLatin1Char('-') +
                         ShopClock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QDir dir(folder_);
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    // QSaveFile replaces an existing file on commit, so a free name is looked for first, trying
    // "-2", then "-3".
    for (int n = 2; QFile::exists(path); ++n) path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(stem).arg(n));
    QSaveFile out(path);
    // Without a commit QSaveFile discards its temporary file, so a failed write leaves no partial
    // PDF under the final name.
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) return false;
    written_.push_back(path);
    return true;
}

CombinedSystemPrinting::CombinedSystemPrinting(std::shared_ptr<SystemPrinting> system, std::shared_ptr<SystemPrinting> extra,
                                               std::function<bool()> listed)
    : system_(std::move(system)), extra_(std::move(extra)), listed_(std::move(listed)) {}

QList<SystemPrinter> CombinedSystemPrinting::printers() {
    QList<SystemPrinter> all = system_ ? system_->printers() : QList<SystemPrinter>{};
    if (extra_ && (!listed_ || listed_())) all += extra_->printers();
    return all;
}

bool CombinedSystemPrinting::printPdf(const SystemPrinter& printer, const QString& jobName, const QByteArray& pdf,
                                      const ReceiptPageFormat& format) {
    // The condition is the same as in printers(), so the extra printing gets jobs only while it is
    // listed. On an equal url it wins over the system.
    if (extra_ && (!listed_ || listed_())) {
        for (const auto& p : extra_->printers()) {
            if (p.url == printer.url) return extra_->printPdf(printer, jobName, pdf, format);
        }
    }
    return system_ && system_->printPdf(printer, jobName, pdf, format);
}

}  // namespace tovix
