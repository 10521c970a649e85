/*
 * Builds the sheet with the two lists and their filter, and the sheet of one order that opens over
 * it, both drawn from one bloc. The list page owns that bloc, requests both lists at the start and
 * redraws on each state. Activating a row opens the order sheet, whose signals fill a shared
 * result before closing it. If the order was taken over or deleted, the list page finishes with
 * that result and its own sheet closes too. Filter edits stay in the panel until they are applied,
 * while paging and resizing reuse the filter in force.
 */
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"

#include "core/shared_ui/focus_chain.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/pagination/pagination_items.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::draft_postpone {

namespace {

using return_exchange::LineRow;
using return_exchange::OrderRow;

// A missing or unknown status gives an empty text, so the caller needs no check of its own.
QString statusText(const std::optional<QString>& status) {
    if (status == kParkActive) return tovix::tr(QStringLiteral("DRAFT_POSTPONE_STATUS_ACTIVE"));
    if (status == kParkCompleted) return tovix::tr(QStringLiteral("DRAFT_POSTPONE_STATUS_COMPLETED"));
    if (status == kParkExpired) return tovix::tr(QStringLiteral("DRAFT_POSTPONE_STATUS_EXPIRED"));
    return {};
}

QString parkedTime(const std::optional<QString>& text, const QString& pattern) { return shopTimeText(text, pattern); }

// The statuses of the first request: completed orders stay out of the list until the cashier picks
// them in the filter.
QList<Option> defaultStatuses() {
    return {Option{kParkActive, tovix::tr(QStringLiteral("DRAFT_POSTPONE_STATUS_ACTIVE")), std::nullopt},
            Option{kParkExpired, tovix::tr(QStringLiteral("DRAFT_POSTPONE_STATUS_EXPIRED")), std::nullopt}};
}

// The parked orders' statuses the filter offers, in this order.
QList<Option> parkStatusOptions() {
    // Takes the labels from statusText, so the filter and the order page name a status alike.
    QList<Option> options;
    for (const QString& key : {kParkActive, kParkCompleted, kParkExpired}) options.push_back(Option{key, statusText(key), std::nullopt});
    return options;
}


}  // namespace

// ---------------------------------------------------------------- one order

