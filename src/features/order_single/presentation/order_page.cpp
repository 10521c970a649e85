/*
 * Shows one stored order and lets the user print, edit or delete it, or settle its sync errors
 * through cards. Two sources drive the drawing: the controller's OrderState, and the outbound
 * status that a hidden watcher writes to status_. Both end in render(), which compares with
 * rendered_ and rebuilds the costly parts when they differ. Clicks and keys go the other way, as
 * events for the controller or signals to the page's owner. Deletion and customer replacement are
 * coroutines that wait on dialogs, so they copy the order first and check that the page still
 * lives afterwards.
 */
#include "features/order_single/presentation/order_page.h"
#include "shared/domain/entities/payment_type_entity.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/dialogs/await_dialog.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/switches/switches.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/status/outbound_status.h"
#include "features/new_sale/presentation/widgets/customer_section.h"
#include "features/new_sale/presentation/widgets/sale_widget_kit.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "shared/domain/models/order_outbound_status.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::order_single {

namespace {

QColor buttonFill(ButtonStyle s) {
    switch (s) {
    case ButtonStyle::primary:
    case ButtonStyle::filledBlue: return QColor(0x1F, 0x78, 0xFF);
    case ButtonStyle::lightBlue:
    case ButtonStyle::lightRed: return QColor(0xF5, 0xF5, 0xF5);
    case ButtonStyle::secondary:
    case ButtonStyle::destructive: return QColor(0xF9, 0xF9, 0xF9);
    }
    // Reached by a value outside the enumerators alone. The switch has no default, so a compiler
    // that checks enum switches can point out a new style without a colour.
    return QColor(0xF9, 0xF9, 0xF9);
}

QColor buttonInk(ButtonStyle s) {
    switch (s) {
    case ButtonStyle::primary:
    case ButtonStyle::filledBlue: return Qt::white;
    case ButtonStyle::secondary: return QColor(0x49, 0x93, 0xDD);
    case ButtonStyle::lightBlue: return QColor(0x1F, 0x78, 0xFF);
    case ButtonStyle::destructive:
    case ButtonStyle::lightRed: return QColor(0xEB, 0x57, 0x57);
    }
    return Qt::black;
}

// Fills the placeholders after translation, so a translated text may put them in any place: with
// the argument name = "Ann", "{name}" becomes "Ann". A placeholder without an argument stays as
// written.
QString titleOf(const ErrorCard& card) {
    QString text = tovix::tr(card.titleKey);
    for (auto it = card.titleArgs.begin(); it != card.titleArgs.end(); ++it) text.replace(QStringLiteral("{") + it.key() + QStringLiteral("}"), it.value());
    return text;
}

// One card: its title, its rows in a small table, its buttons side by side.
QWidget* cardWidget(const ErrorCard& card, OrderPage* page) {
    // Made without a parent; renderCards puts the card under the error list and keeps it in
    // cardViews_.
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("syncErrorCard"));
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(12);
    auto* title = new QLabel(titleOf(card), frame);
    title->setObjectName(QStringLiteral("syncErrorCardTitle"));
    title->setWordWrap(true);
    v->addWidget(title);
    // A card without columns is just a title and buttons.
    if (!card.columns.isEmpty()) {
        // The table does not own its model, so the card's frame is the parent and both go
        // together.
        auto* model = new QStandardItemModel(int(card.rows.size()), int(card.columns.size()), frame);
        for (int c = 0; c < card.columns.size(); ++c) model->setHorizontalHeaderItem(c, new QStandardItem(tovix::tr(card.columns[c].captionKey)));
        // A row shorter than the columns leaves its last cells empty, and cells beyond the columns
        // are dropped.
        for (int r = 0; r < card.rows.size(); ++r)
            for (int c = 0; c < card.columns.size() && c < card.rows[r].size(); ++c) model->setItem(r, c, new QStandardItem(card.rows[r][c]));
        auto* table = new QTableView(frame);
        table->setObjectName(QStringLiteral("syncErrorCardTable"));
        table->setModel(model);
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setAlternatingRowColors(true);
        table->setFocusPolicy(Qt::NoFocus);
        for (int c = 0; c < card.columns.size(); ++c) table->setColumnWidth(c, card.columns[c].width);
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->setDefaultSectionSize(56);
        // The table is as tall as its content, because the error list around it does the
        // scrolling: 3 rows give 40 + 3 * 56 = 208. An empty table keeps the height of one row,
        // 96. The 56 must match the section size set above.
        table->setFixedHeight(40 + 56 * int(std::max<qsizetype>(1, card.rows.size())));
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // In a product conflict the first column works as a link to the product. The ids are
        // copied and looked up by row; a row without an id, or with an empty one, ignores the
        // click.
        if (card.kind == ErrorCardKind::ProductConflict) {
            QObject::connect(table, &QTableView::clicked, page, [page, ids = card.rowProductIds](const QModelIndex& index) {
                if (index.column() != 0 || index.row() >= ids.size() || ids[index.row()].isEmpty()) return;
                Q_EMIT page->openProductRequested(ids[index.row()]);
            });
        }
        v->addWidget(table);
    }
    auto* rule = new QFrame(frame);
    rule->setObjectName(QStringLiteral("dashedRule"));
    rule->setFixedHeight(1);
    v->addWidget(rule);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const auto& b : card.buttons) {
        auto* button = new CustomButton(QStringLiteral(" ") + tovix::tr(b.labelKey), buttonFill(b.style), buttonInk(b.style), frame);
        button->setFixedHeight(48);
        button->setObjectName(QStringLiteral("cardButton_") + b.labelKey);
        // The action is copied into the connection, so the click does not depend on cards_, which
        // a redraw replaces. With the page as context, the connection ends with the page.
        QObject::connect(button, &QAbstractButton::clicked, page, [page, action = b.action] { page->runCardAction(action); });
        row->addWidget(button, 1);
    }
    v->addLayout(row);
    return frame;
}

}  // namespace

