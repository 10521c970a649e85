/*
 * Builds the order edit form and connects it to EditOrderBloc. The constructor turns the order
 * into details_ and a seeded split, builds the two tabs and then subscribes. Payment edits go to
 * the bloc as events, while the date, customer, cashier, seller and comment are written straight
 * into details_. States come back through onState, which handles the save's outcome and the
 * customer lock before render updates the widgets. saveNow sends a copy of details_, to which the
 * bloc adds the split. Permissions decide which fields exist, so later code tests their pointers
 * first.
 */
#include "features/order_single/presentation/edit_order_page.h"
#include "shared/domain/entities/payment_type_entity.h"

#include "core/localization/screen_locale.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/keyboard/screen_keyboard_listener_bloc.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/utils/extensions/date_format.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/shop_clock.h"
#include "features/payment/presentation/payment_widgets.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::order_single {

namespace {


QList<Option> userOptions(const QList<UserEntity>& users) {
    QList<Option> out;
    // A missing id or name becomes an empty string rather than an unset value, the same form the
    // constructor gives an absent cashier or seller, so keys can be compared directly.
    for (const auto& u : users) out.push_back(Option{u.id.value_or(QString()), u.name.value_or(QString()), std::nullopt});
    return out;
}

// A user who is not (or no longer) among the users is still shown by the name the order has; one
// the order names by id alone (a seller stored without the seller) by the name among the users.
std::optional<Option> shownUser(const Option& current, const QList<Option>& users) {
    // Neither an id nor a name means nobody is set, and the field starts empty instead of showing
    // a blank entry.
    if (current.key.value_or(QString()).isEmpty() && current.name.value_or(QString()).isEmpty()) return std::nullopt;
    if (current.name.value_or(QString()).isEmpty()) {
        for (const Option& u : users) {
            if (u.key == current.key) return u;
        }
    }
    return current;
}

// The calendar fields of a time as a time of the field's own (local) kind.
QDateTime shopFields(const QDateTime& t) { return localDateTime(t.date(), t.time()); }

}  // namespace

// in_.now, when set, replaces the system clock. The shop's wall-clock fields are then relabelled
// as local time without being converted, so 14:30 in the shop stays 14:30 on a machine set to
// another zone.
QDateTime EditOrderPage::shopNow() const { return shopFields(ShopClock::wallClock(in_.now ? in_.now() : QDateTime::currentDateTime())); }

// Filters only the types offered for adding. seedPayments does not ask it, so a payment the order
// already has is shown even when its type can't be chosen here.
bool isHiddenFromEdit(const PaymentTypeEntity& type) {
    return isHiddenBasePaymentTypeId(type.paymentTypeId) || isTovixPayPaymentTypeId(type.paymentTypeId) || type.dontShowInMakePayment == true;
}

// Rebuilds the order's payments as entries for the bloc: first the loyalty balance and the debt,
// which are not stored as payments, then the stored payments in their order. Signs of the total,
// the balance and the payments are dropped, because the bloc works on amounts without sign.
QList<PaymentTypeEntity> seedPayments(const OrderEntity& order, const QString& balanceName, const QString& creditName) {
    QList<PaymentTypeEntity> out;
    const auto& d = order.orderDetail;
    const double total = std::abs(d ? d->totalPrice.value_or(0) : 0);
    const double balance = std::abs(d ? d->loyaltyPayment.value_or(0) : 0);
    const double debt = order.debt ? order.debt->amount.value_or(0) : 0;
    // The literal serves as both id and type id, which keeps these entries apart from the stored
    // ones. They can't be edited or removed, since they mirror other parts of the order.
    auto pseudo = [](const QString& id, const QString& name, double amount) {
        PaymentTypeEntity t;
        t.id = id;
        t.paymentTypeId = id;
        t.name = name;
        t.isEditable = false;
        t.isRemovable = false;
        t.balance = 0;
        t.initialAmount = amount;
        return t;
    };
    // The balance is capped at the total: 1200 of balance on an order of 1000 seeds 1000, so it
    // can't create an excess by itself.
    if (balance > 0) out.push_back(pseudo(QStringLiteral("balance"), balanceName, std::min(balance, total)));
    if (debt > 0) out.push_back(pseudo(QStringLiteral("debt"), creditName, debt));
    if (d && d->orderPayments) {
        for (const auto& p : *d->orderPayments) {
            PaymentTypeEntity t;
            // The bloc merges entries by this id, so it must be the company's payment type and not
            // the single payment; two payments of one type then show as one card.
            t.id = p.companyPaymentTypeId;
            if (p.companyPaymentType) {
                t.paymentTypeId = p.companyPaymentType->paymentTypeId;
                t.name = p.companyPaymentType->name;
            }
            t.balance = 0;
            // A return's payment of -300 seeds 300; the direction is kept apart in isReturn_.
            t.initialAmount = std::abs(p.paidAmount.value_or(0));
            // Certificates and vouchers keep the amount they were redeemed for, so their cards are
            // locked for both editing and removal.
            const bool fixed = p.isCertificate == true || p.isVoucher == true;
            t.isEditable = !fixed;
            t.isRemovable = !fixed;
            out.push_back(t);
        }
    }
    return out;
}

