/*
 * Draws one goods-receipt document and turns what the user does into events for its controller.
 * The constructor builds the widgets, creates the controller, listens to its states and sends the
 * start event last. Each state goes through render, which sets the widgets from it and then calls
 * react for messages, scan reports, price tags and leaving the page. Dialogs run as free
 * coroutines that hold a guarded pointer, since the page may be gone when the answer comes. The
 * state last rendered is kept in shown_, so that changes can be told from repeats.
 */
#include "features/product_import/presentation/pages/product_import_draft_page.h"

#include "core/shared_ui/focus_chain.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/elided_label.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/product_import/presentation/blocs/product_import_list/product_import_list_bloc.h"
#include "features/product_import/presentation/dialogs/product_import_dialogs.h"
#include "features/product_import/presentation/sheets/product_import_info_sheet.h"
#include "features/product_import/presentation/widgets/product_import_draft_table.h"
#include "features/product_import/presentation/widgets/product_import_filter_parts.h"
#include "features/product_import/presentation/widgets/product_import_placeholders.h"
#include "features/product_import/presentation/widgets/product_import_table.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::product_import {

namespace {

QPushButton* toolbarButton(const QString& objectName, const QString& icon, const QString& key, QWidget* parent) {
    auto* b = new QPushButton(AppIcon(icon, 18, 18).icon(), tovix::tr(key), parent);
    b->setObjectName(objectName);
    b->setMinimumHeight(48);
    return b;
}

// The arguments are copies and the page is a guarded pointer, because the page can be destroyed
// while the dialog is open. A dialog closed without an answer gives an empty optional, which
// counts as no.
QCoro::Task<void> confirmAccept(QPointer<ProductImportDraftPage> page, ProductImportSummary summary, QString currency) {
    auto asking = showDialogCustom<bool>(page, new ProductImportAcceptDialog(summary, currency));
    const auto answer = co_await std::move(asking);
    if (page && answer.value_or(false)) page->bloc()->add(ProductImportDraftAcceptRequested{});
}

// Follows the same pattern as confirmAccept: only an explicit true from the dialog sends the
// deletion.
QCoro::Task<void> confirmDelete(QPointer<ProductImportDraftPage> page) {
    auto asking = showDialogCustom<bool>(page, new ProductImportDeleteDialog);
    const auto answer = co_await std::move(asking);
    if (page && answer.value_or(false)) page->bloc()->add(ProductImportDraftDeleteRequested{});
}

// The sheet is built by a function, so the name, the shop and the list of shops are captured by
// value for it. They are a snapshot: shops that arrive while the sheet is open do not appear in
// it.
QCoro::Task<void> askHeader(QPointer<ProductImportDraftPage> page, QString name, QString shopId, QList<ShopEntity> shops) {
    SheetOptions options;
    options.width = 768;
    auto opening = showModalSheet<ProductImportInfo>(
        page, [name, shopId, shops] {
            return new ProductImportInfoSheet(tovix::tr(QStringLiteral("PRODUCT_IMPORT_INFO_TITLE")), tovix::tr(QStringLiteral("SAVE")), name, shopId, shops);
        },
        options);
    const auto answer = co_await std::move(opening);
    if (page && answer) page->bloc()->add(ProductImportDraftHeaderSaveRequested{answer->name, answer->shopId});
}

QCoro::Task<void> askColumns(QPointer<ProductImportDraftPage> page, QSet<ProductImportColumn> hidden) {
    auto asking = showDialogCustom<QSet<ProductImportColumn>>(page, new ProductImportColumnsDialog(hidden));
    const auto answer = co_await std::move(asking);
    // The test is on the optional and not on the set: an empty set is a real answer that shows all
    // the columns, while no answer leaves them as they are.
    if (page && answer) page->bloc()->add(ProductImportDraftColumnsChanged{*answer});
}

// There is no default branch, so compilers can warn when a new status is left out. The return
// after the switch serves unknown and values outside the enum.
QString statusKey(ProductImportStatus s) {
    switch (s) {
    case ProductImportStatus::draft: return QStringLiteral("PRODUCT_IMPORT_STATUS_DRAFT");
    case ProductImportStatus::accepted: return QStringLiteral("PRODUCT_IMPORT_STATUS_ACCEPTED");
    case ProductImportStatus::unknown: break;
    }
    return QStringLiteral("PRODUCT_IMPORT_STATUS_UNKNOWN");
}

QString statusColour(ProductImportStatus s) {
    switch (s) {
    case ProductImportStatus::draft: return QStringLiteral("#8A8A8A");
    case ProductImportStatus::accepted: return QStringLiteral("#22C55E");
    case ProductImportStatus::unknown: break;
    }
    return QStringLiteral("#CFCFCF");
}

}  // namespace

