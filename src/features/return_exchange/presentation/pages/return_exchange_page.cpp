/*
 * Shows the search of past orders as a sheet: a search field, a filter panel made on demand, the
 * list of orders and the paging bar. User input becomes bloc events, and each new state comes back
 * through `render`, which compares it with the last one shown. Opening a row brings up that
 * order's return sheet; its answer closes this page and becomes the result of `open`. Closing the
 * page any other way gives no answer.
 */
#include "features/return_exchange/presentation/pages/return_exchange_page.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/pagination/pagination_items.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tovix::return_exchange {

namespace {

constexpr qint64 kSearchWindowSeconds = 5'184'000;  // 60 days

// Any type besides SALE and RETURN, a missing one included, gets the exchange label.
QString typeLabelKey(const std::optional<QString>& type) {
    if (type == QStringLiteral("SALE")) return QStringLiteral("RETURN_EXCHANGE_ORDER_TYPE_SALE");
    if (type == QStringLiteral("RETURN")) return QStringLiteral("RETURN_EXCHANGE_ORDER_TYPE_RETURN");
    return QStringLiteral("RETURN_EXCHANGE_ORDER_TYPE_EXCHANGE");
}

// Sets the look alone, so the click handler of the button has to check the condition itself.
void paintAction(CustomButton* b, bool enabled) {
    b->setDisabledLook(!enabled);
}

}  // namespace

// ---------------------------------------------------------------- filter panel

ReturnFilterWidget::ReturnFilterWidget(QDateTime start, QDateTime end, std::optional<CustomerEntity> customer,
                                       std::shared_ptr<CustomerSearchRepository> customers, QWidget* parent)
    : QWidget(parent), givenStart_(start), givenEnd_(end), start_(start), end_(end), givenCustomer_(customer), customer_(customer) {
    setObjectName(QStringLiteral("returnFilterPanel"));
    auto* grid = new QHBoxLayout(this);
    grid->setContentsMargins(0, 8, 0, 8);
    grid->setSpacing(16);
    auto* left = new QVBoxLayout;
    DateSelectOverlay::Options dateOptions;
    dateOptions.hint = tovix::tr(QStringLiteral("MAKE_PAYMENT_SELECT_DATE_HINT"));
    dateOptions.label = tovix::tr(QStringLiteral("EXCEL_DATE"));
    dateOptions.mode = DateSelectMode::range;
    dateOptions.start = start;
    dateOptions.end = end;
    dates_ = new DateSelectOverlay(dateOptions, this);
    // A picked range and the reset both go through `setRange`, which keeps the dates, the field
    // and the apply button in step.
    connect(dates_, &DateSelectOverlay::rangeSelected, this, [this](QDateTime s, QDateTime e) { setRange(s, e); });
    left->addWidget(dates_);
    reset_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_RESET")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), this);
    reset_->setObjectName(QStringLiteral("returnFilterReset"));
    reset_->setFixedHeight(48);
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        // Goes back to the 60 days ending now, not to the dates the panel was opened with. The
        // customer is not touched, and nothing is searched until the filter is applied.
        const QDateTime now = ShopClock::now();
        setRange(now.addSecs(-kSearchWindowSeconds), now);
    });
    left->addWidget(reset_);
    grid->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    CustomerSearch::Options customerOptions;
    customerOptions.customer = customer;
    customerOptions.hint = tovix::tr(QStringLiteral("MAKE_PAYMENT_SELECT_CLIENT_HINT"));
    customerOptions.label = tovix::tr(QStringLiteral("ORDER_CLIENT"));
    customerField_ = new CustomerSearch(customerOptions, std::move(customers), this);
    connect(customerField_, &CustomerSearch::selected, this, [this](const CustomerEntity& c) { setCustomer(c); });
    right->addWidget(customerField_);
    apply_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("returnFilterApply"));
    apply_->setFixedHeight(48);
    connect(apply_, &QAbstractButton::clicked, this, [this] {
        // Without this check, a click on an unchanged filter would run the same search again from
        // page 1.
        if (isChanged()) Q_EMIT applied(start_, end_, customer_);
    });
    right->addWidget(apply_);
    grid->addLayout(right, 1);
    // Comes last, since it needs the apply button to exist.
    restyle();
}