// ---------------------------------------------------------------- page

EditOrderPage::EditOrderPage(EditOrderPageInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
    // The order of the steps below matters: details_ is filled before buildDetails reads it, the
    // bloc and the keyboard exist before buildPayments uses them, and the widgets exist before the
    // subscriptions can call render.
    setObjectName(QStringLiteral("editOrderPage"));
    setFixedWidth(OrderPage::kDetailsWidth);
    // A page with keys of its own (J, Ctrl+S, Ctrl+Tab): the sheet hands it the keys on opening.
    setFocusPolicy(Qt::StrongFocus);
    // The form's fields and lists in the look of the application's other forms.
    setStyleSheet(QStringLiteral(
        "#editOrderPage,QScrollArea#editOrderDetailsScroll,QWidget#editOrderDetails{background:white;}"
        "QLabel#editOrderCaption{color:#6F6F6F;font-size:14px;}"
        "QLabel#editOrderTitle{color:#222222;font-size:24px;font-weight:700;}"
        "QLabel#editFieldLabel{color:#6F6F6F;font-size:14px;}"
        "QLabel#editOrderLockNote{color:#E53935;font-size:14px;}"
        "QLabel#editOrderTotal,QLabel#editOrderToPay{color:#222222;font-size:16px;font-weight:600;}"
        "QScrollArea#editOrderPaymentsScroll,QWidget#editOrderPayments{background:white;}"));
    const OrderEntity& order = in_.order;
    const auto& d = order.orderDetail;
    const double total = d ? d->totalPrice.value_or(0) : 0;
    // The sign of the total alone decides this. A total of zero, or an order without details, is
    // treated as a sale.
    isReturn_ = total < 0;
    for (const auto& t : in_.paymentTypes)
        if (!isHiddenFromEdit(t)) offeredList_.push_back(t);
    // The bloc gets the total without its sign; isReturn_ brings the sign back for the labels and
    // goes along with the save.
    bloc_ = std::make_unique<EditOrderBloc>(in_.repository, offeredList_, in_.retailPrecision, std::abs(total), in_.users);
    keyboard_ = std::make_unique<ScreenKeyboardListenerBloc>();
    ScreenKeyboard::provide(this, keyboard_.get());

    // Kept unchanged beside details_.customer, so that onState can restore it when the customer
    // turns out to be locked.
    orderCustomer_.id = d ? d->customerId : std::nullopt;
    const QString name = d && d->customer ? d->customer->name.value_or(QString()).trimmed() : QString();
    if (!name.isEmpty()) {
        // The name was trimmed and is not empty, so the list has at least one word and neither end
        // is blank.
        const QStringList words = name.split(QLatin1Char(' '));
        orderCustomer_.firstName = words.first();
        orderCustomer_.lastName = words.last();
    }
    const auto parsed = getDateTime(order.displaySoldAt);
    // Remembers whether the order's own time could be read. If not, the field shows the present
    // time, but saveNow leaves the date out until one is picked or typed.
    dateKnown_ = parsed.has_value();
    // A server's sale time is an instant: it moves to the shop's clock, the wall-clock fields
    // the field shows and the edit writes back.
    details_.date = parsed ? shopFields(ShopClock::ofStoredText(*parsed)) : shopNow();
    details_.customer = orderCustomer_;
    if (d && d->user) {
        details_.cashier.key = d->user->id.value_or(QString());
        details_.cashier.name = d->user->name.value_or(QString());
    } else {
        details_.cashier.key = QString();
        details_.cashier.name = QString();
    }
    details_.seller.key = QString();
    details_.seller.name = QString();
    // The form has one seller field, filled from the first seller of the first item. A seller
    // stored with an id and no entity leaves the name empty here, and shownUser looks it up among
    // the users.
    if (d && d->orderItems && !d->orderItems->isEmpty()) {
        const auto& sellers = d->orderItems->front().sellers;
        if (sellers && !sellers->isEmpty()) {
            details_.seller.key = sellers->front().sellerId.value_or(QString());
            details_.seller.name = sellers->front().seller ? sellers->front().seller->name.value_or(QString()) : QString();
        }
    }
    details_.comment = d ? d->comment.value_or(QString()) : QString();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 32, 32, 32);
    root->setSpacing(16);
    auto* title = new QHBoxLayout;
    auto* heading = new QVBoxLayout;
    auto* caption = new QLabel(tovix::tr(QStringLiteral("ORDER_EDIT_TITLE")), this);
    caption->setObjectName(QStringLiteral("editOrderCaption"));
    auto* line = new QLabel(tovix::tr(orderTypeLabelKey(order.orderType)) + QStringLiteral(" #") + order.orderNumber.value_or(QString()), this);
    line->setObjectName(QStringLiteral("editOrderTitle"));
    heading->addWidget(caption);
    heading->addWidget(line);
    title->addLayout(heading, 1);
    auto* close = new CircularButton(AppIcons::close(), this);
    // The signal's argument tells whether the order was saved: cancelling in any way sends false,
    // and only a successful save sends true.
    connect(close, &QAbstractButton::clicked, this, [this] { Q_EMIT closeRequested(false); });
    title->addWidget(close, 0, Qt::AlignTop);
    root->addLayout(title);

    switch_ = new CustomSwitch(tovix::tr(QStringLiteral("ORDER_TRANSACTION_DETAILS")), tovix::tr(QStringLiteral("ORDER_PAYMENT_TYPES")), this);
    connect(switch_, &CustomSwitch::tapped, this, [this] { setTab(tabIndex_ == 0 ? 1 : 0); });
    root->addWidget(switch_);
    tabs_ = new QStackedWidget(this);
    // The order of insertion fixes the indexes: 0 is the details and 1 the payments, which setTab
    // and render rely on.
    tabs_->addWidget(buildDetails());
    tabs_->addWidget(buildPayments());
    root->addWidget(tabs_, 1);

    auto* buttons = new QHBoxLayout;
    cancel_ = new CustomButton(tovix::tr(QStringLiteral("CANCEL")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), this);
    save_ = new CustomButton(tovix::tr(QStringLiteral("SAVE")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    for (auto* b : {cancel_, save_}) {
        b->setFixedHeight(56);
        buttons->addWidget(b, 1);
    }
    connect(cancel_, &QAbstractButton::clicked, this, [this] { Q_EMIT closeRequested(false); });
    connect(save_, &QAbstractButton::clicked, this, [this] { saveNow(); });
    root->addLayout(buttons);

    // Subscribed before the events are added, so the states they cause reach the page. The
    // subscriptions are members because the destructor has to cancel them.
    stateSubscription_ = bloc_->listen([this](const EditOrderState& s) { onState(s); });
    keyboardSubscription_ = keyboard_->listen([this](const ScreenKeyboardListenerState&) { showKeypad(); });
    bloc_->add(SetSelectedPayment{seedPayments(order, tovix::tr(QStringLiteral("PAYMENT_BALANCE")), tovix::tr(QStringLiteral("PAYMENT_ON_CREDIT")))});
    // The answer comes later, and until then the customer field is open; the selection handler and
    // onState deal with a lock that arrives after a choice.
    bloc_->add(CheckCustomerLocked{order.id.value_or(QString())});
    // Fills the labels and buttons from the initial state, without waiting for the first event to
    // be handled.
    render(bloc_->state());
}

EditOrderPage::~EditOrderPage() {
    // Cancelled first, so nothing below can call back into a page that is being taken apart. The
    // explicit delete that follows is needed because QWidget's destructor removes children only
    // after the members, keyboard_ among them, are gone. Without the payments permission selected_
    // is null and the delete does nothing.
    stateSubscription_.cancel();
    keyboardSubscription_.cancel();
    // Its cards unregister from the registry as they go: remove them while it lives.
    delete std::exchange(selected_, nullptr);
    keyboard_->close();
    if (bloc_) bloc_->close();
}

// Each field starts from details_ and writes its changes back there, so saving needs no pass over
// the widgets. The date and the seller appear only with their permissions, and the customer falls
// back to a plain name. The returned scroll area has no parent yet; adding it to tabs_ gives it
// one.
QWidget* EditOrderPage::buildDetails() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("editOrderDetails"));
    // Fields two to a row, the comment under them; a narrower page wraps them.
    constexpr int kFieldWidth = 304;
    auto* flow = new FlowLayout(32, 32, w);
    flow->setContentsMargins(0, 8, 0, 8);
    auto place = [flow](QWidget* field, int width) {
        field->setFixedWidth(width);
        flow->addWidget(field);
    };
    // The customer with the lock note under it.
    auto* client = new QWidget(w);
    auto* clientColumn = new QVBoxLayout(client);
    clientColumn->setContentsMargins(0, 0, 0, 0);
    clientColumn->setSpacing(8);
    auto label = [client](const QString& key) {
        auto* l = new QLabel(tovix::tr(key), client);
        l->setObjectName(QStringLiteral("editFieldLabel"));
        return l;
    };
    if (isActive(in_.permissions, QStringLiteral("order-date"))) {
        // Typed or picked; a typed one is the date once it is whole and no later than now.
        DateSelectOverlay::Options o;
        o.label = tovix::tr(QStringLiteral("ORDER_EDIT_DATE_LABEL"));
        o.hint = tovix::tr(QStringLiteral("ORDER_EDIT_DATE_HINT"));
        o.editable = true;
        o.mode = DateSelectMode::single;
        o.dateFormat = QStringLiteral("dd.MM.yyyy | HH:mm");
        o.date = details_.date;
        o.maxDate = shopNow().date();
        date_ = new DateSelectOverlay(o, w);
        date_->setObjectName(QStringLiteral("editOrderDate"));
        connect(date_, &DateSelectOverlay::dateChanged, this, [this](std::optional<QDateTime> t) {
            // An empty report keeps the last date, so clearing the field does not by itself erase
            // the sale time.
            if (!t) return;
            details_.date = *t;
            // From here on the date is the cashier's own choice, and saveNow may send it even if
            // the stored time was unreadable.
            dateKnown_ = true;
        });
        place(date_, kFieldWidth);
    }
    const bool canEditClient = isActive(in_.permissions, QStringLiteral("order-client"));
    // Searching needs both the permission and a source of customers; if either is missing, the
    // name is shown as text and customer_ stays unset.
    if (in_.customers && canEditClient) {
        CustomerSearch::Options o;
        o.label = tovix::tr(QStringLiteral("ORDER_CLIENT"));
        o.customer = details_.customer;
        o.hint = tovix::tr(QStringLiteral("ORDER_EDIT_CLIENT_HINT"));
        customer_ = new CustomerSearch(o, in_.customers, client);
        connect(customer_, &CustomerSearch::selected, this, [this](const CustomerEntity& c) {
            // The lock may become known while a search is open, so a choice is checked against the
            // current state and dropped when it comes too late.
            if (!bloc_->state().customerLocked) details_.customer = c;
        });
        clientColumn->addWidget(customer_);
    } else {
        clientColumn->addWidget(label(QStringLiteral("ORDER_CLIENT")));
        customerName_ = new QLabel(displayName(details_.customer.firstName, details_.customer.lastName), client);
        customerName_->setObjectName(QStringLiteral("editOrderCustomer"));
        clientColumn->addWidget(customerName_);
    }
    lockNote_ = new QLabel(tovix::tr(QStringLiteral("ORDER_CUSTOMER_LOCKED")), client);
    lockNote_->setObjectName(QStringLiteral("editOrderLockNote"));
    lockNote_->setWordWrap(true);
    // Hidden until render learns of the lock, which the repository reports after the page is
    // already built.
    lockNote_->setVisible(false);
    clientColumn->addWidget(lockNote_);
    clientColumn->addStretch(1);
    place(client, kFieldWidth);

    SearchOption::Options cashier;
    cashier.label = tovix::tr(QStringLiteral("ORDER_EDIT_CASHIER_LABEL"));
    cashier.options = userOptions(in_.users);
    // Goes through shownUser, so a cashier missing from the list still appears under the name
    // stored with the order.
    cashier.option = shownUser(details_.cashier, cashier.options);
    cashier_ = new SearchOption(cashier, w);
    cashier_->setObjectName(QStringLiteral("editOrderCashier"));
    connect(cashier_, &SearchOption::selected, this, [this](const Option& o) { details_.cashier = o; });
    place(cashier_, kFieldWidth);
    if (isActive(in_.permissions, QStringLiteral("order-seller"))) {
        // Starts as a copy of the cashier's options to reuse the list of users; the label, the
        // hint and the shown user must therefore be replaced before the field is made.
        SearchOption::Options seller = cashier;
        seller.label = tovix::tr(QStringLiteral("ORDER_EDIT_SELLER_LABEL"));
        seller.hint = tovix::tr(QStringLiteral("ORDER_EDIT_CLIENT_HINT"));
        seller.option = shownUser(details_.seller, seller.options);
        seller_ = new SearchOption(seller, w);
        seller_->setObjectName(QStringLiteral("editOrderSeller"));
        connect(seller_, &SearchOption::selected, this, [this](const Option& o) { details_.seller = o; });
        place(seller_, kFieldWidth);
    }
    comment_ = new CustomTextField(w);
    comment_->setObjectName(QStringLiteral("editOrderComment"));
    comment_->setTitle(tovix::tr(QStringLiteral("DEBT_COMMENT")));
    comment_->setMaxLines(3);
    comment_->setHint(tovix::tr(QStringLiteral("ORDER_EDIT_COMMENT_HINT")));
    // Set before the signal is connected, so filling the field does not count as an edit.
    comment_->setText(details_.comment.value_or(QString()));
    connect(comment_, &CustomTextField::changed, this, [this](const QString& t) { details_.comment = t; });
    // As wide as a full row above it: two fields of 304 and the gap of 32 make 640. A change to
    // the flow's spacing has to be repeated here.
    place(comment_, 2 * kFieldWidth + 32);
    // A refused date's words or the lock note may outgrow a smaller window: the fields scroll
    // rather than push the buttons off the page.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("editOrderDetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(w);
    return scroll;
}

