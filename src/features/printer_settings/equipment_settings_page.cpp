/*
 * Builds the equipment settings screen and the small field widgets it is made of, and keeps them
 * in step with their controllers. State flows one way: a controller emits a state, render() hands
 * each widget its part, and the widgets compare it with what they already show before doing costly
 * work. User choices go back as signals that call the controller, whose next state redraws the
 * page. The page and the print mode field each own a controller over the same shared store. Both
 * subscribe and draw the current state before they start loading, and both cancel the subscription
 * before closing the controller.
 */
#include "features/printer_settings/equipment_settings_page.h"

#include "core/localization/translator.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "features/app_settings/app_settings_cubit.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QShortcut>
#include <QVBoxLayout>

namespace tovix::printing {

namespace {

QLabel* equipmentLabel(const QString& key, QWidget* parent) {
    auto* label = new QLabel(tovix::tr(key), parent);
    label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500; color: #616161;"));
    return label;
}

// The position in this array is the drop-down row. The rows are filled from it and a picked row is
// read back through it, while render() selects the row by int(s.mode), so the order here has to
// match the numeric values of the enum. A fourth mode also needs the bound of 3 in the activated
// handler raised.
const ReceiptPrintMode kModes[] = {ReceiptPrintMode::always, ReceiptPrintMode::never, ReceiptPrintMode::ask};

QString modeKey(ReceiptPrintMode mode) {
    switch (mode) {
    case ReceiptPrintMode::always: return QStringLiteral("RECEIPT_PRINT_ALWAYS");
    case ReceiptPrintMode::never: return QStringLiteral("RECEIPT_PRINT_NEVER");
    case ReceiptPrintMode::ask: return QStringLiteral("RECEIPT_PRINT_ASK");
    }
    // Reached only by a value outside the three modes; the result is then a null string.
    return {};
}

}  // namespace

PrinterSelect::PrinterSelect(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(equipmentLabel(QStringLiteral("PRINT_PRINTER"), this));
    stack_ = new QStackedWidget(this);
    // The notice and the field share one fixed height, so switching between them does not move the
    // rows below.
    stack_->setFixedHeight(56);
    notice_ = new QLabel(tovix::tr(QStringLiteral("PRINT_NO_PRINTERS")), stack_);
    notice_->setWordWrap(true);
    notice_->setStyleSheet(QStringLiteral("background: #F5F5F5; border-radius: 12px; padding: 0 12px; color: #9E9E9E;"));
    SearchOption::Options options;
    options.hint = tovix::tr(QStringLiteral("PRINT_PRINTER_HINT"));
    field_ = new SearchOption(options, stack_);
    stack_->addWidget(notice_);
    stack_->addWidget(field_);
    column->addWidget(stack_);
    connect(field_, &SearchOption::selected, this, [this](const Option& o) {
        // The key carries the printer's URL, the only thing listeners receive, so an option
        // without a key is dropped.
        if (o.key) Q_EMIT chosen(*o.key);
    });
}

bool PrinterSelect::showsNotice() const { return stack_->currentWidget() == notice_; }

// Runs for each state of the page, so most of its work is skipped when neither the list nor the
// selection changed.
void PrinterSelect::setPrinters(const QList<PrinterDeviceEntity>& printers, const std::optional<QString>& selectedUrl, bool enabled) {
    // Set before the early returns, because the enabled flag can change while the printers and the
    // selection stay the same.
    field_->setEnabled(enabled);
    if (printers.isEmpty()) {
        stack_->setCurrentWidget(notice_);
        // Forgetting the list makes the next non-empty one differ from shown_, so the options are
        // filled again even if the same printers come back with the same selection.
        shown_.clear();
        return;
    }
    stack_->setCurrentWidget(field_);
    if (printers == shown_ && selectedUrl == shownUrl_) return;
    shown_ = printers;
    shownUrl_ = selectedUrl;
    QList<Option> options;
    std::optional<Option> chosenOption;
    for (const auto& p : printers) {
        Option o{p.url, p.name, std::nullopt};
        // The first printer with the saved URL wins if two share it. A saved URL that matches no
        // printer leaves chosenOption empty, and the field gets the options without a selection.
        if (!chosenOption && selectedUrl && p.url == *selectedUrl) chosenOption = o;
        options.push_back(o);
    }
    field_->setOptions(options, chosenOption);
}

PaperSizeSelect::PaperSizeSelect(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(equipmentLabel(QStringLiteral("PRINT_RECEIPT_SIZE"), this));
    field_ = new SearchOption(SearchOption::Options{}, this);
    field_->setFixedHeight(56);
    column->addWidget(field_);
    connect(field_, &SearchOption::selected, this, [this](const Option& o) {
        bool ok = false;
        // A missing key becomes an empty string, which toInt rejects, so nothing is emitted for
        // it. The key "80" is emitted as the number 80.
        const int width = o.key.value_or(QString()).toInt(&ok);
        if (ok) Q_EMIT chosen(width);
    });
}

void PaperSizeSelect::setWidths(const QList<int>& widths, int selected, bool enabled) {
    field_->setEnabled(enabled);
    // An unchanged list and selection leave the field's options alone; the enabled flag has
    // already been applied above.
    if (widths == shown_ && selected == shownWidth_) return;
    shown_ = widths;
    shownWidth_ = selected;
    QList<Option> options;
    // The key is the plain decimal width, because the selected handler parses it back with toInt;
    // only the visible name comes from receiptWidthName.
    for (int w : widths) options.push_back(Option{QString::number(w), receiptWidthName(w), std::nullopt});
    // The selection is built from the number itself and not looked up in the list, so a width
    // absent from widths is still handed over as the current one.
    field_->setOptions(options, Option{QString::number(selected), receiptWidthName(selected), std::nullopt});
}

DemoReceiptPreview::DemoReceiptPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("demoReceiptPreview"));
    // A QWidget subclass paints a style sheet background only with this attribute. The object name
    // in the selector keeps the grey box off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#demoReceiptPreview { background: #F5F5F5; border-radius: 16px; }"));
    setFixedSize(360, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    stack_ = new QStackedWidget(this);
    auto* loading = new QWidget(stack_);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new AppLoadingIndicator(24, QColor(0x1F, 0x78, 0xFF), loading), 0, Qt::AlignCenter);
    failure_ = new QLabel(tovix::tr(QStringLiteral("PRINT_PREVIEW_FAILED")), stack_);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    failure_->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 16px;"));
    auto* scroll = new QScrollArea(stack_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    page_ = new QLabel(scroll);
    page_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(page_);
    // The order matters: showsLoading() and setPreview() address the loading page as index 0 and
    // the scrolled pages as index 2.
    stack_->addWidget(loading);
    stack_->addWidget(failure_);
    stack_->addWidget(scroll);
    layout->addWidget(stack_);
}