SingleDraftPostponePage::SingleDraftPostponePage(DraftPostponeBloc& bloc, QString orderId, bool isPostpone, Permissions permissions,
                                                 QString currency, QWidget* parent)
    : QWidget(parent), bloc_(&bloc), orderId_(std::move(orderId)), isPostpone_(isPostpone), permissions_(std::move(permissions)),
      currency_(std::move(currency)) {
    setObjectName(QStringLiteral("singleDraftPostponePage"));
    // The page must be able to hold the focus itself, or its key handler would get no keys when no
    // child has them.
    setFocusPolicy(Qt::StrongFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 32, 32, 24);
    root->setSpacing(12);
    // The loader and the body share the same stretch of the layout; render shows one of them at a
    // time.
    loader_ = new MainLoader(this);
    root->addWidget(loader_, 1);
    body_ = new QWidget(this);
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(0, 0, 0, 0);
    const auto heading = return_exchange::addOrderSheetHeading(v, body_, QStringLiteral("parkedOrderBack"), [this] { Q_EMIT back(); });
    title_ = heading.title;
    subtitle_ = heading.total;
    auto* cartRow = new QHBoxLayout;
    cartRow->addWidget(new QLabel(tovix::tr(QStringLiteral("DRAFT_POSTPONE_CART")), body_), 1);
    cashier_ = new QLabel(body_);
    cartRow->addWidget(cashier_);
    v->addLayout(cartRow);
    model_ = new return_exchange::LineRowsModel(this);
    lines_ = new return_exchange::PickList(body_);
    lines_->setObjectName(QStringLiteral("parkedOrderLines"));
    lines_->setModel(model_);
    lines_->setItemDelegate(new return_exchange::LineRowDelegate(lines_));
    v->addWidget(lines_, 1);
    // An empty container here: render fills it with one row a fact and replaces the rows each
    // time.
    details_ = new QWidget(body_);
    details_->setObjectName(QStringLiteral("orderFacts"));
    auto* facts = new QVBoxLayout(details_);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(2);
    v->addWidget(details_);
    root->addWidget(body_, 1);
    openNotice_ = new QLabel(tovix::tr(QStringLiteral("DRAFT_POSTPONE_OPEN_ON_SCREEN")), this);
    openNotice_->setObjectName(QStringLiteral("parkedOrderOpenOnScreen"));
    openNotice_->setWordWrap(true);
    openNotice_->setAlignment(Qt::AlignCenter);
    openNotice_->setStyleSheet(QStringLiteral("color:#EB5757;"));
    openNotice_->hide();
    root->addWidget(openNotice_);
    auto* buttons = new QHBoxLayout;
    delete_ = new CustomButton(tovix::tr(QStringLiteral("DELETE")), QColor(0xF9, 0xF9, 0xF9), QColor(0xEB, 0x57, 0x57), this);
    delete_->setObjectName(QStringLiteral("parkedOrderDelete"));
    complete_ = new CustomButton(tovix::tr(QStringLiteral("DRAFT_POSTPONE_COMPLETE")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    complete_->setObjectName(QStringLiteral("parkedOrderComplete"));
    for (auto* b : {delete_, complete_}) {
        b->setFixedHeight(56);
        buttons->addWidget(b, 1);
    }
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped.
    connect(delete_, &QAbstractButton::clicked, this, [this] { confirmDelete(); });
    connect(complete_, &QAbstractButton::clicked, this, [this] { complete(); });
    // Enter on the order, or on one of its lines, takes it over, as the primary button does.
    connect(lines_, &return_exchange::PickList::rowActivated, this, [this] { complete(); });
    root->addLayout(buttons);
    // Listening starts before the order is requested, so no state of that request is missed. The
    // render after it draws the page from the state at hand instead of waiting for the next
    // emission.
    sub_ = bloc.listen([this](const DraftPostponeState& s) { onState(s); });
    bloc.add(GetOrder{orderId_});
    render(bloc.state());
}

// The listener captures this page, while the bloc belongs to the list page and lives on, so the
// subscription has to end here.
SingleDraftPostponePage::~SingleDraftPostponePage() { sub_.cancel(); }

// Gate for the take-over, used both for the button's look and by complete itself, so the two
// cannot disagree.
bool SingleDraftPostponePage::canComplete() const {
    if (!bloc_) return false;
    const auto& s = bloc_->state();
    // A customer read still running blocks too, since the order would otherwise leave without its
    // customer. A failed read does not block.
    if (s.getOrderStatus != SubmissionStatus::success || s.getCustomerStatus == SubmissionStatus::inProgress) return false;
    // A completed order is already paid. An order without an id is the empty one that stands for
    // an order not in the store.
    if (s.order.parkStatus == kParkCompleted || !s.order.id) return false;
    // The permission concerns parked orders alone; a draft can be completed without it.
    return !isPostpone_ || isActive(permissions_, QStringLiteral("delay-finish"));
}

// The button, an activated line and Enter all arrive here, so the gate is checked here and not by
// each of them.
void SingleDraftPostponePage::complete() {
    if (!canComplete()) return;
    const auto& s = bloc_->state();
    // Falls back to the order's own copy when no stored customer was read. An order without a
    // customer id gives none either way.
    Q_EMIT takenOver(DraftPostponeArguments{s.order, s.orderCustomer ? s.orderCustomer : customerCopyOf(s.order), isPostpone_});
}

// Redraws at once, because the flag swaps the delete button for the notice.
void SingleDraftPostponePage::setOpenOnScreen(bool open) {
    openOnScreen_ = open;
    if (bloc_) render(bloc_->state());
}

QCoro::Task<void> SingleDraftPostponePage::confirmDelete() {
    // This test comes before the visibility test: the delete button is hidden for such an order,
    // so the Delete key would otherwise do nothing and give no reason.
    if (openOnScreen_) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("DRAFT_POSTPONE_OPEN_ON_SCREEN")), FlashBarType::error);
        co_return;
    }
    // A hidden delete button means the order is completed, and then no question is asked.
    if (!bloc_ || !delete_->isVisible()) co_return;
    // The dialog's callback may run after this page is gone, so it goes through a guarded pointer.
    QPointer<SingleDraftPostponePage> self(this);
    auto* dialog = new CommonAlertDialog(
        QStringLiteral("warning_circular"),
        tovix::tr(isPostpone_ ? QStringLiteral("DRAFT_POSTPONE_DELETE_POSTPONE_TITLE") : QStringLiteral("DRAFT_POSTPONE_DELETE_DRAFT_TITLE")),
        tovix::tr(QStringLiteral("DRAFT_POSTPONE_DELETE_DESCRIPTION")),
        [self](QDialog& d) {
            d.accept();
            // Only starts the deletion. Its outcome comes back as a state and is handled in
            // onState.
            if (self && self->bloc_) self->bloc_->add(DeleteOrder{self->orderId_});
        },
        QString(), QString(), this);
    dialog->setObjectName(QStringLiteral("parkedOrderDeleteConfirm"));
    auto waiting = showKitDialog(this, dialog);
    co_await std::move(waiting);
}