// One matching payment among several is enough. An order without a detail or a payment list counts
// as not paid this way.
bool isPaidWithTovixPay(const OrderEntity& order) {
    if (!order.orderDetail || !order.orderDetail->orderPayments) return false;
    for (const auto& p : *order.orderDetail->orderPayments)
        if (p.companyPaymentType && isTovixPayPaymentTypeId(p.companyPaymentType->paymentTypeId)) return true;
    return false;
}

// Decides whether editing and deletion are closed for this order. The buttons' look, their click
// handlers and canDelete all ask here, so a new reason to lock belongs in this function. The
// quantity is cut to a whole number before the comparison: 1 and 1.9 lock the order, 0.5 and 2 do
// not.
bool isActionLocked(const OrderEntity& order) {
    if (order.eposLogQty && std::trunc(*order.eposLogQty) == 1) return true;
    return isPaidWithTovixPay(order);
}

// The exchange is the fallback: a missing or unknown type gets its label too.
QString orderTypeLabelKey(const std::optional<QString>& orderType) {
    if (orderType == QStringLiteral("SALE")) return QStringLiteral("ORDER_TYPE_SALE");
    if (orderType == QStringLiteral("RETURN")) return QStringLiteral("ORDER_TYPE_RETURN");
    return QStringLiteral("ORDER_TYPE_EXCHANGE");
}

// ---------------------------------------------------------------- change of customer

CustomerEntity deletedCustomerOf(const OrderEntity& order) {
    // Built from what the order itself carries, with no lookup of the customer. The order has a
    // single name, which goes whole into firstName; customerLine then prints it without a last
    // name. Missing parts become empty values.
    CustomerEntity c;
    const auto& d = order.orderDetail;
    c.id = d ? d->customerId.value_or(QString()) : QString();
    c.firstName = d && d->customer ? d->customer->name.value_or(QString()) : QString();
    c.phoneNumbers = d && d->customer ? d->customer->phoneNumbers.value_or(QList<QString>{}) : QList<QString>{};
    return c;
}

QString customerLine(const CustomerEntity& customer) {
    // Trimming removes the joining space when one of the names is missing: "Ann" with no last name
    // gives "Ann", and no names at all give an empty text.
    return (customer.firstName.value_or(QString()) + QLatin1Char(' ') + customer.lastName.value_or(QString())).trimmed();
}

namespace {

QWidget* customerBox(const QString& labelKey, const CustomerEntity& c, const QString& boxName, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tovix::tr(labelKey), w);
    label->setObjectName(QStringLiteral("editFieldLabel"));
    v->addWidget(label);
    // The name goes on the first line and the phone numbers on the second, separated by commas.
    auto* box = new QLabel(customerLine(c) + QStringLiteral("\n") + QStringList(c.phoneNumbers.value_or(QList<QString>{})).join(QStringLiteral(", ")), w);
    box->setObjectName(boxName);
    box->setWordWrap(true);
    v->addWidget(box);
    return w;
}

}  // namespace

