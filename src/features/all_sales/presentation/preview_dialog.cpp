/*
 * Builds the report's PDF, shows its first page beside the printer and width choices, and sends it
 * to the chosen printer. The cubit changes its state by copying it, editing the copy and emitting
 * it through put; the dialog listens, redraws from each state in render, and turns clicks and keys
 * into calls on the cubit. Methods that resume after a wait and then read the state hold a
 * QPointer, because the dialog may have destroyed the cubit meanwhile. They also read the state
 * afresh after waiting, so that changes made in between are not overwritten.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/all_sales/presentation/preview_dialog.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "shared/presentation/receipt/app_files.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovix::all_sales {

ReceiptPreviewCubit::ReceiptPreviewCubit(Deps deps, QObject* parent)
    : Cubit(QStringLiteral("ReceiptPreviewCubit"), ReceiptPreviewState{}, parent), deps_(std::move(deps)) {
    auto s = state();
    // With settings at hand, the width they give replaces the default 80 before load starts the
    // first build.
    if (deps_.storage) s.selectedSize = deps_.storage->paperSize();
    put(s);
    // From here on printing is set, which is why later code uses it without a null check.
    if (!deps_.printing) deps_.printing = std::make_shared<QtSystemPrinting>();
}

QCoro::Task<void> ReceiptPreviewCubit::load() {
    try {
        // QCoro tasks start running when called, so the printers are looked up while the report is
        // still being built. If that lookup changes the width, this first build is dropped when it
        // arrives.
        auto preview = buildPreview();
        auto discovery = discoverPrinters();
        co_await std::move(preview);
        co_await std::move(discovery);
    } catch (...) {
        reportError(std::current_exception());
    }
}

QList<int> ReceiptPreviewCubit::receiptSizeLabelsFor(const SystemPrinter& printer) const {
    QList<int> widths = deps_.driverWidths ? deps_.driverWidths(printer.url) : PrinterCapabilitiesService().getReceiptPaperWidthsMm(printer.url);
    // An empty answer becomes the three usual widths, so callers get at least one width for a
    // printer.
    if (widths.isEmpty()) widths = {80, 72, 58};
    return widths;
}

// Publishes the given state in either case, including the printers and sizes the caller put into
// it; the result only says whether the width changed and the preview must be built again. A width
// saved in the settings is never replaced. With none saved, 80 selected and a driver offering {58,
// 48}, the width becomes 58 and the result is true.
bool ReceiptPreviewCubit::adoptDriverSize(const QList<int>& widths, ReceiptPreviewState s) {
    if (!(deps_.storage && deps_.storage->hasPaperSize()) && !widths.contains(s.selectedSize) && !widths.isEmpty()) {
        s.selectedSize = widths.first();
        put(s);
        return true;
    }
    put(s);
    return false;
}

QCoro::Task<void> ReceiptPreviewCubit::discoverPrinters() {
    const QList<SystemPrinter> printers = deps_.printing->printers();
    if (printers.isEmpty()) {
        Log::w(QStringLiteral("[Printer] no system printers available"));
        co_return;
    }
    // Three choices in rising order of weight: the first printer listed, the system's default, and
    // the one saved in the settings. A saved URL that is no longer listed leaves the earlier
    // choice standing.
    SystemPrinter taken = printers.first();
    for (const auto& p : printers) {
        if (p.isDefault) {
            taken = p;
            break;
        }
    }
    if (const auto stored = deps_.storage ? deps_.storage->printer() : std::nullopt) {
        for (const auto& p : printers) {
            if (p.url == *stored) taken = p;
        }
    }
    const QList<int> widths = receiptSizeLabelsFor(taken);
    if (isClosed()) co_return;
    auto s = state();
    s.printers = printers;
    s.selectedPrinter = taken;
    // Driver widths are added to the list and none is taken away: {80, 72, 58} with a driver's
    // {80, 76} gives {80, 72, 58, 76}.
    for (int w : widths) {
        if (!s.sizes.contains(w)) s.sizes.push_back(w);
    }
    if (adoptDriverSize(widths, s)) {
        auto rebuilding = buildPreview();
        co_await std::move(rebuilding);
    }
}

QCoro::Task<std::optional<GeneratedPdfFile>> ReceiptPreviewCubit::buildFile(int widthMm) {
    if (deps_.build) {
        auto building = deps_.build(widthMm);
        co_return co_await std::move(building);
    }
    // With neither a build function nor files there is no report, which buildPreview ignores and
    // printReceipt counts as a failed print.
    if (!deps_.files) co_return std::nullopt;
    auto building = deps_.files->ordersReportReceiptFile(deps_.start, deps_.end, deps_.stats, widthMm);
    co_return co_await std::move(building);
}

QCoro::Task<void> ReceiptPreviewCubit::buildPreview() {
    // The width is noted before the wait, to be compared afterwards with the one selected by then.
    const int width = state().selectedSize;
    QPointer<ReceiptPreviewCubit> self(this);
    auto building = buildFile(width);
    const std::optional<GeneratedPdfFile> file = co_await std::move(building);
    // The pointer is tested first, since isClosed may only be called on a living cubit.
    if (!self || isClosed()) co_return;
    // A build for a width that is no longer chosen is dropped.
    if (!file || file->bytes.isEmpty() || state().selectedSize != width) co_return;
    auto s = state();
    s.pdf = file->bytes;
    put(s);
}

// A URL that is not in the list clears the selection and saves nothing. Otherwise the choice is
// shown at once, saved, and then its driver's widths are merged in.
QCoro::Task<void> ReceiptPreviewCubit::selectPrinter(QString url) {
    std::optional<SystemPrinter> found;
    for (const auto& p : state().printers) {
        if (p.url == url) found = p;
    }
    if (isClosed()) co_return;
    auto s = state();
    s.selectedPrinter = found;
    put(s);
    if (!found) co_return;
    QPointer<ReceiptPreviewCubit> self(this);
    if (deps_.storage) {
        auto saving = deps_.storage->setPrinter(url);
        co_await std::move(saving);
    }
    if (!self) co_return;
    const QList<int> widths = receiptSizeLabelsFor(*found);
    // Another printer may have been chosen while this one was being saved; that later call brings
    // its own widths, so this one stops.
    if (isClosed() || !state().selectedPrinter || state().selectedPrinter->url != url) co_return;
    auto next = state();
    for (int w : widths) {
        if (!next.sizes.contains(w)) next.sizes.push_back(w);
    }
    if (adoptDriverSize(widths, next)) {
        auto rebuilding = buildPreview();
        co_await std::move(rebuilding);
    }
}

QCoro::Task<void> ReceiptPreviewCubit::selectSize(int widthMm) {
    if (isClosed() || widthMm == state().selectedSize) co_return;
    auto s = state();
    s.selectedSize = widthMm;
    // Emitted before saving, so a build still running for the old width no longer matches and is
    // dropped.
    put(s);
    QPointer<ReceiptPreviewCubit> self(this);
    if (deps_.storage) {
        auto saving = deps_.storage->setPaperSize(widthMm);
        co_await std::move(saving);
    }
    if (!self) co_return;
    auto rebuilding = buildPreview();
    co_await std::move(rebuilding);
}

QCoro::Task<void> ReceiptPreviewCubit::printReceipt() {
    if (isClosed() || state().isPrinting) co_return;
    auto s = state();
    // Set before the first wait, so a second call made during the build returns at the check
    // above.
    s.isPrinting = true;
    put(s);
    const int width = s.selectedSize;
    QPointer<ReceiptPreviewCubit> self(this);
    bool printed = false;
    try {
        // The report is built again instead of using the preview's bytes, because printing also
        // needs the page format, which the state does not keep.
        auto building = buildFile(width);
        const std::optional<GeneratedPdfFile> file = co_await std::move(building);
        if (!self) co_return;
        // Read after the build, so a printer chosen meanwhile gets the job, while the width stays
        // the one from the start.
        const auto printer = state().selectedPrinter;
        if (printer && file && !file->bytes.isEmpty()) printed = deps_.printing->printPdf(*printer, kJobName, file->bytes, file->pageFormat);
    } catch (...) {
        if (self) reportError(std::current_exception());
        printed = false;
    }
    Log::i(QStringLiteral("[Printer] sales report print result=%1 paper=%2mm").arg(printed ? QStringLiteral("true") : QStringLiteral("false")).arg(width));
    if (!self || isClosed()) co_return;
    auto next = state();
    if (printed) {
        // isPrinting stays true after a success, so this cubit takes no further job.
        next.printed = true;
        put(next);
        co_return;
    }
    next.isPrinting = false;
    // The key is emitted once and cleared straight away. Left in the state, it would make render
    // show the same error again with each later change.
    next.failureKey = QStringLiteral("PRINT_FAILED");
    put(next);
    next.failureKey.clear();
    put(next);
}

// ---- the dialog ----

PreviewDialog::PreviewDialog(ReceiptPreviewCubit::Deps deps, QWidget* parent)
    : QWidget(parent), cubit_(std::make_unique<ReceiptPreviewCubit>(std::move(deps))) {
    setObjectName(QStringLiteral("salesReportDialog"));
    setFixedSize(800, 480);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    previewArea_ = new QStackedWidget(this);
    previewArea_->setMinimumWidth(500);
    // The spinner sits in a page of its own that centres it, so render switches to the spinner's
    // parent and not to the spinner.
    auto* waiting = new QWidget(previewArea_);
    auto* waitingRow = new QHBoxLayout(waiting);
    spinner_ = new AppLoadingIndicator(40, QColor(0x1F, 0x78, 0xFF), waiting);
    spinner_->setObjectName(QStringLiteral("salesReportSpinner"));
    waitingRow->addWidget(spinner_, 0, Qt::AlignCenter);
    previewArea_->addWidget(waiting);
    preview_ = new QLabel(previewArea_);
    preview_->setAlignment(Qt::AlignCenter);
    previewArea_->addWidget(preview_);
    row->addWidget(previewArea_, 2);
    auto* side = new QVBoxLayout;
    auto* title = new QLabel(tovix::tr(QStringLiteral("PRINT_TITLE")), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    side->addWidget(title);
    side->addWidget(new QLabel(Translator::instance().tr(QStringLiteral("PRINT_PAGES"), {}, {{QStringLiteral("count"), QStringLiteral("1")}}), this));
    side->addWidget(new QLabel(tovix::tr(QStringLiteral("PRINT_PRINTER")), this));
    printer_ = new SearchOption(SearchOption::Options{}, this);
    side->addWidget(printer_);
    side->addWidget(new QLabel(tovix::tr(QStringLiteral("PRINT_RECEIPT_SIZE")), this));
    size_ = new SearchOption(SearchOption::Options{}, this);
    side->addWidget(size_);
    side->addStretch();
    cancel_ = new CustomButton(tovix::tr(QStringLiteral("PRINT_CANCEL")), QColor(0xF2, 0xF4, 0xF7), QColor(0x21, 0x21, 0x21), this);
    print_ = new CustomButton(tovix::tr(QStringLiteral("PRINT_BUTTON")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    cancel_->setFixedHeight(48);
    print_->setFixedHeight(48);
    side->addWidget(cancel_);
    side->addWidget(print_);
    row->addLayout(side, 1);

    connect(printer_, &SearchOption::selected, this, [this](const Option& o) { cubit_->selectPrinter(o.key.value_or(QString())); });
    connect(size_, &SearchOption::selected, this, [this](const Option& o) {
        // The options carry widths as text, so the key is matched back to a number from the state;
        // a key that matches none does nothing.
        for (int w : cubit_->state().sizes) {
            if (QString::number(w) == o.key) cubit_->selectSize(w);
        }
    });
    connect(cancel_, &CustomButton::clicked, this, [this] { Q_EMIT closeRequested(); });
    connect(print_, &CustomButton::clicked, this, [this] {
        if (!cubit_->state().isPrinting) cubit_->printReceipt();
    });
    // Listening comes before load, which emits as it goes. The render call between them draws the
    // state the cubit already had when the listener was added.
    listening_ = cubit_->listen([this](const ReceiptPreviewState& s) { render(s); });
    render(cubit_->state());
    cubit_->load();
}

PreviewDialog::~PreviewDialog() {
    // Cancelled first, so that nothing emitted later can call render on a dialog being destroyed.
    listening_.cancel();
    cubit_->close();
}

PreviewDialog* PreviewDialog::open(QWidget* context, ReceiptPreviewCubit::Deps deps) {
    auto* dialog = new PreviewDialog(std::move(deps));
    auto* route = openDialog(context, dialog);
    // The route may be gone before closing is asked for; the pointer is then null and the request
    // does nothing.
    QPointer<ModalRoute> shown(route);
    connect(dialog, &PreviewDialog::closeRequested, dialog, [shown] {
        if (shown) shown->close();
    });
    return dialog;
}

void PreviewDialog::render(const ReceiptPreviewState& s) {
    if (!s.failureKey.isEmpty()) AppFlashBar::show(this, tovix::tr(s.failureKey), FlashBarType::error);
    // Acts only on the change to printed, by comparing with the state drawn before.
    if (s.printed && !(last_ && last_->printed)) {
        // Only while this dialog is the top one.
        auto* route = ModalRoute::of(this);
        const auto routes = window() ? window()->findChildren<ModalRoute*>() : QList<ModalRoute*>{};
        if (route && (routes.isEmpty() || routes.back() == route)) Q_EMIT closeRequested();
    }
    // Loading and drawing a PDF is costly, so it happens only when the bytes differ from the last
    // ones drawn.
    if (s.pdf && (!last_ || last_->pdf != s.pdf)) {
        QBuffer buffer;
        buffer.setData(*s.pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        if (doc.pageCount() > 0) {
            const QSizeF points = doc.pagePointSize(0);
            // Fits the page into 500 by 400 while keeping its shape. A page of 200 by 800 points
            // gets min(2.5, 0.5) = 0.5, so 100 by 400. On a screen with pixel ratio 2 the image
            // has 200 by 800 pixels, and the ratio set on the pixmap brings it back to 100 by 400.
            const double scale = points.height() > 0 ? qMin(500.0 / points.width(), 400.0 / points.height()) : 1;
            const QImage page = doc.render(0, (points * scale * devicePixelRatioF()).toSize());
            QPixmap pixmap = QPixmap::fromImage(page);
            pixmap.setDevicePixelRatio(devicePixelRatioF());
            preview_->setPixmap(pixmap);
            ++renders_;
        }
    }
    // The cubit never clears pdf, so the spinner shows only before the first report; during a
    // rebuild the old picture stays.
    previewArea_->setCurrentWidget(s.pdf ? static_cast<QWidget*>(preview_) : spinner_->parentWidget());
    QList<Option> printers;
    std::optional<Option> chosenPrinter;
    for (const auto& p : s.printers) printers.push_back(Option{p.url, p.name, std::nullopt});
    if (s.selectedPrinter) chosenPrinter = Option{s.selectedPrinter->url, s.selectedPrinter->name, std::nullopt};
    printer_->setOptions(printers, chosenPrinter);
    QList<Option> sizes;
    for (int w : s.sizes) sizes.push_back(Option{QString::number(w), receiptWidthName(w), std::nullopt});
    size_->setOptions(sizes, Option{QString::number(s.selectedSize), receiptWidthName(s.selectedSize), std::nullopt});
    print_->setLoading(s.isPrinting);
    // Stored last, since the comparisons above need the previous state.
    last_ = s;
}

void PreviewDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!cubit_->state().isPrinting) cubit_->printReceipt();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tovix::all_sales