void ReturnFilterWidget::setRange(QDateTime start, QDateTime end) {
    start_ = std::move(start);
    end_ = std::move(end);
    dates_->setRange(start_, end_);
    restyle();
}

void ReturnFilterWidget::setCustomer(CustomerEntity customer) {
    customer_ = std::move(customer);
    restyle();
}

// Dates are compared by day, as the search goes by whole days: moving the start from 10:00 to
// 18:00 of the same day is no change.
bool ReturnFilterWidget::isChanged() const {
    return start_.date() != givenStart_.date() || end_.date() != givenEnd_.date() || customer_ != givenCustomer_;
}

void ReturnFilterWidget::restyle() { paintAction(apply_, isChanged()); }

// ---------------------------------------------------------------- page

ReturnExchangePage::ReturnExchangePage(ReturnExchangePageInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
    setObjectName(QStringLiteral("returnExchangePage"));
    // Lets the page itself hold the focus, so that its key handling works when no child has it.
    setFocusPolicy(Qt::StrongFocus);
    // The sheet only dims the screen; the page draws its own panel.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#returnExchangePage{background:white;}"));
    // A valid time from the inputs takes the place of the shop clock. The search window then runs
    // from 60 days before it up to it.
    const QDateTime end = in_.now.isValid() ? in_.now : ShopClock::now();
    bloc_ = std::make_unique<ReturnExchangeBloc>(in_.repository, end.addSecs(-kSearchWindowSeconds), end, in_.shopId);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 32, 32, 24);
    root->setSpacing(16);
    auto* title = new CustomTitleClose(tovix::tr(QStringLiteral("RETURN_EXCHANGE_TITLE")), this);
    // An empty answer means that the page was closed without a return.
    connect(title, &CustomTitleClose::closeRequested, this, [this] { Q_EMIT finished(std::nullopt); });
    root->addWidget(title);

    search_ = new PageSearchBar(tovix::tr(QStringLiteral("RETURN_EXCHANGE_SEARCH_HINT")), {}, this);
    search_->setObjectName(QStringLiteral("returnExchangeSearch"));
    connect(search_, &PageSearchBar::changed, this, [this](const QString& t) { onSearchEdited(t); });
    connect(search_, &PageSearchBar::filterTapped, this, [this] { toggleFilter(); });
    root->addWidget(search_);
    filterHost_ = new QWidget(this);
    auto* filterLayout = new QVBoxLayout(filterHost_);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    // Starts hidden, and `toggleFilter` reads this visibility to decide between opening and
    // closing.
    filterHost_->hide();
    root->addWidget(filterHost_);

    empty_ = new EmptyCart(tovix::tr(QStringLiteral("RETURN_EXCHANGE_EMPTY_HINT")), {}, false, this);
    // The empty hint and the list take the same stretch of the layout; `render` shows one of them
    // at a time.
    root->addWidget(empty_, 1);
    orders_ = makeOrderList(this, QStringLiteral("returnExchangeOrders"));
    list_ = orders_.list;
    model_ = orders_.model;
    connect(list_, &PickList::rowActivated, this, [this](int row) { openRow(row); });
    root->addWidget(orders_.shimmer, 1);

    bar_ = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    pages_ = new PaginationWidget(bar_);
    connect(pages_, &PaginationWidget::pageChanged, this, [this](int page) { bloc_->add(SetFilter{page, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}); });
    barLayout->addWidget(pages_, 1);
    size_ = new PaginationSortWidget(bar_);
    // A new page size starts from page 1: page 5 at 10 a page begins with row 41, and at 50 a page
    // it would begin with row 201.
    connect(size_, &PaginationSortWidget::limitChanged, this, [this](int limit) { bloc_->add(SetFilter{1, limit, std::nullopt, std::nullopt, std::nullopt, std::nullopt}); });
    barLayout->addWidget(size_);
    root->addWidget(bar_);

    // Rows are opened through this field, and `openRow` does nothing while it is empty. The sheet
    // it opens shares this page's repository.
    openOrder = [this](QWidget* parent, QString orderId) {
        ReturnOrderPageInputs inputs;
        inputs.repository = in_.repository;
        inputs.orderId = std::move(orderId);
        inputs.currency = in_.currency;
        inputs.companyId = in_.companyId;
        return ReturnOrderPage::open(parent, std::move(inputs));
    };
    sub_ = bloc_->listen([this](const ReturnExchangeState& s) { render(s); });
    bloc_->add(GetOrdersEvent{});
    // Draws the starting state, whose status is in progress, so the page shows as loading until
    // the first result.
    render(bloc_->state());
}