ChangeClientSheet::ChangeClientSheet(const OrderEntity& order, std::shared_ptr<CustomerSearchRepository> customers, CustomerRegistration registration,
                                     QWidget* parent)
    : QWidget(parent),
      deleted_(deletedCustomerOf(order)) {
    setObjectName(QStringLiteral("changeClientPage"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(16);
    auto* header = new QHBoxLayout;
    auto* back = new CircularButton(AppIcons::arrowBack(), this);
    connect(back, &QAbstractButton::clicked, this, [this] { Q_EMIT finished(std::nullopt); });
    header->addWidget(back);
    auto* title = new QLabel(tovix::tr(QStringLiteral("ORDER_REPLACE_CLIENT")), this);
    title->setObjectName(QStringLiteral("changeClientTitle"));
    header->addWidget(title, 1);
    v->addLayout(header);
    // The sale screen's customer picker, for the order's shop, with removal allowed.
    new_sale::CustomerSection::Options o;
    // The pointer moves into the options first, so the check below has to read o.customers; the
    // parameter is empty by then. For the registration it is the other way round: it is tested
    // before it is moved.
    o.customers = std::move(customers);
    // Without a search the sheet lists nobody, and without a registration it offers none.
    o.offerSearch = bool(o.customers);
    o.offerRegistration = bool(registration);
    o.registration = std::move(registration);
    o.hideCreateWhileChosen = true;
    o.createName = QStringLiteral("changeClientCreate");
    section_ = new new_sale::CustomerSection(std::move(o), this);
    section_->setShopId(order.orderDetail ? order.orderDetail->shopId.value_or(QString()) : QString());
    // Picking and removing both go through choose(), which keeps customer_, the picker and the
    // button's look in step. A registration is just passed on as a signal here.
    connect(section_, &new_sale::CustomerSection::selected, this, [this](const CustomerEntity& c) { choose(c); });
    connect(section_, &new_sale::CustomerSection::registered, this, &ChangeClientSheet::registered);
    connect(section_, &new_sale::CustomerSection::removeRequested, this, [this] { choose(std::nullopt); });
    v->addWidget(section_);
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("dashedRule"));
    rule->setFixedHeight(1);
    v->addWidget(rule);
    v->addWidget(customerBox(QStringLiteral("ORDER_DELETED_CLIENT"), deleted_, QStringLiteral("dashedCustomerBox"), this));
    v->addWidget(new TipWidget(tovix::tr(QStringLiteral("ORDER_REPLACE_CLIENT_WHY_TITLE")), tovix::tr(QStringLiteral("ORDER_REPLACE_CLIENT_WHY_DESCRIPTION")), this));
    v->addStretch(1);
    apply_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setFixedHeight(56);
    // The click tests customer_ itself rather than relying on the button's look. An empty
    // finished() means that the sheet was left without a choice, so Apply must not send one.
    connect(apply_, &QAbstractButton::clicked, this, [this] {
        if (customer_) Q_EMIT finished(customer_);
    });
    v->addWidget(apply_);
    // Starts with nobody chosen; it needs section_ and apply_, so it stays at the end of the
    // constructor.
    choose(std::nullopt);
}

// The one place that changes the choice. A customer without an id, or with an empty one, counts as
// nobody, so what finished() hands over as a choice has an id to link the order to.
void ChangeClientSheet::choose(std::optional<CustomerEntity> customer) {
    if (customer && (!customer->id || customer->id->isEmpty())) customer.reset();
    customer_ = std::move(customer);
    // The picker takes a customer rather than an optional, so "nobody" is passed as a blank
    // entity.
    section_->setCustomer(customer_.value_or(CustomerEntity{}), true);
    apply_->setDisabledLook(!customer_);
}

QAbstractButton* ChangeClientSheet::createButton() const {
    return section_->createButton();
}

CustomerSearch* ChangeClientSheet::search() const {
    return section_->search();
}

void ChangeClientSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT finished(std::nullopt);
        return;
    }
    // A plain J jumps to the search. When focusSearch() reports that it did not, the key goes on
    // to the base class below.
    if (event->key() == Qt::Key_J && event->modifiers() == Qt::NoModifier && section_->focusSearch()) return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier)) {
        // Goes through the button, so the shortcut obeys the same check for a chosen customer as a
        // click.
        apply_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Asks for the last confirmation and answers through finished(): true to replace the customer,
// false to leave it. The buttons and the keys give the same two answers, and closing the dialog is
// left to whoever listens.
ChangingClientAlertDialog::ChangingClientAlertDialog(const CustomerEntity& customer, const CustomerEntity& deletedCustomer, double amount,
                                                     const QString& currency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("changingClientAlertPage"));
    setFixedWidth(768);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(16);
    auto* title = new QLabel(tovix::tr(QStringLiteral("ORDER_REPLACE_CLIENT_CONFIRM_TITLE")), this);
    title->setObjectName(QStringLiteral("changingClientTitle"));
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    // The label shows rich text, so the formatted amount is escaped: a currency text with "<" or
    // "&" must appear as it is and not be read as markup.
    auto* sentence = new QLabel(tovix::tr(QStringLiteral("ORDER_REPLACE_CLIENT_DEBT_HEAD")) + QStringLiteral(" <b>") +
                                    formatWithCurrency(amount, currency).toHtmlEscaped() + QStringLiteral("</b> ") +
                                    tovix::tr(QStringLiteral("ORDER_REPLACE_CLIENT_DEBT_TAIL")),
                                this);
    sentence->setObjectName(QStringLiteral("changingClientSentence"));
    sentence->setTextFormat(Qt::RichText);
    sentence->setAlignment(Qt::AlignCenter);
    sentence->setWordWrap(true);
    v->addWidget(sentence);
    auto* boxes = new QHBoxLayout;
    auto* oldBox = customerBox(QStringLiteral("ORDER_DELETED_CLIENT"), deletedCustomer, QStringLiteral("dashedCustomerBox"), this);
    auto* newBox = customerBox(QStringLiteral("ORDER_NEW_CLIENT"), customer, QStringLiteral("filledCustomerBox"), this);
    oldBox->setFixedWidth(240);
    newBox->setFixedWidth(240);
    boxes->addStretch(1);
    boxes->addWidget(oldBox);
    boxes->addWidget(newBox);
    boxes->addStretch(1);
    v->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    cancel_ = new CustomButton(tovix::tr(QStringLiteral("EXIT_CASHBOX_CANCEL")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), this);
    confirm_ = new CustomButton(tovix::tr(QStringLiteral("ORDER_REPLACE_CLIENT_CONFIRM")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    for (auto* b : {cancel_, confirm_}) {
        b->setFixedSize(240, 56);
    }
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    buttons->addStretch(1);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { Q_EMIT finished(false); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { Q_EMIT finished(true); });
    v->addLayout(buttons);
}

void ChangingClientAlertDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT finished(false);
        return;
    }
    // Enter confirms wherever the focus is, as long as the focused child lets the key through.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT finished(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- page

OrderPage::OrderPage(OrderPageInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
    setObjectName(QStringLiteral("orderPage"));
    setFocusPolicy(Qt::StrongFocus);
    bloc_ = std::make_unique<OrderBloc>(in_.repository, in_.sync);
    // Printing is optional: without a factory, or when it returns nothing, print() ends at once.
    if (in_.createPrintCubit) printCubit_ = in_.createPrintCubit();
    if (printCubit_) {
        // Listens for failures alone; other print states leave no trace on this page.
        printSubscription_ = printCubit_->listen([this](const PrintReceiptState& s) {
            if (!s.failureKey.isEmpty()) flash(tovix::tr(s.failureKey), true);
        });
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 32, 32, 32);
    root->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* heading = new QVBoxLayout;
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("orderTitle"));
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("orderTotal"));
    heading->addWidget(title_);
    heading->addWidget(total_);
    header->addLayout(heading, 1);
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("orderClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { Q_EMIT closeRequested(std::nullopt); });
    header->addWidget(close, 0, Qt::AlignTop);
    root->addLayout(header);

    pill_ = new QFrame(this);
    pill_->setObjectName(QStringLiteral("orderStatusPill"));
    pill_->setStyleSheet(QStringLiteral("#orderStatusPill { background: #F5F5F5; border-radius: 16px; }"));
    auto* pillRow = new QHBoxLayout(pill_);
    pillRow->setContentsMargins(12, 6, 16, 6);
    pillRow->setSpacing(8);
    pillIcon_ = new OutboundStatusIcon(OutboundEntityStatus::notQueued, pill_);
    pillRow->addWidget(pillIcon_);
    pillText_ = new QLabel(pill_);
    pillText_->setObjectName(QStringLiteral("orderStatusPillText"));
    pillRow->addWidget(pillText_);
    root->addWidget(pill_, 0, Qt::AlignLeft);
    switch_ = new CustomSwitch(tovix::tr(QStringLiteral("SYNC_ERRORS_DIALOG_TITLE")), tovix::tr(QStringLiteral("ORDER_TRANSACTION_DETAILS")), this);
    connect(switch_, &CustomSwitch::tapped, this, [this] {
        // View 0 is the error cards and view 1 the transaction details. The choice lives in the
        // page and not in OrderState, so the page has to redraw itself.
        selectedView_ = selectedView_ == 0 ? 1 : 0;
        render(bloc_->state());
    });
    root->addWidget(switch_);

    loader_ = new MainLoader(this);
    root->addWidget(loader_, 1);

    body_ = new QStackedWidget(this);
    details_ = new OrderDetailsSection(body_);
    body_->addWidget(details_);

    errorsScroll_ = new QScrollArea(body_);
    errorsScroll_->setWidgetResizable(true);
    errorsScroll_->setFrameShape(QFrame::NoFrame);
    errors_ = new QWidget;
    errorsLayout_ = new QVBoxLayout(errors_);
    errorsLayout_->setContentsMargins(0, 0, 0, 16);
    errorsLayout_->setSpacing(16);
    // The stretch at the end pushes the cards to the top. renderCards inserts before it and relies
    // on it being the last item.
    errorsLayout_->addStretch(1);
    errorsScroll_->setWidget(errors_);
    body_->addWidget(errorsScroll_);
    root->addWidget(body_, 1);

    actions_ = new QWidget(this);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    print_ = new CustomButton(tovix::tr(QStringLiteral("ORDER_PRINT_RECEIPT")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), actions_);
    edit_ = new CustomButton(tovix::tr(QStringLiteral("ORDER_EDIT")), QColor(0x1F, 0x78, 0xFF), Qt::white, actions_);
    delete_ = new CustomButton(tovix::tr(QStringLiteral("DELETE")), QColor(0xF9, 0xF9, 0xF9), QColor(0xEB, 0x57, 0x57), actions_);
    for (auto* b : {print_, edit_, delete_}) {
        b->setFixedHeight(56);
        row->addWidget(b, 1);
    }
    connect(print_, &QAbstractButton::clicked, this, [this] { print(); });
    connect(edit_, &QAbstractButton::clicked, this, [this] {
        // The lock is read from the current state at the click, since setDisabledLook in render()
        // is not relied on to stop it.
        if (!isActionLocked(bloc_->state().order)) Q_EMIT editRequested(bloc_->state().order);
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (!isActionLocked(bloc_->state().order)) onDelete();
    });
    root->addWidget(actions_);

    // The cards emit the page's own signal, which is handled here, and an outside listener can
    // hear it too.
    connect(this, &OrderPage::openProductRequested, this, [this](const QString& id) { openProduct(id); });
    // The listener is in place before the order is watched, so the first states are not missed.
    // The render() at the end draws the starting state, whose order status is inProgress: the
    // loader shows until the order arrives.
    stateSubscription_ = bloc_->listen([this](const OrderState& s) { onState(s); });
    bloc_->watchOrder(in_.orderId);
    bloc_->add(GetCompany{in_.companyId});
    render(bloc_->state());
}