bool DemoReceiptPreview::showsLoading() const { return stack_->currentIndex() == 0; }

// Failure takes precedence over bytes, and absent bytes mean the preview is still loading.
void DemoReceiptPreview::setPreview(const std::optional<QByteArray>& bytes, bool failed) {
    if (failed) {
        stack_->setCurrentWidget(failure_);
        return;
    }
    if (!bytes) {
        stack_->setCurrentIndex(0);
        // With the old bytes forgotten, the next preview is rendered even if it is identical to
        // the last one.
        shown_.reset();
        return;
    }
    // The page passes its preview with each state, so equal bytes skip the decoding and
    // rasterising below.
    if (shown_ == bytes) {
        stack_->setCurrentIndex(2);
        return;
    }
    shown_ = bytes;
    // QBuffer needs a non-const array to point at. The document reads from the buffer, so the
    // array, the buffer and the document are declared in this order and destroyed in reverse.
    QByteArray data = *bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Also covers bytes that could not be loaded as a PDF, since such a document has no pages.
    if (document.pageCount() < 1) {
        stack_->setCurrentWidget(failure_);
        return;
    }
    // Every page, one under the other, at the box's width.
    const double width = 320;
    QList<QImage> pages;
    int height = 0;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        // Sizes are in device pixels, with the height following the page's proportions. A page of
        // 160 by 400 points at a pixel ratio of 2 becomes 640 by 1600 pixels: 320 * 2 wide and 400
        // * 320 / 160 * 2 high.
        const QSize size(int(width * devicePixelRatioF()), int(points.height() * width / points.width() * devicePixelRatioF()));
        pages.push_back(document.render(i, size));
        height += size.height();
    }
    // The width is computed as for the pages, so they fill the sheet exactly. The minimum height
    // of 1 avoids a null image, which cannot be painted on.
    QImage sheet(int(width * devicePixelRatioF()), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be filled before the pages are drawn over
    // it.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int y = 0;
    // Two pages 1600 and 900 pixels high are drawn at y = 0 and y = 1600 on a sheet 2500 high.
    for (const auto& page : pages) {
        painter.drawImage(0, y, page);
        y += page.height();
    }
    // Painting has to end before the image is converted to a pixmap.
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(sheet);
    // Tells the label that the pixels are already scaled: at a ratio of 2, the 640 pixel sheet is
    // laid out 320 wide instead of 640.
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    page_->setPixmap(pixmap);
    // Counts finished renders only; calls that return early above leave it unchanged.
    ++renders_;
    stack_->setCurrentIndex(2);
}