// The subscription ends before the bloc is closed, so that closing cannot call `render` on a page
// being destroyed.
ReturnExchangePage::~ReturnExchangePage() {
    sub_.cancel();
    bloc_->close();
}

QCoro::Task<std::optional<ReturnOrderArguments>> ReturnExchangePage::open(QWidget* parent, ReturnExchangePageInputs inputs) {
    // Shared between the signal handler and this coroutine, because the answer has to outlive the
    // page that gives it.
    auto answer = std::make_shared<std::optional<ReturnOrderArguments>>();
    SheetOptions options;
    options.width = kWidth;
    auto* page = new ReturnExchangePage(std::move(inputs));
    // The answer is stored before the modal is closed, since closing is what lets the waiting
    // coroutine go on and read it.
    connect(page, &ReturnExchangePage::finished, page, [page, answer](std::optional<ReturnOrderArguments> a) {
        *answer = std::move(a);
        closeModal(page);
    });
    QPointer<ModalRoute> sheet = openSheet(
        parent, [page] { return page; }, options);
    // The search has the keys: a scanned number lands in it.
    page->search_->field()->input()->setFocus();
    auto waiting = routeResult(sheet);
    co_await std::move(waiting);
    // Still empty if the sheet went away without `finished` being emitted.
    co_return std::optional<ReturnOrderArguments>(*answer);
}

void ReturnExchangePage::onSearchEdited(const QString& text) {
    // A scanned number typed on the Russian layout becomes the Latin number it stands for.
    const QString prefix = bloc_->state().orderPrefix;
    // Until the prefix is loaded, the formatter is given none and works without it.
    const ScannerLayoutFormatter formatter(prefix.isEmpty() ? std::nullopt : std::optional<QString>(prefix));
    const auto value = formatter.formatEditUpdate(TextEditingValue::withCaret(bloc_->state().search, 0), TextEditingValue::withCaret(text, int(text.size())));
    // The field is rewritten only if the formatter changed the text, so ordinary typing keeps its
    // caret.
    if (value.text != text) search_->setText(value.text);
    bloc_->add(SetFilter{std::nullopt, std::nullopt, value.text, std::nullopt, std::nullopt, std::nullopt});
}

// Each opening builds a new panel from the bloc's state, so edits that were not applied are gone
// after closing.
void ReturnExchangePage::toggleFilter() {
    const bool open = !filterHost_->isVisible();
    if (filter_) {
        // Deleted later and not at once: when the filter is applied, this runs inside a signal of
        // the panel itself.
        filter_->deleteLater();
        filter_ = nullptr;
    }
    if (open) {
        const auto& s = bloc_->state();
        filter_ = new ReturnFilterWidget(s.startDate, s.endDate, s.customer, in_.customers, filterHost_);
        filterHost_->layout()->addWidget(filter_);
        connect(filter_, &ReturnFilterWidget::applied, this, [this](QDateTime start, QDateTime end, std::optional<CustomerEntity> customer) {
            toggleFilter();
            // Start and end are both set, so the bloc counts this as a changed query and goes back
            // to page 1.
            bloc_->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, start, end, customer});
        });
    }
    filterHost_->setVisible(open);
    search_->setFilterOpen(open);
}