void SingleDraftPostponePage::onState(const DraftPostponeState& s) {
    if (s.deleteOrderStatus == SubmissionStatus::success) {
        // Puts the deletion status back to initial, so that later states, and the next order page
        // on this same bloc, do not take this success for their own.
        bloc_->add(ChangeStatus{});
        AppFlashBar::show(this, tovix::tr(isPostpone_ ? QStringLiteral("DRAFT_POSTPONE_POSTPONE_DELETED") : QStringLiteral("DRAFT_POSTPONE_DRAFT_DELETED")),
                          FlashBarType::success);
        Q_EMIT deleted();
        // Nothing is drawn after the signal, since the receiver closes this page.
        return;
    }
    if (s.deleteOrderStatus == SubmissionStatus::failure) {
        // The page stays open after a failure, so the status is reset here as well and the error
        // is shown once. The render below then brings the order back up to date.
        bloc_->add(ChangeStatus{});
        AppFlashBar::show(this, s.errorMessage, FlashBarType::error);
    }
    render(s);
}

// Redraws the whole page from the state and keeps nothing from the last drawing, so it may be
// called at any time, also before the order is read.
void SingleDraftPostponePage::render(const DraftPostponeState& s) {
    const bool loading = s.getOrderStatus == SubmissionStatus::inProgress;
    loader_->setVisible(loading);
    body_->setVisible(!loading);
    const OrderEntity& o = s.order;
    const auto& d = o.orderDetail;
    title_->setText(tovix::tr(isPostpone_ ? QStringLiteral("DRAFT_POSTPONE_POSTPONE") : QStringLiteral("DRAFT_POSTPONE_DRAFT")) + QStringLiteral(" #") +
                    o.orderNumber.value_or(QString()));
    // An order without details or without a total shows zero in the shop's currency.
    QString sub = formatWithCurrency(d ? d->totalPrice.value_or(0) : 0, currency_);
    // A parked order adds its status and its end date, as in "total • status • until date"; a
    // draft shows the total alone.
    if (isPostpone_) {
        sub += QStringLiteral(" \u2022 ") + statusText(o.parkStatus) + QStringLiteral(" \u2022 ") +
               tovix::tr(QStringLiteral("DRAFT_POSTPONE_UNTIL_DATE")).replace(QStringLiteral("{date}"), parkedTime(o.futureTime, QStringLiteral("dd.MM.yyyy")));
    }
    subtitle_->setText(sub);
    cashier_->setText(tovix::tr(QStringLiteral("DRAFT_POSTPONE_CASHIER")) + QStringLiteral(" \u2022 ") + (d && d->user ? d->user->name.value_or(QString()) : QString()));
    QList<LineRow> rows;
    if (d && d->orderItems) {
        for (const auto& item : *d->orderItems) rows.push_back(LineRow{item, item.measurementValue.value_or(0), false, false, false, true});
    }
    model_->setRows(std::move(rows), currency_, o.orderType.value_or(QString()));
    const QString pattern = QStringLiteral("dd.MM.yyyy | HH:mm:ss");
    // One row a fact; the status and the shop lead with the kit's dot.
    qDeleteAll(details_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    // Each row is a direct child of details_, which is how the next render finds it. Deleting a
    // row takes its labels along, so a deep search would delete those twice. Without a dot, label
    // and value form one wrapping text; with one, the dot stands between them.
    const auto fact = [this](const QString& label, const QString& value = {}, std::optional<QColor> dot = std::nullopt) {
        auto* row = new QWidget(details_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        if (dot) {
            line->addWidget(new QLabel(label, row));
            auto* circle = new Circle(*dot, 8, row);
            circle->setObjectName(QStringLiteral("orderFactDot"));
            line->addWidget(circle, 0, Qt::AlignVCenter);
        }
        auto* text = new QLabel(dot ? QStringLiteral(" ") + value : label + value, row);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        details_->layout()->addWidget(row);
    };
    const auto key = [](const char* k) { return tovix::tr(QString::fromLatin1(k)) + QStringLiteral(": "); };
    fact(tovix::tr(QStringLiteral("ORDER_DETAILS")));
    if (isPostpone_) fact(key("DRAFT_POSTPONE_EXPIRES_AT"), parkedTime(o.futureTime, pattern));
    fact(key("DRAFT_POSTPONE_CREATED_AT"), parkedTime(o.createdAt, pattern));
    if (isPostpone_) {
        fact(key("DEBT_STATUS"), statusText(o.parkStatus), parkStatusColor(o.parkStatus));
    }
    fact(key("SHOP"), d && d->shop ? d->shop->name.value_or(QString()) : QString(), QColor(0x6F, 0xCF, 0x97));
    if (d && !d->customerId.value_or(QString()).isEmpty())
        fact(key("ORDER_CLIENT"), d->customer ? d->customer->name.value_or(return_exchange::orderCustomerName(o)) : QString());
    // A missing note and an empty one both show as a dash, so the row is not mistaken for one
    // still loading.
    const QString note = d ? d->comment.value_or(QString()) : QString();
    fact(key("DRAFT_POSTPONE_NOTE"), note.isEmpty() ? QStringLiteral("-") : note);
    // A missing status counts as open, which keeps the buttons available for an order that carries
    // none.
    const bool open = o.parkStatus != kParkCompleted;
    // confirmDelete reads this visibility as its condition, so a change here also changes what the
    // Delete key may do.
    delete_->setVisible(open && !openOnScreen_);
    openNotice_->setVisible(open && openOnScreen_ && !loading);
    // Without the permission the button of a parked order is hidden. With it, the button stays
    // visible and merely looks disabled while the order or its customer is still being read.
    complete_->setVisible(open && (!isPostpone_ || isActive(permissions_, QStringLiteral("delay-finish"))));
    complete_->setDisabledLook(!canComplete());
}

void SingleDraftPostponePage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT back();
        return;
    }
    // Lets Delete through for an order open on the screen although its button is hidden, so that
    // confirmDelete can tell the cashier why it is refused.
    if (event->key() == Qt::Key_Delete && (delete_->isVisible() || openOnScreen_)) {
        confirmDelete();
        return;
    }
    // Enter with or without Ctrl: a button the keyboard reached takes its own Enter first.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        complete();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- the lists

DraftPostponePage::DraftPostponePage(DraftPostponePageInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
    setObjectName(QStringLiteral("draftPostponePage"));
    setFocusPolicy(Qt::StrongFocus);
    // Created before the widgets, whose handlers and the first render use it. The order sheets
    // opened from this page share it.
    bloc_ = std::make_unique<DraftPostponeBloc>(in_.repository, in_.shopId);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 32, 32, 24);
    root->setSpacing(16);
    auto* title = new CustomTitleClose(tovix::tr(QStringLiteral("DRAFT_POSTPONE_TITLE")), this);
    // An empty result tells the opener that nothing was taken over or deleted.
    connect(title, &CustomTitleClose::closeRequested, this, [this] { Q_EMIT finished({}); });
    root->addWidget(title);
    auto* tabs = new QHBoxLayout;
    switch_ = new CustomSwitch(tovix::tr(QStringLiteral("DRAFT_POSTPONE_DRAFTS")), tovix::tr(QStringLiteral("DRAFT_POSTPONE_POSTPONES")), this);
    connect(switch_, &CustomSwitch::tapped, this, [this] { setTab(tab_ == 0 ? 1 : 0); });
    tabs->addWidget(switch_, 1);
    filterButton_ = new FilterButton(this);
    connect(filterButton_, &QAbstractButton::clicked, this, [this] { toggleFilter(); });
    tabs->addWidget(filterButton_);
    root->addLayout(tabs);

    filterPanel_ = new QFrame(this);
    filterPanel_->setObjectName(QStringLiteral("filterPanel"));
    auto* f = new QVBoxLayout(filterPanel_);
    // Fields of equal width, two to a row: the statuses' chips leave their field room to type.
    auto* fields = new QGridLayout;
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(1, 1);
    DateSelectOverlay::Options dateOptions;
    dateOptions.hint = tovix::tr(QStringLiteral("DRAFT_POSTPONE_FILTER_DATE_HINT"));
    dateOptions.label = tovix::tr(QStringLiteral("DRAFT_POSTPONE_CREATED_AT"));
    dateOptions.mode = DateSelectMode::range;
    dates_ = new DateSelectOverlay(dateOptions, filterPanel_);
    // Picking a range changes the edited copies alone. The lists keep their rows until the filter
    // is applied.
    connect(dates_, &DateSelectOverlay::rangeSelected, this, [this](QDateTime s, QDateTime e) {
        editedStart_ = s;
        editedEnd_ = e;
    });
    fields->addWidget(dates_, 0, 0, Qt::AlignTop);
    CustomerSearch::Options customerOptions;
    customerOptions.hint = tovix::tr(QStringLiteral("DRAFT_POSTPONE_FILTER_CLIENT_HINT"));
    customerOptions.label = tovix::tr(QStringLiteral("ORDER_CLIENT"));
    customer_ = new CustomerSearch(customerOptions, in_.customers, filterPanel_);
    connect(customer_, &CustomerSearch::selected, this, [this](const CustomerEntity& c) { editedCustomer_ = c; });
    fields->addWidget(customer_, 0, 1, Qt::AlignTop);
    MultiSelectableSearch::Options statusOptions;
    statusOptions.hint = tovix::tr(QStringLiteral("DRAFT_POSTPONE_FILTER_STATUS_HINT"));
    statusOptions.label = tovix::tr(QStringLiteral("DEBT_STATUS"));
    statusOptions.options = parkStatusOptions();
    // No signal is connected: the field itself keeps the edited choice, and apply reads it from
    // there.
    statuses_ = new MultiSelectableSearch(statusOptions, filterPanel_);
    statuses_->setObjectName(QStringLiteral("parkedFilterStatuses"));
    fields->addWidget(statuses_, 1, 0, Qt::AlignTop);
    f->addLayout(fields);
    auto* actions = new QHBoxLayout;
    reset_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_RESET")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), filterPanel_);
    apply_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, filterPanel_);
    apply_->setObjectName(QStringLiteral("parkedFilterApply"));
    reset_->setObjectName(QStringLiteral("parkedFilterReset"));
    for (auto* b : {reset_, apply_}) {
        b->setFixedHeight(48);
        actions->addWidget(b, 1);
    }
    // Clears the edited copies and the fields together, because apply reads the dates and the
    // customer from the copies and the statuses from the field. The statuses become none, not the
    // initial two, and the lists change only once apply is pressed.
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        editedCustomer_.reset();
        editedStart_.reset();
        editedEnd_.reset();
        customer_->setCustomer(std::nullopt);
        dates_->setRange(std::nullopt, std::nullopt);
        statuses_->setChosen({});
    });
    connect(apply_, &QAbstractButton::clicked, this, [this] { apply(); });
    f->addLayout(actions);
    filterPanel_->hide();
    root->addWidget(filterPanel_);

    empty_ = new EmptyCart(tovix::tr(QStringLiteral("DRAFT_POSTPONE_EMPTY")), {}, false, this);
    root->addWidget(empty_, 1);
    // The empty notice is at most half the window high: the room it leaves goes below it, so the
    // header stays first whichever tab shows.
    root->addStretch(0);
    orders_ = return_exchange::makeOrderList(this, QStringLiteral("draftPostponeOrders"));
    list_ = orders_.list;
    model_ = orders_.model;
    connect(list_, &return_exchange::PickList::rowActivated, this, [this](int row) { openRow(row); });
    // The shimmer takes the list's place in the layout, and render hides or shows the rows through
    // it.
    root->addWidget(orders_.shimmer, 1);
    bar_ = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    pages_ = new PaginationWidget(bar_);
    connect(pages_, &PaginationWidget::pageChanged, this, [this](int page) { requestPage(page); });
    barLayout->addWidget(pages_, 1);
    size_ = new PaginationSortWidget(bar_);
    // One page size serves both tabs, so a change requests both lists.
    connect(size_, &PaginationSortWidget::limitChanged, this, [this](int limit) { requestBoth(limit); });
    barLayout->addWidget(size_);
    root->addWidget(bar_);

    // The result is shared by this coroutine and the page's signal handlers: they fill it, then
    // close the sheet, and the coroutine reads it once the sheet is gone. If the sheet is
    // dismissed another way, the result stays empty.
    openOrder = [this](QWidget* parent, QString orderId, bool isPostpone) -> QCoro::Task<DraftPostponeResult> {
        auto result = std::make_shared<DraftPostponeResult>();
        SheetOptions options;
        options.width = kWidth;
        // Over the list's sheet: the window is dimmed once.
        options.isFirstLayer = false;
        auto showing = showModalSheet<bool>(
            parent,
            [this, orderId, isPostpone, result] {
                auto* page = new SingleDraftPostponePage(*bloc_, orderId, isPostpone, in_.permissions, in_.currency);
                // Looked up when the sheet is built. A later change of the order on the screen
                // needs another call to setOpenOnScreen.
                page->setOpenOnScreen(in_.openOrderIds.contains(orderId));
                // The page is also the context object, so the connection, and the share of the
                // result it holds, end with the page.
                connect(page, &SingleDraftPostponePage::takenOver, page, [page, result](DraftPostponeArguments a) {
                    result->takeOver = std::move(a);
                    closeModal(page);
                });
                connect(page, &SingleDraftPostponePage::deleted, page, [page, result, orderId] {
                    result->deleted = true;
                    result->deletedOrderId = orderId;
                    closeModal(page);
                });
                connect(page, &SingleDraftPostponePage::back, page, [page] { closeModal(page); });
                // Gives the keys to the new page, so Escape, Delete and Enter work without a
                // click.
                page->setFocus();
                return page;
            },
            options);
        co_await std::move(showing);
        co_return DraftPostponeResult(*result);
    };
    // The listener is in place before the two requests, so their first states are drawn as well.
    sub_ = bloc_->listen([this](const DraftPostponeState& s) { render(s); });
    bloc_->add(GetDrafts{1, 10, std::nullopt, std::nullopt, std::nullopt});
    // The one request that names the initial statuses. Later ones carry the filter's choice or
    // keep what is in force.
    bloc_->add(GetPostpones{1, 10, std::nullopt, std::nullopt, std::nullopt, defaultStatuses()});
    // Both lists start as in progress, so this first drawing shows them loading and not the empty
    // notice.
    render(bloc_->state());
}