ReceiptPrintModePreferences::ReceiptPrintModePreferences(std::shared_ptr<PrinterSettingsStore> store, QWidget* parent)
    : QWidget(parent), cubit_(std::make_unique<ReceiptPrintModeCubit>(std::move(store))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(equipmentLabel(QStringLiteral("RECEIPT_PRINT_AFTER_SALE"), this));
    dropdown_ = new QComboBox(this);
    dropdown_->setObjectName(QStringLiteral("receiptPrintModeDropdown"));
    dropdown_->setFixedHeight(56);
    // The arrow sits inside the rounded box, without the toolkit's frame that read as a scroll bar.
    dropdown_->setStyleSheet(QStringLiteral("QComboBox { border: 2px solid #EAEAEA; border-radius: 12px; padding: 0 12px; font-size: 16px; }"
                                            "QComboBox::drop-down { border: none; width: 40px; }"
                                            "QComboBox::down-arrow { image: url(%1); width: 24px; height: 24px; }")
                                 .arg(AppIcon(QStringLiteral("chevron_down.svg"), 24, 24).path()));
    for (auto mode : kModes) dropdown_->addItem(tovix::tr(modeKey(mode)));
    column->addWidget(dropdown_);
    retry_ = new QPushButton(tovix::tr(QStringLiteral("RECEIPT_PRINT_RETRY")), this);
    retry_->setFlat(true);
    retry_->setStyleSheet(QStringLiteral("QPushButton { color: #1F78FF; font-size: 14px; border: none; text-align: left; }"));
    column->addWidget(retry_);
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so the row
    // set by render() is not sent back to the controller as a new selection.
    connect(dropdown_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < 3) cubit_->select(kModes[index]);
    });
    connect(retry_, &QPushButton::clicked, this, [this] { cubit_->load(); });
    // The subscription comes first so that the states emitted by load() are seen. Drawing the
    // current state by hand gives the drop-down and the retry button a defined look before loading
    // starts.
    listening_ = cubit_->listen([this](const ReceiptPrintModeState& s) { render(s); });
    render(cubit_->state());
    cubit_->load();
}

ReceiptPrintModePreferences::~ReceiptPrintModePreferences() {
    // The listener captures this, so it is cancelled before close() and before the members and
    // child widgets are destroyed.
    listening_.cancel();
    cubit_->close();
}

void ReceiptPrintModePreferences::render(const ReceiptPrintModeState& s) {
    const int index = int(s.mode);
    if (dropdown_->currentIndex() != index) dropdown_->setCurrentIndex(index);
    dropdown_->setEnabled(!s.isLoading && !s.isSaving);
    retry_->setVisible(s.loadFailed());
    // A failure is shown when its key differs from that of the previous state. The same key in two
    // states in a row gives one bar; after a state with an empty key, it is shown again.
    if (!s.failureKey.isEmpty() && s.failureKey != lastFailure_) {
        shownErrors_.push_back(s.failureKey);
        AppFlashBar::show(this, tovix::tr(s.failureKey), FlashBarType::error);
    }
    lastFailure_ = s.failureKey;
}

