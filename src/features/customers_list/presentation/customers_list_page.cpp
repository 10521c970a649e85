/*
 * Builds the customers page once and then repaints it from the states of its bloc. User actions
 * become bloc events, and each state comes back through render(), which either handles a one-off
 * notice or pushes the state into the widgets. The last painted state is kept in shown_, so that
 * the table and the filter panel are refilled only when their inputs change; clearing it forces a
 * refill. Dialogs and sheets run as coroutines that outlive the call that started them. The
 * widgets must all exist before the first render, which is why the bloc is created last in the
 * constructor.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/customers_list/presentation/customers_list_page.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/tovix_scroll_behavior.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/customers_list/presentation/customer_details_sheet.h"
#include "features/customers_list/presentation/customers_list_filter_panel.h"
#include "features/customers_list/presentation/customers_table.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::customers_list {

namespace {

QLabel* pageLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    return l;
}

// Only fixes the height, so the page does not jump between the loader and the failure text. The
// centring itself comes from the layout each caller adds.
QWidget* centredBox(QWidget* parent, const QString& objectName) {
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    box->setFixedHeight(240);
    return box;
}

}  // namespace

// The argument is moved into services_ straight away, so the body must read services_ and not the
// emptied parameter.
CustomersListPage::CustomersListPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("customersListPage"));
    // The selectors match object names, so renaming a widget below silently drops its style. The
    // four counter cards share their names and therefore one set of rules.
    setStyleSheet(QStringLiteral(
        "#customersListPage{background:white;}"
        "#customersTitle{font-size:28px;font-weight:700;color:#222222;}"
        "#customersStatsToggle{border:none;color:#1F78FF;font-size:16px;}"
        "#customersStatCard{background:#F9F9F9;border-radius:16px;}"
        "#customersStatTitle{color:#6F6F6F;font-size:14px;}"
        "#customersStatValue{color:#222222;font-size:22px;font-weight:700;}"
        "#customersStatIcon{background:#DBEAFE;border-radius:22px;}"
        "#customersFailedText{color:#6F6F6F;font-size:16px;}"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // An always visible bar keeps the content width steady when the rows change, and lets the foot
    // margin further down count on the bar's width.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll_);
    // Made without a parent because setWidget() hands it over to the scroll area.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("customersListContent"));
    scroll_->setWidget(content);
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(24, 24, 24, 24);
    body_->setSpacing(16);

    // Title bar.
    auto* title = new QHBoxLayout;
    title->addWidget(pageLabel(tovix::tr(QStringLiteral("CUSTOMERS_LIST_TITLE")), QStringLiteral("customersTitle"), content));
    statsToggle_ = new QPushButton(content);
    statsToggle_->setObjectName(QStringLiteral("customersStatsToggle"));
    statsToggle_->setCursor(Qt::PointingHandCursor);
    // The handlers here are connected before bloc_ exists. They capture the page and read bloc_
    // only when they fire, so it must be set before any of them can run.
    connect(statsToggle_, &QPushButton::clicked, this, [this] { bloc_->add(CustomersListStatisticsToggled{}); });
    title->addWidget(statsToggle_);
    title->addStretch(1);
    create_ = new CustomButton(tovix::tr(QStringLiteral("CUSTOMERS_LIST_CREATE")), QColor(0x1F, 0x78, 0xFF), Qt::white, content);
    create_->setObjectName(QStringLiteral("customersCreate"));
    create_->setFixedSize(220, 48);
    connect(create_, &CustomButton::clicked, this, [this] { registerCustomer(); });
    title->addWidget(create_);
    body_->addLayout(title);

    // Counters.
    stats_ = new QWidget(content);
    auto* statsRow = new QHBoxLayout(stats_);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(16);
    // The order of titles and icons is also the index into statValues_ that render() writes by: 0
    // is the total, 1 last week's registrations, 2 those who did not return, 3 today's birthdays.
    // A new card needs both arrays, the loop bound and render() changed together.
    const char* titles[] = {"CUSTOMERS_LIST_STATS_TOTAL", "CUSTOMERS_LIST_STATS_LAST_WEEK", "CUSTOMERS_LIST_STATS_NOT_RETURNED",
                            "CUSTOMERS_LIST_STATS_BIRTHDAYS"};
    const char* icons[] = {"people.svg", "plus.svg", "time.svg", "gift_card.svg"};
    for (int i = 0; i < 4; ++i) {
        auto* card = new QWidget(stats_);
        card->setObjectName(QStringLiteral("customersStatCard"));
        // Makes Qt paint the style sheet's background on a bare QWidget.
        card->setAttribute(Qt::WA_StyledBackground);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(16, 16, 16, 16);
        auto* icon = pageLabel({}, QStringLiteral("customersStatIcon"), card);
        icon->setFixedSize(44, 44);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppIcon(QString::fromLatin1(icons[i]), 22, 22, QColor(0x1F, 0x78, 0xFF)).pixmap(devicePixelRatioF()));
        h->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->addWidget(pageLabel(tovix::tr(QString::fromLatin1(titles[i])), QStringLiteral("customersStatTitle"), card));
        auto* value = pageLabel(QStringLiteral("-"), QStringLiteral("customersStatValue"), card);
        statValues_.push_back(value);
        texts->addWidget(value);
        h->addLayout(texts, 1);
        statsRow->addWidget(card, 1);
    }
    body_->addWidget(stats_);

    // Search bar. Only the cashier's typing searches: the page also writes the controller's
    // search back into the field, and that must not ask again.
    search_ = new PageSearchBar(tovix::tr(QStringLiteral("CUSTOMERS_LIST_SEARCH_HINT")), {}, content);
    search_->setObjectName(QStringLiteral("customersSearch"));
    search_->filterButton()->setObjectName(QStringLiteral("customersFilterButton"));
    // The text is trimmed here and again in render()'s comparison, so a blank typed at the end
    // neither changes the search nor counts as a difference.
    connect(searchField(), &QLineEdit::textEdited, this, [this](const QString& t) { bloc_->add(CustomersListSearchChanged{t.trimmed()}); });
    connect(search_, &PageSearchBar::filterTapped, this, [this] { bloc_->add(CustomersListFilterToggled{}); });
    body_->addWidget(search_);

    // An empty holder that keeps the panel's place between the search bar and the divider, since
    // the panel itself is deleted and rebuilt while the page lives.
    panelHolder_ = new QWidget(content);
    auto* holder = new QVBoxLayout(panelHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    body_->addWidget(panelHolder_);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#EEEEEE;"));
    body_->addWidget(divider);

    // Content, one of these at a time.
    loader_ = centredBox(content, QStringLiteral("customersLoader"));
    auto* loaderLayout = new QVBoxLayout(loader_);
    auto* loading = new LoadingAnimation(loader_);
    loading->setObjectName(QStringLiteral("customersLoading"));
    loaderLayout->addWidget(loading, 0, Qt::AlignCenter);
    body_->addWidget(loader_);

    failure_ = centredBox(content, QStringLiteral("customersFailure"));
    auto* failureLayout = new QVBoxLayout(failure_);
    failureLayout->addStretch(1);
    auto* failedText = pageLabel(tovix::tr(QStringLiteral("CUSTOMERS_LIST_LOAD_FAILED")), QStringLiteral("customersFailedText"), failure_);
    failedText->setAlignment(Qt::AlignCenter);
    failureLayout->addWidget(failedText);
    auto* retry = new CustomButton(tovix::tr(QStringLiteral("CUSTOMERS_LIST_RETRY")), QColor(0x1F, 0x78, 0xFF), Qt::white, failure_);
    retry->setObjectName(QStringLiteral("customersRetry"));
    retry->setFixedSize(200, 48);
    connect(retry, &CustomButton::clicked, this, [this] { bloc_->add(CustomersListRefreshed{false}); });
    failureLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    body_->addWidget(failure_);

    empty_ = new EmptyCart(tovix::tr(QStringLiteral("CUSTOMERS_LIST_NOT_FOUND")), tovix::tr(QStringLiteral("CUSTOMERS_LIST_NOT_FOUND_SUBTITLE")), true,
                           content);
    empty_->setObjectName(QStringLiteral("customersEmpty"));
    body_->addWidget(empty_);

    table_ = new CustomersTable(content);
    connect(table_, &CustomersTable::columnsChanged, this,
            [this](const QList<CustomersListColumnSettingEntity>& c) { bloc_->add(CustomersListColumnsChanged{c}); });
    connect(table_, &CustomersTable::openRequested, this, [this](const CustomerListItemEntity& c) { openDetails(c); });
    connect(table_, &CustomersTable::deleteRequested, this,
            [this](const CustomerListItemEntity& c) { bloc_->add(CustomersListDeletionRequested{c.id}); });
    // While a later page loads the rows wait under the veil, which takes every tap.
    tableVeil_ = new LoadingOverlayWidget(table_, false, 0, content);
    tableVeil_->setObjectName(QStringLiteral("customersVeil"));
    body_->addWidget(tableVeil_);
    // The table is as tall as its rows and the page scrolls it, so a bar of its own would lie
    // below a short window: the page keeps the table's sideways bar at its foot instead.
    sideways_ = new QScrollBar(Qt::Horizontal, this);
    sideways_->setObjectName(QStringLiteral("customersTableSideways"));
    TovixScrollBehavior::styleScrollBar(sideways_);
    sideways_->hide();
    auto* foot = new QHBoxLayout;
    // The right margin adds the vertical bar's width to the content's own 24, so the bar ends
    // where the table does. With a 14 pixel bar that is 38.
    foot->setContentsMargins(24, 0, 24 + scroll_->verticalScrollBar()->sizeHint().width(), 4);
    foot->addWidget(sideways_);
    outer->addLayout(foot);
    // Switching the policy off only hides the table's own bar. Its range and value keep working,
    // and the visible bar mirrors them.
    QScrollBar* own = table_->view()->horizontalScrollBar();
    table_->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Runs when the columns or the window width change what can be scrolled. The page step is
    // copied too because it sets the size of the handle. An empty range, where max equals min,
    // hides the bar.
    connect(own, &QScrollBar::rangeChanged, this, [this, own](int min, int max) {
        sideways_->setRange(min, max);
        sideways_->setPageStep(own->pageStep());
        sideways_->setSingleStep(own->singleStep());
        sideways_->setVisible(max > min && table_->isVisibleTo(this));
    });
    // The two bars drive each other without looping: setValue() with the value a bar already has
    // emits nothing. Moving one to 120 sets the other to 120, whose signal then finds the first
    // already there.
    connect(own, &QScrollBar::valueChanged, sideways_, &QScrollBar::setValue);
    connect(sideways_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);

    // Paging.
    paging_ = new QWidget(content);
    paging_->setFixedHeight(48);
    auto* pagingRow = new QHBoxLayout(paging_);
    pagingRow->setContentsMargins(0, 0, 0, 0);
    pager_ = new PaginationWidget(paging_);
    connect(pager_, &PaginationWidget::pageChanged, this, [this](int page) { bloc_->add(CustomersListPageChanged{page}); });
    pagingRow->addWidget(pager_);
    pagingRow->addStretch(1);
    download_ = new DownloadTableButton(paging_);
    download_->setObjectName(QStringLiteral("customersDownload"));
    connect(download_, &QAbstractButton::clicked, this, [this] { bloc_->add(CustomersListExportRequested{}); });
    pagingRow->addWidget(download_);
    pageSize_ = new PaginationSortWidget(paging_);
    connect(pageSize_, &PaginationSortWidget::limitChanged, this, [this](int limit) { bloc_->add(CustomersListLimitChanged{limit}); });
    pagingRow->addWidget(pageSize_);
    body_->addWidget(paging_);
    body_->addStretch(1);

    // The permission callback is copied, so the bloc's lambda does not depend on the page. Asked
    // at each call, it follows later permission changes, and a missing callback counts as no
    // permission.
    auto can = services_.can;
    bloc_ = std::make_unique<CustomersListBloc>(services_.repository, services_.shops, services_.exporter,
                                                [can] { return can && can(QStringLiteral("client-delete")); });
    // Listening starts before the first event so that no state it causes is missed. The explicit
    // render fills the widgets from the initial state and sets shown_ before loading begins.
    subscription_ = bloc_->listen([this](const CustomersListState& s) { render(s); });
    render(bloc_->state());
    bloc_->add(CustomersListStarted{});
}

QLineEdit* CustomersListPage::searchField() const { return search_->field()->input(); }

FilterButton* CustomersListPage::filterButton() const { return search_->filterButton(); }

// The subscription is dropped before the bloc is closed, so that closing does not call back into
// render() on a page that is being destroyed.
CustomersListPage::~CustomersListPage() {
    subscription_ = {};
    if (bloc_) bloc_->close();
}

// Permissions are not part of the state, so comparing states cannot reveal that they changed.
// Clearing shown_ makes render() fill the table again with the new rights. An open filter panel
// with an unchanged key survives this, along with edits not yet applied.
void CustomersListPage::refreshPermissions() {
    shown_.reset();
    render(bloc_->state());
}

// Expects every widget and services_ to be in place. The order inside matters: renderPanel() and
// the table check both compare against the previous state, so shown_ is replaced only at the very
// end.
void CustomersListPage::render(const CustomersListState& s) {
    // A state with a notice is not painted and does not become shown_, so the next ordinary state
    // is still compared with what is really on screen.
    if (s.notice) {
        handleNotice(*s.notice);
        return;
    }
    const bool first = !shown_.has_value();
    // Asked afresh on each render. Without a callback every right is denied, which hides the
    // buttons tied to one.
    const auto can = [this](const char* slug) { return services_.can && services_.can(QString::fromLatin1(slug)); };
    const QString currency = services_.currency ? services_.currency() : QStringLiteral("UZS");

    statsToggle_->setText(tovix::tr(s.showStatistics ? QStringLiteral("CUSTOMERS_LIST_HIDE_STATS") : QStringLiteral("CUSTOMERS_LIST_SHOW_STATS")));
    statsToggle_->setIcon(AppIcon(s.showStatistics ? QStringLiteral("chevron_down.svg") : QStringLiteral("arrow-right.svg"), 14, 14).icon());
    create_->setVisible(can("client-card-edit"));
    stats_->setVisible(s.showStatistics);
    // The total comes from the list state and not from the statistics, so this card has a number
    // even while the other three show a dash.
    statValues_[0]->setText(formatNumber(double(s.total)) + QLatin1Char(' ') + tovix::tr(QStringLiteral("CUSTOMERS_LIST_STATS_UNIT")));
    const auto unit = QLatin1Char(' ') + tovix::tr(QStringLiteral("CUSTOMERS_LIST_STATS_UNIT"));
    if (s.statistics) {
        statValues_[1]->setText(QStringLiteral("+ ") + formatNumber(double(s.statistics->registeredLastWeek)) + unit);
        statValues_[2]->setText(formatNumber(double(s.statistics->notReturned)) + unit);
        statValues_[3]->setText(formatNumber(double(s.statistics->birthdaysToday)) + unit);
    } else {
        for (int i = 1; i < 4; ++i) statValues_[i]->setText(QStringLiteral("-"));
    }
    search_->setFilterOpen(s.isFilterOpen);
    // The field is left alone while it has the focus, otherwise a state arriving late would
    // overwrite what is being typed. Both sides are compared without outer blanks, so "ann " and a
    // filter of "ann" count as equal and the blank stays.
    if (search_->text().trimmed() != s.filter.search && !searchField()->hasFocus()) search_->setText(s.filter.search);
    renderPanel(s);

    const bool hasRows = !s.customers.isEmpty();
    // The conditions from here on leave exactly one block visible: the loader first, then the
    // table if there are rows, then the failure box after a failed load, and otherwise the empty
    // placeholder. A failed load with rows still present therefore keeps the table, and a retry
    // without rows goes back to the loader.
    const bool showLoader = s.status == CustomersListStatus::initial || (s.isLoading && !hasRows);
    loader_->setVisible(showLoader);
    failure_->setVisible(!showLoader && s.status == CustomersListStatus::failed && !hasRows);
    tableVeil_->setVisible(!showLoader && hasRows);
    // Must follow the veil's visibility change, as it asks whether the table would now show.
    // isVisibleTo() answers relative to the page, so it also works before the page itself is on
    // screen, where isVisible() would be false.
    sideways_->setVisible(table_->isVisibleTo(this) && sideways_->maximum() > sideways_->minimum());
    empty_->setVisible(!showLoader && !hasRows && s.status != CustomersListStatus::failed);
    // The test on first must stay in front, because shown_ is empty then and may not be
    // dereferenced. Without rows the hidden table keeps its old content; when rows return they
    // differ from the empty list in shown_, so the table is filled again.
    if (hasRows && (first || shown_->customers != s.customers || shown_->columns != s.columns || shown_->filter.search != s.filter.search)) {
        // An empty column list means no settings to apply and falls back to the default columns.
        // Currency and rights reach the table only through this call.
        table_->setContent(s.customers, s.columns.isEmpty() ? defaultCustomersListColumns() : s.columns, customersSearchWords(s.filter.search),
                           can("client-card"), can("client-delete"), currency);
    }
    // Only a load over existing rows raises the veil; a load without rows is shown by the loader.
    tableVeil_->setLoading(hasRows && s.isLoading);

    paging_->setVisible(hasRows);
    // Rounds up: 41 customers at 20 a page give (41 + 19) / 20 = 3. A limit of zero or less skips
    // the division and counts as one page, and an empty list, which gives 0, is raised to 1 below.
    const int pages = s.limit > 0 ? int((s.total + s.limit - 1) / s.limit) : 1;
    pager_->setPages(s.page, std::max(1, pages));
    pageSize_->setLimit(s.limit);
    download_->setVisible(can("clients-download"));
    download_->setEnabled(!s.isExporting);
    shown_ = s;
}

// Keeps at most one current panel and replaces it only when the applied filter, the reset counter
// or the options change. Any other state, such as a new page of rows, must leave it alone or the
// user's unapplied edits would be lost.
void CustomersListPage::renderPanel(const CustomersListState& s) {
    panelHolder_->setVisible(s.isFilterOpen);
    if (!s.isFilterOpen) {
        // Closing discards the panel with its unapplied edits, and reopening builds a new one from
        // the applied filter. panel_ is cleared at once because deleteLater() leaves the object
        // alive until the event loop runs.
        if (panel_) {
            panel_->deleteLater();
            panel_ = nullptr;
            panelKey_.reset();
        }
        return;
    }
    // The search text is taken out of the key, so typing in the search bar does not rebuild an
    // open panel.
    const auto key = std::make_pair(s.filter.withSearch({}), resetCounter_);
    // shown_ still holds the previous state here. When it is empty there is nothing to compare
    // with, and the key alone decides.
    const bool optionsChanged = shown_ && (shown_->groups != s.groups || shown_->shops != s.shops);
    if (panel_ && panelKey_ == key && !optionsChanged) return;
    // Deletion has to be deferred: the reset handler below renders from inside the old panel's own
    // signal, and deleting the sender on the spot would pull it away while it is still emitting.
    if (panel_) panel_->deleteLater();
    panel_ = new CustomersListFilterPanel(s.filter.withSearch({}), s.groups, s.shops, services_.currency ? services_.currency() : QStringLiteral("UZS"),
                                          panelHolder_);
    panelKey_ = key;
    panelHolder_->layout()->addWidget(panel_);
    connect(panel_, &CustomersListFilterPanel::applied, this,
            [this](const CustomersListFilterEntity& f) { bloc_->add(CustomersListFilterApplied{f, true}); });
    // Resetting must also clear values that were typed but never applied. If the applied filter is
    // already empty, the filter half of the key stays equal, so the counter makes the difference:
    // (empty, 0) becomes (empty, 1) and the panel is rebuilt. The direct render does this even if
    // the event brings no new state.
    connect(panel_, &CustomersListFilterPanel::resetRequested, this, [this] {
        ++resetCounter_;
        shown_.reset();
        bloc_->add(CustomersListFilterApplied{CustomersListFilterEntity{}, false});
        render(bloc_->state());
    });
}

// Called from render() for states that carry a notice. The switch has no default, so a compiler
// that checks enum switches can point out a kind added later without a case.
void CustomersListPage::handleNotice(const CustomersListNotice& n) {
    switch (n.kind) {
    // The returned task is dropped on purpose to let the dialog run on: a QCoro task starts at
    // once and continues without its handle.
    case CustomersListNoticeKind::deletionAsked: confirmDeletion(n.customerId, n.orderCount); return;
    case CustomersListNoticeKind::customerDeleted:
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CUSTOMERS_LIST_CUSTOMER_DELETED")), FlashBarType::success);
        return;
    case CustomersListNoticeKind::deletionLocked:
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CUSTOMERS_LIST_DELETE_LOCKED")), FlashBarType::error);
        return;
    case CustomersListNoticeKind::deletionFailed:
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CUSTOMERS_LIST_DELETE_FAILED")), FlashBarType::error);
        return;
    case CustomersListNoticeKind::exportInProgress:
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CUSTOMERS_LIST_EXPORT_IN_PROGRESS")), FlashBarType::warning);
        return;
    case CustomersListNoticeKind::nothingToExport:
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CUSTOMERS_LIST_EXPORT_EMPTY")), FlashBarType::warning);
        return;
    case CustomersListNoticeKind::exportFailed:
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CUSTOMERS_LIST_EXPORT_FAILED")), FlashBarType::error);
        return;
    case CustomersListNoticeKind::exported:
        AppFlashBar::show(this, trArg(QStringLiteral("CUSTOMERS_LIST_EXPORT_SAVED"), QStringLiteral("path"), n.path), FlashBarType::success, 560);
        return;
    }
}

// The customer is taken by value because the signal passes a reference that need not last as long
// as the sheet. The copy lives in the coroutine's frame, and the builder lambda holds its own.
QCoro::Task<void> CustomersListPage::openDetails(CustomerListItemEntity customer) {
    const QString currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
    SheetOptions o;
    o.side = Side::right;
    // Leaves at least 64 pixels of the window uncovered and stops at 768: a window of 800 gives
    // 736, one of 1366 gives 768.
    o.width = std::min(window()->width() - 64, 768);
    o.height = window()->height();
    o.radius = 0;
    auto opening = showModalSheet<bool>(
        this, [customer, currency] { return new CustomerDetailsSheet(customer, currency); }, o);
    // No member is touched after the wait, so this coroutine needs no guard against the page being
    // gone.
    co_await std::move(opening);
}

// Second half of a deletion: the table's request goes to the bloc, which answers with a
// deletionAsked notice, and only a confirmed dialog sends the event that goes on. The id is a
// copy, since the notice it came from may be gone by then.
QCoro::Task<void> CustomersListPage::confirmDeletion(QString customerId, int orderCount) {
    // The page can be destroyed while the dialog is open. The pointer turns null in that case, and
    // it must be tested before any member is used after the wait.
    QPointer<CustomersListPage> self(this);
    auto asking = DeleteCustomerDialog::confirm(this, orderCount);
    const bool confirmed = co_await std::move(asking);
    if (self && confirmed) self->bloc_->add(CustomersListDeletionConfirmed{customerId});
}

// Does nothing when no registration callback was supplied. As in confirmDeletion(), the page may
// vanish during the wait, hence the guarded pointer. An empty result means the form was closed
// without saving, and no message appears.
QCoro::Task<void> CustomersListPage::registerCustomer() {
    if (!services_.createCustomer) co_return;
    QPointer<CustomersListPage> self(this);
    auto opening = services_.createCustomer(this, services_.currentShopId ? services_.currentShopId() : QString());
    const auto created = co_await std::move(opening);
    if (self && created) AppFlashBar::show(self, tovix::tr(QStringLiteral("CUSTOMERS_LIST_CUSTOMER_CREATED")), FlashBarType::success);
}

// Reached when the focused child leaves the key unhandled. Only the Control bit is tested, so
// further modifiers do not prevent a match. Handled keys return without the base call, while all
// others go on to QWidget.
void CustomersListPage::keyPressEvent(QKeyEvent* event) {
    // Ctrl+F searches, Ctrl+N registers, Ctrl+E exports.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_F: searchField()->setFocus(); return;
        case Qt::Key_N:
            // render() hides the button from users without the right, so its visibility doubles as
            // the permission check for the shortcut. The key is consumed either way.
            if (create_->isVisible()) registerCustomer();
            return;
        case Qt::Key_E:
            // Checks the right through visibility only. During an export the button is disabled
            // but still visible, so the request goes to the bloc, which decides what to answer.
            if (download_->isVisible()) bloc_->add(CustomersListExportRequested{});
            return;
        default: break;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tovix::customers_list
