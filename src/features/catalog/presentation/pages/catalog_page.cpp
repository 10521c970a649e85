/*
 * Builds the catalog page's widgets once, in the constructor, and then redraws them from the state
 * of a CatalogBloc. User actions become events added to the bloc, and the states it reports come
 * back through render, which sets visibility, texts, the body's page and the margins. Handlers
 * that change what is listed copy the state's current filter, alter a few fields and send the
 * whole filter back. Dialogs and sheets stay open after the call that showed them, so what runs
 * when they close goes through guarded pointers to the page or the bloc.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/pages/catalog_page.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/catalog/presentation/widgets/catalog_filter_panel.h"
#include "features/catalog/presentation/widgets/catalog_search_bar.h"
#include "features/catalog/presentation/widgets/product_table.h"
#include "features/catalog/presentation/widgets/table_settings_dialog.h"
#include "features/scales/presentation/widgets/scales_changed_banner.h"
#include "features/scales/presentation/widgets/scales_upload_sheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix::catalog {

namespace {

// The numbers are positions in stack_, so they have to follow the order of the addWidget calls in
// the constructor. A page inserted there without renumbering here would make render show the wrong
// one.
enum BodyIndex { kLoading = 0,
                 kFailure = 1,
                 kTable = 2,
                 kEmpty = 3 };

// Only an absent value gives the placeholder; a known 0 is formatted like any other number.
// Trimming lets callers append a unit or currency with exactly one space before it.
QString catalogFigure(std::optional<double> value, const QString& placeholder) {
    return value ? parseAcronym(*value).trimmed() : placeholder;
}

CatalogSearchFilter initialCatalogFilter(const QList<CatalogSyncStatus>& statuses) {
    CatalogSearchFilter f;
    // Sets the query to an empty string instead of leaving it absent; render reads both the same
    // way through value_or.
    f.query = QString();
    f.syncStatuses = statuses;
    return f;
}

}  // namespace

// The argument is moved into services_, so the body has to read services_ and not the parameter.
// Many widgets start with the page as their parent and become children of column_ once their
// layout joins the column's. Render uses the widgets without null checks, so whatever it touches
// must be created before the first call at the end.
CatalogPage::CatalogPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("catalogPage"));
    // The page's own bar, tabs, search and buttons; the filter panel's and the table's kit parts
    // draw their own.
    setStyleSheet(QStringLiteral(
        "QLabel#pageTitle{font-size:28px;font-weight:700;color:#222222;}"
        "QPushButton#catalogTab{min-height:40px;border:1px solid #E0E0E0;border-radius:10px;padding:0 14px;background:white;font-size:15px;}"
        "QPushButton#catalogTab:checked{background:#1F78FF;color:white;border-color:#1F78FF;}"
        "QPushButton#catalogStatsToggle,QPushButton#catalogDownload,QPushButton#catalogStatsRetry,"
        "QPushButton#catalogProductsRetry{min-height:44px;padding:0 16px;border:1px solid #E0E0E0;border-radius:12px;background:white;font-size:15px;}"
        "QPushButton#catalogStatsToggle:hover,QPushButton#catalogDownload:hover{border-color:#1F78FF;}"
        "#catalogStatsTile{border:1px solid #E0E0E0;border-radius:16px;background:white;}"
        "QLabel#catalogStatsValue{font-size:20px;font-weight:700;color:#1F78FF;}"
        "QPushButton#catalogTableSettingsButton{min-height:40px;padding:0 14px;border:1px solid #E0E0E0;border-radius:10px;background:white;"
        "font-size:15px;}"));
    // Storage may be null: the page then starts with empty company and shop ids and without the
    // by-shop setting. With storage but no current shop, the shop id is empty too.
    const QString companyId = services_.storage ? services_.storage->companyId() : QString();
    const QString shopId = services_.storage ? services_.storage->currentShopId().value_or(QString()) : QString();
    const bool byShops = services_.storage ? services_.storage->catalogTableByShopFilter() : false;
    // Used twice: the bloc starts from this filter, and the first read at the end of the
    // constructor asks for the same one, so the state and the request agree.
    const CatalogSearchFilter initial = initialCatalogFilter(services_.syncStatuses);
    bloc_ = new CatalogBloc(services_.xlsx, companyId, initial, shopId, byShops, services_.storage, services_.repository, services_.scales,
                            services_.timings, this);

    // The page is one column that scrolls where the window is shorter than what it shows: the
    // open filter panel pushes the table down rather than taking its rows.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pageScroll_ = new QScrollArea(this);
    pageScroll_->setObjectName(QStringLiteral("catalogPageScroll"));
    pageScroll_->setFrameShape(QFrame::NoFrame);
    pageScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area resizes the column to its viewport, so the width follows the window and the
    // stretch on the body has spare height to take. Without this the column would keep its own
    // preferred size.
    pageScroll_->setWidgetResizable(true);
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("catalogColumn"));
    auto* layout = new QVBoxLayout(column_);
    // Starting values only: fitColumnMargins replaces the right and bottom margins from the first
    // render on.
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);

    // Title bar.
    auto* titleRow = new QHBoxLayout;
    title_ = new QLabel(tovix::tr(QStringLiteral("MENU_CATALOG")), this);
    title_->setObjectName(QStringLiteral("pageTitle"));
    titleRow->addWidget(title_);
    titleRow->addStretch();
    statsButton_ = new QPushButton(this);
    statsButton_->setObjectName(QStringLiteral("catalogStatsToggle"));
    connect(statsButton_, &QPushButton::clicked, this, [this] { bloc_->add(OpenCatalogStatsEvent{}); });
    titleRow->addWidget(statsButton_);
    scalesUpload_ = new scales::ScalesUploadButton([this] { openScalesUpload(); }, this);
    titleRow->addSpacing(24);
    titleRow->addWidget(scalesUpload_);
    layout->addLayout(titleRow);

    // Figures.
    statsBox_ = new QWidget(this);
    statsBox_->setObjectName(QStringLiteral("catalogStatsTiles"));
    auto* tiles = new QHBoxLayout(statsBox_);
    tiles->setContentsMargins(0, 0, 0, 0);
    // The order of the keys fixes the indexes in tileValues_, which render fills by number: 0
    // names, 1 units, 2 supply sum, 3 retail sum.
    for (const char* key : {"CATALOG_STATS_NAMES", "CATALOG_STATS_UNITS", "CATALOG_STATS_SUPPLY_SUM", "CATALOG_STATS_RETAIL_SUM"}) {
        auto* tile = new QFrame(statsBox_);
        tile->setObjectName(QStringLiteral("catalogStatsTile"));
        auto* v = new QVBoxLayout(tile);
        v->addWidget(new QLabel(tovix::tr(QString::fromLatin1(key)), tile));
        auto* value = new QLabel(tile);
        value->setObjectName(QStringLiteral("catalogStatsValue"));
        v->addWidget(value);
        tileValues_ << value;
        tiles->addWidget(tile, 1);
    }
    layout->addWidget(statsBox_);
    statsUpdating_ = new QWidget(this);
    statsUpdating_->setObjectName(QStringLiteral("catalogStatsUpdating"));
    auto* updatingRow = new QHBoxLayout(statsUpdating_);
    updatingRow->setContentsMargins(0, 0, 0, 0);
    updatingRow->setSpacing(8);
    updatingRow->addWidget(new AppLoadingIndicator(16, QColor(0x1F, 0x78, 0xFF), statsUpdating_));
    updatingRow->addWidget(new QLabel(tovix::tr(QStringLiteral("CATALOG_STATS_UPDATING")), statsUpdating_), 1);
    layout->addWidget(statsUpdating_);

    // Tabs.
    tabsRow_ = new QWidget(this);
    // The tabs go on to a second line where the page is narrower than their counts, rather than
    // holding the page wider than the window.
    auto* tabsLayout = new FlowLayout(8, 8, tabsRow_);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    // Seven buttons cover the five tabs that are always there and the two that depend on the
    // state; renderTabs hides the ones left over. Each button sends its position, so what
    // positions 5 and 6 stand for depends on which optional tabs are present.
    for (int i = 0; i < 7; ++i) {
        auto* tab = new QPushButton(tabsRow_);
        tab->setObjectName(QStringLiteral("catalogTab"));
        tab->setCheckable(true);
        connect(tab, &QPushButton::clicked, this, [this, i] { bloc_->add(ChangeCatalogTabEvent{i}); });
        tabsLayout->addWidget(tab);
        tabs_ << tab;
    }
    layout->addWidget(tabsRow_);
    statsFailure_ = new QWidget(this);
    auto* failureRow = new QHBoxLayout(statsFailure_);
    failureRow->setContentsMargins(0, 0, 0, 0);
    statsFailureText_ = new QLabel(statsFailure_);
    failureRow->addWidget(statsFailureText_);
    auto* statsRetry = new QPushButton(tovix::tr(QStringLiteral("CATALOG_RETRY")), statsFailure_);
    statsRetry->setObjectName(QStringLiteral("catalogStatsRetry"));
    connect(statsRetry, &QPushButton::clicked, this, [this] { bloc_->add(RetryCatalogStatisticsEvent{}); });
    failureRow->addWidget(statsRetry);
    failureRow->addStretch();
    layout->addWidget(statsFailure_);

    // Search bar.
    auto* searchRow = new QHBoxLayout;
    search_ = new CatalogSearchBar(this);
    connect(search_, &CatalogSearchBar::queryEdited, this, [this](const QString& text) {
        CatalogSearchFilter f = bloc_->state().filter;
        // A new query goes back to page 1, because the old page number may lie past the end of the
        // new result. The page size returns to 10 as well, whatever was chosen before.
        f.query = text;
        f.page = 1;
        f.limit = 10;
        bloc_->add(GetCatalogProductsEvent{f});
    });
    // The field's own Ctrl+U (clear to the line's start) would take the upload's key.
    searchField()->installEventFilter(this);
    connect(search_, &PageSearchBar::filterTapped, this, [this] { bloc_->add(OpenCatalogFilterEvent{}); });
    searchRow->addWidget(search_, 1);
    layout->addLayout(searchRow);

    // Body.
    stack_ = new QStackedWidget(this);
    // The first page's wait: the loading animation in an area 240 high.
    auto* loading = new QWidget(stack_);
    loading->setObjectName(QStringLiteral("catalogLoading"));
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingAnimation_ = new LoadingAnimation(loading);
    loadingAnimation_->setFixedHeight(kLoadingAreaHeight);
    loadingLayout->addWidget(loadingAnimation_, 0, Qt::AlignTop);
    stack_->addWidget(loading);
    // A failed first page: the empty-list message in its dashed frame, and the retry under it.
    auto* failure = new EmptyCart(tovix::tr(QStringLiteral("CATALOG_PRODUCTS_LOAD_FAILED")),
                                  tovix::tr(QStringLiteral("CATALOG_PRODUCTS_LOAD_FAILED_SUBTITLE")), true, stack_);
    failure->setObjectName(QStringLiteral("catalogProductsFailure"));
    retry_ = new QPushButton(tovix::tr(QStringLiteral("CATALOG_RETRY")), failure);
    retry_->setObjectName(QStringLiteral("catalogProductsRetry"));
    connect(retry_, &QPushButton::clicked, this, [this] { bloc_->add(GetCatalogProductsEvent{bloc_->state().filter}); });
    // The cast is unchecked and relies on EmptyCart using a QVBoxLayout. Inserting at count() - 1
    // puts the button just before the layout's last item, which stays at the bottom.
    auto* fl = static_cast<QVBoxLayout*>(failure->layout());
    fl->insertWidget(fl->count() - 1, retry_, 0, Qt::AlignHCenter);
    stack_->addWidget(failure);
    auto* tableBox = new QWidget(stack_);
    auto* tl = new QVBoxLayout(tableBox);
    tl->setContentsMargins(0, 0, 0, 0);
    table_ = new ProductTableWidget(tableBox);
    table_->setStorage(services_.storage);
    // The table's settings beside the filter, so the rows keep the height a row of its own took.
    searchRow->addWidget(table_->settingsButton());
    // A later page's wait: the rows stay under the veil, which takes every tap meanwhile.
    loadingOverlay_ = new LoadingOverlayWidget(table_, false, 0, tableBox);
    loadingOverlay_->setObjectName(QStringLiteral("catalogLoadingOverlay"));
    tl->addWidget(loadingOverlay_);
    stack_->addWidget(tableBox);
    // The texts follow the tab (see render).
    auto* empty = new EmptyCart(QStringLiteral(" "), QStringLiteral(" "), true, stack_);
    empty->setObjectName(QStringLiteral("catalogEmpty"));
    emptyTitle_ = empty->titleLabel();
    emptySubtitle_ = empty->subtitleLabel();
    stack_->addWidget(empty);
    // The body takes the room the filter panel leaves, down to none, so the page never grows past
    // a short window.
    stack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // Nor do its pages' least heights (the failure page's texts and button) hold it open.
    stack_->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(stack_, 1);

    connect(table_, &ProductTableWidget::sortRequested, this, [this](const CatalogTableSorting& sorting) {
        CatalogSearchFilter f = bloc_->state().filter;
        // Only the order changes; the page number and page size are kept, unlike after a new
        // query.
        f.sort = sorting;
        bloc_->add(GetCatalogProductsEvent{f});
    });
    connect(table_, &ProductTableWidget::optionsChanged, this, [this](const QList<TableSettingOption>& options, bool byShops) {
        // The options go out with the company and shop ids the state holds at this moment, so the
        // event itself says whose layout it changes.
        const CatalogState& s = bloc_->state();
        bloc_->add(UpdateTableOptionsEvent{options, byShops, s.tableSettingsCompanyId, s.tableSettingsShopId});
    });
    connect(table_, &ProductTableWidget::productActivated, this, &CatalogPage::openProduct);
    connect(table_, &ProductTableWidget::settingsRequested, this, [this] { openTableSettings(); });

    // Pagination bar.
    paginationBar_ = new QWidget(this);
    auto* pl = new QHBoxLayout(paginationBar_);
    pl->setContentsMargins(0, 0, 0, 0);
    pagination_ = new PaginationWidget(paginationBar_);
    pl->addWidget(pagination_);
    pl->addStretch();
    download_ = new DownloadTableButton(paginationBar_);
    download_->setObjectName(QStringLiteral("catalogDownload"));
    connect(download_, &QAbstractButton::clicked, this, &CatalogPage::startExport);
    pl->addWidget(download_);
    pageSize_ = new PaginationSortWidget(paginationBar_);
    pl->addWidget(pageSize_);
    connect(pagination_, &PaginationWidget::pageChanged, this, [this](int page) {
        CatalogSearchFilter f = bloc_->state().filter;
        f.page = page;
        bloc_->add(GetCatalogProductsEvent{f});
    });
    connect(pageSize_, &PaginationSortWidget::limitChanged, this, [this](int limit) {
        CatalogSearchFilter f = bloc_->state().filter;
        // A larger page size can leave the current page past the end: 95 items fill 10 pages of 10
        // but only 2 pages of 50. Starting again from page 1 is valid for any size.
        f.page = 1;
        f.limit = limit;
        bloc_->add(GetCatalogProductsEvent{f});
    });
    layout->addWidget(paginationBar_);

    // Label-scales banner.
    banner_ = new scales::ScalesChangedBanner([this] { openScalesUpload(); }, [this] { bloc_->add(DismissScalesBannerEvent{}); }, this);
    layout->addWidget(banner_);
    pageScroll_->setWidget(column_);
    // The page's own background shows through it (the area fills the widget it is given).
    column_->setAutoFillBackground(false);
    pageScroll_->viewport()->setAutoFillBackground(false);
    pageScroll_->verticalScrollBar()->installEventFilter(this);
    outer->addWidget(pageScroll_);

    // Keyboard: the search, the filter, the figures and paging without the mouse.
    auto* focusSearch = new QShortcut(QKeySequence(QKeySequence::Find), this);
    connect(focusSearch, &QShortcut::activated, this, [this] { searchField()->setFocus(); });
    // Ctrl+U: the label-scale upload, while its button shows.
    auto* scalesUpload = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), this);
    connect(scalesUpload, &QShortcut::activated, this, [this] {
        // The shortcut belongs to the page, not to the button, so hiding the button does not
        // switch it off; the check here does.
        if (scalesUpload_->isVisible()) openScalesUpload();
    });
    auto* toggleFilter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(toggleFilter, &QShortcut::activated, this, [this] { bloc_->add(OpenCatalogFilterEvent{}); });
    closeFilter_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Not while a sheet over the page has the keys: its Escape is its own.
    closeFilter_->setContext(Qt::WidgetWithChildrenShortcut);
    closeFilter_->setEnabled(false);
    connect(closeFilter_, &QShortcut::activated, this, [this] {
        // The filter button, Ctrl+L and Escape all send the same event, which closes an open panel
        // and opens a closed one. Without this check Escape could open the panel.
        if (bloc_->state().isFilterOpen) bloc_->add(OpenCatalogFilterEvent{});
    });
    auto* nextPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    connect(nextPage, &QShortcut::activated, this, [this] {
        const CatalogState& s = bloc_->state();
        // Division rounded up, with at least one page. 41 items at 10 a page give (41 + 9) / 10 =
        // 5, and 0 items give 9 / 10 = 0, raised to 1. The inner max keeps a limit of 0 from
        // dividing by zero.
        const int pages = int(std::max<qint64>(1, (s.totalItems + s.limit - 1) / std::max(1, s.limit)));
        if (s.page >= pages) return;
        CatalogSearchFilter f = s.filter;
        // The step is taken from the state's own page, the number the pagination bar displays, and
        // not from the page inside the copied filter.
        f.page = s.page + 1;
        bloc_->add(GetCatalogProductsEvent{f});
    });
    auto* previousPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    connect(previousPage, &QShortcut::activated, this, [this] {
        const CatalogState& s = bloc_->state();
        if (s.page <= 1) return;
        CatalogSearchFilter f = s.filter;
        f.page = s.page - 1;
        bloc_->add(GetCatalogProductsEvent{f});
    });

    // Subscribing comes before the first events so that the states they lead to reach render. The
    // direct call draws the starting state without waiting for a change.
    stateSubscription_ = bloc_->listen([this](const CatalogState& s) { render(s); });
    render(bloc_->state());
    bloc_->add(GetCatalogProductsEvent{initial});
    bloc_->add(CatalogInitialEvent{});
}

// The subscription goes first, so that a state reported while the bloc closes cannot call render
// on a page that is being destroyed.
CatalogPage::~CatalogPage() {
    stateSubscription_ = Subscription();
    bloc_->close();
}

QLineEdit* CatalogPage::searchField() const { return search_->input(); }

FilterButton* CatalogPage::filterButton() const { return search_->filterButton(); }

// The dash marks figures that failed to load, and the ellipsis covers every other status,
// including a read not yet started. Callers use it only where the state holds no statistics, so
// figures kept from an earlier read stay on screen after a failed one.
QString CatalogPage::placeholder(const CatalogState& state) const {
    return state.statisticsStatus == SubmissionStatus::failure ? QStringLiteral("—") : QStringLiteral("…");
}

void CatalogPage::renderTabs(const CatalogState& state) {
    const QString none = placeholder(state);
    const auto& st = state.statistics;
    // Quantities on the stock tabs, product counts on the low-stock, zero and scales tabs.
    const auto count = [&](const char* key, auto CatalogStatistics::*figure) {
        return trArg(QString::fromLatin1(key), QStringLiteral("count"), catalogFigure(st ? std::optional<double>(double((*st).*figure)) : std::nullopt, none));
    };
    QStringList labels{count("CATALOG_TAB_ALL", &CatalogStatistics::allQuantity), count("CATALOG_TAB_ACTIVE", &CatalogStatistics::activeQuantity),
                       count("CATALOG_TAB_INACTIVE", &CatalogStatistics::inactiveQuantity),
                       count("CATALOG_TAB_LOW_STOCK", &CatalogStatistics::smallLeftProductsCount),
                       count("CATALOG_TAB_ZERO_STOCK", &CatalogStatistics::zeroLeftProductsCount)};
    // The optional tabs are appended in a fixed order, and a tab's index is its place in this
    // list. With negative balances off and scales installed there are six labels, the scales tab
    // is at index 5 and the seventh button is hidden; with both on, scales moves to 6. The order
    // has to agree with scalesTabIndex(), which render compares with the current tab.
    if (state.allowNegativeBalance) labels << count("CATALOG_TAB_NEGATIVE_STOCK", &CatalogStatistics::negativeQuantity);
    if (state.isScalesIntegrationInstalled) {
        QString scales = tovix::tr(QStringLiteral("SCALES_TAB")) + QStringLiteral(" (%1)")
                                                                       .arg(catalogFigure(st ? std::optional<double>(double(st->scalableProductsCount))
                                                                                             : std::nullopt,
                                                                                          none));
        if (state.scalableCount > 0 && state.scalesDataChanged) scales.prepend(QStringLiteral("⚠ "));
        labels << scales;
    }
    for (int i = 0; i < tabs_.size(); ++i) {
        QPushButton* tab = tabs_.at(i);
        tab->setVisible(i < labels.size());
        if (i < labels.size()) tab->setText(labels.at(i));
        // Set on each render because a checkable button flips its own check when clicked, whatever
        // tab the state ends up with.
        tab->setChecked(i == state.currentTab);
    }
}

// Draws one state over the last one. The previous state is copied out before shown_ is
// overwritten, as the table's redraw depends on comparing the two. On the first call there is
// nothing to compare with, so the first flag forces that redraw. Most other widgets are simply set
// again each time.
void CatalogPage::render(const CatalogState& state) {
    const bool first = !shown_.has_value();
    const CatalogState previous = first ? CatalogState{} : *shown_;
    shown_ = state;

    // Messages are not compared with the previous state, so a second failure with the same text is
    // shown again. It also means a message still present in the next state would be shown once
    // more.
    if (!state.errorMessage.isEmpty()) AppFlashBar::show(this, state.errorMessage, FlashBarType::error);
    if (!state.successMessage.isEmpty()) AppFlashBar::show(this, state.successMessage, FlashBarType::success);

    const bool statsAllowed = state.isPermitted(catalog_permissions::statistics);
    statsButton_->setVisible(statsAllowed);
    statsButton_->setText((state.showStats ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) +
                          tovix::tr(state.showStats ? QStringLiteral("CATALOG_HIDE_STATS") : QStringLiteral("CATALOG_SHOW_STATS")));
    scalesUpload_->setVisible(state.isScalesIntegrationInstalled && state.scalableCount > 0);

    statsBox_->setVisible(state.showStats);
    // Hidden tiles keep their old texts. That does no harm, because the state that shows them
    // again passes through here and refreshes them first.
    if (state.showStats) {
        const QString none = placeholder(state);
        const QString money = QLatin1Char(' ') + (services_.storage ? services_.storage->retailCurrency() : QStringLiteral("UZS"));
        const auto& st = state.statistics;
        // Units and currency are added only to real figures; without statistics a tile shows the
        // bare placeholder. This tile picks its word form from the count, so number and noun
        // agree.
        tileValues_[0]->setText(st ? catalogFigure(double(st->totalCount), none) + QLatin1Char(' ') + Translator::instance().plural(QStringLiteral("PRODUCTS_PIECES"), double(st->totalCount)) : none);
        tileValues_[1]->setText(st ? catalogFigure(st->totalQuantity, none) + QLatin1Char(' ') + tovix::tr(QStringLiteral("CATALOG_UNITS_SHORT")) : none);
        tileValues_[2]->setText(st ? catalogFigure(st->totalSupplyPrice, none) + money : none);
        tileValues_[3]->setText(st ? catalogFigure(st->totalRetailPrice, none) + money : none);
    }
    statsUpdating_->setVisible(state.showStats && state.statisticsUpdating());
    renderTabs(state);
    statsFailure_->setVisible(state.statisticsError.has_value());
    if (state.statisticsError) statsFailureText_->setText(tovix::tr(*state.statisticsError));

    // While the field has the focus, its text belongs to the user and may be ahead of the state's
    // query; writing the older query back would undo the latest typing. Without the focus the
    // field follows the state.
    if (search_->text() != state.filter.query.value_or(QString()) && !searchField()->hasFocus()) search_->setText(state.filter.query.value_or(QString()));
    search_->setFilterOpen(state.isFilterOpen);
    closeFilter_->setEnabled(state.isFilterOpen);
    // The panel is created only on the change from closed to open, from the state at that moment.
    // Later renders leave its contents alone, so edits in progress are not overwritten from here.
    if (state.isFilterOpen && !filterPanel_) {
        QPointer<CatalogBloc> bloc = bloc_;
        filterPanel_ = new CatalogFilterPanel(state, [bloc](const CatalogSearchFilter& f) {
            if (!bloc) return;
            // The chosen filter is sent first, and the event after it closes the panel, so
            // applying takes a single action.
            bloc->add(GetCatalogProductsEvent{f});
            bloc->add(OpenCatalogFilterEvent{});
        });
        filterPanel_->setKeysHome([this](QWidget* button) { handKeysHomeBeforeHiding(button, {table_, searchField()}); });
        filterPanel_->setAutoFillBackground(false);
        auto* box = qobject_cast<QVBoxLayout*>(column_->layout());
        // Inserting at the body's own index puts the panel directly above it and below the search
        // row, whatever else the column holds.
        box->insertWidget(box->indexOf(stack_), filterPanel_);
        // The panel shows whole, never squeezed, and the table keeps several rows under it: where
        // the window is too short for both, the page scrolls.
        filterPanel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        stack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else if (!state.isFilterOpen && filterPanel_) {
        // Closed, the body takes the room the rest leaves, down to none, so the page fits the
        // window without scrolling.
        stack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        // Drops the minimum height set while the panel was open; left in place, it would keep the
        // page taller than the window.
        stack_->setMinimumHeight(0);
        // Has to run before hide(): when a widget with the focus is hidden, Qt moves the focus
        // along by itself, and it could land on an unrelated control.
        handKeysHomeBeforeHiding(filterPanel_, {table_, searchField()});
        filterPanel_->hide();
        // Closing can begin in the panel's own apply callback, so the panel is deleted from the
        // event loop and not here, where its code may still be running. Clearing the pointer at
        // once lets the next opening build a new panel.
        filterPanel_->deleteLater();
        filterPanel_ = nullptr;
    }
    if (filterPanel_) {
        // Beside the open panel the table keeps every row of the page, up to 120 a row and 80 for
        // the rest; the page's column scrolls to them.
        const int rows = std::max(1, int(state.products.size()));
        const QTableView* view = table_->view();
        // The height the view needs to show its rows without scrolling: the header, all rows
        // together, room for a horizontal scroll bar, both frame edges and 2 spare pixels.
        const int drawn = view->horizontalHeader()->height() + view->verticalHeader()->length() + view->horizontalScrollBar()->sizeHint().height() +
                          2 * view->frameWidth() + 2;
        // Takes the larger of the table's own estimate and the height as drawn, then caps it. Ten
        // rows may ask for at most 10 * 120 + 80 = 1280, and an empty list counts as one row, so
        // at most 200.
        stack_->setMinimumHeight(std::min(std::max(table_->heightForRows(rows), drawn), rows * 120 + 80));
    }

    const bool rows = !state.products.isEmpty();
    // The loading and failure pages appear only when there are no rows. With rows on hand, a new
    // read keeps the table under its veil and a failed read leaves the old rows visible. The empty
    // page is what remains: no rows and neither waiting nor failed, or rows with an empty shop
    // list.
    int index = kEmpty;
    if (state.productsStatus == SubmissionStatus::inProgress && !rows) {
        index = kLoading;
    } else if (state.productsStatus == SubmissionStatus::failure && !rows) {
        index = kFailure;
    } else if (rows && !state.shops.isEmpty()) {
        index = kTable;
    }
    stack_->setCurrentIndex(index);
    // The index is only a position and does not say whether the scales tab is there, so the
    // installed flag is checked too.
    const bool scalesTab = state.currentTab == state.scalesTabIndex() && state.isScalesIntegrationInstalled;
    emptyTitle_->setText(tovix::tr(scalesTab ? QStringLiteral("SCALES_EMPTY_TITLE") : QStringLiteral("CATALOG_PRODUCTS_NOT_FOUND")));
    emptySubtitle_->setText(tovix::tr(scalesTab ? QStringLiteral("SCALES_EMPTY_SUBTITLE") : QStringLiteral("CATALOG_PRODUCTS_NOT_FOUND_SUBTITLE")));
    loadingOverlay_->setLoading(state.productsStatus == SubmissionStatus::inProgress && rows);
    // The table is redrawn only when something in this list has changed, so a tab count or a flash
    // message does not rebuild it. Any further part of the state that the table comes to read must
    // be added here, or its changes will not show until another listed part changes.
    if (first || previous.products != state.products || previous.tableOptions != state.tableOptions || previous.filter.sort != state.filter.sort ||
        previous.permissions != state.permissions || previous.shops != state.shops || previous.showByShops != state.showByShops ||
        previous.companyCurrency != state.companyCurrency || previous.productsTab != state.productsTab) {
        table_->render(state);
    }

    // The bar holds the export button and the page size as well, so without rows they disappear
    // with it, whatever the export permission says.
    paginationBar_->setVisible(rows);
    // Must stay the same calculation as in the next-page shortcut, or the keys and the bar would
    // disagree about the last page.
    const int pages = int(std::max<qint64>(1, (state.totalItems + state.limit - 1) / std::max(1, state.limit)));
    pagination_->setPages(state.page, pages);
    pageSize_->setLimit(state.limit);
    download_->setVisible(state.isPermitted(catalog_permissions::excelExport));
    banner_->setVisible(state.showsScalesBanner());
    // With the banner showing, its height and the margin under it add up to 160: a banner 60 high
    // leaves a margin of 100. Set before fitColumnMargins, which reads it.
    bottomMargin_ = state.showsScalesBanner() ? 160 - banner_->sizeHint().height() : 64;
    fitColumnMargins();
}

// An export asked for during another export or a product read is refused with a warning, not
// queued, so the user has to ask again.
void CatalogPage::startExport() {
    const CatalogState& s = bloc_->state();
    if (s.exportStatus == SubmissionStatus::inProgress || s.productsStatus == SubmissionStatus::inProgress) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CATALOG_EXPORT_IN_PROGRESS")), FlashBarType::warning);
        return;
    }
    bloc_->add(DownloadTableEvent{});
}

// A coroutine that is suspended while the dialog is open. The page may be destroyed in that time,
// so after the co_await everything goes through self and nothing through this.
QCoro::Task<void> CatalogPage::openTableSettings() {
    QPointer<CatalogPage> self(this);
    // A copy, not a reference: the bloc's state can change while the dialog is open, and the ids
    // from the moment of opening are needed afterwards.
    const CatalogState opened = bloc_->state();
    auto* dialog = new TableSettingsDialog(opened.tableOptions, opened.showByShops);
    dialog->setMaximumHeight(784);
    // The result is copied out when the dialog is accepted and kept in shared storage, so it can
    // be read after the wait without touching the dialog. It stays empty when the dialog is
    // dismissed.
    auto result = std::make_shared<std::optional<TableSettingsResult>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto showing = showDialogCustom<bool>(this, dialog);
    co_await std::move(showing);
    // The order matters: self is tested before anything is read through it, and the bloc pointer
    // before isClosed().
    if (!self || !*result || !self->bloc_ || self->bloc_->isClosed()) co_return;
    const CatalogState& now = self->bloc_->state();
    // The layout is stored only for the company and shop it was opened for.
    if (now.tableSettingsCompanyId != opened.tableSettingsCompanyId || now.tableSettingsShopId != opened.tableSettingsShopId) co_return;
    self->bloc_->add(UpdateTableOptionsEvent{(*result)->tableOptions, (*result)->showByShops, opened.tableSettingsCompanyId,
                                             opened.tableSettingsShopId});
}

// Does nothing without the scales service. The callbacks hold the shared repository and a guarded
// bloc pointer instead of the page, so they stay valid if the sheet outlasts it.
void CatalogPage::openScalesUpload() {
    if (!services_.scales) return;
    std::shared_ptr<CatalogRepository> repo = services_.repository;
    QPointer<CatalogBloc> bloc = bloc_;
    scales::openScalesUploadSheet(
        this, [repo] { return repo->getScalableProducts(); },
        [bloc] {
            if (bloc) bloc->add(CheckScalesDataChangedEvent{});
        },
        services_.scales);
}

bool CatalogPage::eventFilter(QObject* watched, QEvent* event) {
    // The scroll bar appearing or going changes the right margin without any new state, so render
    // would not catch it. The event is only observed here and continues to the bar.
    if (pageScroll_ && watched == pageScroll_->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) fitColumnMargins();
    // Ctrl+U in the search opens the label-scale upload, as everywhere on the page, while its
    // button shows: the field does not claim the key.
    if (watched == searchField() && event->type() == QEvent::ShortcutOverride && scalesUpload_ && scalesUpload_->isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_U)) {
            // Qt first offers a shortcut's key to the focused widget as a ShortcutOverride.
            // Returning true keeps the line edit from seeing and accepting it, and leaving it
            // ignored lets the page's own shortcut run.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The page's bar, where the column scrolls, stands in its right margin: the table keeps its width
// and its columns their places.
void CatalogPage::fitColumnMargins() {
    QScrollBar* bar = pageScroll_->verticalScrollBar();
    // A bar 14 wide leaves 32 - 14 = 18. With 1000 available, the content is 1000 - 64 = 936
    // without the bar and 986 - 32 - 18 = 936 with it. The cap of 24 keeps a margin of at least 8.
    // isVisibleTo also answers correctly while the page itself is not on screen.
    const int right = 32 - (bar->isVisibleTo(pageScroll_) ? std::min(bar->sizeHint().width(), 24) : 0);
    const QMargins wanted(32, 24, right, bottomMargin_);
    // Setting margins invalidates the layout, so equal values are skipped; otherwise each render
    // would start another layout pass.
    if (column_->layout()->contentsMargins() != wanted) column_->layout()->setContentsMargins(wanted);
}

void CatalogPage::takeKeysBack() {
    // Drawn through a scaled view, the page's keys pass through the view, which a sheet shown
    // over the page took the focus from.
    tovix::takeKeysBack(this);
}

void CatalogPage::openProduct(const QString& productId) {
    // opening_ stays set until the product flow ends, so a second activation in the meantime, such
    // as a double press, does not open another sheet.
    if (productId.isEmpty() || opening_) return;
    opening_ = true;
    ProductDetailsFlowServices flow;
    flow.repository = services_.repository;
    flow.storage = services_.storage;
    flow.openPriceTags = services_.openPriceTags;
    flow.openEditProduct = services_.openEditProduct;
    // The lambda captures nothing on purpose: captures live in the lambda object, which is gone
    // once openProduct returns, while by-value parameters are kept in the coroutine's own frame
    // for as long as it is suspended.
    auto run = [](QPointer<CatalogPage> self, CatalogPermissions permissions, QString productId, ProductDetailsFlowServices flow) -> QCoro::Task<void> {
        auto showing = showProductDetailsFlow(self, std::move(permissions), std::move(productId), std::move(flow));
        const std::optional<QString> outcome = co_await std::move(showing);
        if (!self) co_return;
        // Cleared and the focus returned before the outcome is looked at, so closing without a
        // change also leaves the page ready for the next product.
        self->opening_ = false;
        self->takeKeysBack();
        // Closed after an edit or a deletion: read the page again and say what happened.
        if (!outcome || self->bloc_->isClosed() || !self->isVisible()) co_return;
        self->bloc_->add(GetCatalogProductsEvent{self->bloc_->state().filter});
        // Any outcome other than "deleted" is reported as a saved edit.
        const bool deleted = *outcome == QStringLiteral("deleted");
        AppFlashBar::show(self, tovix::tr(deleted ? QStringLiteral("PRODUCT_DELETED") : QStringLiteral("PRODUCT_EDIT_SAVED")), FlashBarType::success);
    };
    run(QPointer<CatalogPage>(this), bloc_->state().permissions, productId, std::move(flow));
}

ProductDetailsSheet* CatalogPage::openSheet() const {
    // Searches from the window, because a sheet shown over the page need not be a child of it. A
    // sheet that is still visible but already closing does not count, and the result is null when
    // none is open.
    for (auto* sheet : window()->findChildren<ProductDetailsSheet*>()) {
        if (sheet->isVisible() && ModalRoute::of(sheet) && !ModalRoute::of(sheet)->isClosing()) return sheet;
    }
    return nullptr;
}

}  // namespace tovix::catalog