// Without the payment permission this returns an empty tab and creates none of the payment
// widgets, which is why render and showKeypad test the pointers. The bloc still holds the seeded
// split in that case, and a save sends it unchanged.
QWidget* EditOrderPage::buildPayments() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("editOrderPayments"));
    if (!isActive(in_.permissions, QStringLiteral("payment-type"))) return w;
    auto* v = new QVBoxLayout(w);
    auto* head = new QHBoxLayout;
    total_ = new QLabel(w);
    total_->setObjectName(QStringLiteral("editOrderTotal"));
    toPay_ = new QLabel(w);
    toPay_->setObjectName(QStringLiteral("editOrderToPay"));
    head->addWidget(total_, 1);
    head->addWidget(toPay_, 0, Qt::AlignRight);
    v->addLayout(head);

    offered_ = new payment::PaymentTypesWidget(w);
    offered_->setObjectName(QStringLiteral("offeredPaymentTypes"));
    connect(offered_, &payment::PaymentTypesWidget::selected, this, [this](const PaymentTypeEntity& type) {
        const auto& s = bloc_->state();
        // Once the split covers the total, another type would get a share of 0, so the choice is
        // ignored. With 1000 due and 700 paid it still goes through and takes 300.
        if (s.totalPrice <= s.payAmount) return;
        bloc_->add(SelectPaymentEvent{type});
    });
    v->addWidget(offered_);

    // A sale's cash may exceed its part (the excess is change); a return cuts every amount back
    // and says so.
    selected_ = new payment::SelectedPaymentTypesWidget(keyboard_.get(), isReturn_, false, in_.currency, w);
    connect(selected_, &payment::SelectedPaymentTypesWidget::changed, this,
            [this](const PaymentTypeEntity& type, double amount) { bloc_->add(UpdatePaymentEvent{type, amount}); });
    connect(selected_, &payment::SelectedPaymentTypesWidget::removed, this, [this](const PaymentTypeEntity& type, double) {
        // Only an explicit false blocks removal: the balance, the debt, certificates and vouchers
        // are seeded that way, while other types can be taken out.
        if (type.isRemovable != false) bloc_->add(DeletePaymentEvent{type});
    });
    v->addWidget(selected_);
    keypad_ = new payment::PaymentScreenKeyboard(keyboard_.get(), w);
    keypad_->setFixedWidth(320);
    keypad_->hide();
    v->addWidget(keypad_, 0, Qt::AlignHCenter);
    v->addStretch(1);
    paymentsScroll_ = new QScrollArea;
    paymentsScroll_->setObjectName(QStringLiteral("editOrderPaymentsScroll"));
    paymentsScroll_->setWidgetResizable(true);
    paymentsScroll_->setFrameShape(QFrame::NoFrame);
    paymentsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paymentsScroll_->setWidget(w);
    // The keypad's panel and the cards lie on the page's white, as on the details tab.
    QPalette white = w->palette();
    white.setColor(QPalette::Window, Qt::white);
    // The viewport is a widget of its own and needs the same treatment; the palette's colour is
    // painted only where the background is filled automatically.
    for (QWidget* filled : {static_cast<QWidget*>(w), paymentsScroll_->viewport()}) {
        filled->setPalette(white);
        filled->setAutoFillBackground(true);
    }
    return paymentsScroll_;
}