// The four values are matched by position, so their order has to follow the fields of
// ProductImportSummary; quantity and sums could be swapped here without a compile error.
ProductImportSummary ProductImportDraftPage::summaryOf(const ProductImportDraftState& s) {
    return {s.receivingLineCount, s.totalQuantity, s.totalSupplySum, s.totalRetailSum};
}

QString ProductImportDraftPage::shopName(const ProductImportDraftState& s) { return shopDisplayName(s.shops, s.document.shopId); }

// createBloc has to be set, since it is called without a test. The functions for leaving, card
// access, offering a card and price tags may be empty and are tested where they are used.
ProductImportDraftPage::ProductImportDraftPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("productImportDraftPage"));
    // Currency and precision are read on each render without a test, so empty ones get a fallback
    // here.
    if (!services_.currency) services_.currency = [] { return QStringLiteral("UZS"); };
    if (!services_.precision) services_.precision = [] { return 0; };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    auto* back = new CircularButton(AppIcons::chevronLeft(), content);
    back->setObjectName(QStringLiteral("productImportBack"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        // False tells the owner that the page was left without an acceptance; react passes true
        // after one.
        if (services_.leave) services_.leave(false);
    });
    header->addWidget(back);
    auto* titles = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    // One line cut with an ellipsis: a long name never widens the page past the window.
    name_ = new ElidedLabel(content);
    name_->setObjectName(QStringLiteral("productImportDocumentName"));
    // The label has no click signal used here, so eventFilter watches it and opens the header
    // sheet for a draft.
    name_->installEventFilter(this);
    nameRow->addWidget(name_);
    editHeader_ = new QToolButton(content);
    editHeader_->setObjectName(QStringLiteral("product-import-edit-header"));
    editHeader_->setIcon(AppIcon(QStringLiteral("pen.svg"), 18, 18).icon());
    connect(editHeader_, &QToolButton::clicked, this, [this] { editHeader(); });
    nameRow->addWidget(editHeader_);
    nameRow->addStretch(1);
    titles->addLayout(nameRow);
    statusLine_ = pageLabel({}, QStringLiteral("productImportStatusLine"), content);
    // Rich text is needed for the coloured status, which is why render has to escape the names it
    // puts in.
    statusLine_->setTextFormat(Qt::RichText);
    titles->addWidget(statusLine_);
    header->addLayout(titles, 1);
    delete_ = new CustomButton(tovix::tr(QStringLiteral("DELETE")), QColor(0xFE, 0xE2, 0xE2), QColor(0xEF, 0x44, 0x44), content);
    delete_->setObjectName(QStringLiteral("productImportDelete"));
    delete_->setFixedSize(160, 48);
    delete_->setSpinnerColor(QColor(0xEF, 0x44, 0x44));
    connect(delete_, &CustomButton::clicked, this, [this] { askDelete(); });
    header->addWidget(delete_);
    accept_ = new CustomButton(tovix::tr(QStringLiteral("PRODUCT_IMPORT_ACCEPT")), QColor(0x1F, 0x78, 0xFF), Qt::white, content);
    accept_->setObjectName(QStringLiteral("productImportAccept"));
    accept_->setFixedSize(200, 48);
    connect(accept_, &CustomButton::clicked, this, [this] { askAccept(); });
    header->addWidget(accept_);
    body->addLayout(header);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    body->addWidget(divider);

    figures_ = new ProductImportFigureCards(figuresOf({}, services_.currency()), 4, content);
    body->addWidget(figures_);

    // Tabs and the statistics toggle (a draft only).
    tabsRow_ = new QWidget(content);
    auto* tabs = new QHBoxLayout(tabsRow_);
    tabs->setContentsMargins(0, 0, 0, 0);
    // Both texts start blank because render writes them together with their counts.
    tabChips_ = new PageTabSelection({QString(), QString()}, 0, std::nullopt, tabsRow_);
    tabChips_->setObjectName(QStringLiteral("productImportTabs"));
    connect(tabChips_, &PageTabSelection::tabSelected, this, [this](int index) {
        // Index 0 is the whole list and the other tab is the lines to import; render maps the tab
        // back to an index and must use the same order.
        bloc_->add(ProductImportDraftTabChanged{index == 0 ? ProductImportDraftTab::all : ProductImportDraftTab::toImport});
    });
    tabs->addWidget(tabChips_, 1);
    statsToggle_ = new QPushButton(tabsRow_);
    statsToggle_->setObjectName(QStringLiteral("productImportStatisticsToggle"));
    statsToggle_->setFlat(true);
    connect(statsToggle_, &QPushButton::clicked, this, [this] { bloc_->add(ProductImportDraftStatisticsToggled{}); });
    tabs->addWidget(statsToggle_);
    body->addWidget(tabsRow_);

    // Toolbar: one field serves the search and the scanner.
    auto* toolbar = new QHBoxLayout;
    field_ = new QLineEdit(content);
    field_->setObjectName(QStringLiteral("product-import-search-field"));
    field_->setMinimumHeight(48);
    field_->addAction(AppIcon(QStringLiteral("search.svg"), 18, 18).icon(), QLineEdit::LeadingPosition);
    // textEdited reports typing but not setText, so the text written by render does not come back
    // as a new search.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!bloc_->state().isScanEnabled) bloc_->add(ProductImportDraftSearchChanged{t});
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        // Enter matters in scan mode alone; in search mode each edit has already been sent.
        if (!bloc_->state().isScanEnabled) return;
        // Sent as typed: the controller trims it and ignores an empty one.
        const QString code = field_->text();
        field_->clear();
        const auto access = services_.cardAccess ? services_.cardAccess() : ProductImportCardAccess{};
        bloc_->add(ProductImportDraftBarcodeScanned{code, access.mayOffer});
    });
    toolbar->addWidget(field_, 1);
    // The report is a child of the field and lies over it, so it is made transparent to the mouse
    // and clicks still reach the field below.
    report_ = pageLabel({}, QStringLiteral("productImportScanReport"), field_);
    report_->setAttribute(Qt::WA_TransparentForMouseEvents);
    report_->hide();
    // Starting a running timer begins its time anew: with scans at 0 and 1 seconds, the report
    // goes away at 3 seconds and not at 2.
    reportTimer_.setSingleShot(true);
    connect(&reportTimer_, &QTimer::timeout, report_, &QLabel::hide);
    scanToggle_ = toolbarButton(QStringLiteral("product-import-scan-toggle"), QStringLiteral("barcode.svg"), QStringLiteral("PRODUCT_IMPORT_SCAN_ON"),
                                content);
    connect(scanToggle_, &QPushButton::clicked, this, [this] { bloc_->add(ProductImportDraftScanToggled{}); });
    toolbar->addWidget(scanToggle_);
    filters_ = toolbarButton(QStringLiteral("product-import-filters"), QStringLiteral("ic_filter.svg"), QStringLiteral("PRODUCT_IMPORT_FILTERS"),
                             content);
    connect(filters_, &QPushButton::clicked, this, [this] { bloc_->add(ProductImportDraftFiltersToggled{}); });
    toolbar->addWidget(filters_);
    priceTags_ = toolbarButton(QStringLiteral("product-import-price-tags"), QStringLiteral("tag.svg"), QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS"),
                               content);
    connect(priceTags_, &QPushButton::clicked, this, [this] {
        if (!bloc_->state().isPreparingPriceTags) bloc_->add(ProductImportDraftPriceTagsRequested{});
    });
    // While the tags are prepared a small spinner stands in the icon's place; the click above does nothing then.
    priceTagsSpinner_ = new IconSpinner(priceTags_);
    toolbar->addWidget(priceTags_);
    body->addLayout(toolbar);
    // An empty layout that keeps the place between the toolbar and the table, so a filter panel
    // created later by render appears there.
    panelHolder_ = new QVBoxLayout;
    body->addLayout(panelHolder_);

    placeholders_ = addPlaceholders(content, body);

    // The table knows nothing of the controller: it calls these functions, and each edit becomes
    // an event. The new value is seen when a later state is rendered.
    ProductImportDraftTableActions actions;
    actions.onColumnsPressed = [this] { chooseColumns(); };
    actions.onQuantityChanged = [this](const ProductImportDraftRowEntity& r, std::optional<double> v) {
        bloc_->add(ProductImportDraftQuantityChanged{r, v});
    };
    actions.onSupplyPriceChanged = [this](const ProductImportDraftRowEntity& r, std::optional<double> v) {
        bloc_->add(ProductImportDraftSupplyPriceChanged{r, v});
    };
    actions.onRetailPriceChanged = [this](const ProductImportDraftRowEntity& r, std::optional<double> v) {
        bloc_->add(ProductImportDraftRetailPriceChanged{r, v});
    };
    actions.onSupplierChanged = [this](const ProductImportDraftRowEntity& r, std::optional<QString> v) {
        bloc_->add(ProductImportDraftSupplierChanged{r, v});
    };
    actions.onSupplyPriceAppliedToAll = [this](std::optional<double> v) { bloc_->add(ProductImportDraftSupplyPriceAppliedToAll{v}); };
    actions.onRetailPriceAppliedToAll = [this](std::optional<double> v) { bloc_->add(ProductImportDraftRetailPriceAppliedToAll{v}); };
    actions.onMarkupAppliedToAll = [this](double v) { bloc_->add(ProductImportDraftMarkupAppliedToAll{v}); };
    // The value is a plain QString, so the optional in the event is always filled here, even for
    // an empty text.
    actions.onSupplierAppliedToAll = [this](QString v) { bloc_->add(ProductImportDraftSupplierAppliedToAll{v}); };
    table_ = new ProductImportDraftTable(std::move(actions), content);
    body->addWidget(table_);

    paging_ = new QWidget(content);
    auto* pagingRow = new QHBoxLayout(paging_);
    pagingRow->setContentsMargins(0, 0, 0, 0);
    pages_ = new PaginationWidget(paging_);
    connect(pages_, &PaginationWidget::pageChanged, this, [this](int p) { bloc_->add(ProductImportDraftPageChanged{p}); });
    pagingRow->addWidget(pages_);
    pagingRow->addStretch(1);
    download_ = toolbarButton(QStringLiteral("product-import-download"), QStringLiteral("download.svg"), QStringLiteral("PRODUCT_IMPORT_DOWNLOAD"),
                              paging_);
    connect(download_, &QPushButton::clicked, this, [this] {
        if (!bloc_->state().isDownloading) bloc_->add(ProductImportDraftDownloadRequested{});
    });
    downloadSpinner_ = new IconSpinner(download_);
    pagingRow->addWidget(download_);
    sizes_ = new PaginationSortWidget(paging_);
    connect(sizes_, &PaginationSortWidget::limitChanged, this, [this](int l) { bloc_->add(ProductImportDraftLimitChanged{l}); });
    pagingRow->addWidget(sizes_);
    body->addWidget(paging_);
    body->addStretch(1);

    // Scan mode keeps the focus in the field whenever nothing inside the window holds it.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });

    // The lambdas above read bloc_ when they run and not when they are connected, so it can be
    // created this late; nothing before this point may trigger them.
    bloc_ = services_.createBloc();
    // render compares with shown_, so it needs a state before the first call.
    shown_ = bloc_->state();
    QPointer<ProductImportDraftPage> self(this);
    stateSubscription_ = bloc_->listen([self](const ProductImportDraftState& s) {
        if (self) self->render(s);
    });
    render(bloc_->state());
    // Sent after the listener is in place, so the states that follow from the start reach the
    // page.
    bloc_->add(ProductImportDraftStarted{});
}