// The subscription ends before the bloc is closed, so that nothing emitted on closing is drawn
// into a page being destroyed.
DraftPostponePage::~DraftPostponePage() {
    sub_.cancel();
    bloc_->close();
}

// Shows the page as a sheet and waits until it is gone. The finished signal stores its result
// before closing; a sheet closed without that signal gives an empty result.
QCoro::Task<DraftPostponeResult> DraftPostponePage::open(QWidget* parent, DraftPostponePageInputs inputs) {
    auto result = std::make_shared<DraftPostponeResult>();
    SheetOptions options;
    options.width = kWidth;
    auto* page = new DraftPostponePage(std::move(inputs));
    connect(page, &DraftPostponePage::finished, page, [page, result](DraftPostponeResult r) {
        *result = std::move(r);
        closeModal(page);
    });
    QPointer<ModalRoute> sheet = openSheet(
        parent, [page] { return page; }, options);
    page->list_->setFocus();
    auto waiting = routeResult(sheet);
    co_await std::move(waiting);
    co_return DraftPostponeResult(*result);
}

// Redraws without a new request, as the state holds the rows of both tabs. The status field goes
// with the parked tab, since the drafts' query carries no statuses.
void DraftPostponePage::setTab(int tab) {
    tab_ = tab;
    switch_->setSecondSelected(tab_ == 1);
    statuses_->setVisible(tab_ == 1);
    render(bloc_->state());
}