ReceiptPrintModeSetting::ReceiptPrintModeSetting(std::shared_ptr<PrinterSettingsStore> store, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("receiptPrintModeSetting"));
    setStyleSheet(QStringLiteral("#receiptPrintModeSetting { background: #F5F5F5; border-radius: 16px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    preferences_ = new ReceiptPrintModePreferences(std::move(store), this);
    layout->addWidget(preferences_);
}

// The store is copied into the controller rather than moved, because the print mode field below
// receives it too. appSettings may be null: the scale card then starts switched off and its
// toggles go nowhere.
EquipmentSettingsPage::EquipmentSettingsPage(std::shared_ptr<PrinterSettingsStore> store, app_settings::AppSettingsCubit* appSettings,
                                             PrinterSettingsClock clock, QWidget* parent)
    : QWidget(parent), cubit_(std::make_unique<PrinterSettingsCubit>(store, std::move(clock))), appSettings_(appSettings) {
    setObjectName(QStringLiteral("equipmentSettingsPage"));
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(24);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tovix::tr(QStringLiteral("EQUIPMENT_SETTINGS_TITLE")), content);
    title->setObjectName(QStringLiteral("equipmentTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 32px; font-weight: 700;"));
    refresh_ = new CustomButton(tovix::tr(QStringLiteral("PRINT_REFRESH_PRINTERS")), QColor(0x1F, 0x78, 0xFF), Qt::white, content);
    refresh_->setObjectName(QStringLiteral("refreshPrinters"));
    refresh_->setFixedHeight(48);
    refresh_->setMinimumWidth(220);
    header->addWidget(title, 1);
    header->addWidget(refresh_);
    column->addLayout(header);
    column->addWidget(new SettingsDivider(content));

    auto* receipts = new QWidget(content);
    auto* receiptsColumn = new QVBoxLayout(receipts);
    receiptsColumn->setContentsMargins(0, 0, 0, 0);
    receiptsColumn->setSpacing(16);
    auto* printerRow = new QHBoxLayout;
    receiptPrinter_ = new PrinterSelect(receipts);
    receiptPrinter_->setObjectName(QStringLiteral("receiptPrinter"));
    paperSize_ = new PaperSizeSelect(receipts);
    paperSize_->setObjectName(QStringLiteral("paperSize"));
    paperSize_->setFixedWidth(200);
    printerRow->addWidget(receiptPrinter_, 1);
    printerRow->addWidget(paperSize_);
    receiptsColumn->addLayout(printerRow);
    // Has its own controller and draws its own failures, so its loading, saving and errors do not
    // pass through this page's render().
    printMode_ = new ReceiptPrintModePreferences(store, receipts);
    receiptsColumn->addWidget(printMode_);
    column->addWidget(new SettingsSectionRow(tovix::tr(QStringLiteral("PRINT_RECEIPTS_SECTION")), receipts, content));
    column->addWidget(new SettingsDivider(content));

    auto* demo = new QWidget(content);
    auto* demoColumn = new QVBoxLayout(demo);
    demoColumn->setContentsMargins(0, 0, 0, 0);
    demoColumn->setSpacing(16);
    preview_ = new DemoReceiptPreview(demo);
    demoColumn->addWidget(preview_);
    test_ = new CustomButton(tovix::tr(QStringLiteral("PRINT_TEST")), QColor(0x1F, 0x78, 0xFF), Qt::white, demo);
    test_->setObjectName(QStringLiteral("printDemoReceipt"));
    test_->setFixedSize(360, 48);
    // render() puts the sending text on this button together with the loading state.
    test_->setLabelWhileLoading(true);
    demoColumn->addWidget(test_);
    column->addWidget(new SettingsSectionRow(tovix::tr(QStringLiteral("PRINT_DEMO_RECEIPT")), demo, content));
    column->addWidget(new SettingsDivider(content));

    priceTagPrinter_ = new PrinterSelect(content);
    priceTagPrinter_->setObjectName(QStringLiteral("priceTagPrinter"));
    column->addWidget(new SettingsSectionRow(tovix::tr(QStringLiteral("PRICE_TAG_PRINT_TITLE")), priceTagPrinter_, content));
    column->addWidget(new SettingsDivider(content));

    scale_ = new SettingToggleCard(tovix::tr(QStringLiteral("CHECKOUT_SCALES")), tovix::tr(QStringLiteral("CHECKOUT_SCALES_DESCRIPTION")),
                                   appSettings_ && appSettings_->state().settings.readScaleWeight, content);
    scale_->setObjectName(QStringLiteral("checkoutScalesCard"));
    column->addWidget(new SettingsSectionRow(tovix::tr(QStringLiteral("SCALE_WEIGHT")), scale_, content));
    column->addWidget(new SettingsDivider(content));
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    connect(refresh_, &CustomButton::clicked, this, &EquipmentSettingsPage::reloadPrinters);
    connect(receiptPrinter_, &PrinterSelect::chosen, this, [this](const QString& url) { cubit_->selectReceiptPrinter(url); });
    connect(priceTagPrinter_, &PrinterSelect::chosen, this, [this](const QString& url) { cubit_->selectPriceTagPrinter(url); });
    connect(paperSize_, &PaperSizeSelect::chosen, this, [this](int width) { cubit_->selectPaperSize(width); });
    connect(test_, &CustomButton::clicked, this, &EquipmentSettingsPage::printTest);
    // The page's keys from the moment the menu opens it: it takes the focus when it shows.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The shortcut works only while the focus is on the page or inside it, which is why the page
    // takes the focus when shown.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &EquipmentSettingsPage::reloadPrinters);
    auto* ctrlP = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    ctrlP->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ctrlP, &QShortcut::activated, this, &EquipmentSettingsPage::printTest);
    takeFocusWhenShown(this);
    connect(scale_, &SettingToggleCard::toggled, this, [this](bool value) {
        if (appSettings_) appSettings_->setReadScaleWeight(value);
    });
    if (appSettings_) {
        // Follows changes made elsewhere to the same setting. The pointer is a QPointer, which
        // turns null when the settings controller is destroyed, hence the checks inside both
        // handlers.
        connect(appSettings_, &bloc::ControllerBase::stateChanged, this, [this] {
            if (!appSettings_) return;
            const bool value = appSettings_->state().settings.readScaleWeight;
            // Setting the card only on a difference stops a toggle made on it from being written
            // back to it.
            if (scale_->value() != value) scale_->setValue(value);
        });
    }
    // Subscribed before init(), so that states emitted while it runs reach render().
    listening_ = cubit_->listen([this](const PrinterSettingsState& s) { render(s); });
    render(cubit_->state());
    cubit_->init();
}