// Follows the keyboard's state: shows or hides the keypad and marks the card whose field is
// active. paymentsScroll_ and selected_ are made together with the keypad, so the one test covers
// all three.
void EditOrderPage::showKeypad() {
    if (!keypad_) return;
    const auto& k = keyboard_->state();
    keypad_->setVisible(k.isKeyboardVisible);
    selected_->showActiveField(k.isKeyboardVisible, k.activeFieldId);
    if (k.isKeyboardVisible) {
        // Deferred to the next turn of the event loop, because a keypad that was just shown has no
        // place in the layout yet. It may be hidden again by then, hence the second test, and the
        // timer is dropped if the page is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (keypad_ && keypad_->isVisible()) paymentsScroll_->ensureWidgetVisible(keypad_, 0, 16);
        });
    }
}

// A press that no child widget took lands here, so touching an empty part of the page closes the
// keypad.
void EditOrderPage::mousePressEvent(QMouseEvent* event) {
    if (keyboard_->state().isKeyboardVisible) keyboard_->add(ForceCloseKeyboardEvent{});
    QWidget::mousePressEvent(event);
}

void EditOrderPage::setTab(int index) {
    // Must be set before render, which fills the payment cards only while this index is 1.
    // Skipping that render would leave the cards at the split they had when the tab was last open.
    tabIndex_ = index;
    switch_->setSecondSelected(index == 1);
    tabs_->setCurrentIndex(index);
    if (index == 1) render(bloc_->state());
}