// Opening loads the filter in force into the fields. Closing keeps nothing, so edits that were not
// applied are gone at the next opening.
void DraftPostponePage::toggleFilter() {
    const bool open = !filterPanel_->isVisible();
    if (open) {
        // The panel edits a copy of the filter in force.
        const auto& s = bloc_->state();
        // The copies are set beside the fields: applying an untouched panel must send the filter
        // in force again and not the edits of an earlier opening.
        editedCustomer_ = s.customer;
        editedStart_ = s.startDate;
        editedEnd_ = s.endDate;
        customer_->setCustomer(s.customer);
        dates_->setRange(s.startDate, s.endDate);
        // Each status in force shows as its option, or as itself when no option has its key.
        const QList<Option> options = parkStatusOptions();
        QList<Option> chosen;
        for (const Option& status : s.statuses) {
            const auto known = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.key == status.key; });
            chosen.push_back(known != options.end() ? *known : status);
        }
        statuses_->setChosen(std::move(chosen));
        statuses_->setVisible(tab_ == 1);
    }
    filterPanel_->setVisible(open);
    filterButton_->setOpen(open);
}

// Requests both lists with the same dates and customer, so the tabs stay in step, and begins at
// page 1 because the old page may not exist under the new filter. The statuses are passed even
// when empty, which replaces those in force.
void DraftPostponePage::apply() {
    const QList<Option> statuses = statuses_->chosen();
    const int limit = bloc_->state().limit;
    bloc_->add(GetDrafts{1, limit, editedStart_, editedEnd_, editedCustomer_});
    bloc_->add(GetPostpones{1, limit, editedStart_, editedEnd_, editedCustomer_, statuses});
    // The panel is open when its button is pressed, so toggling closes it.
    toggleFilter();
}

