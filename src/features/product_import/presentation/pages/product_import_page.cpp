/*
 * Shows the list of goods-receipt documents with search, filters, paging, creating and deleting,
 * and draws it from the state of one list bloc. User actions become bloc events, and the states
 * that follow return through render(), which refills the widgets. Synchronisation snapshots come
 * from a second, optional subscription and go through the same render(). Creating and deleting
 * first wait for a dialog in a coroutine, so the page is held there by a QPointer and checked
 * again afterwards. The filter panel edits its own copy of the filter and hands it to the page on
 * apply or reset; the page returns the filter in force through setApplied().
 */
#include "features/product_import/presentation/pages/product_import_page.h"

#include "core/localization/translator.h"
#include "core/utils/functions/shop_clock.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/product_import/presentation/dialogs/product_import_dialogs.h"
#include "features/product_import/presentation/sheets/product_import_info_sheet.h"
#include "features/product_import/presentation/widgets/product_import_filter_parts.h"
#include "features/product_import/presentation/widgets/product_import_placeholders.h"
#include "features/product_import/presentation/widgets/product_import_table.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovix::product_import {

namespace {


// Parameters are taken by value because the coroutine goes on after its caller has returned, when
// a reference could be dangling. The page is a QPointer for the same reason: it may be destroyed
// while the dialog is open.
QCoro::Task<void> askDelete(QPointer<ProductImportPage> page, QString id) {
    if (!page) co_return;
    auto asking = showDialogCustom<bool>(page, new ProductImportDeleteDialog);
    const auto answer = co_await std::move(asking);
    // A dialog closed without an answer gives an empty optional, which counts as a refusal. The
    // page is tested first because it may have gone during the wait.
    if (page && answer.value_or(false)) page->bloc()->add(ProductImportListDeleteDraftRequested{id});
}

// Asks for the name and shop of a new draft, with the given name and shop filled in beforehand.
// Nothing is sent to the bloc until the sheet returns an answer, and the values sent are those
// from the sheet, not the suggested ones.
QCoro::Task<void> askNewDraft(QPointer<ProductImportPage> page, QString name, QString shopId, QList<ShopEntity> shops) {
    if (!page) co_return;
    SheetOptions options;
    options.width = 768;
    auto opening = showModalSheet<ProductImportInfo>(
        page, [name, shopId, shops] {
            return new ProductImportInfoSheet(tovix::tr(QStringLiteral("PRODUCT_IMPORT_CREATE")), tovix::tr(QStringLiteral("CREATE")), name, shopId, shops);
        },
        options);
    const auto answer = co_await std::move(opening);
    // An empty answer means the sheet was left without confirming, so no draft is requested.
    if (page && answer) page->bloc()->add(ProductImportListCreateDraftRequested{answer->name, answer->shopId});
}

}  // namespace

// Reads through search_, so it can be called only once the constructor has built the search bar.
QLineEdit* ProductImportPage::searchField() const { return search_->field()->input(); }

FilterButton* ProductImportPage::filtersButton() const { return search_->filterButton(); }