// The order matters: first the application's focus signal is cut, as the focus can move while
// child widgets are destroyed, then the listener is dropped so that closing the controller cannot
// render into a page being taken down.
ProductImportDraftPage::~ProductImportDraftPage() {
    disconnect(focusConnection_);
    stateSubscription_.reset();
    if (bloc_) bloc_->close();
}

bool ProductImportDraftPage::eventFilter(QObject* watched, QEvent* event) {
    // The controller's state is read last, after the watched object and the event type have
    // matched. Returning true consumes the release; other events go on to the base class.
    if (watched == name_ && event->type() == QEvent::MouseButtonRelease && bloc_->state().document.status == ProductImportStatus::draft) {
        editHeader();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ProductImportDraftPage::onFocusChanged(QWidget* now) {
    // Focus can change while the constructor is still at work, before bloc_ exists, and also while
    // the page is hidden.
    if (!bloc_ || !bloc_->state().isScanEnabled || !isVisible()) return;
    // Only when the focus went nowhere (a dialog closed, a focused element went away): a cell
    // being edited or an open dialog keeps it.
    if (now && now != window() && now != this) return;
    // Waits for the event loop to come round, so a dialog or an editor that is just opening can
    // take the focus first. By then things may have changed, so the field and the holder of the
    // keys are tested again.
    QTimer::singleShot(0, field_, [field = QPointer<QLineEdit>(field_)] {
        if (!field || !field->isVisible()) return;
        if (QWidget* keys = widgetWithTheKeys(); !keys || keys == field->window()) field->setFocus();
    });
}

// The name is used for a found product only: "Milk" gives "+1 Milk" in green, and a miss shows the
// translated text in red whatever name was passed.
void ProductImportDraftPage::showReport(const QString& name, bool found) {
    report_->setText(found ? QStringLiteral("+1 ") + name : tovix::tr(QStringLiteral("CATALOG_PRODUCT_NOT_FOUND")));
    report_->setProperty("found", found);
    report_->setStyleSheet(found ? QStringLiteral("background:#22C55E;color:white;border-radius:12px;padding:0 16px;")
                                 : QStringLiteral("background:#EF4444;color:white;border-radius:12px;padding:0 16px;"));
    // Taken afresh at each report because the field changes its width with the window.
    report_->setGeometry(field_->rect());
    report_->show();
    report_->raise();
    reportTimer_.start(2000);
}

// Writes nearly all widgets from the given state on each call, so it may run again with an equal
// state. The previous state is copied first because shown_ is overwritten at once; it is needed
// where repeating a step would disturb the user, as with the field's text and the editors.
void ProductImportDraftPage::render(const ProductImportDraftState& s) {
    const ProductImportDraftState previous = shown_;
    shown_ = s;
    const bool draft = s.document.status == ProductImportStatus::draft;
    const QString currency = services_.currency();

    name_->setText(s.document.name);
    name_->setCursor(draft ? Qt::PointingHandCursor : Qt::ArrowCursor);
    editHeader_->setVisible(draft);
    // The three-argument form of arg fills the places in one pass, so a percent sign followed by a
    // digit in a shop name stays as it is. Names are escaped because the label reads rich text,
    // and an angle bracket in one would otherwise be taken as a tag.
    statusLine_->setText(QStringLiteral("<span style='color:%1'>●</span> <span style='color:%1'>%2</span> • %3")
                             .arg(statusColour(s.document.status), tovix::tr(statusKey(s.document.status)).toHtmlEscaped(), shopName(s).toHtmlEscaped()));
    delete_->setVisible(draft);
    accept_->setVisible(draft);
    // The button whose work is running shows the spinner and the other one looks disabled. This is
    // a matter of appearance: askAccept and askDelete test the same conditions before they open a
    // dialog.
    delete_->setLoading(s.isDeleting);
    delete_->setDisabledLook(s.isAccepting);
    accept_->setLoading(s.isAccepting);
    accept_->setDisabledLook(s.isDeleting || s.receivingLineCount == 0);

    // The toggle sits in the tabs row, which is hidden unless the document is a draft, so other
    // documents show their figures whatever isStatisticsShown says.
    figures_->setVisible(!draft || s.isStatisticsShown);
    figures_->setFigures(figuresOf(summaryOf(s), currency));
    tabsRow_->setVisible(draft);
    // The counts are catalogueCount and receivingLineCount; totalCount is kept for the paging
    // below.
    tabChips_->setTabTexts({tovix::tr(QStringLiteral("PRODUCT_IMPORT_TAB_ALL")) + QStringLiteral(" (") + QString::number(s.catalogueCount) + QLatin1Char(')'),
                            tovix::tr(QStringLiteral("PRODUCT_IMPORT_TAB_TO_IMPORT")) + QStringLiteral(" (") + QString::number(s.receivingLineCount) +
                                QLatin1Char(')')});
    tabChips_->setSelectedIndex(s.tab == ProductImportDraftTab::all ? 0 : 1);
    statsToggle_->setText(tovix::tr(s.isStatisticsShown ? QStringLiteral("PRODUCT_IMPORT_STATISTICS_HIDE") : QStringLiteral("PRODUCT_IMPORT_STATISTICS_SHOW")));

    scanToggle_->setVisible(draft);
    scanToggle_->setText(tovix::tr(s.isScanEnabled ? QStringLiteral("PRODUCT_IMPORT_SCAN_OFF") : QStringLiteral("PRODUCT_IMPORT_SCAN_ON")));
    scanToggle_->setIcon(AppIcon(s.isScanEnabled ? QStringLiteral("close_icon.svg") : QStringLiteral("barcode.svg"), 18, 18).icon());
    filters_->setVisible(!draft);
    priceTags_->setVisible(!draft);
    priceTagsSpinner_->setSpinning(s.isPreparingPriceTags);
    // The name follows the mode, so code that looks the field up by name has to ask for the one in
    // use at that moment.
    field_->setObjectName(s.isScanEnabled ? QStringLiteral("product-import-scan-field") : QStringLiteral("product-import-search-field"));
    field_->setPlaceholderText(tovix::tr(s.isScanEnabled ? QStringLiteral("PRODUCT_IMPORT_SCAN_HINT") : QStringLiteral("PRODUCT_IMPORT_CARD_SEARCH_HINT")));
    // The text is written just when the search or the mode changed. In scan mode the wanted text
    // is empty, so without this test rows arriving halfway through a typed code such as "4780"
    // would wipe it.
    if (firstRender_ || s.search != previous.search || s.isScanEnabled != previous.isScanEnabled) {
        const QString needle = s.isScanEnabled ? QString() : s.search;
        // setText moves the cursor to the end, so equal text is left alone and the user can go on
        // typing in the middle of a word.
        if (field_->text() != needle) {
            field_->setText(needle);
            field_->setCursorPosition(int(needle.size()));
        }
        // Just on entering scan mode; doing it on each state would pull the focus out of a cell
        // being edited.
        if (s.isScanEnabled && !previous.isScanEnabled) field_->setFocus();
    }

    const bool showPanel = !draft && s.isFiltersShown;
    // The panel exists only while it is shown, and a new one starts from the applied bounds.
    // Bounds typed but not applied are lost when it closes.
    if (showPanel && !panel_) {
        panel_ = new ProductImportDraftFilterPanel(s.supplyPriceFrom, s.supplyPriceTo, this);
        panel_->onApply = [this](std::optional<double> f, std::optional<double> t) { bloc_->add(ProductImportDraftSupplyPriceFilterApplied{f, t}); };
        panelHolder_->addWidget(panel_);
    } else if (!showPanel && panel_) {
        // deleteLater leaves the widget alive until control returns to the event loop, in case
        // this render was reached from one of the panel's own signals. Hiding it first takes it
        // off the screen at once.
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
    }
    if (panel_) panel_->setApplied(s.supplyPriceFrom, s.supplyPriceTo);

    const bool none = s.rows.isEmpty();
    // An empty second tab with no search and no price bounds means that no line has been entered
    // yet and gets its own text; with any of them set, the text says that nothing was found.
    const bool plainToImport = s.tab == ProductImportDraftTab::toImport && s.search.isEmpty() && !s.supplyPriceFrom && !s.supplyPriceTo;
    placeholders_.show(none, s.isLoading,
                       plainToImport ? QStringLiteral("PRODUCT_IMPORT_TO_IMPORT_EMPTY_TITLE") : QStringLiteral("PRODUCT_IMPORT_CARDS_NOT_FOUND_TITLE"),
                       plainToImport ? QStringLiteral("PRODUCT_IMPORT_TO_IMPORT_EMPTY_SUBTITLE") : QStringLiteral("PRODUCT_IMPORT_CARDS_NOT_FOUND_SUBTITLE"));
    table_->setVisible(!none);
    paging_->setVisible(!none);
    // The values are matched by position. Editing is allowed in a draft with neither an acceptance
    // nor a deletion under way, so the lines cannot be changed from here during either.
    ProductImportDraftTableInputs inputs{s.rows, currency, services_.precision(), s.suppliers,
                                         draft && !s.isAccepting && !s.isDeleting, s.receivingLineCount, s.hiddenColumns};
    // The second argument asks for a reset of the editors. It is true on the first render and when
    // editResetVersion moved, so ordinary states, such as a new total, do not ask for one.
    table_->setInputs(inputs, firstRender_ || s.editResetVersion != previous.editResetVersion);
    // The table gets room for all its rows, so the page scrolls as a whole. Ten rows give 56 + 720
    // + 12 = 788 pixels; the 72 has to match the height of a row in the table.
    table_->setFixedHeight(56 + 72 * int(s.rows.size()) + 12);
    // With 45 rows at 10 a page this gives 5 pages; an empty result still gives 1.
    pages_->setPages(s.page, pageCountOf(s.totalCount, s.limit));
    sizes_->setLimit(s.limit);
    downloadSpinner_->setSpinning(s.isDownloading);
    // Lowered before react, which calls out to other code that could lead to another render.
    firstRender_ = false;
    // Comes last because it may leave the page; by then the widgets are up to date and nothing
    // after it uses the page.
    react(previous, s);
}

bool ProductImportDraftPage::downloadSpins() const { return downloadSpinner_->isSpinning(); }
bool ProductImportDraftPage::priceTagsSpin() const { return priceTagsSpinner_->isSpinning(); }

// Handles what should happen once. The text keys, the barcodes and the price-tag products are
// acted on whenever they are filled, which relies on the controller clearing them in the next
// state. isDeleted and isAccepted last, so they are compared with the previous state.
void ProductImportDraftPage::react(const ProductImportDraftState& previous, const ProductImportDraftState& s) {
    if (!s.failureKey.isEmpty()) AppFlashBar::show(this, tovix::tr(s.failureKey), FlashBarType::error);
    if (!s.successKey.isEmpty()) AppFlashBar::show(this, tovix::tr(s.successKey), FlashBarType::success);
    if (!s.scannedName.isEmpty()) showReport(s.scannedName, true);
    if (!s.notFoundBarcode.isEmpty()) showReport({}, false);
    if (!s.priceTagProducts.isEmpty()) {
        // The products go out together with the shop of the document. Without a function to show
        // them the user gets a failure message.
        if (services_.showPriceTags) services_.showPriceTags(this, s.priceTagProducts, s.document.shopId);
        else AppFlashBar::show(this, tovix::tr(QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS_FAILED")), FlashBarType::error);
    }
    if (!s.unknownBarcode.isEmpty()) {
        // The access is asked for again here and passed on whole, while the scan event carried
        // just its mayOffer value.
        const auto access = services_.cardAccess ? services_.cardAccess() : ProductImportCardAccess{};
        if (services_.offerCard) {
            QPointer<ProductImportDraftPage> self(this);
            // The answer may come long after this call, when the card has been created, so the
            // callback tests that the page still exists.
            services_.offerCard(this, s.unknownBarcode, access, s.document.shopId, [self](QString productId) {
                if (self) self->bloc()->add(ProductImportDraftCardCreated{productId});
            });
        } else {
            showReport({}, false);
        }
    }
    if (s.isDeleted && !previous.isDeleted && services_.leave) {
        services_.leave(false);
        // After leaving, the page takes no further step, so a state that turned both flags on
        // would leave once, as deleted.
        return;
    }
    if (s.isAccepted && !previous.isAccepted && services_.leave) services_.leave(true);
}

void ProductImportDraftPage::askAccept() {
    const auto& s = bloc_->state();
    // The controller's current state is tested, not the look of the button. The summary passed
    // below comes from shown_, so the dialog repeats the figures the user has in view.
    if (s.isAccepting || s.isDeleting || s.receivingLineCount == 0) return;
    // The returned task is not kept; a QCoro coroutine runs on after its task object is dropped.
    confirmAccept(QPointer<ProductImportDraftPage>(this), summaryOf(shown_), services_.currency());
}

void ProductImportDraftPage::askDelete() {
    const auto& s = bloc_->state();
    // The number of lines plays no part here, so a draft without lines can be deleted.
    if (s.isAccepting || s.isDeleting) return;
    confirmDelete(QPointer<ProductImportDraftPage>(this));
}

void ProductImportDraftPage::editHeader() {
    // Both ways in, the pen button and a click on the name, pass through this test, so the header
    // of a document that is not a draft cannot be opened.
    if (shown_.document.status != ProductImportStatus::draft) return;
    askHeader(QPointer<ProductImportDraftPage>(this), shown_.document.name, shown_.document.shopId, shown_.shops);
}

// Works for any status, as the choice of columns concerns the view and not the document.
void ProductImportDraftPage::chooseColumns() { askColumns(QPointer<ProductImportDraftPage>(this), shown_.hiddenColumns); }

// ---------------------------------------------------------------- supply-price filter

ProductImportDraftFilterPanel::ProductImportDraftFilterPanel(std::optional<double> from, std::optional<double> to, QWidget* parent)
    : QWidget(parent), from_(from), to_(to), pendingFrom_(from), pendingTo_(to) {
    // The panel keeps two pairs of bounds: from_ and to_ are those in force, and the pending pair
    // is what the fields hold now. The difference between them decides which buttons are enabled.
    setObjectName(QStringLiteral("productImportDraftFilterPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* box = new ProductImportFilterBox(this);
    range_ = new ProductImportSumRangeField;
    range_->setBounds(from, to);
    range_->onChanged = [this](std::optional<double> f, std::optional<double> t) {
        pendingFrom_ = f;
        pendingTo_ = t;
        refresh();
    };
    range_->onSubmit = [this] {
        // Enter in a field follows the same rule as the button: without a change to apply it does
        // nothing. actions_ is created further down, which works because the lambda reads it when
        // it runs.
        if (actions_->canApply() && onApply) onApply(pendingFrom_, pendingTo_);
    };
    box->addPart(new ProductImportFilterField(QStringLiteral("PRODUCT_IMPORT_SUMMARY_SUPPLY_SUM"), range_));
    actions_ = new ProductImportFilterActions;
    // Clears the fields and applies the open range at once, with no further press. from_ and to_
    // are not touched here; they follow when the new state comes back through setApplied.
    actions_->onReset = [this] {
        pendingFrom_.reset();
        pendingTo_.reset();
        range_->setBounds(std::nullopt, std::nullopt);
        if (onApply) onApply(std::nullopt, std::nullopt);
    };
    actions_->onApply = [this] {
        if (onApply) onApply(pendingFrom_, pendingTo_);
    };
    box->addPart(actions_);
    v->addWidget(box);
    // Has to come after actions_ is created, since it sets the buttons there.
    refresh();
}

QLineEdit* ProductImportDraftFilterPanel::fromField() const { return range_->fromField(); }
QLineEdit* ProductImportDraftFilterPanel::toField() const { return range_->toField(); }
CustomButton* ProductImportDraftFilterPanel::applyButton() const { return actions_->applyButton(); }
CustomButton* ProductImportDraftFilterPanel::resetButton() const { return actions_->resetButton(); }

void ProductImportDraftFilterPanel::setApplied(std::optional<double> from, std::optional<double> to) {
    // render calls this with each state, so equal bounds must change nothing: with 100 applied and
    // 250 being typed, a state that brings new rows still carries 100, and the typed 250 stays.
    if (from == from_ && to == to_) return;
    from_ = from;
    to_ = to;
    // Bounds that did change replace whatever was typed, and both pairs are equal again.
    pendingFrom_ = from;
    pendingTo_ = to;
    range_->setBounds(from, to);
    refresh();
}

// The first value says there is something to clear, the second that there is something to apply.
// With 100 applied and 100 to 500 typed both are true; after the 500 is removed just the first one
// is.
void ProductImportDraftFilterPanel::refresh() { actions_->setEnabledActions(from_ || to_ || pendingFrom_ || pendingTo_, pendingFrom_ != from_ || pendingTo_ != to_); }

}  // namespace tovix::product_import