// Page and size changes carry the filter in force.
void DraftPostponePage::requestPage(int page) {
    const auto& s = bloc_->state();
    // Turns the page of the shown tab alone; the other tab keeps its place. No statuses given
    // means those in force.
    if (tab_ == 1) bloc_->add(GetPostpones{page, s.limit, s.startDate, s.endDate, s.customer, std::nullopt});
    else bloc_->add(GetDrafts{page, s.limit, s.startDate, s.endDate, s.customer});
}

// Both lists return to page 1, because a page number means other rows under another size: page 5
// starts at row 41 with 10 a page, but at row 201 with 50.
void DraftPostponePage::requestBoth(int limit) {
    const auto& s = bloc_->state();
    bloc_->add(GetDrafts{1, limit, s.startDate, s.endDate, s.customer});
    bloc_->add(GetPostpones{1, limit, s.startDate, s.endDate, s.customer, std::nullopt});
}

// Draws the shown tab from the state: rows, empty notice, pagination, and last the keyboard focus,
// which depends on what has just become visible.
void DraftPostponePage::render(const DraftPostponeState& s) {
    const bool parked = tab_ == 1;
    const SubmissionStatus status = parked ? s.getPostponesStatus : s.getDraftsStatus;
    const qint64 count = parked ? s.maxPostponeCount : s.maxDraftCount;
    const bool loading = status == SubmissionStatus::inProgress;
    QList<OrderRow> rows;
    const QString heading = tovix::tr(parked ? QStringLiteral("DRAFT_POSTPONE_POSTPONE") : QStringLiteral("DRAFT_POSTPONE_DRAFT"));
    auto add = [&](const OrderEntity& o) {
        // The creation time in the order's details wins, then the order's own. Without either the
        // text is empty.
        const QString time = o.orderDetail ? o.orderDetail->createdAt.value_or(o.createdAt.value_or(QString())) : o.createdAt.value_or(QString());
        rows.push_back(OrderRow{o, heading, return_exchange::orderCustomerName(o), time, parked});
    };
    if (parked) {
        for (const auto& entry : s.postpones) add(entry.second);
    } else {
        for (const auto& o : s.drafts) add(o);
    }
    return_exchange::showOrderRows(orders_, std::move(rows), loading);
    // Zero rows while loading is not yet an answer, so the notice waits for the request to end.
    const bool none = count == 0 && !loading;
    // Rows that hide with the keys would hand them on to the next widget of the chain, or in a
    // scaled window's scene to no one, and a key pressed as the empty tab shows would be lost:
    // the page takes them first. (An answer that comes after the sheet is shown hides them.)
    if (none) handKeysHomeBeforeHiding(list_, {this});
    // The bar hides at a zero count even while loading, so its keys are handed over under a wider
    // condition than those of the list.
    if (count == 0) handKeysHomeBeforeHiding(bar_, {this});
    empty_->setVisible(none);
    orders_.shimmer->setVisible(!none);
    bar_->setVisible(count > 0);
    // The rows take the keys once they show (the list was hidden when the sheet gave it the
    // focus), so that Enter opens the marked order and the arrows move. With no rows to pick the
    // page keeps them itself, also once the rows that had them are hidden: Ctrl+Tab, Tab and
    // Escape work from the moment the sheet opens, on either tab.
    QWidget* keys = window()->focusWidget();
    // The keys are astray when no visible widget inside the window has them.
    const bool astray = !keys || keys == window() || !keys->isVisible();
    if (list_->isVisible() && model_->rowCount() > 0) {
        // Focus moves to the rows only from nowhere, from the page itself or from the bar. A
        // filter field being typed in keeps it when an answer arrives.
        if (astray || keys == this || bar_->isAncestorOf(keys)) list_->setFocus(Qt::OtherFocusReason);
    } else if (astray || keys == list_ || bar_->isAncestorOf(keys)) {
        setFocus(Qt::OtherFocusReason);
    }
    // The page number changes only with a successful read, so after a failed page change the bar
    // still matches the rows shown.
    pages_->setPages(parked ? s.postponePage : s.draftPage, pageCountFor(int(count), s.limit));
    size_->setLimit(s.limit);
}