// Puts the shop's wall-clock time into the translated name. The year comes first and the parts are
// zero-padded, so names with the same surrounding text sort in time order, and two drafts differ
// if made in different seconds.
QString ProductImportPage::draftName(const QDateTime& now) {
    return Translator::instance().tr(QStringLiteral("PRODUCT_IMPORT_DRAFT_NAME"),
                                     {ShopClock::wallClock(now).toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"))});
}

ProductImportPage::ProductImportPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("productImportPage"));
    // Defaults for services the caller left empty. Both are later called without a check, the
    // clock in createImport() and the currency in render(), so they must be set before the first
    // render below.
    if (!services_.clock) services_.clock = &QDateTime::currentDateTime;
    if (!services_.currency) services_.currency = [] { return QStringLiteral("UZS"); };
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
    body->addWidget(pageLabel(tovix::tr(QStringLiteral("MENU_PRODUCT_IMPORT")), QStringLiteral("productImportTitle"), content));

    auto* tools = new QHBoxLayout;
    search_ = new PageSearchBar(tovix::tr(QStringLiteral("PRODUCT_IMPORT_SEARCH_HINT")), {}, content);
    search_->setObjectName(QStringLiteral("productImportSearch"));
    // textEdited fires for typing but not for setText(), so the text render() writes into the
    // field does not come back as a new search event.
    connect(searchField(), &QLineEdit::textEdited, this, [this](const QString& t) { bloc_->add(ProductImportListSearchChanged{t}); });
    search_->filterButton()->setObjectName(QStringLiteral("productImportFiltersButton"));
    connect(search_, &PageSearchBar::filterTapped, this, [this] { toggleFilters(); });
    tools->addWidget(search_, 1);
    create_ = new CustomButton(tovix::tr(QStringLiteral("PRODUCT_IMPORT_CREATE")), QColor(0x1F, 0x78, 0xFF), Qt::white, content);
    create_->setObjectName(QStringLiteral("productImportCreate"));
    create_->setFixedSize(220, 48);
    connect(create_, &CustomButton::clicked, this, [this] { createImport(); });
    tools->addWidget(create_);
    body->addLayout(tools);

    // An empty layout that keeps the panel's place between the tools and the divider;
    // toggleFilters() fills it on demand.
    panelHolder_ = new QVBoxLayout;
    body->addLayout(panelHolder_);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    body->addWidget(divider);

    placeholders_ = addPlaceholders(content, body);

    table_ = new ProductImportTable(content);
    table_->onOpen = [this](const ProductImportEntity& d) { openDocument(d); };
    table_->onDelete = [this](const ProductImportEntity& d) { confirmDelete(d); };
    body->addWidget(table_);

    paging_ = new QWidget(content);
    auto* pagingRow = new QHBoxLayout(paging_);
    pagingRow->setContentsMargins(0, 0, 0, 0);
    pages_ = new PaginationWidget(paging_);
    connect(pages_, &PaginationWidget::pageChanged, this, [this](int p) { bloc_->add(ProductImportListPageChanged{p}); });
    pagingRow->addWidget(pages_);
    pagingRow->addStretch(1);
    sizes_ = new PaginationSortWidget(paging_);
    connect(sizes_, &PaginationSortWidget::limitChanged, this, [this](int l) { bloc_->add(ProductImportListLimitChanged{l}); });
    pagingRow->addWidget(sizes_);
    body->addWidget(paging_);
    body->addStretch(1);

    // Created after the widgets because render() touches nearly all of them, and before the status
    // subscription because its callback reads bloc_->state().
    bloc_ = std::make_unique<ProductImportListBloc>(services_.repository);
    QPointer<ProductImportPage> self(this);
    stateSubscription_ = bloc_->listen([self](const ProductImportListState& s) {
        if (self) self->render(s);
    });
    // Without a status source the page still works and shows the fallback status of each document.
    // With one, each snapshot is stored and the current state is drawn again, since the snapshot
    // is not part of the bloc's state.
    if (services_.statuses) {
        statusSubscription_ = services_.statuses->snapshots([self](const OutboundStatusSnapshot& snapshot) {
            if (!self) return;
            self->snapshot_ = snapshot;
            self->render(self->bloc_->state());
        });
    }
    // Draws the initial state so the widgets are consistent before any data arrives. The start
    // event comes last, when the listener is already in place to receive the states it leads to.
    render(bloc_->state());
    bloc_->add(ProductImportListStarted{});
}

// Subscriptions are dropped before the bloc is closed, so nothing emitted during closing can reach
// render() on a half-destroyed page.
ProductImportPage::~ProductImportPage() {
    stateSubscription_.reset();
    statusSubscription_.reset();
    if (bloc_) bloc_->close();
}