OrderPage::~OrderPage() {
    // The watcher goes first, by hand: its callback writes to the page's members and calls
    // render(), and as a child widget it would otherwise outlive those members until the QWidget
    // base cleans up. The subscriptions are cancelled before the controller closes, so nothing
    // that it emits while closing reaches a half-destroyed page.
    delete statusWatch_;
    statusWatch_ = nullptr;
    stateSubscription_.cancel();
    printSubscription_.cancel();
    printCubit_.reset();
    if (bloc_) bloc_->close();
}

// Gives null for an index out of range.
QWidget* OrderPage::cardView(int index) const { return cardViews_.value(index); }

// Combines the user's right with the order's lock. It is asked when the cards are built and again
// when a card's action runs.
bool OrderPage::canDelete() const {
    return isActive(in_.permissions, QStringLiteral("order-delete")) && !isActionLocked(bloc_->state().order);
}

// Any of three things makes trouble: the outbound status, a customer conflict or product
// conflicts. The first lives in status_ and the other two in OrderState, so a change of either
// source can turn the error view on or off.
bool OrderPage::isTroubled() const {
    const auto& s = bloc_->state();
    return needsAttention(status_) || s.customerConflict || !s.productConflicts.isEmpty();
}

bool OrderPage::showsErrors() const { return isTroubled() && selectedView_ == 0; }

