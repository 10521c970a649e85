/*
 * Loads printer settings from a shared store, saves the choices made and publishes each step as a
 * new state. On the printer screen, init reads the stored width before starting the printer list
 * and the preview, since the preview is built for the width held in state. Choosing a receipt
 * printer also loads its widths, which may in turn save a new width and rebuild the preview. Busy
 * flags drop overlapping requests, and a counter discards outdated previews. The print mode
 * controller follows the same load and save pattern for a single value but keeps its failure in
 * state.
 */
#include "features/printer_settings/printer_settings_cubit.h"

#include "core/async/async.h"

#include <QDateTime>

namespace tovix::printing {

namespace {

// Appends a width unless it is already present, so existing entries keep their order: adding 76 to
// {80, 72, 58} gives {80, 72, 58, 76}, and adding 72 changes nothing.
void addWidth(QList<int>& widths, int w) {
    if (!widths.contains(w)) widths.push_back(w);
}

}  // namespace

PrinterSettingsClock PrinterSettingsClock::system() {
    return {[] { return QDateTime::currentMSecsSinceEpoch(); },
            [](std::chrono::milliseconds d) -> QCoro::Task<void> {
                auto waiting = async::delay(d);
                co_await std::move(waiting);
            }};
}

PrinterSettingsCubit::PrinterSettingsCubit(std::shared_ptr<PrinterSettingsStore> repository, PrinterSettingsClock clock, QObject* parent)
    : Cubit(QStringLiteral("PrinterSettingsCubit"), PrinterSettingsState{}, parent), repository_(std::move(repository)), clock_(std::move(clock)) {}

// Publishes two states in a row. Because the second leaves the key empty, a later failure with the
// same key still differs from the state before it.
void PrinterSettingsCubit::emitFailure(const QString& key) {
    if (isClosed()) return;
    update([&key](PrinterSettingsState& s) { s.failureKey = key; });
    update([](PrinterSettingsState& s) { s.failureKey.clear(); });
}

QCoro::Task<void> PrinterSettingsCubit::init() {
    // A QPointer turns null when the object is destroyed. The coroutine may resume after that, so
    // the pointer is checked after a wait before members are touched.
    QPointer<PrinterSettingsCubit> self(this);
    auto preferences = loadPreferences();
    co_await std::move(preferences);
    if (!self || isClosed()) co_return;
    // QCoro tasks start running when called, so both are under way before either is awaited. If
    // loading the printers changes the width, the newer preview build replaces this one.
    auto printers = loadPrinters();
    auto preview = buildPreview();
    co_await std::move(printers);
    co_await std::move(preview);
}

// Failures are handled here and do not reach init, which then goes on with the width already in
// state, 80 mm by default.
QCoro::Task<void> PrinterSettingsCubit::loadPreferences() {
    QPointer<PrinterSettingsCubit> self(this);
    try {
        auto reading = repository_->getPreferences();
        const PrintingPreferencesEntity p = co_await std::move(reading);
        if (!self || isClosed()) co_return;
        update([&p](PrinterSettingsState& s) {
            s.paperSizeMm = p.paperSizeMm;
            // The stored width may lie outside the default list; adding it keeps the current
            // choice among the widths on offer.
            addWidth(s.paperSizesMm, p.paperSizeMm);
        });
    } catch (...) {
        // Being closed does not stop the error from being reported; emitFailure makes that check
        // itself before it touches state.
        if (!self) co_return;
        reportError(std::current_exception());
        emitFailure(QStringLiteral("PRINT_PRINTER_LOAD_FAILED"));
    }
}

// The loading flag stays set until the receipt printer's widths have been handled too, and it is
// cleared after a failure as well.
QCoro::Task<void> PrinterSettingsCubit::loadPrinters() {
    QPointer<PrinterSettingsCubit> self(this);
    update([](PrinterSettingsState& s) { s.isLoading = true; });
    try {
        auto reading = repository_->getDevices();
        const PrinterDevicesEntity devices = co_await std::move(reading);
        if (!self || isClosed()) co_return;
        update([&devices](PrinterSettingsState& s) {
            s.printers = devices.printers;
            s.receiptPrinterUrl = devices.receiptPrinterUrl;
            s.priceTagPrinterUrl = devices.priceTagPrinterUrl;
        });
        if (devices.receiptPrinterUrl) {
            auto sizes = loadPaperSizes(*devices.receiptPrinterUrl);
            co_await std::move(sizes);
        }
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
        emitFailure(QStringLiteral("PRINT_PRINTER_LOAD_FAILED"));
    }
    if (!self || isClosed()) co_return;
    update([](PrinterSettingsState& s) { s.isLoading = false; });
}

// Has no catch of its own: an error reaches loadPrinters or savePrinter, which reports it under
// its own failure key.
QCoro::Task<void> PrinterSettingsCubit::loadPaperSizes(QString url) {
    QPointer<PrinterSettingsCubit> self(this);
    auto asking = repository_->getReceiptPaperWidthsMm(url);
    const QList<int> offered = co_await std::move(asking);
    // The receipt printer may have changed during the wait, as loading and saving use separate
    // flags. An answer for a printer that is no longer current is dropped.
    if (!self || isClosed() || state().receiptPrinterUrl != url) co_return;
    update([&offered](PrinterSettingsState& s) {
        for (int w : offered) addWidth(s.paperSizesMm, w);
    });
    // Whether a width was ever stored is not part of the state, so the preferences are read again
    // here.
    auto reading = repository_->getPreferences();
    const PrintingPreferencesEntity p = co_await std::move(reading);
    if (!self || isClosed()) co_return;
    // Once per installation: from then on a width is stored.
    if (!p.hasExplicitPaperSize && !offered.isEmpty() && !offered.contains(state().paperSizeMm)) {
        // With no stored width, 80 current and {58, 72} offered, 58 is saved. Had the printer
        // offered 80, or no widths, nothing would be saved.
        auto choosing = selectPaperSize(offered.first());
        co_await std::move(choosing);
    }
}

// A second choice made during a save is dropped, not queued. This flag is separate from isSaving,
// which lets savePrinter reach this method through loadPaperSizes while its own flag is set.
QCoro::Task<void> PrinterSettingsCubit::selectPaperSize(int widthMm) {
    if (isClosed() || state().isSizeSaving) co_return;
    QPointer<PrinterSettingsCubit> self(this);
    update([](PrinterSettingsState& s) { s.isSizeSaving = true; });
    try {
        auto saving = repository_->savePaperSize(widthMm);
        co_await std::move(saving);
        if (!self || isClosed()) co_return;
        update([widthMm](PrinterSettingsState& s) {
            s.paperSizeMm = widthMm;
            addWidth(s.paperSizesMm, widthMm);
        });
        // Must follow the update, because the preview takes its width from state. A failed preview
        // is caught inside buildPreview and so is not reported as a failed save.
        auto preview = buildPreview();
        co_await std::move(preview);
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
        emitFailure(QStringLiteral("PRINT_SETTINGS_SAVE_FAILED"));
    }
    if (!self || isClosed()) co_return;
    update([](PrinterSettingsState& s) { s.isSizeSaving = false; });
}

QCoro::Task<void> PrinterSettingsCubit::selectReceiptPrinter(QString url) {
    auto saving = savePrinter(std::move(url), true);
    co_await std::move(saving);
}

QCoro::Task<void> PrinterSettingsCubit::selectPriceTagPrinter(QString url) {
    auto saving = savePrinter(std::move(url), false);
    co_await std::move(saving);
}

QCoro::Task<void> PrinterSettingsCubit::savePrinter(QString url, bool receipt) {
    // Both roles share the one flag: while either is saved, a choice of the other is ignored.
    if (isClosed() || state().isSaving) co_return;
    QPointer<PrinterSettingsCubit> self(this);
    update([](PrinterSettingsState& s) { s.isSaving = true; });
    try {
        auto saving = receipt ? repository_->saveReceiptPrinter(url) : repository_->savePriceTagPrinter(url);
        co_await std::move(saving);
        if (!self || isClosed()) co_return;
        // The conditional picks the field itself, not a copy. It is assigned only after the save
        // succeeded, so a failed save leaves the earlier printer in state.
        update([&url, receipt](PrinterSettingsState& s) { (receipt ? s.receiptPrinterUrl : s.priceTagPrinterUrl) = url; });
        // Only the receipt printer has roll widths.
        if (receipt) {
            // The state must already hold this URL, or loadPaperSizes would take its own answer
            // for outdated and drop it.
            auto sizes = loadPaperSizes(url);
            co_await std::move(sizes);
        }
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
        emitFailure(QStringLiteral("PRINT_SETTINGS_SAVE_FAILED"));
    }
    if (!self || isClosed()) co_return;
    update([](PrinterSettingsState& s) { s.isSaving = false; });
}

QCoro::Task<void> PrinterSettingsCubit::printDemoReceipt() {
    if (isClosed() || state().isPrinting) co_return;
    QPointer<PrinterSettingsCubit> self(this);
    update([](PrinterSettingsState& s) { s.isPrinting = true; });
    const qint64 started = clock_.nowMs();
    // Stays false when the call throws, so a refused job and an exception both end in the same
    // failure key.
    bool sent = false;
    try {
        auto printing = repository_->printDemoReceipt();
        sent = co_await std::move(printing);
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
    }
    if (!self) co_return;
    // The failure shows at once; the button keeps sending until the minimum has passed.
    if (!sent) emitFailure(QStringLiteral("PRINT_FAILED"));
    // If the job took 300 ms, 1700 ms remain to wait; if it took 2500 ms, the result is -500 and
    // the wait is skipped.
    const qint64 left = kMinimumTestPrint.count() - (clock_.nowMs() - started);
    if (left > 0) {
        auto waiting = clock_.sleep(std::chrono::milliseconds(left));
        co_await std::move(waiting);
    }
    if (!self || isClosed()) co_return;
    update([](PrinterSettingsState& s) { s.isPrinting = false; });
}

QCoro::Task<void> PrinterSettingsCubit::buildPreview() {
    QPointer<PrinterSettingsCubit> self(this);
    // Identifies this build. If build 1 is still running when a width change starts build 2, build
    // 1 finds 1 != 2 on finishing and leaves the state alone.
    const int token = ++previewToken_;
    update([](PrinterSettingsState& s) {
        s.preview.reset();
        s.previewFailed = false;
    });
    try {
        auto building = repository_->buildDemoReceipt(state().paperSizeMm);
        const std::optional<QByteArray> bytes = co_await std::move(building);
        if (!self || isClosed() || token != previewToken_) co_return;
        update([&bytes](PrinterSettingsState& s) {
            s.preview = bytes;
            // A result without bytes marks the preview as failed but emits no failure key, unlike
            // an exception.
            s.previewFailed = !bytes.has_value();
        });
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
        // An outdated build still has its error reported above, but it must not mark the newer
        // preview as failed.
        if (isClosed() || token != previewToken_) co_return;
        update([](PrinterSettingsState& s) { s.previewFailed = true; });
        emitFailure(QStringLiteral("PRINT_PREVIEW_FAILED"));
    }
}

ReceiptPrintModeCubit::ReceiptPrintModeCubit(std::shared_ptr<PrinterSettingsStore> store, QObject* parent)
    : Cubit(QStringLiteral("ReceiptPrintModeCubit"), ReceiptPrintModeState{}, parent), store_(std::move(store)) {}

QCoro::Task<void> ReceiptPrintModeCubit::load() {
    QPointer<ReceiptPrintModeCubit> self(this);
    auto s = state();
    s.isLoading = true;
    s.failureKey.clear();
    emitState(s);
    try {
        auto reading = store_->getPreferences();
        const PrintingPreferencesEntity p = co_await std::move(reading);
        if (!self || isClosed()) co_return;
        // Starts from the current state, not from the copy taken before the wait, so changes made
        // in between are kept.
        auto next = state();
        next.mode = p.receiptPrintMode;
        next.isLoading = false;
        emitState(next);
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
        if (isClosed()) co_return;
        auto next = state();
        // isLoading is deliberately left true: together with the key it makes loadFailed() true,
        // and select refuses changes until a load succeeds.
        next.failureKey = QStringLiteral("PRINT_SETTINGS_LOAD_FAILED");
        emitState(next);
    }
}

QCoro::Task<void> ReceiptPrintModeCubit::select(ReceiptPrintMode mode) {
    // Choosing the mode already in state saves nothing, and no choice is accepted before the
    // stored mode is known.
    if (isClosed() || state().isLoading || state().isSaving || state().mode == mode) co_return;
    QPointer<ReceiptPrintModeCubit> self(this);
    auto s = state();
    s.isSaving = true;
    s.failureKey.clear();
    emitState(s);
    try {
        auto saving = store_->saveReceiptPrintMode(mode);
        co_await std::move(saving);
        if (!self || isClosed()) co_return;
        auto next = state();
        next.mode = mode;
        next.isSaving = false;
        emitState(next);
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
        if (isClosed()) co_return;
        // The mode is untouched, so the previous one stays selected. The key remains until the
        // next load or accepted choice clears it.
        auto next = state();
        next.isSaving = false;
        next.failureKey = QStringLiteral("PRINT_SETTINGS_SAVE_FAILED");
        emitState(next);
    }
}

}  // namespace tovix::printing