void EditOrderPage::saveNow() {
    const auto& s = bloc_->state();
    // The keyboard shortcuts come here as well as the button, so the state is checked instead of
    // the button's look. The second condition keeps a repeated key press from starting another
    // save while one is running.
    if (!s.canSave || s.editOrderStatus == SubmissionStatus::inProgress) return;
    // A typed date that is refused is not saved as the one before it.
    if (date_ && !date_->commitTyped()) return;
    // Copied only after commitTyped, so a date that reaches details_ during that call is part of
    // what is sent. Working on a copy also lets the date be left out without changing the form.
    Details sent = details_;
    // A stored time that did not parse stays as it is unless the cashier set one.
    if (!dateKnown_) sent.date.reset();
    bloc_->add(EditOrder{in_.order.id.value_or(QString()), sent, isReturn_});
}

void EditOrderPage::onState(const EditOrderState& state) {
    // Comparing first limits the reset to a customer that was really changed. Both details_ and
    // the field are put back, otherwise the next save would send a customer the page no longer
    // shows.
    if (state.customerLocked && details_.customer != orderCustomer_) {
        details_.customer = orderCustomer_;
        if (customer_) customer_->setCustomer(orderCustomer_);
    }
    if (state.editOrderStatus == SubmissionStatus::success) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("ORDER_EDIT_SUCCESS")), FlashBarType::success, 500);
        Q_EMIT closeRequested(true);
        // Returns the status to initial. Left as it was, the outcome would be handled again with
        // every later state, showing the message and asking to close once more.
        bloc_->add(EditChangeStatus{});
    } else if (state.editOrderStatus == SubmissionStatus::failure) {
        AppFlashBar::show(this, state.errorMessage, FlashBarType::error, 500);
        bloc_->add(EditChangeStatus{});
    }
    render(state);
}