void OrderPage::flash(const QString& message, bool error) {
    AppFlashBar::show(this, message, error ? FlashBarType::error : FlashBarType::success);
}

void OrderPage::onState(const OrderState& state) {
    // The outcome stays in the state until it is cleared, and a further state would flash it
    // again. ChangeStatus{} carries the initial status to reset it. The failure branch also serves
    // the repairs, which report their errors through the same field.
    if (state.deleteOrderStatus == SubmissionStatus::success) {
        flash(tovix::tr(QStringLiteral("ORDER_DELETE_SUCCESS")), false);
        Q_EMIT closeRequested(QStringLiteral("deleted"));
        bloc_->add(ChangeStatus{});
    } else if (state.deleteOrderStatus == SubmissionStatus::failure) {
        flash(state.errorMessage, true);
        bloc_->add(ChangeStatus{});
    }
    render(state);
}

void OrderPage::render(const OrderState& state) {
    const OrderEntity& order = state.order;
    const auto recorded = recordedOutboundStatus(order);
    // Comes before status_ is read: a new watcher calls back at once, so the rest of this pass
    // already draws with its status. The watcher is replaced when the order's recorded status
    // changes. While followingStatus_ is set this is skipped, since the watcher is then being
    // built or is calling us.
    if (!followingStatus_ && (!statusWatch_ || recorded != recorded_)) followStatus(recorded);

    // The keys stay with the page when what had them is hidden or disabled below (the error
    // cards' side once the sale is accepted): Escape and Ctrl+Tab must still reach it.
    const auto hasKeys = [this] {
        QWidget* focused = window()->focusWidget();
        return focused && (focused == this || isAncestorOf(focused)) && focused->isVisible();
    };
    // Taken before anything is hidden or disabled, to be compared with the result in the last
    // line.
    const bool hadKeys = hasKeys();
    // Fetching a customer covers the page with the loader just as fetching the order does.
    const bool loading = state.getOrderStatus == SubmissionStatus::inProgress || state.getCustomerStatus == SubmissionStatus::inProgress;
    loader_->setVisible(loading);
    const bool queued = status_ != OutboundEntityStatus::notQueued;
    const bool troubled = isTroubled();
    const bool errorsShown = troubled && selectedView_ == 0;

    title_->setVisible(!loading);
    total_->setVisible(!loading);
    title_->setText(tovix::tr(orderTypeLabelKey(order.orderType)) + QStringLiteral(" #") + order.orderNumber.value_or(QString()));
    const double total = order.orderDetail ? order.orderDetail->totalPrice.value_or(0) : 0;
    total_->setText(formatMoneyWithCurrency(total, in_.currency));
    // The pill and the switch exclude each other: a queued order shows the pill while all is well
    // and the switch once it is troubled.
    pill_->setVisible(!loading && queued && !troubled);
    // Every status other than synced reads as in progress; the pill is hidden for those that need
    // attention.
    pillText_->setText(tovix::tr(status_ == OutboundEntityStatus::synced ? QStringLiteral("ORDER_SYNC_SUCCESS") : QStringLiteral("ORDER_SYNC_IN_PROGRESS")));
    const bool iconed = status_ == OutboundEntityStatus::synced || status_ == OutboundEntityStatus::sending || status_ == OutboundEntityStatus::blocked;
    if (pillIcon_->status() != status_) pillIcon_->setStatus(status_);
    pillIcon_->setVisible(iconed);
    switch_->setVisible(!loading && queued && troubled);
    switch_->setSecondSelected(selectedView_ == 1);
    body_->setVisible(!loading);
    body_->setCurrentWidget(errorsShown ? static_cast<QWidget*>(errorsScroll_) : details_);

    // A status change redraws the page with the same state, and the details are left alone then.
    // They depend on these three parts of the state and on the currency, which is fixed for the
    // page; a new input for setOrder must be added to this test.
    if (!rendered_ || rendered_->order != order || rendered_->cashbox != state.cashbox || rendered_->company != state.company) {
        // Until the company has been read its finances count as off, so the cash box tiles appear
        // when GetCompany has been answered.
        const bool finances = state.company && state.company->financesEnabled;
        details_->setOrder(order, state.cashbox ? state.cashbox->name : std::nullopt, finances, in_.currency);
    }
    // The state alone is not enough, because status_ is outside it. If the status starts to need
    // attention while the state is equal, cards_ is empty and troubled is true, so the cards are
    // built; when the trouble ends they are removed in the same way.
    if (!rendered_ || *rendered_ != state || cards_.isEmpty() != !troubled) renderCards(state);

    // The print, edit and delete row belongs to the details and is hidden beside the error cards,
    // which bring their own buttons.
    const bool actionsShown = !loading && (selectedView_ == 1 || !troubled);
    actions_->setVisible(actionsShown);
    edit_->setVisible(state.canEdit);
    delete_->setVisible(isActive(in_.permissions, QStringLiteral("order-delete")));
    const bool locked = isActionLocked(order);
    edit_->setDisabledLook(locked);
    delete_->setDisabledLook(locked);
    const int width = errorsShown ? kErrorsWidth : kDetailsWidth;
    // setFixedWidth sets both limits, so both are compared. The signal goes out on a real change
    // alone, not on every redraw.
    if (minimumWidth() != width || maximumWidth() != width) {
        setFixedWidth(width);
        Q_EMIT widthChanged(width);
    }
    // Stored after the comparisons above, which need the state drawn last time.
    rendered_ = state;
    // Takes the focus back if the page had it and this pass lost it. If the page did not have it,
    // it steps in when no widget of the window has the focus, so a widget elsewhere in the window
    // keeps its keys.
    if (isVisible() && (hadKeys ? !hasKeys() : window()->focusWidget() == nullptr)) setFocus(Qt::OtherFocusReason);
}

