#pragma once

// What the print decision reads of the printing settings. The printer service, its resolver and
// the process-wide job guard are those of core/utils/printer.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tovix::printing {

enum class ReceiptPrintMode { always,
                              never,
                              ask };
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

}  // namespace tovix::printing