void ReturnExchangePage::render(const ReturnExchangeState& s) {
    if (s.getOrdersStatus == SubmissionStatus::failure) {
        AppFlashBar::show(this, s.errorMessage, FlashBarType::error);
        // Takes the failure out of the state once it is shown; otherwise the next render, for
        // whatever reason, would show the message again.
        bloc_->add(ChangeStatusEvent{SubmissionStatus::initial});
    }
    const bool loading = s.getOrdersStatus == SubmissionStatus::inProgress;
    // Rows are rebuilt only when the orders or the loading look changed, so a render caused by the
    // search text or the prefix leaves the list alone.
    if (!shown_ || shown_->orders != s.orders || (shown_->getOrdersStatus == SubmissionStatus::inProgress) != loading) {
        QList<OrderRow> rows;
        for (const auto& o : s.orders) {
            // The sale time comes first, then the creation time, then an empty text.
            const QString time = o.displaySoldAt.value_or(o.createdAt.value_or(QString()));
            rows.push_back(OrderRow{o, tovix::tr(typeLabelKey(o.orderType)), orderCustomerName(o), time, false});
        }
        showOrderRows(orders_, std::move(rows), loading);
    }
    // While a search runs, a count of 0 does not yet mean that nothing was found, so the list area
    // stays visible.
    const bool none = s.maxOrdersCount == 0 && !loading;
    empty_->setVisible(none);
    orders_.shimmer->setVisible(!none);
    bar_->setVisible(s.maxOrdersCount > 0);
    pages_->setPages(s.page, pageCountFor(int(s.maxOrdersCount), s.limit));
    size_->setLimit(s.limit);
    // The field is written only when the search in the state differs from the last one shown. A
    // render for another reason thus cannot overwrite text whose filter event is still waiting.
    if (search_->text() != s.search && (!shown_ || shown_->search != s.search)) search_->setText(s.search);
    // Kept last, as the comparisons above need the state shown before this one.
    shown_ = s;
}

QCoro::Task<void> ReturnExchangePage::openRow(int row) {
    const OrderRow* r = model_->rowAt(row);
    if (!r || !openOrder) co_return;
    // The page may be destroyed while the order sheet is open, so it is checked before the signal
    // is emitted.
    QPointer<ReturnExchangePage> self(this);
    // The row is used only up to this call: the model may get new rows during the wait, and `r`
    // could then point to nothing.
    auto opening = openOrder(this, r->order.id.value_or(QString()));
    auto answer = co_await std::move(opening);
    // A sheet closed without an answer leaves the search open for another order.
    if (self && answer) Q_EMIT self->finished(std::move(answer));
}

void ReturnExchangePage::keyPressEvent(QKeyEvent* event) {
    const auto& s = bloc_->state();
    const int pages = pageCountFor(int(s.maxOrdersCount), s.limit);
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT finished(std::nullopt);
        return;
    }
    if (event->matches(QKeySequence::Find) || (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_F)) {
        search_->field()->input()->setFocus();
        return;
    }
    // The page keys stop at the last and the first page and pass on the page alone, so the rest of
    // the query stays.
    if (event->key() == Qt::Key_PageDown && s.page < pages) return bloc_->add(SetFilter{s.page + 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    if (event->key() == Qt::Key_PageUp && s.page > 1) return bloc_->add(SetFilter{s.page - 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // From the search field the arrows and Enter go on to the list.
        if (model_->rowCount() > 0 && !list_->hasFocus()) {
            list_->setFocus();
            // Without a current row, Enter would have nothing to open, so the first one is taken.
            // A row chosen earlier is kept.
            if (!list_->currentIndex().isValid()) list_->setCurrentIndex(model_->index(0, 0));
            // Down merely moves the focus to the list, while Enter also opens the current row at
            // once.
            if (event->key() != Qt::Key_Down) openRow(list_->currentIndex().row());
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tovix::return_exchange