EquipmentSettingsPage::~EquipmentSettingsPage() {
    // Cancelled first, so that nothing emitted during or after close() can call render() on a page
    // being destroyed.
    listening_.cancel();
    cubit_->close();
}

void EquipmentSettingsPage::reloadPrinters() {
    // A request made while the controller is busy is dropped, not queued.
    if (cubit_->state().isBusy()) return;
    // Both flags are set before the call, so that a state emitted from within loadPrinters()
    // already finds them. render() uses them to announce the outcome of this reload only; the
    // first load from init() ends without a success bar.
    reloadAsked_ = true;
    reloadFailed_ = false;
    cubit_->loadPrinters();
}

void EquipmentSettingsPage::printTest() {
    const auto& s = cubit_->state();
    // The conditions are checked here and not only through the button's look, because the keyboard
    // reaches this method without the button. Without a receipt printer nothing is sent.
    if (!s.isBusy() && s.receiptPrinterUrl) cubit_->printDemoReceipt();
}

void EquipmentSettingsPage::keyPressEvent(QKeyEvent* event) {
    // Modifiers must match exactly, so Shift+F5 or Ctrl+Shift+P goes on to QWidget.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) return reloadPrinters();
    if (event->key() == Qt::Key_P && event->modifiers() == Qt::ControlModifier) return printTest();
    QWidget::keyPressEvent(event);
}

void EquipmentSettingsPage::render(const PrinterSettingsState& s) {
    if (!s.failureKey.isEmpty()) {
        shownErrors_.push_back(s.failureKey);
        AppFlashBar::show(this, tovix::tr(s.failureKey), FlashBarType::error);
        // The failure counts against a reload only if one is pending. This has to come before the
        // block below, which clears reloadAsked_.
        reloadFailed_ = reloadAsked_;
    }
    // The first state that is not loading ends the request. After F5, a loading state changes
    // nothing here; a following idle state without a failure shows the success bar, while one with
    // a failure key has just set reloadFailed_ and shows only the error.
    if (reloadAsked_ && !s.isLoading) {
        reloadAsked_ = false;
        if (!reloadFailed_) AppFlashBar::show(this, tovix::tr(QStringLiteral("PRINT_PRINTERS_REFRESHED")), FlashBarType::success);
    }
    const bool idle = !s.isBusy();
    refresh_->setDisabledLook(!idle);
    refresh_->setLoading(s.isLoading);
    // Both printer fields get the same list and differ only in the selected URL. All choices are
    // locked while the controller is busy.
    receiptPrinter_->setPrinters(s.printers, s.receiptPrinterUrl, idle);
    priceTagPrinter_->setPrinters(s.printers, s.priceTagPrinterUrl, idle);
    paperSize_->setWidths(s.paperSizesMm, s.paperSizeMm, idle);
    preview_->setPreview(s.preview, s.previewFailed);
    test_->setText(tovix::tr(s.isPrinting ? QStringLiteral("PRINT_SENDING") : QStringLiteral("PRINT_TEST")));
    test_->setLoading(s.isPrinting);
    // While printing, the button shows its loading state and not the disabled look. Otherwise it
    // looks disabled when the controller is busy with something else or no receipt printer is
    // chosen; the price-tag printer has no bearing on it.
    test_->setDisabledLook(!s.isPrinting && (!idle || !s.receiptPrinterUrl));
}

}  // namespace tovix::printing
