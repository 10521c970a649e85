#pragma once

// The controllers of the printer settings screens: the printers, their roles, the receipt width
// with the widths on offer, the demo receipt's preview and test print; and the receipt print mode.

#include "core/bloc/controller.h"
#include "features/printer_settings/printer_settings_repository.h"

#include <chrono>
#include <functional>

namespace tovix::printing {

struct PrinterSettingsState {
    QList<PrinterDeviceEntity> printers;
    std::optional<QString> receiptPrinterUrl;
    std::optional<QString> priceTagPrinterUrl;
    int paperSizeMm = 80;
    QList<int> paperSizesMm{80, 72, 58};  // in the order they were added, never removed
    std::optional<QByteArray> preview;
    bool previewFailed = false;
    bool isLoading = true;
    bool isSaving = false;
    bool isSizeSaving = false;
    bool isPrinting = false;
    QString failureKey;
    bool operator==(const PrinterSettingsState&) const = default;

    bool isBusy() const { return isLoading || isSaving || isSizeSaving || isPrinting; }
};

// Time as the test print's minimum duration reads it; tests give their own.
struct PrinterSettingsClock {
    std::function<qint64()> nowMs;
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
    static PrinterSettingsClock system();
};

class PrinterSettingsCubit : public bloc::Cubit<PrinterSettingsState> {
public:
    static constexpr std::chrono::milliseconds kMinimumTestPrint{2000};

    explicit PrinterSettingsCubit(std::shared_ptr<PrinterSettingsStore> repository, PrinterSettingsClock clock = PrinterSettingsClock::system(),
                                  QObject* parent = nullptr);

    // The stored width first, then the printers and the first preview together.
    QCoro::Task<void> init();
    QCoro::Task<void> loadPrinters();
    QCoro::Task<void> selectReceiptPrinter(QString url);
    QCoro::Task<void> selectPriceTagPrinter(QString url);
    QCoro::Task<void> selectPaperSize(int widthMm);
    QCoro::Task<void> printDemoReceipt();

private:
    QCoro::Task<void> loadPreferences();
    QCoro::Task<void> loadPaperSizes(QString url);
    QCoro::Task<void> savePrinter(QString url, bool receipt);
    QCoro::Task<void> buildPreview();
    // The key for one state, then cleared at once: every failure is seen once.
    void emitFailure(const QString& key);
    template <class F>
    void update(F change) {
        auto s = state();
        change(s);
        emitState(std::move(s));
    }

    std::shared_ptr<PrinterSettingsStore> repository_;
    PrinterSettingsClock clock_;
    int previewToken_ = 0;
};

struct ReceiptPrintModeState {
    ReceiptPrintMode mode = ReceiptPrintMode::always;
    bool isLoading = true;
    bool isSaving = false;
    QString failureKey;
    bool operator==(const ReceiptPrintModeState&) const = default;

    // Still loading with a failure: the load failed and may be retried.
    bool loadFailed() const { return isLoading && !failureKey.isEmpty(); }
};

class ReceiptPrintModeCubit : public bloc::Cubit<ReceiptPrintModeState> {
public:
    explicit ReceiptPrintModeCubit(std::shared_ptr<PrinterSettingsStore> store, QObject* parent = nullptr);
    QCoro::Task<void> load();
    QCoro::Task<void> select(ReceiptPrintMode mode);

private:
    std::shared_ptr<PrinterSettingsStore> store_;
};

}  // namespace tovix::printing