// Derives the look of the widgets from the state and keeps nothing of its own, so it can be
// repeated at will; the constructor, setTab and onState all call it.
void EditOrderPage::render(const EditOrderState& state) {
    save_->setDisabledLook(!state.canSave);
    save_->setLoading(state.editOrderStatus == SubmissionStatus::inProgress);
    const bool canEditClient = isActive(in_.permissions, QStringLiteral("order-client"));
    lockNote_->setVisible(canEditClient && state.customerLocked);
    if (customer_) customer_->setEnabled(!state.customerLocked);
    // The cards are made once their tab is shown: the newest one takes the keys as it comes.
    if (selected_ && tabIndex_ == 1) selected_->setInputs(offeredList_, state.selectedPaymentTypes);
    if (total_) {
        // The state's total has no sign, so a return of 500 gets its minus from isReturn_ here.
        total_->setText(tovix::tr(QStringLiteral("ORDER_EDIT_TOTAL")) + QStringLiteral(" ") + (isReturn_ ? QStringLiteral("-") : QString()) +
                        formatMoneyWithCurrency(state.totalPrice, in_.currency));
        // With a total of 1000, 700 paid leaves 300 to pay, while 1200 paid gives -200, shown as
        // change of 200. An exact match reads as 0 to pay, and the minus of a return is added only
        // while something is left.
        const double left = state.totalPrice - state.payAmount;
        const bool due = state.totalPrice >= state.payAmount;
        toPay_->setText(tovix::tr(due ? QStringLiteral("ORDER_EDIT_TO_PAY") : QStringLiteral("ORDER_EDIT_CHANGE")) + QStringLiteral(" ") +
                        (isReturn_ && left > 0 ? QStringLiteral("-") : QString()) + formatMoneyWithCurrency(std::abs(left), in_.currency));
        toPay_->setProperty("change", left < 0);
    }
    // No key caps here, and the QR payment service is never refused in an edit.
    if (offered_) {
        // The second argument turns true at the same point where the handler in buildPayments
        // starts to ignore a chosen type; the two conditions have to change together.
        offered_->setInputs(offeredList_, state.totalPrice <= state.payAmount, false, state.selectedPaymentTypes, payment::TovixPayAvailability::available,
                            in_.currency);
    }
}

void EditOrderPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested(false);
        return;
    }
    // Tests the Control bit instead of comparing all modifiers, because Enter on the numeric
    // keypad carries a modifier of its own and would fail an exact comparison.
    if ((event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_S)) {
        saveNow();
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Tab) {
        setTab(tabIndex_ == 0 ? 1 : 0);
        return;
    }
    // J reaches the page only where no field takes it as a letter.
    if (event->key() == Qt::Key_J && event->modifiers() == Qt::NoModifier && customer_ && customer_->isVisible()) {
        customer_->requestFocus();
        return;
    }
    // Keys not handled above go to the base class, which leaves them unaccepted so that a parent
    // widget can use them.
    QWidget::keyPressEvent(event);
}

}  // namespace tovix::order_single