// Opens the order of a row and ends the whole page if something came of it. When the order sheet
// is merely closed, the list stays open.
QCoro::Task<void> DraftPostponePage::openRow(int row) {
    const OrderRow* r = model_->rowAt(row);
    if (!r || !openOrder) co_return;
    QPointer<DraftPostponePage> self(this);
    // Copied before the wait: the row belongs to the model, which a render may refill while the
    // order sheet is open.
    const QString orderId = r->order.id.value_or(QString());
    auto opening = openOrder(this, orderId, tab_ == 1);
    DraftPostponeResult result = co_await std::move(opening);
    // openOrder is a replaceable function and may report a deletion without naming the order, so
    // the id of the row fills the gap.
    if (result.deleted && result.deletedOrderId.isEmpty()) result.deletedOrderId = orderId;
    // This page may have been destroyed during the wait, so the guarded pointer is tested before
    // the signal.
    if (self && (result.takeOver || result.deleted)) Q_EMIT self->finished(result);
}

void DraftPostponePage::keyPressEvent(QKeyEvent* event) {
    const auto& s = bloc_->state();
    const bool parked = tab_ == 1;
    // Page and page count belong to the shown tab, so the paging keys below act on the list the
    // cashier sees.
    const int page = parked ? s.postponePage : s.draftPage;
    const int pages = pageCountFor(int(parked ? s.maxPostponeCount : s.maxDraftCount), s.limit);
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT finished({});
        return;
    }
    // Qt reports Shift+Tab as Backtab. With two tabs, forward and back lead to the same one, so
    // both keys are treated alike.
    if ((event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        setTab(parked ? 0 : 1);
        return;
    }
    // At the last page, or with no pages at all, the key is not used here and goes on to the
    // default handling; PageUp does the same on page 1.
    if (event->key() == Qt::Key_PageDown && page < pages) return requestPage(page + 1);
    if (event->key() == Qt::Key_PageUp && page > 1) return requestPage(page - 1);
    QWidget::keyPressEvent(event);
}

}  // namespace tovix::draft_postpone