void ProductImportPage::render(const ProductImportListState& s) {
    if (!s.failureKey.isEmpty()) AppFlashBar::show(this, tovix::tr(s.failureKey), FlashBarType::error);
    if (s.createdDraft) openDocument(*s.createdDraft);
    // setText() moves the cursor and clears the undo history, so it is called only when the texts
    // differ. While the state merely echoes what was typed, the cursor stays where the user left
    // it.
    if (searchField()->text() != s.search) {
        searchField()->setText(s.search);
        searchField()->setCursorPosition(int(s.search.size()));
    }
    create_->setLoading(s.isCreating);
    const bool none = s.imports.isEmpty();
    // Tells an empty list from an empty result: with a search text or any filter set, the
    // placeholder says nothing was found, otherwise that there are no documents yet.
    const bool narrowed = !s.search.isEmpty() || !(s.filter == ProductImportListFilterEntity{});
    placeholders_.show(none, s.isLoading, narrowed ? QStringLiteral("PRODUCT_IMPORT_NOT_FOUND_TITLE") : QStringLiteral("PRODUCT_IMPORT_EMPTY_TITLE"),
                       narrowed ? QStringLiteral("PRODUCT_IMPORT_NOT_FOUND_SUBTITLE") : QStringLiteral("PRODUCT_IMPORT_EMPTY_SUBTITLE"));
    table_->setVisible(!none);
    paging_->setVisible(!none);
    // The row callback gets its own copy of the snapshot, so it does not depend on the page or on
    // later changes to snapshot_. The next render hands the model a new callback.
    const auto snapshot = snapshot_;
    const bool live = bool(services_.statuses);
    table_->tableModel()->setRows(s.imports, s.shops, services_.currency(), [snapshot, live](const ProductImportEntity& d) {
        const auto fallback = documentSyncFallback(d);
        return live ? snapshot.of(d.id, OutboundEntityKind::productImport, fallback) : fallback;
    });
    // The height follows the number of documents, so the surrounding scroll area moves the page as
    // a whole. Three documents give 56 + 216 + 8 = 280.
    table_->setFixedHeight(56 + 72 * int(s.imports.size()) + 8);
    pages_->setPages(s.page, pageCountOf(s.totalCount, s.limit));
    sizes_->setLimit(s.limit);
    // Runs on every render, including those caused by paging or a status snapshot; setApplied()
    // ignores an unchanged filter, so edits in progress survive them.
    if (panel_) panel_->setApplied(s.filter);
}

// Opens the panel or, if it is open, discards it with any unapplied edits. A new panel starts from
// the filter in the bloc's state.
void ProductImportPage::toggleFilters() {
    if (panel_) {
        // deleteLater() destroys the panel only when control is back in the event loop, so it is
        // hidden now, and the pointer is cleared at once to keep render() from using it.
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
        search_->setFilterOpen(false);
        return;
    }
    panel_ = new ProductImportListFilterPanel(bloc_->state().filter, bloc_->state().shops, this);
    // Applying only sends the event and leaves the panel open; its buttons change when the new
    // state comes back through render().
    panel_->onApply = [this](const ProductImportListFilterEntity& f) { bloc_->add(ProductImportListFilterApplied{f}); };
    panelHolder_->addWidget(panel_);
    search_->setFilterOpen(true);
}