// The builder hands the status at once and on every snapshot; the page is drawn again with it
// unless it is the page's own drawing that made the builder.
void OrderPage::followStatus(OutboundEntityStatus recorded) {
    // The flag stays up while the builder is made, and the rollback restores it on every way out.
    // Its first callback then just stores the status, and the render() that called us carries on
    // with it.
    const QScopedValueRollback<bool> following(followingStatus_, true);
    recorded_ = recorded;
    delete statusWatch_;
    statusWatch_ = new OutboundStatusBuilder(
        in_.orderId, OutboundEntityKind::order, recorded,
        [this](OutboundEntityStatus status, const EntityStatusSnapshot&) -> QWidget* {
            status_ = status;
            // A later callback redraws the page, with the flag up again. Without it render() could
            // call followStatus and delete the very builder whose callback is running. A recorded
            // status that changed meanwhile is picked up by the next render() from outside.
            if (!followingStatus_) {
                const QScopedValueRollback<bool> drawing(followingStatus_, true);
                render(bloc_->state());
            }
            // The builder serves for its callback alone: it gets no widget to show, and is itself
            // hidden below.
            return nullptr;
        },
        this);
    statusWatch_->hide();
}

void OrderPage::renderCards(const OrderState& state) {
    ErrorCardInputs inputs;
    inputs.currency = in_.currency;
    // Opening needs both the user's right and a way to do it supplied by the page's inputs;
    // otherwise the cards are built without the offer.
    inputs.canOpenProduct = isActive(in_.permissions, QStringLiteral("catalog-operations")) && in_.productDetails.canOpen();
    inputs.canOpenCatalog = isActive(in_.permissions, QStringLiteral("catalog-operations")) && bool(in_.openSyncErrorProducts);
    inputs.canDelete = canDelete();
    // Without trouble the list is empty, and the loops below just clear the old cards.
    cards_ = isTroubled() ? syncErrorCards(state, state.order, inputs) : QList<ErrorCard>{};
    // A card's button that had the focus goes with its card: the page keeps the keys (Escape,
    // Ctrl+Tab) instead of leaving them to no one.
    QWidget* focused = window()->focusWidget();
    for (auto* w : cardViews_) {
        if (focused && w->isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
        // Deferred, because a click on a card's button can lead here through the controller, and
        // the button must survive its own signal.
        w->deleteLater();
    }
    cardViews_.clear();
    for (const auto& card : cards_) {
        auto* w = cardWidget(card, this);
        w->setParent(errors_);
        // Keeps the stretch last: with the stretch alone count() is 1 and the first card goes to
        // index 0, the next to index 1.
        errorsLayout_->insertWidget(errorsLayout_->count() - 1, w);
        cardViews_.push_back(w);
    }
}

void OrderPage::runCardAction(const CardAction& action) {
    namespace A = card_action;
    const OrderState& s = bloc_->state();
    // Picks the branch by the action's type while compiling. The chain has no final else, so a new
    // action type without a branch here compiles and does nothing.
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, A::Retry>) bloc_->add(RetrySync{});
            else if constexpr (std::is_same_v<T, A::Delete>) {
                // The right and the lock are checked again: the card may be older than either.
                if (canDelete()) bloc_->add(SafeDelete{true});
            } else if constexpr (std::is_same_v<T, A::KeepServer>) bloc_->add(SafeDelete{false});
            else if constexpr (std::is_same_v<T, A::Skip>) bloc_->add(SaveOrder{a.fields});
            else if constexpr (std::is_same_v<T, A::ApplyServer>) bloc_->add(AcceptWebOrder{a.webOrder});
            else if constexpr (std::is_same_v<T, A::ApplyOffline>) bloc_->add(AcceptLocalOrder{});
            else if constexpr (std::is_same_v<T, A::DiscardOffline>) bloc_->add(CancelDelete{});
            else if constexpr (std::is_same_v<T, A::AcceptServerCustomer>) bloc_->add(AcceptWebCustomer{});
            else if constexpr (std::is_same_v<T, A::UnlinkCustomer>) bloc_->add(RemoveOrderCustomer{});
            else if constexpr (std::is_same_v<T, A::ReplaceCustomer>) {
                Q_EMIT replaceCustomerRequested(s.order);
                replaceCustomer();
            } else if constexpr (std::is_same_v<T, A::GoToProducts>) {
                // The close request comes first, then the catalog opens. in_ is read after the
                // signal, so a listener must not destroy the page directly while handling it.
                Q_EMIT closeRequested(std::nullopt);
                if (in_.openSyncErrorProducts) in_.openSyncErrorProducts();
            } else if constexpr (std::is_same_v<T, A::DeleteThroughPage>) {
                if (canDelete()) onDelete();
            }
        },
        action);
}

