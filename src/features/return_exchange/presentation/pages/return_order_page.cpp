/*
 * Shows one past order and lets the user choose lines of it to return, with an OrderBloc holding
 * the order and the selection. Clicks and keys on the lines become events for the bloc, and its
 * states come back through one subscription into render(), which refills the widgets. The back
 * button, Escape and the confirm button all end in the finished signal, carrying the chosen lines
 * or none. open() wraps this in a coroutine that ends when the sheet does.
 */
#include "features/return_exchange/presentation/pages/return_order_page.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/order_single/presentation/order_details_section.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::return_exchange {

// Widgets are built first and the bloc is started last, because render() touches nearly all of
// them without null checks. The confirm button sits outside body_, so it stays on screen while the
// loader replaces the rest.
ReturnOrderPage::ReturnOrderPage(ReturnOrderPageInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
    setObjectName(QStringLiteral("returnOrderPage"));
    setFocusPolicy(Qt::StrongFocus);
    // Opened over the search sheet: its own panel hides the search below.
    setAttribute(Qt::WA_StyledBackground);
    // The selectors match object names. orderTitle and orderTotal are set in
    // addOrderSheetHeading(), so a rename there would silently drop these fonts.
    setStyleSheet(QStringLiteral("#returnOrderPage{background:white;} #orderTitle{font-size:24px;font-weight:700;color:#161616;}"
                                 " #orderTotal{font-size:18px;font-weight:600;color:#1F78FF;}"));
    bloc_ = std::make_unique<OrderBloc>(in_.repository);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 32, 32, 24);
    root->setSpacing(12);
    loader_ = new MainLoader(this);
    root->addWidget(loader_, 1);
    body_ = new QWidget(this);
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    const auto heading = addOrderSheetHeading(v, body_, QStringLiteral("returnOrderBack"), [this] { Q_EMIT finished(std::nullopt); });
    title_ = heading.title;
    total_ = heading.total;
    auto* cartRow = new QHBoxLayout;
    cartRow->addWidget(new QLabel(tovix::tr(QStringLiteral("RETURN_EXCHANGE_CART")), body_), 1);
    cashier_ = new QLabel(body_);
    cartRow->addWidget(cashier_);
    v->addLayout(cartRow);
    selectAll_ = new QCheckBox(tovix::tr(QStringLiteral("RETURN_EXCHANGE_SELECT_ALL")), body_);
    selectAll_->setObjectName(QStringLiteral("returnSelectAll"));
    // The controller decides; the box only shows its answer.
    connect(selectAll_, &QCheckBox::clicked, this, [this] {
        bloc_->add(SelectAllEvent{});
        render(bloc_->state());
    });
    v->addWidget(selectAll_);
    model_ = new LineRowsModel(this);
    lines_ = new PickList(body_);
    lines_->setObjectName(QStringLiteral("returnOrderLines"));
    lines_->setModel(model_);
    lines_->setItemDelegate(new LineRowDelegate(lines_));
    connect(lines_, &PickList::rowToggled, this, [this](int row) { toggle(row); });
    // A step is passed on only for a row that can be ticked and is not locked; rows of earlier
    // returns and locked orders ignore Left and Right.
    connect(lines_, &PickList::rowStepped, this, [this](int row, int step) {
        const LineRow* r = model_->rowAt(row);
        if (r && r->checkable && r->enabled) bloc_->add(StepItemEvent{r->item.id.value_or(QString()), step});
    });
    v->addWidget(lines_, 1);
    payments_ = new order_single::OrderPaymentsBlock(body_);
    details_ = new order_single::DetailsSection(body_);
    v->addWidget(payments_);
    v->addWidget(details_);
    root->addWidget(body_, 1);
    return_ = new CustomButton(tovix::tr(QStringLiteral("RETURN_EXCHANGE_TITLE")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    return_->setObjectName(QStringLiteral("returnOrderConfirm"));
    return_->setFixedHeight(56);
    connect(return_, &QAbstractButton::clicked, this, [this] {
        if (auto answer = confirm()) Q_EMIT finished(std::move(answer));
    });
    root->addWidget(return_);

    // Subscribing comes before the two requests so that no state they cause is missed. The direct
    // render() afterwards paints the state the bloc already has, without waiting for a change.
    sub_ = bloc_->listen([this](const OrderState& s) { render(s); });
    bloc_->add(GetOrderEvent{in_.orderId});
    bloc_->add(GetCompany{in_.companyId});
    render(bloc_->state());
}

// The subscription is cancelled before the bloc closes, so that a state sent while closing cannot
// call render() on a page that is being destroyed.
ReturnOrderPage::~ReturnOrderPage() {
    sub_.cancel();
    bloc_->close();
}

// Completes once the sheet's route ends. The answer lives in a shared pointer held by both the
// signal handler and this coroutine; if the sheet goes away without finished being emitted, it is
// still empty and the caller gets none.
QCoro::Task<std::optional<ReturnOrderArguments>> ReturnOrderPage::open(QWidget* parent, ReturnOrderPageInputs inputs) {
    auto answer = std::make_shared<std::optional<ReturnOrderArguments>>();
    SheetOptions options;
    options.width = 768;
    // Over the search sheet: the window is dimmed once.
    options.isFirstLayer = false;
    auto* page = new ReturnOrderPage(std::move(inputs));
    connect(page, &ReturnOrderPage::finished, page, [page, answer](std::optional<ReturnOrderArguments> a) {
        *answer = std::move(a);
        closeModal(page);
    });
    QPointer<ModalRoute> sheet = openSheet(
        parent, [page] { return page; }, options);
    page->lines_->setFocus();
    auto waiting = routeResult(sheet);
    co_await std::move(waiting);
    co_return std::optional<ReturnOrderArguments>(*answer);
}

// Checks the state again instead of relying on the button's look: the button can be clicked while
// the order is still loading, and Ctrl+Enter clicks it too. With none returned, the click handler
// emits nothing and the sheet stays open.
std::optional<ReturnOrderArguments> ReturnOrderPage::confirm() {
    const OrderState& s = bloc_->state();
    if (s.getOrderStatus == SubmissionStatus::inProgress || !s.canReturn()) return std::nullopt;
    return ReturnOrderArguments{s.order, chosenInLineOrder(s.order, s.itemSelection)};
}

// Sends the line with its whole remaining quantity; smaller amounts come from stepping. The row is
// looked up afresh because render() replaces the rows, and an index outside them gives null.
void ReturnOrderPage::toggle(int row) {
    const LineRow* r = model_->rowAt(row);
    if (!r || !r->checkable || !r->enabled) return;
    bloc_->add(SelectItemEvent{r->item.id.value_or(QString()), remainingOf(r->item)});
}

void ReturnOrderPage::render(const OrderState& s) {
    const bool loading = s.getOrderStatus == SubmissionStatus::inProgress;
    // Must be read before setVisible() below changes it. isVisibleTo() asks whether the body
    // itself was hidden, whatever the state of the page, so this is true just once per load: on
    // the first state after the loader.
    const bool arrived = !loading && !body_->isVisibleTo(this);
    loader_->setVisible(loading);
    body_->setVisible(!loading);
    const OrderEntity& order = s.order;
    // Any type other than EXCHANGE, a missing one included, gets the sale title.
    const QString typeKey = order.orderType == QStringLiteral("EXCHANGE") ? QStringLiteral("RETURN_EXCHANGE_ORDER_TYPE_EXCHANGE")
                                                                          : QStringLiteral("RETURN_EXCHANGE_ORDER_TYPE_SALE");
    title_->setText(tovix::tr(typeKey) + QStringLiteral(" #") + order.orderNumber.value_or(QString()));
    const auto& d = order.orderDetail;
    total_->setText(formatWithCurrency(d ? d->totalPrice.value_or(0) : 0, in_.currency));
    cashier_->setText(tovix::tr(QStringLiteral("RETURN_EXCHANGE_CASHIER")) + QStringLiteral(": \u2022 ") + (d && d->user ? d->user->name.value_or(QString()) : QString()));
    // When only a full return is allowed, the rows and the "select all" box are disabled, which
    // also blocks toggling, stepping and Ctrl+A.
    const bool locked = s.isOnlyFullReturnAllowed();
    QList<LineRow> rows;
    const QList<OrderItemEntity> items = d && d->orderItems ? *d->orderItems : QList<OrderItemEntity>{};
    // Lines that can still be returned come first. With 3 remaining and 2 chosen, the row is
    // ticked and its part is 2; with all 3 chosen, part stays unset. The iterator is read only
    // when the row is checked, since otherwise it is the end of the selection.
    for (const auto& item : items) {
        const double remaining = remainingOf(item);
        if (!(remaining > 0)) continue;
        const auto chosen = s.itemSelection.constFind(item.id.value_or(QString()));
        LineRow row{item, remaining, false, true, chosen != s.itemSelection.cend(), !locked};
        if (row.checked && chosen->measurementValue.value_or(0) < remaining) row.part = chosen->measurementValue.value_or(0);
        rows.push_back(std::move(row));
    }
    // Quantities returned earlier follow as separate rows that cannot be ticked, with the sign
    // turned: 2 returned shows as -2. A partly returned line therefore appears in both groups.
    for (const auto& item : items) {
        if (item.returnedMeasurementValue.value_or(0) > 0) rows.push_back(LineRow{item, -*item.returnedMeasurementValue, true, false, false, true});
    }
    // The marked row is remembered by number, not by line. If row 4 was marked and 3 rows remain,
    // the mark moves to row 2; with no mark, -1 becomes 0.
    const int current = lines_->currentIndex().row();
    model_->setRows(std::move(rows), in_.currency, order.orderType.value_or(QString()));
    if (model_->rowCount() > 0) lines_->setCurrentIndex(model_->index(std::clamp(current, 0, model_->rowCount() - 1), 0));
    // The lines were hidden behind the loader when the sheet opened: the keys go to them now.
    if (arrived) lines_->setFocus(Qt::OtherFocusReason);
    // The first test keeps the box unticked for an order without lines, where 0 == 0 would tick
    // it. setChecked() does not emit clicked, so this cannot send SelectAllEvent back to the bloc.
    selectAll_->setChecked(!items.isEmpty() && s.itemSelection.size() == items.size());
    selectAll_->setEnabled(!locked);
    payments_->setOrder(order, in_.currency);
    details_->setOrder(order, s.cashbox ? s.cashbox->name : std::nullopt, s.company && s.company->financesEnabled, in_.currency);
    return_->setDisabledLook(!s.canReturn());
}

// Receives keys the focused child left unhandled; PickList ignores Ctrl+A on purpose so that it
// arrives here. The shortcuts click the real buttons, so keyboard and mouse share the same
// handlers.
void ReturnOrderPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT finished(std::nullopt);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_A && selectAll_->isEnabled()) return selectAll_->click();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return return_->click();
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tovix::return_exchange
