/*
 * Shows the sales history: a list of orders grouped by day, with tabs, search, filter, paging,
 * export and two tiles of figures. User actions become events for the bloc, and the states it
 * sends back come in through onState, which starts reads when a filter or permission change has
 * succeeded and then calls render. render compares the state with last_ and touches the costly
 * widgets only where something changed. SalesOrdersModel flattens the day groups into rows and
 * SalesOrderDelegate paints the day titles, leaving the cards to its base class. Opening an order
 * or the report waits on a coroutine, during which the page may be destroyed.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/all_sales/presentation/all_sales_page.h"

#include "shared/presentation/widgets/orders/order_card_logic.h"

#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "features/all_sales/presentation/all_sales_filter_panel.h"
#include "features/all_sales/presentation/select_date_range.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::all_sales {

namespace {

// Used for the title rows and again for the list's least height, so the two agree.
constexpr int kHeaderHeight = 40;
// The height a card of one line of customer takes, with its gap: what the list keeps room for.
constexpr int kCardHeight = 120 + OrderItemWidget::kRowGap;

// Any type but the two named, an absent one too, is titled as an exchange.
QString salesTypeTitle(const std::optional<QString>& type) {
    if (type == QLatin1String("SALE")) return tovix::tr(QStringLiteral("ALL_SALES_ORDER_TYPE_SALE"));
    if (type == QLatin1String("RETURN")) return tovix::tr(QStringLiteral("ALL_SALES_ORDER_TYPE_RETURN"));
    return tovix::tr(QStringLiteral("ALL_SALES_ORDER_TYPE_EXCHANGE"));
}

QString salesCardDate(const std::optional<QString>& soldAt) { return shopTimeText(soldAt, QStringLiteral("dd.MM.yyyy | HH:mm:ss")); }

}  // namespace

// ---- the list model ----

void SalesOrdersModel::setGroups(const QList<OrderDayGroup>& groups, bool loading) {
    // Reduces each group to its day followed by its order ids. Two lists equal in this form have
    // the same rows in the same places, whatever else changed inside the orders.
    auto idsOf = [](const QList<OrderDayGroup>& gs) {
        QList<QStringList> out;
        for (const auto& g : gs) {
            QStringList ids{g.day};
            for (const auto& o : g.orders) ids.push_back(o.id.value_or(QString()));
            out.push_back(ids);
        }
        return out;
    };
    // A refresh that brings the same orders swaps the data and repaints, without a reset:
    // collapsed days stay collapsed, and the view keeps its place and its current row. Loading on
    // either side forces the reset, since the rows are then placeholders.
    const bool sameOrders = !loading && !loading_ && idsOf(groups) == idsOf(groups_);
    if (sameOrders) {
        groups_ = groups;
        // With no rows there is no last index to report.
        if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    beginResetModel();
    // rebuild reads all three of these members, so they are set before it runs, and all between
    // the begin and end of the reset. After a reset the days are open.
    loading_ = loading;
    groups_ = loading ? QList<OrderDayGroup>{} : groups;
    expanded_ = QList<bool>(groups_.size(), true);
    rebuild();
    endResetModel();
}

void SalesOrdersModel::toggle(int groupIndex) {
    // While loading there are no groups and expanded_ is empty, so a toggle does nothing.
    if (groupIndex < 0 || groupIndex >= expanded_.size()) return;
    beginResetModel();
    expanded_[groupIndex] = !expanded_[groupIndex];
    rebuild();
    endResetModel();
}

// To be called only inside a model reset, as it replaces the rows without telling the view. Two
// days with 2 and 1 orders give five rows: title, order, order, title, order. With the first day
// collapsed three remain: title, title, order.
void SalesOrdersModel::rebuild() {
    rows_.clear();
    if (loading_) {
        // Placeholders belong to no group, hence -1, which is also what groupAt answers for them.
        for (int i = 0; i < 3; ++i) rows_.push_back(Row{placeholder, -1, i});
        return;
    }
    for (int g = 0; g < groups_.size(); ++g) {
        rows_.push_back(Row{header, g, -1});
        if (!expanded_[g]) continue;
        for (int i = 0; i < groups_[g].orders.size(); ++i) rows_.push_back(Row{order, g, i});
    }
}

// A flat list: no row has children.
int SalesOrdersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Points into groups_, so the order is good only until the next setGroups; a caller that waits has
// to copy it first. Titles, placeholders and rows out of range give null.
const OrderEntity* SalesOrdersModel::orderAt(int row) const {
    if (row < 0 || row >= rows_.size() || rows_[row].kind != order) return nullptr;
    return &groups_[rows_[row].group].orders[rows_[row].index];
}

int SalesOrdersModel::groupAt(int row) const { return row < 0 || row >= rows_.size() ? -1 : rows_[row].group; }

QVariant SalesOrdersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_[index.row()];
    if (role == KindRole) return int(r.kind);
    if (r.kind == placeholder) {
        // A made-up order and title, so the card under the shimmer has something to lay out.
        if (role == OrderItemWidget::CardRole) return QVariant::fromValue(OrderCard{OrderEntity{}, false, QStringLiteral("title"), {}, {}, {}});
        return role == TitleRole ? QVariant(QStringLiteral("title")) : QVariant();
    }
    if (r.kind == header) {
        if (role == Qt::DisplayRole || role == TitleRole) return groups_[r.group].day;
        if (role == ExpandedRole) return expanded_[r.group];
        return {};
    }
    const OrderEntity& o = groups_[r.group].orders[r.index];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return salesTypeTitle(o.orderType) + QStringLiteral(" #") + o.orderNumber.value_or(QString());
    case DateRole: return salesCardDate(o.displaySoldAt);
    case OrderItemWidget::CardRole: {
        OrderCard card;
        card.order = o;
        card.title = salesTypeTitle(o.orderType);
        card.customerName = o.orderDetail && o.orderDetail->customer ? o.orderDetail->customer->name.value_or(QString()) : QString();
        card.date = o.displaySoldAt.value_or(QString());
        // A receipt sent to the fiscal service whose answer never came says so on its card.
        if (groups_[r.group].fiscalDataMissing.contains(o.id.value_or(QString()))) card.note = tovix::tr(QStringLiteral("FISCAL_DATA_NOT_RECEIVED"));
        return QVariant::fromValue(card);
    }
    default: return {};
    }
}

QSize SalesOrderDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.data(SalesOrdersModel::KindRole).toInt() != SalesOrdersModel::header) return OrderItemWidget::sizeHint(option, index);
    // As wide as the list shows, also once its scroll bar takes part of it: no row runs under
    // the scroll bar or makes the list scroll sideways.
    return QSize(rowWidth(option), kHeaderHeight);
}

void SalesOrderDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.data(SalesOrdersModel::KindRole).toInt() != SalesOrdersModel::header) {
        OrderItemWidget::paint(p, option, index);
        return;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool focused = option.state & QStyle::State_HasFocus;
    const QString day = index.data(SalesOrdersModel::TitleRole).toString();
    const bool expanded = index.data(SalesOrdersModel::ExpandedRole).toBool();
    const QString label = (day.isEmpty() ? QStringLiteral("—") : day) + (expanded ? QStringLiteral("  ▲") : QStringLiteral("  ▼"));
    QFont f = option.font;
    f.setBold(true);
    // The bold font is set before the text is measured, or the pill would be sized for the plain
    // one.
    p->setFont(f);
    // 14 of room on either side of the text. A label 100 wide gets a pill of 128, and in a title
    // row 40 high the pill is 28 high with a corner radius of 14, so its ends are half circles.
    // The dashed lines stop 8 short of it.
    const int w = p->fontMetrics().horizontalAdvance(label) + 28;
    const QRect pill(r.center().x() - w / 2, r.top() + 6, w, r.height() - 12);
    QPen dashed(QColor(0xBD, 0xBD, 0xBD), 1, Qt::DashLine);
    p->setPen(dashed);
    p->drawLine(r.left() + 4, r.center().y(), pill.left() - 8, r.center().y());
    p->drawLine(pill.right() + 8, r.center().y(), r.right() - 4, r.center().y());
    // The outline is the only sign that the title has the keyboard focus.
    p->setPen(focused ? QPen(QColor(0x1F, 0x78, 0xFF), 2) : Qt::NoPen);
    p->setBrush(QColor(0xEE, 0xF4, 0xFF));
    p->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
    p->setPen(QColor(0x1F, 0x78, 0xFF));
    p->drawText(pill, Qt::AlignCenter, label);
    p->restore();
}

// ---- the page ----

AllSalesPage::AllSalesPage(AllSalesPageInputs inputs, Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("allSalesPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#allSalesPage { background: #F5F7FA; }"
                                 "QListView#salesOrders { background: transparent; border: none; outline: none; }"));
    // One reading of the shop's clock serves both ends, so the page opens on the current day.
    const QDateTime now = ShopClock::now();
    AllSalesBloc::Deps deps;
    deps.repository = services_.repository;
    deps.userShopId = inputs.userShopId.value_or(QString());
    deps.startDate = now;
    deps.endDate = now;
    deps.analytics = services_.analytics;
    deps.exporter = services_.exporter;
    bloc_ = std::make_unique<AllSalesBloc>(std::move(deps));
    // A tab outside 0 to 5 is pulled to the nearest end; none given means the first.
    tab_ = qBound(0, inputs.tab.value_or(0), 5);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(24);
    // The main column scrolls where the window is shorter than what it shows: the open filter
    // panel pushes the list down rather than taking its orders.
    mainScroll_ = new QScrollArea(this);
    mainScroll_->setObjectName(QStringLiteral("salesMainScroll"));
    mainScroll_->setFrameShape(QFrame::NoFrame);
    mainScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mainScroll_->setWidgetResizable(true);
    auto* column = new QWidget;
    auto* main = new QVBoxLayout(column);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(12);

    titleBar_ = new PageTitleBar([this](QDateTime start, QDateTime end) {
        if (services_.analytics) services_.analytics(QStringLiteral("all_sales_change_calendar_date"));
        bloc_->add(SetFilter{std::nullopt, 1, start, end});
    },
                                 this);
    main->addWidget(titleBar_);

    QStringList labels;
    // The order of the labels is the tab number used by selectTab and the reads: 2 is the deleted
    // sales, and the label added after the loop is 5.
    for (const char* key : {"ALL_SALES_ALL", "ALL_SALES_OFFLINE", "ALL_SALES_TAB_DELETED", "ALL_SALES_TAB_SYNCED", "ALL_SALES_TAB_NOT_SYNCED"}) {
        labels.push_back(tovix::tr(QString::fromLatin1(key)));
    }
    labels.push_back(QLatin1Char(' ') + tovix::tr(QStringLiteral("TRANSACTIONS_SYNC_ERROR")));
    tabs_ = new PageTabSelection(labels, tab_, 5, this);
    main->addWidget(tabs_);
    connect(tabs_, &PageTabSelection::tabSelected, this, [this](int i) { selectTab(i); });

    search_ = new PageSearchBar(tovix::tr(QStringLiteral("ALL_SALES_SEARCH_HINT")), FormatterList{}, this);
    search_->field()->input()->installEventFilter(this);
    main->addWidget(search_);
    connect(search_, &PageSearchBar::changed, this, [this](const QString& text) {
        if (services_.analytics) services_.analytics(QStringLiteral("all_sales_search_sales"));
        // SetFilter is filled by position: limit, page, start, end, search text, filter. Here only
        // the text is given.
        bloc_->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, text});
    });
    connect(search_, &PageSearchBar::filterTapped, this, [this] { toggleFilter(); });
    // The panel shows whole, never squeezed.
    filterSlot_ = new QWidget(this);
    filterSlot_->setAutoFillBackground(false);
    filterSlot_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* slotLayout = new QVBoxLayout(filterSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    filterSlot_->hide();
    main->addWidget(filterSlot_);

    model_ = new SalesOrdersModel(this);
    view_ = new QListView(this);
    view_->setObjectName(QStringLiteral("salesOrders"));
    view_->setModel(model_);
    cards_ = new SalesOrderDelegate(view_);
    view_->setItemDelegate(cards_);
    // Title rows and cards differ in height, so the view must ask for the size of each.
    view_->setUniformItemSizes(false);
    view_->setMouseTracking(true);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setResizeMode(QListView::Adjust);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->installEventFilter(this);
    markFirstRowOnFocus(view_);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& i) { activateRow(i.row()); });
    shimmer_ = new MakeShimmer(view_, false, this);
    shimmer_->setObjectName(QStringLiteral("salesOrdersShimmer"));
    // Needs both view_ and shimmer_. No panel is open yet, so the list gets its closed sizing.
    fitListBesideFilter();
    main->addWidget(shimmer_, 1);
    // The message is half the window high; the rest of the column stays empty below it rather
    // than stretching the bars above.
    emptySlot_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(emptySlot_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    empty_ = new EmptyCart(tovix::tr(QStringLiteral("ALL_SALES_EMPTY_TITLE")), tovix::tr(QStringLiteral("ALL_SALES_EMPTY_SUBTITLE")), true, emptySlot_);
    empty_->setObjectName(QStringLiteral("salesEmpty"));
    emptyColumn->addWidget(empty_);
    emptyColumn->addStretch(1);
    emptySlot_->hide();
    main->addWidget(emptySlot_, 1);

    bar_ = new QWidget(this);
    barGrid_ = new QGridLayout(bar_);
    barGrid_->setContentsMargins(0, 0, 0, 0);
    // The empty middle column takes the spare width and keeps the tail at the right edge.
    barGrid_->setColumnStretch(1, 1);
    pager_ = new PaginationWidget(bar_);
    connect(pager_, &PaginationWidget::pageChanged, this, [this](int page) { bloc_->add(SetFilter{std::nullopt, page}); });
    barGrid_->addWidget(pager_, 0, 0);
    // The download button and the page size: beside the pager where the column has the room,
    // else on a line of their own under it (a long period's page count widens the pager).
    barTail_ = new QWidget(bar_);
    auto* tailRow = new QHBoxLayout(barTail_);
    tailRow->setContentsMargins(0, 0, 0, 0);
    download_ = new DownloadTableButton(barTail_);
    download_->setObjectName(QStringLiteral("salesDownload"));
    download_->label()->setText(tovix::tr(QStringLiteral("ALL_SALES_DOWNLOAD")));
    download_->setToolTip(QStringLiteral("Ctrl+E"));
    connect(download_, &QAbstractButton::clicked, this, [this] { exportOrders(); });
    tailRow->addWidget(download_);
    size_ = new PaginationSortWidget(barTail_);
    // Another page size goes back to page 1, as the old page number would stand for other orders.
    connect(size_, &PaginationSortWidget::limitChanged, this, [this](int limit) { bloc_->add(SetFilter{limit, 1}); });
    tailRow->addWidget(size_);
    barGrid_->addWidget(barTail_, 0, 2);
    bar_->hide();
    main->addWidget(bar_);
    // The export's count has a line of its own: in the button it widened the bar, and with it the
    // list column under the side panel, for as long as the export ran.
    exportProgress_ = new QLabel(this);
    exportProgress_->setObjectName(QStringLiteral("salesExportProgress"));
    exportProgress_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    exportProgress_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    exportProgress_->setStyleSheet(QStringLiteral("color:#6B6B6B;"));
    exportProgress_->hide();
    main->addWidget(exportProgress_);
    mainScroll_->setWidget(column);
    // These three watches feed fitBar: the room changes with the viewport, the need with the pager
    // or the tail.
    mainScroll_->viewport()->installEventFilter(this);
    pager_->installEventFilter(this);
    barTail_->installEventFilter(this);
    // The page's own background shows through it (the area fills the widget it is given).
    column->setAutoFillBackground(false);
    mainScroll_->viewport()->setAutoFillBackground(false);
    root->addWidget(mainScroll_, 1);

    auto* side = new QVBoxLayout;
    side->setSpacing(16);
    auto* sideBox = new QWidget(this);
    sideBox->setFixedWidth(340);
    sideBox->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    print_ = new CustomButton(tovix::tr(QStringLiteral("ALL_SALES_PRINT_REPORT")) + QStringLiteral("  →"), QColor(0x1F, 0x78, 0xFF), Qt::white, sideBox);
    print_->setFixedHeight(56);
    print_->setToolTip(QStringLiteral("Ctrl+P"));
    print_->hide();
    connect(print_, &CustomButton::clicked, this, [this] { openReport(); });
    side->addWidget(print_);
    // Two tiles, for the two entries ordersStatistics returns; render pairs them by position.
    for (int t = 0; t < 2; ++t) {
        auto* tile = new StatsWidget(sideBox);
        tiles_.push_back(tile);
        side->addWidget(tile);
    }
    side->addStretch();
    root->addWidget(sideBox);

    auto shortcut = [this](const QKeySequence& keys, std::function<void()> fn) {
        auto* s = new QShortcut(keys, this);
        // The keys work only while the focus is inside the page, which is why openOrder brings it
        // back afterwards.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    // Ctrl+1 to Ctrl+6 select the tabs 0 to 5.
    for (int i = 0; i < 6; ++i) shortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), [this, i] { selectTab(i); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { search_->field()->input()->setFocus(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { toggleFilter(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { titleBar_->openPicker(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exportOrders(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { openReport(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] {
        // The keyboard does not go past the last page or, in the shortcut below, before the first.
        if (pager_->currentPage() < pager_->totalPages()) bloc_->add(SetFilter{std::nullopt, pager_->currentPage() + 1});
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), [this] {
        if (pager_->currentPage() > 1) bloc_->add(SetFilter{std::nullopt, pager_->currentPage() - 1});
    });

    listening_ = bloc_->listen([this](const AllSalesState& s) { onState(s); });
    if (services_.watchSyncStatuses) {
        // A burst of queue changes (a batch sent) reads the figures once.
        statusesMoved_ = new QTimer(this);
        // Single shot, and not restarted while it runs: changes at 0, 100 and 200 ms lead to one
        // read at about 250 ms. Restarting it on each change would put the read off for as long as
        // changes kept coming.
        statusesMoved_->setSingleShot(true);
        statusesMoved_->setInterval(250);
        connect(statusesMoved_, &QTimer::timeout, this, &AllSalesPage::followSyncStatuses);
        statuses_ = services_.watchSyncStatuses([this] {
            if (!statusesMoved_->isActive()) statusesMoved_->start();
        });
    }
    // The permissions may have come in while the controller was being built, their pulse
    // before this page listened: the first read is owed all the same.
    if (bloc_->state().setPermissionsStatus != SubmissionStatus::inProgress) reload();
    if (inputs.search && !inputs.search->isEmpty()) {
        search_->setText(*inputs.search);
        // A search handed to the page may bring its own start date; the end date is left unset
        // here.
        bloc_->add(SetFilter{std::nullopt, std::nullopt, inputs.startDate, std::nullopt, *inputs.search});
    }
    if (services_.analytics) services_.analytics(QStringLiteral("all_sales_page_enter"));
    // The first drawing does not wait for a state to arrive. last_ is still empty, so render takes
    // its first-time branches.
    render(bloc_->state());
}

AllSalesPage::~AllSalesPage() {
    // The subscriptions are cancelled before the bloc is closed, because their callbacks hold this
    // page and must not run while it is being destroyed.
    statuses_.cancel();
    listening_.cancel();
    if (bloc_) bloc_->close();
}

void AllSalesPage::reload() {
    // The figures first: they come from the kept sales days in a few milliseconds, while the
    // list of a long period takes longer, and both wait their turn on the database thread.
    bloc_->add(GetOrdersStats{});
    // Reads for tab_ as it is at this moment, so a change of tab has to store the number first.
    bloc_->add(GetOrdersByDate{tab_});
}

void AllSalesPage::followSyncStatuses() {
    // The tabs "all" (0) and "deleted" (2) keep their rows whatever the statuses.
    bloc_->add(GetOrdersStats{});
    // In the other tabs a change of status can move an order in or out, so their rows are read
    // again.
    if (tab_ != 0 && tab_ != 2) bloc_->add(GetOrdersByDate{tab_, true});
    // Repaints the cards on show also where the rows are not read again.
    view_->viewport()->update();
}

void AllSalesPage::onState(const AllSalesState& s) {
    // A pulse asks for one read; the read's own states still carry the pulse, so only its
    // rising edge counts.
    const bool filterPulse = s.setFilterStatus == SubmissionStatus::success && !filterPulse_;
    const bool permissionsPulse = s.setPermissionsStatus == SubmissionStatus::success && !permissionsPulse_;
    // Remembered before reload, so that a state arriving in answer to it finds the pulse already
    // counted. Of the statuses success, success, inProgress, success, the first and the last ask
    // for a read.
    filterPulse_ = s.setFilterStatus == SubmissionStatus::success;
    permissionsPulse_ = s.setPermissionsStatus == SubmissionStatus::success;
    // Both pulses in one state still make a single reload.
    if (filterPulse || permissionsPulse) reload();
    if (s.exportOrdersStatus == SubmissionStatus::success) {
        // Wide enough for the file's name, whose id does not break across lines.
        constexpr int kFileMessageWidth = 720;
        AppFlashBar::show(this, Translator::instance().tr(QStringLiteral("ALL_SALES_EXPORT_SUCCESS"), {}, {{QStringLiteral("file"), s.exportedFile}}),
                          FlashBarType::success, kFileMessageWidth);
    } else if (s.exportOrdersStatus == SubmissionStatus::failure) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("ALL_SALES_EXPORT_ERROR")), FlashBarType::error);
    }
    // A store failure is shown once, as it turns up.
    if (s.getOrdersStatus == SubmissionStatus::failure && (!last_ || last_->getOrdersStatus != SubmissionStatus::failure)) {
        AppFlashBar::show(this, tovix::tr(s.errorMessage.value_or(QString())), FlashBarType::error);
    }
    // After the checks above, since render replaces last_ and they compare with the state before.
    render(s);
}

void AllSalesPage::render(const AllSalesState& s) {
    const bool first = !last_;
    const bool mayChange = s.can(QStringLiteral("orders"));
    titleBar_->setValues(s.countStale ? std::nullopt : std::optional<qint64>(s.maxOrdersCount), s.startDate, s.endDate, mayChange);
    // render runs for each state; the validator is made anew only when the prefix it is built on
    // differs.
    if (first || last_->orderPrefix != s.orderPrefix) {
        search_->field()->input()->setValidator(
            new FormatterValidator(FormatterList{std::make_shared<ScannerLayoutFormatter>(s.orderPrefix)}, search_->field()->input()));
    }
    const bool loading = s.getOrdersStatus == SubmissionStatus::inProgress;
    const QString currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
    // Of the read's status only the step into or out of loading matters to the rows, so other
    // changes of status leave the model alone.
    if (first || last_->ordersGroups != s.ordersGroups || (last_->getOrdersStatus == SubmissionStatus::inProgress) != loading) {
        model_->setGroups(s.ordersGroups, loading);
    }
    // After the model has been updated: the shimmer's picture is to show the placeholder rows, not
    // the old orders.
    if (shimmer_->isLoading() != loading) {
        // The shimmer takes its picture of the placeholder cards once they are laid out.
        if (loading) view_->doItemsLayout();
        shimmer_->setLoading(loading);
    }
    // Without groups, a read under way shows the shimmer and a finished one the message. The bar
    // goes by the groups alone, so it stays while a list that has orders is read again.
    const bool empty = s.ordersGroups.isEmpty();
    shimmer_->setVisible(!empty || loading);
    emptySlot_->setVisible(empty && !loading);
    bar_->setVisible(!empty);
    // Until the new selection's count comes, only the page it shows: a page of the selection
    // before may not exist in it.
    const int pages = s.limit > 0 ? int(std::ceil(double(s.maxOrdersCount) / s.limit)) : 0;
    // 101 orders at 50 a page make 3 pages; a limit of 0 makes none rather than dividing by it.
    // While the count is stale, page 3 is shown as 3 of 3, so there is no further page to go to.
    pager_->setPages(s.page, s.countStale ? s.page : pages);
    size_->setLimit(s.limit);
    print_->setVisible(s.can(QStringLiteral("report-print")));
    const bool exporting = s.exportOrdersStatus == SubmissionStatus::inProgress;
    // The text is renewed only during an export; outside it the label is hidden.
    if (exporting) {
        exportProgress_->setText(Translator::instance().tr(QStringLiteral("ALL_SALES_EXPORT_PROGRESS"), {},
                                                           {{QStringLiteral("done"), formatNumber(double(s.exportedOrders))},
                                                            {QStringLiteral("total"), formatNumber(double(s.exportTotal))}}));
    }
    exportProgress_->setVisible(exporting && !empty);

    // Anything but a successful read of the figures counts as not known.
    const QList<Statistics> tiles = ordersStatistics(s.stats, s.statsStatus == SubmissionStatus::success, currency);
    for (int t = 0; t < tiles_.size() && t < tiles.size(); ++t) tiles_[t]->setStatistics(tiles[t]);
    // Stored last, because the comparisons above need the state drawn before.
    last_ = s;
}

// The texts of one tile: title, value with its unit, then "label: value" for each line below. tile
// has to be the index of an existing tile, 0 or 1, since no widget stands behind any other.
QStringList AllSalesPage::statsTexts(int tile) const {
    const Statistics& shown = tiles_.value(tile)->statistics();
    QStringList out{shown.title, shown.value + shown.unit};
    for (const auto& line : shown.children) out.push_back(line.label + QStringLiteral(": ") + line.value);
    return out;
}

QList<Statistics> ordersStatistics(const OrdersStatsEntity& st, bool figures, const QString& currency) {
    const QString pieces = QLatin1Char(' ') + tovix::tr(QStringLiteral("TRANSACTIONS_PIECES"));
    // Figures of another selection are never shown: a dash until the shown one's come.
    const QString unknown = QStringLiteral("—");
    // Once the figures are there, a missing one reads as 0; until then the dash stands alone,
    // without its unit.
    auto n = [&](std::optional<double> v) { return figures ? formatNumber(v.value_or(0)) + pieces : unknown; };
    auto i = [&](std::optional<qint64> v) { return n(double(v.value_or(0))); };
    auto money = [&](std::optional<double> v) { return figures ? formatWithCurrency(v.value_or(0), currency) : unknown; };
    auto line = [](const char* key, QString value) { return Statistics::Child{tovix::tr(QString::fromLatin1(key)), std::move(value)}; };
    const QString icon = QStringLiteral("ic_stats");
    Statistics all{icon, tovix::tr(QStringLiteral("ALL_SALES_STATS_ALL_TRANSACTIONS")), figures ? formatNumber(double(st.count.value_or(0))) : unknown, figures ? pieces : QString(), {line("ALL_SALES_STATS_ONLINE", i(st.online)), line("ALL_SALES_OFFLINE", i(st.offline)), line("TRANSACTIONS_SYNCED", i(st.success)), line("ALL_SALES_STATS_SYNC_ERROR", i(st.fail))}};
    // The headline adds the sales made online to those synced later: 40 and 12 give 52. The goods
    // are listed per unit when those amounts are there, and otherwise fall back to the plain
    // count, which also covers the dash while nothing is known.
    Statistics successful{icon, tovix::tr(QStringLiteral("ALL_SALES_STATS_SUCCESSFUL_TRANSACTIONS")), figures ? formatNumber(double(st.online.value_or(0) + st.success.value_or(0))) : unknown, figures ? pieces : QString(), {line("REPORT_PRODUCTS", st.productUnits.isEmpty() || !figures ? n(st.productCount) : unitQuantitiesText(st.productUnits)), line("ALL_SALES_STATS_SERVICES", n(st.serviceCount)), line("ALL_SALES_STATS_RETURNS", n(st.returnOrderCount)), line("EXCEL_RETURNS_SUM", money(st.returnOrderSum)), line("ALL_SALES_STATS_EXCHANGES", n(st.exchangeOrderCount)), line("ALL_SALES_STATS_EXCHANGES_SUM", money(st.exchangeOrderSum))}};
    return {all, successful};
}

// Starts no read itself: SetFilter succeeds, onState sees the pulse, and reload uses tab_, which
// is why the number is stored before the event is sent.
void AllSalesPage::selectTab(int index) {
    if (index < 0 || index > 5) return;
    tab_ = index;
    // Needed for the keyboard, where the tab strip has not been clicked.
    tabs_->setSelectedIndex(index);
    bloc_->add(SetFilter{std::nullopt, 1});
}

// Closed, the list takes what the rest leaves, down to a day's title and its first order, so the
// column fits the window without scrolling; beside the open panel it keeps a day's title and a
// few orders, the column scrolling where the window is too short for both.
void AllSalesPage::fitBar() {
    // Decides whether pager and tail fit on one line. With 620 for the pager, 6 between and 300
    // for the tail, 926 are needed; in a column of 900 the tail goes to the second row, across all
    // three grid columns.
    const int room = mainScroll_->viewport()->width();
    const bool wrap = pager_->sizeHint().width() + barGrid_->horizontalSpacing() + barTail_->sizeHint().width() > room;
    // Moving the tail asks for a new layout, which leads back here through eventFilter; stopping
    // when nothing changes ends that circle.
    if (wrap == barWrapped_) return;
    barWrapped_ = wrap;
    barGrid_->removeWidget(barTail_);
    if (wrap) barGrid_->addWidget(barTail_, 1, 0, 1, 3, Qt::AlignRight);
    else barGrid_->addWidget(barTail_, 0, 2);
}

void AllSalesPage::fitListBesideFilter() {
    const bool open = filter_ != nullptr;
    // One title plus the least number of cards: a single one with the panel closed,
    // kOrdersBesideFilter with it open.
    view_->setMinimumHeight(kHeaderHeight + (open ? kOrdersBesideFilter : 1) * kCardHeight);
    // Ignored makes the layout disregard the height the list would like, so it can shrink to that
    // minimum instead of making the column scroll.
    view_->setSizePolicy(QSizePolicy::Expanding, open ? QSizePolicy::Expanding : QSizePolicy::Ignored);
    // The shimmer stands around the list in the column, so the column's layout goes by its policy.
    shimmer_->setSizePolicy(view_->sizePolicy());
}

void AllSalesPage::toggleFilter() {
    if (filter_) {
        // Done while the panel is still visible, with the list and the search field named as the
        // places for the focus to go.
        handKeysHomeBeforeHiding(filterSlot_, {view_, search_->field()->input()});
        // Not deleted at once: this also runs from inside the panel's own apply or reset click,
        // and the panel has to last until that handler returns.
        filter_->deleteLater();
        // Cleared before fitListBesideFilter, which tells open from closed by this pointer.
        filter_ = nullptr;
        filterSlot_->hide();
        search_->setFilterOpen(false);
        fitListBesideFilter();
        return;
    }
    const auto& s = bloc_->state();
    // Built anew from the bloc's state on each opening, so edits that were not applied are gone
    // after closing.
    filter_ = new FilterWidget(
        s.paymentTypes, s.users, s.shops, s.filter, [this](FilterModel model) {
            if (services_.analytics) services_.analytics(QStringLiteral("all_sales_set_filter"));
            // The panel is closed before the event is sent. The model is the callback's own copy,
            // so it does not depend on the panel.
            toggleFilter();
            bloc_->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, model});
        },
        filterSlot_);
    filterSlot_->layout()->addWidget(filter_);
    filterSlot_->show();
    search_->setFilterOpen(true);
    fitListBesideFilter();
}

void AllSalesPage::exportOrders() {
    // Checked here and not at the button, because Ctrl+E comes this way too. With no orders listed
    // nothing happens; a second request during an export gets a warning instead of starting
    // another.
    if (bloc_->state().ordersGroups.isEmpty()) return;
    if (bloc_->state().exportOrdersStatus == SubmissionStatus::inProgress) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("CATALOG_EXPORT_IN_PROGRESS")), FlashBarType::warning);
        return;
    }
    bloc_->add(ExportOrdersInExcel{});
}

QCoro::Task<void> AllSalesPage::openReport() {
    // A copy: the period and figures printed are those at the moment of the request, even if the
    // state changes during the wait.
    const AllSalesState s = bloc_->state();
    if (!s.can(QStringLiteral("report-print")) || !services_.openReport || reportOpening_) co_return;
    QPointer<AllSalesPage> self(this);
    OrdersStatsEntity stats = s.stats;
    // The report's goods per unit are read for it from the period's rows; without them it
    // prints the figures it has.
    if (services_.repository) {
        // Set for the length of the wait, so a second press of the button or Ctrl+P does not open
        // the report twice.
        reportOpening_ = true;
        try {
            auto reading = services_.repository->withReportGoods(bloc_->statsQuery(s), stats);
            // Assigned only when the read succeeds; a failure is logged and the figures copied
            // above are printed.
            stats = co_await std::move(reading);
        } catch (...) {
            Log::e(QStringLiteral("the report's goods could not be read"), LogError(std::current_exception()));
        }
        // The page may be gone after the wait, so this comes before any member is touched again.
        if (!self) co_return;
        reportOpening_ = false;
    }
    services_.openReport(this, stats, s.startDate, s.endDate);
}

void AllSalesPage::activateRow(int row) {
    // Row -1, as when the list has no current row, opens nothing and toggles nothing.
    if (const OrderEntity* order = model_->orderAt(row)) {
        openOrder(*order);
        return;
    }
    if (model_->data(model_->index(row), SalesOrdersModel::KindRole).toInt() == SalesOrdersModel::header) {
        // Only rows below a title come or go when its day is toggled, so the row number still
        // names the same title afterwards.
        model_->toggle(model_->groupAt(row));
        for (int r = 0; r < model_->rowCount(); ++r) {
            if (model_->data(model_->index(r), SalesOrdersModel::KindRole).toInt() == SalesOrdersModel::header && model_->groupAt(r) == model_->groupAt(row)) {
                // The toggle resets the model and the view loses its current row; it is set to the
                // same title again, so the keyboard can go on from there.
                view_->setCurrentIndex(model_->index(r));
            }
        }
    }
}

QCoro::Task<void> AllSalesPage::openOrder(OrderEntity order) {
    if (services_.analytics) services_.analytics(QStringLiteral("all_sales_enter_single_order"));
    // Deleted sales, tab 2, are counted as entered but not opened.
    if (tab_ == 2 || !services_.openOrder) co_return;
    QPointer<AllSalesPage> self(this);
    // A reference into the bloc, used only before the wait.
    const auto& s = bloc_->state();
    auto opening = services_.openOrder(this, order.id.value_or(QString()), s.permissionMap(), s.users, s.paymentTypes);
    const std::optional<QString> result = co_await std::move(opening);
    if (!self) co_return;
    // The order's sheet took the keys with it: the page's shortcuts (Ctrl+1..6 and the rest)
    // act only while the keys are inside the page.
    QTimer::singleShot(0, self, [self] {
        // Runs on a later turn of the event loop, when the page may have been destroyed or hidden,
        // so it asks again.
        if (!self || !self->isVisible()) return;
        QWidget* keys = self->window()->focusWidget();
        // A focus already inside the page, such as in the search field, is left where it is.
        if (!keys || !self->isAncestorOf(keys)) self->view_->setFocus(Qt::OtherFocusReason);
    });
    // Without a result the list is left as it is.
    if (!result) co_return;
    self->reload();
}

bool AllSalesPage::eventFilter(QObject* watched, QEvent* event) {
    // The pager's new page buttons show a moment after it is given a page count: its width is
    // known once its layout asks for the room.
    if ((watched == mainScroll_->viewport() && event->type() == QEvent::Resize) ||
        ((watched == pager_ || watched == barTail_) && event->type() == QEvent::LayoutRequest)) {
        fitBar();
    }
    if (watched == search_->field()->input() && event->type() == QEvent::ShortcutOverride) {
        // The field would keep Ctrl+E (end of line) and Ctrl+D (delete) for itself; in the
        // search they are the page's export and period keys, as everywhere else on the page.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl alone, without Alt or Shift; other combinations stay with the field.
        if ((key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) &&
            (key->key() == Qt::Key_E || key->key() == Qt::Key_D || key->key() == Qt::Key_L || key->key() == Qt::Key_P)) {
            // Left ignored, the event tells Qt that the field makes no claim on the key, so the
            // page's shortcut fires. Returning true keeps the field from seeing the event and
            // accepting it.
            event->ignore();
            return true;
        }
    }
    if (watched == search_->field()->input() && event->type() == QEvent::KeyPress) {
        // Down and Enter go on from the search into the list, its first order marked (a second
        // Enter opens it).
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is not among those tested, so Enter on the number pad works as well.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
        if (plain && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && model_->rowCount() > 0) {
            int first = 0;
            while (first < model_->rowCount() && !model_->orderAt(first)) ++first;
            // Focus first and the row second, so that the row chosen here outlasts any marking
            // done on focus. With a title in row 0 and an order in row 1, row 1 is marked; with
            // all days collapsed there is no order to find and the first title is taken.
            view_->setFocus(Qt::TabFocusReason);
            view_->setCurrentIndex(model_->index(first < model_->rowCount() ? first : 0));
            return true;
        }
    }
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
            activateRow(view_->currentIndex().row());
            // Taken as handled, so the list view does not act on the same key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovix::all_sales