// Does nothing if no opener was supplied. The callback may run long after this call, when the page
// could be gone, hence the guarded pointer; the success message appears only if the document was
// accepted.
void ProductImportPage::openDocument(const ProductImportEntity& document) {
    if (!services_.openDocument) return;
    QPointer<ProductImportPage> self(this);
    services_.openDocument(document, [self](bool accepted) {
        if (accepted && self) AppFlashBar::show(self, tovix::tr(QStringLiteral("PRODUCT_IMPORT_ACCEPT_SUCCESS")), FlashBarType::success);
    });
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// handle.
void ProductImportPage::confirmDelete(const ProductImportEntity& document) { askDelete(QPointer<ProductImportPage>(this), document.id); }

void ProductImportPage::createImport() {
    // One creation at a time: a second request is ignored while the state reports one under way.
    if (bloc_->state().isCreating) return;
    askNewDraft(QPointer<ProductImportPage>(this), draftName(services_.clock()), bloc_->state().tillShopId, bloc_->state().shops);
}

// ---------------------------------------------------------------- filter panel

ProductImportListFilterPanel::ProductImportListFilterPanel(ProductImportListFilterEntity applied, QList<ShopEntity> shops, QWidget* parent)
    : QWidget(parent), applied_(applied), picked_(std::move(applied)), shops_(std::move(shops)) {
    // applied_ is the filter in force, as last told by the page; picked_ is the copy being edited.
    // The widgets show picked_, and the difference between the two drives the buttons.
    setObjectName(QStringLiteral("productImportListFilterPanel"));
    // A plain QWidget subclass needs this attribute to paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new ProductImportFilterBox(this);
    outer->addWidget(box);
    // Two equal fields side by side.
    auto pair = [&](ProductImportFilterField* left, ProductImportFilterField* right) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(left, 1);
        h->addWidget(right, 1);
        box->addPart(row);
    };
    // The kit's date range: both ends are picked on one calendar; only the reset clears them.
    DateSelectOverlay::Options dateOptions;
    dateOptions.hint = tovix::tr(QStringLiteral("PRODUCT_IMPORT_FILTER_DATE_HINT"));
    dateOptions.mode = DateSelectMode::range;
    auto* calendarIcon = new QLabel;
    calendarIcon->setPixmap(AppIcon(QStringLiteral("ic_calendar.svg"), 20, 20).pixmap());
    dateOptions.suffix = calendarIcon;
    dates_ = new DateSelectOverlay(dateOptions, this);
    dates_->setObjectName(QStringLiteral("product-import-filter-dates"));
    for (const auto& s : shops_) {
        // A shop without an id cannot be filtered by, so it is left out. One without a name is
        // listed under its id.
        if (!s.id || s.id->isEmpty()) continue;
        shopOptions_.append(Option{*s.id, s.name && !s.name->isEmpty() ? *s.name : *s.id, std::nullopt});
    }
    SearchOption::Options shopOptions;
    shopOptions.hint = tovix::tr(QStringLiteral("PRODUCT_IMPORT_COLUMN_SHOP"));
    shopOptions.options = shopOptions_;
    shopOptions.hasClear = true;
    shop_ = new SearchOption(shopOptions, this);
    shop_->setObjectName(QStringLiteral("product-import-filter-shop"));
    pair(new ProductImportFilterField(QStringLiteral("PRODUCT_IMPORT_COLUMN_DATE"), dates_),
         new ProductImportFilterField(QStringLiteral("PRODUCT_IMPORT_COLUMN_SHOP"), shop_));
    sums_ = new ProductImportSumRangeField;
    sums_->onChanged = [this](std::optional<double> from, std::optional<double> to) {
        auto next = picked_;
        next.supplySumFrom = from;
        next.supplySumTo = to;
        pick(next);
    };
    sums_->onSubmit = [this] {
        // Submitting from the sum fields obeys the same condition as the apply button, so an
        // unchanged filter is not sent again. actions_ is built further down, but is read only
        // when this runs.
        if (actions_->canApply() && onApply) onApply(picked_);
    };
    SearchOption::Options statusOptions;
    statusOptions.hint = tovix::tr(QStringLiteral("PRODUCT_IMPORT_FILTER_STATUS_HINT"));
    statusOptions.options = statusOptions_();
    statusOptions.hasClear = true;
    status_ = new SearchOption(statusOptions, this);
    status_->setObjectName(QStringLiteral("product-import-filter-status"));
    pair(new ProductImportFilterField(QStringLiteral("PRODUCT_IMPORT_SUMMARY_SUPPLY_SUM"), sums_),
         new ProductImportFilterField(QStringLiteral("PRODUCT_IMPORT_COLUMN_STATUS"), status_));
    actions_ = new ProductImportFilterActions;
    // Reset takes effect immediately, without a separate apply. applied_ is not touched here; it
    // changes when the page passes the new filter back.
    actions_->onReset = [this] {
        pick(ProductImportListFilterEntity{});
        if (onApply) onApply(picked_);
    };
    actions_->onApply = [this] {
        if (onApply) onApply(picked_);
    };
    box->addPart(actions_);
    connect(dates_, &DateSelectOverlay::rangeSelected, this, [this](QDateTime start, QDateTime end) {
        // pick() sets this flag while it fills the widgets. Without the check, a selection signal
        // raised by that filling would be taken for a user's choice and call pick() again.
        if (filling_) return;
        auto next = picked_;
        // Only the calendar days are kept, and both ends are replaced together; the time of day is
        // dropped.
        next.createdFrom = start.date();
        next.createdTo = end.date();
        pick(next);
    });
    connect(shop_, &SearchOption::selected, this, [this](const Option& o) {
        if (filling_) return;
        auto next = picked_;
        // An empty id stands for no shop filter, so an option without a key has the same effect as
        // clearing.
        next.shopId = o.key.value_or(QString());
        pick(next);
    });
    connect(shop_, &SearchOption::cleared, this, [this] {
        if (filling_) return;
        auto next = picked_;
        next.shopId.clear();
        pick(next);
    });
    connect(status_, &SearchOption::selected, this, [this](const Option& o) {
        if (filling_) return;
        auto next = picked_;
        const QString key = o.key.value_or(QString());
        next.status = key.isEmpty() ? std::nullopt : std::optional<ProductImportStatus>(statusOf(key));
        pick(next);
    });
    connect(status_, &SearchOption::cleared, this, [this] {
        if (filling_) return;
        auto next = picked_;
        next.status.reset();
        pick(next);
    });
    // Fills the widgets from the initial filter and sets the buttons. It needs every field and
    // actions_ to exist, so it comes last.
    pick(picked_);
}