QCoro::Task<void> OrderPage::onDelete() {
    // The page may be closed during a wait. self turns null then, and it is tested after a wait
    // before the page is used again.
    QPointer<OrderPage> self(this);
    // Copied, so that the checks and the confirmed deletion speak of the same order even if the
    // controller's state moves on while a dialog is open.
    const OrderEntity order = bloc_->state().order;
    const OutboundEntityStatus status = status_;
    // An answer equal to false is what stops the deletion; without a callback the check is
    // skipped.
    if (in_.internetConnection && in_.internetConnection() == false) {
        auto waiting = showKitDialog(this, NoticeDialog::actionRequiresInternetConnection());
        co_await std::move(waiting);
        co_return;
    }
    if (order.orderType == QStringLiteral("SALE") && order.orderDetail && order.orderDetail->orderItems) {
        for (const auto& item : *order.orderDetail->orderItems) {
            // One returned line is enough: a sale with 3 sold and 1 returned cannot be deleted.
            // Returns and exchanges skip this test.
            if (item.returnedMeasurementValue.value_or(0) > 0) {
                flash(tovix::tr(QStringLiteral("ORDER_DELETE_WITH_RETURNS_ERROR")), true);
                co_return;
            }
        }
    }
    if (isPaidWithTovixPay(order)) {
        flash(tovix::tr(QStringLiteral("TOVIX_PAY_ORDER_LOCKED")), true);
        co_return;
    }
    // Needs an answer from the server, so it follows the checks that the order alone can settle.
    // By the controller's contract an unreadable debt gives false, and the flow goes on to the
    // confirmation.
    if (order.debt && order.debt->id && !order.debt->id->isEmpty()) {
        auto checking = bloc_->isDebtHasPayment(*order.debt->id);
        const bool paid = co_await std::move(checking);
        if (!self) co_return;
        if (paid) {
            auto waiting = showKitDialog(this, NoticeDialog::cannotDeleteOrderWithPartiallyPaidDebt());
            co_await std::move(waiting);
            co_return;
        }
    }
    if (!self) co_return;
    auto* dialog = new CommonAlertDialog(
        QStringLiteral("warning_circular"), tovix::tr(QStringLiteral("ORDER_DELETE_SALE_TITLE")), tovix::tr(QStringLiteral("ORDER_DELETE_SALE_DESCRIPTION")),
        [self, order, status](QDialog& d) {
            // Uses the status from the start of the flow: an order whose sending failed goes
            // through SafeDelete, any other through DeleteOrder. The dialog is accepted even when
            // the page is gone, so that it still closes.
            if (self) {
                if (status == OutboundEntityStatus::failed) self->bloc_->add(SafeDelete{true});
                else self->bloc_->add(DeleteOrder{order});
            }
            d.accept();
        },
        QString(), QString(), this);
    dialog->setObjectName(QStringLiteral("orderDeleteConfirm"));
    auto waiting = showKitDialog(this, dialog);
    co_await std::move(waiting);
}