void ProductImportListFilterPanel::setApplied(const ProductImportListFilterEntity& applied) {
    // The page calls this on each render. If the user has typed a lower sum of 100 without
    // applying it and a page change triggers a render, the filter in force is still the same and
    // the 100 stays.
    if (applied == applied_) return;
    applied_ = applied;
    pick(applied);  // edits not applied are dropped
}

// The single way to change picked_: it stores the filter, refills every widget from it and updates
// the buttons, so the three cannot drift apart. The argument is by value, so passing picked_
// itself moves from a copy.
void ProductImportListFilterPanel::pick(ProductImportListFilterEntity next) {
    picked_ = std::move(next);
    filling_ = true;
    // The calendar works with date-times, so a stored day becomes its midnight; a missing bound
    // stays missing.
    const auto dayOf = [](const std::optional<QDate>& d) { return d ? std::optional<QDateTime>(QDateTime(*d, QTime(0, 0))) : std::nullopt; };
    dates_->setRange(dayOf(picked_.createdFrom), dayOf(picked_.createdTo));
    shop_->setOptions(shopOptions_, shopOption());
    status_->setOptions(statusOptions_(), statusOption());
    sums_->setBounds(picked_.supplySumFrom, picked_.supplySumTo);
    // Cleared only after the last widget is filled; from here on, selection signals count as the
    // user's again.
    filling_ = false;
    refresh();
}

// The keys must match the texts statusText() gives and statusOf() reads: statusOption() finds the
// selected entry by comparing them, and the selection handler turns the key back into a status.
QList<Option> ProductImportListFilterPanel::statusOptions_() {
    return {Option{QStringLiteral("draft"), tovix::tr(QStringLiteral("PRODUCT_IMPORT_STATUS_DRAFT")), std::nullopt},
            Option{QStringLiteral("accepted"), tovix::tr(QStringLiteral("PRODUCT_IMPORT_STATUS_ACCEPTED")), std::nullopt}};
}

std::optional<Option> ProductImportListFilterPanel::shopOption() const {
    if (picked_.shopId.isEmpty()) return std::nullopt;
    for (const auto& o : shopOptions_) {
        if (o.key == picked_.shopId) return o;
    }
    // The id serves as both key and label, so a filter on such a shop remains visible and can be
    // cleared.
    return Option{picked_.shopId, picked_.shopId, std::nullopt};  // a shop the list no longer holds
}

std::optional<Option> ProductImportListFilterPanel::statusOption() const {
    // An unknown status has no entry to show, so the field looks empty, though picked_ keeps the
    // value and it still counts when filters are compared.
    if (!picked_.status || *picked_.status == ProductImportStatus::unknown) return std::nullopt;
    const QString key = statusText(*picked_.status);
    for (const auto& o : statusOptions_()) {
        if (o.key == key) return o;
    }
    return std::nullopt;
}

void ProductImportListFilterPanel::refresh() {
    const ProductImportListFilterEntity none;
    // The first flag is true if either filter is non-empty, the second if they differ. With shop A
    // applied and unchanged, there is something to reset but nothing to apply; once A is cleared
    // by hand both are true; with both filters empty neither is.
    actions_->setEnabledActions(!(picked_ == none && applied_ == none), !(picked_ == applied_));
}

CustomButton* ProductImportListFilterPanel::applyButton() const { return actions_->applyButton(); }
CustomButton* ProductImportListFilterPanel::resetButton() const { return actions_->resetButton(); }
QLineEdit* ProductImportListFilterPanel::sumFromField() const { return sums_->fromField(); }

}  // namespace tovix::product_import