// The sheet, then the alert; only a confirmed replacement reaches the controller.
QCoro::Task<void> OrderPage::replaceCustomer() {
    QPointer<OrderPage> self(this);
    const OrderEntity order = bloc_->state().order;
    // The modal's own result is a bool, so the customer travels through shared storage. The
    // sheet's callbacks and this coroutine hold it together, and it stays valid if the page goes
    // first.
    auto chosen = std::make_shared<std::optional<CustomerEntity>>();
    auto deleted = std::make_shared<CustomerEntity>();
    SheetOptions options;
    options.width = 384;
    auto picking = showModalSheet<bool>(
        this,
        [this, order, chosen, deleted] {
            auto* sheetPage = new ChangeClientSheet(order, in_.customers, in_.createCustomer);
            connect(sheetPage, &ChangeClientSheet::registered, this, [this] {
                if (in_.analytics) in_.analytics(QStringLiteral("new_sale_create_assign_client"));
            });
            // The sheet's keys (J, Escape, Ctrl+Enter) are its page's from the start.
            sheetPage->setFocusPolicy(Qt::StrongFocus);
            sheetPage->setFocus(Qt::OtherFocusReason);
            connect(sheetPage, &ChangeClientSheet::finished, sheetPage, [sheetPage, chosen](std::optional<CustomerEntity> c) {
                *chosen = std::move(c);
                closeModal(sheetPage);
            });
            *deleted = sheetPage->deletedCustomer();
            return sheetPage;
        },
        options);
    co_await std::move(picking);
    // Leaving the sheet by its back button, by Escape or in any other way without Apply leaves the
    // choice empty, and the order stays untouched.
    if (!self || !*chosen) co_return;
    // An order without a debt shows an amount of 0 in the alert.
    const double amount = order.debt && order.debt->amount ? *order.debt->amount : 0.0;
    auto* alertPage = new ChangingClientAlertDialog(**chosen, *deleted, amount, in_.currency);
    // Its Enter and Escape are its own from the start.
    alertPage->setFocusPolicy(Qt::StrongFocus);
    alertPage->setFocus(Qt::OtherFocusReason);
    connect(alertPage, &ChangingClientAlertDialog::finished, alertPage, [alertPage](bool yes) { closeModal(alertPage, yes); });
    DialogOptions alert;
    alert.barrierDismissible = false;
    auto confirming = showDialogCustom<bool>(this, alertPage, alert);
    // Closing without an answer counts as a refusal.
    const bool update = (co_await std::move(confirming)).value_or(false);
    if (self && update) self->bloc_->add(ChangeCustomerOrderEvent{**chosen});
}

// Under the process-wide guard: a second press while this receipt (or a sale's) prints is
// dropped or waits its turn; a failure comes back through the print listener.
QCoro::Task<void> OrderPage::print() {
    if (!printCubit_) co_return;
    const OrderEntity order = bloc_->state().order;
    QPointer<PrintReceiptCubit> cubit(printCubit_.get());
    // The printer gets its own shared copy of the order, apart from the controller's state.
    auto printing = cubit->printReceipt(order.id, std::make_shared<const OrderEntity>(order));
    co_await std::move(printing);
}

QCoro::Task<void> OrderPage::openProduct(QString productId) {
    if (!in_.productDetails.canOpen()) co_return;
    QPointer<OrderPage> self(this);
    auto opening = catalog::showProductDetailsFlow(this, in_.permissions, std::move(productId), in_.productDetails);
    const std::optional<QString> outcome = co_await std::move(opening);
    // A page that was closed or hidden while the product was open says nothing and asks for
    // nothing.
    if (!self || !outcome || !self->isVisible()) co_return;
    if (*outcome == QStringLiteral("deleted")) {
        self->flash(tovix::tr(QStringLiteral("PRODUCT_DELETED")), false);
        // A deleted product closes the order page with the same result text as a deleted order, so
        // the owner cannot tell the two apart by it.
        Q_EMIT self->closeRequested(QStringLiteral("deleted"));
    } else if (*outcome == QStringLiteral("saved")) {
        self->flash(tovix::tr(QStringLiteral("PRODUCT_EDIT_SAVED")), false);
    }
}

void OrderPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested(std::nullopt);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        // The shortcuts click the buttons instead of calling the actions, so the lock checks in
        // the click handlers hold for the keyboard too.
        if (event->key() == Qt::Key_P) return print_->click();
        // isVisible() is false under a hidden parent as well, so this key does nothing while the
        // error cards are shown and the action row is hidden.
        if (event->key() == Qt::Key_E && edit_->isVisible()) return edit_->click();
        if (event->key() == Qt::Key_Tab && switch_->isVisible()) {
            selectedView_ = selectedView_ == 0 ? 1 : 0;
            render(bloc_->state());
            return;
        }
    }
    // Without the right to delete the button is hidden, and the key falls through to the base
    // class.
    if (event->key() == Qt::Key_Delete && delete_->isVisible() && actions_->isVisible()) return delete_->click();
    QWidget::keyPressEvent(event);
}

}  // namespace tovix::order_single
