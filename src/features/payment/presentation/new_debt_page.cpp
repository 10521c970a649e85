/*
 * Shows the form for putting part of a payment on a customer's account and sends the result to the
 * payment controller. Controller states come in through one listener, and render turns them into
 * the summary values, the customer area and the look of the Give button. Typed text stays in the
 * fields and the chosen date in repaymentDate_ until give reads them and adds an event. The page
 * closes by emitting closedWith: with the amount after a success, with nothing after a cancel or a
 * failure. The closed_ flag is shared by these paths, so that whichever comes first ends the page.
 */
#include "features/payment/presentation/new_debt_page.h"

#include "core/di/container.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "shared/data/customer_search/customer_search_repository.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::payment {

namespace {

// Both reads a stored debt's repayment date back and writes the dates sent to the controller, so
// the two directions must keep the same format.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("debtFieldLabel"));
    l->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;color:#333333;"));
    return l;
}

}  // namespace

// The controller is used without a null check and must outlive the page. The widgets are built
// before anything can call render, because render writes to all of them.
NewDebtPage::NewDebtPage(NewDebtInputs inputs, MakePaymentBloc* controller, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), controller_(controller) {
    setObjectName(QStringLiteral("newDebtPage"));
    // A debt made earlier in this payment gives its repayment date back. A date that does not
    // parse leaves repaymentDate_ empty, and Give stays off until one is picked.
    if (const auto& debt = controller_->state().createdDebt) {
        const QDate d = QDate::fromString(debt->repaymentDate, kDateFormat);
        if (d.isValid()) repaymentDate_ = d;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    title_ = new CustomTitleClose(tovix::tr(QStringLiteral("MAKE_PAYMENT_NEW_DEBT")), this);
    // Tab walks the page's fields and buttons; the cross is for the pointer, Escape closes.
    title_->closeButton()->setFocusPolicy(Qt::NoFocus);
    connect(title_, &CustomTitleClose::closeRequested, this, [this] { finish(std::nullopt); });
    column->addWidget(title_);

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(16);
    const QColor ink(0x16, 0x16, 0x16);
    activeDebt_ = new PaymentDetails(tovix::tr(QStringLiteral("MAKE_PAYMENT_ACTIVE_DEBT")), QString(), ink, AppIcons::moneyBill(AppIcons::kBrandBlue, 20), nullptr, this);
    lastDebt_ = new PaymentDetails(tovix::tr(QStringLiteral("MAKE_PAYMENT_LAST_DEBT")), QString(), ink, AppIcons::cash(AppIcons::kBrandBlue), nullptr, this);
    lastRepayment_ = new PaymentDetails(tovix::tr(QStringLiteral("MAKE_PAYMENT_LAST_REPAYMENT")), QString(), ink, AppIcons::calendar(), nullptr, this);
    for (auto* box : {activeDebt_, lastDebt_, lastRepayment_}) {
        // setFixedWidth sets the minimum and the maximum together; lowering the minimum to 0
        // afterwards leaves the box free to stretch, so the three share the row equally.
        box->setFixedWidth(QWIDGETSIZE_MAX);
        box->setMinimumWidth(0);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        boxes->addWidget(box, 1);
    }
    column->addLayout(boxes);

    customerPart_ = new QWidget(this);
    customerPart_->setFixedWidth(304);
    customerBox_ = new QVBoxLayout(customerPart_);
    customerBox_->setContentsMargins(0, 0, 0, 0);
    customerBox_->setSpacing(16);
    column->addWidget(customerPart_);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    amount_ = new CustomTextField(this);
    amount_->setObjectName(QStringLiteral("debtAmount"));
    amount_->setFixedWidth(304);
    amount_->setTitle(tovix::tr(QStringLiteral("DEBT_AMOUNT")));
    amount_->setHint(tovix::tr(QStringLiteral("MAKE_PAYMENT_ENTER_AMOUNT_HINT")));
    amount_->input()->setValidator(new FormatterValidator(FormatterList{std::make_shared<SumTextInputFormatter>(true)}, amount_->input()));
    auto* currency = new QLabel(inputs_.currency, amount_);
    currency->setObjectName(QStringLiteral("debtCurrency"));
    currency->setAlignment(Qt::AlignCenter);
    currency->setStyleSheet(QStringLiteral("background:white;border-radius:10px;color:#6F6F6F;font-size:14px;font-weight:600;padding:4px 10px;"));
    amount_->setSuffixWidget(currency);
    // Set before textChanged is connected: the handler calls render, which needs the date field
    // and the buttons created further down.
    amount_->input()->setText(formatNumber(inputs_.editing ? inputs_.currentAmount : inputs_.maximum));
    connect(amount_->input(), &QLineEdit::textChanged, this, [this] {
        // Holds the amount to the maximum: with a maximum of 50 000, typing 70 000 turns into 50
        // 000. setText raises textChanged once more, and that nested run finds 50 000 not above
        // the maximum and goes on to render.
        if (spacedTextToNumber(amount_->input()->text()) > inputs_.maximum) amount_->input()->setText(formatNumber(inputs_.maximum));
        render(controller_->state());
    });
    fields->addWidget(amount_, 0, Qt::AlignTop);
    fields->addStretch(1);
    DateSelectOverlay::Options dateOptions;
    dateOptions.label = tovix::tr(QStringLiteral("DEBT_REPAYMENT_DATE"));
    dateOptions.hint = tovix::tr(QStringLiteral("MAKE_PAYMENT_SELECT_DATE_HINT"));
    dateOptions.mode = DateSelectMode::single;
    const QDateTime now = ShopClock::now();
    // The range runs by the shop's clock from tomorrow (86 400 seconds ahead) to 1000 days ahead
    // (86 400 000 / 86 400).
    dateOptions.minDate = now.addSecs(86400).date();
    dateOptions.maxDate = now.addSecs(86400000).date();
    if (repaymentDate_) dateOptions.date = QDateTime(*repaymentDate_, QTime(0, 0));
    date_ = new DateSelectOverlay(dateOptions, this);
    date_->setObjectName(QStringLiteral("repaymentDateField"));
    date_->setFixedWidth(304);
    connect(date_, &DateSelectOverlay::dateChanged, this, [this](std::optional<QDateTime> d) {
        // An emptied selection is ignored, so the last picked date stays in force.
        if (d) setRepaymentDate(d->date());
    });
    fields->addWidget(date_, 0, Qt::AlignTop);
    column->addLayout(fields);

    comment_ = new CustomTextField(this);
    comment_->setObjectName(QStringLiteral("debtComment"));
    comment_->setTitle(tovix::tr(QStringLiteral("DEBT_COMMENT")));
    comment_->setHint(tovix::tr(QStringLiteral("MAKE_PAYMENT_ENTER_COMMENT_HINT")));
    column->addWidget(comment_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    cancel_ = new CustomButton(tovix::tr(QStringLiteral("SYNC_DIALOG_CANCEL")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), this);
    cancel_->setObjectName(QStringLiteral("cancelDebtButton"));
    cancel_->setFixedHeight(56);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { finish(std::nullopt); });
    buttons->addWidget(cancel_, 1);
    giveButton_ = new CustomButton(tovix::tr(QStringLiteral("MAKE_PAYMENT_GIVE_DEBT")), AppIcons::kBrandBlue, Qt::white, this);
    giveButton_->setObjectName(QStringLiteral("giveDebtButton"));
    giveButton_->setFixedHeight(56);
    connect(giveButton_, &QAbstractButton::clicked, this, [this] { give(); });
    buttons->addWidget(giveButton_, 1);
    column->addLayout(buttons);

    // Each state is drawn even after closing, but the outcome of a submission is acted on once.
    sub_ = controller_->listen([this](const MakePaymentState& s) {
        render(s);
        if (closed_) return;
        if (s.debtActionStatus == SubmissionStatus::success || s.debtActionStatus == SubmissionStatus::failure) {
            const bool ok = s.debtActionStatus == SubmissionStatus::success;
            AppFlashBar::show(this, ok ? tovix::tr(QStringLiteral("MAKE_PAYMENT_SUCCESS")) : s.errorMessage,
                              ok ? FlashBarType::success : FlashBarType::error);
            const std::optional<double> amount = ok ? std::optional<double>(amountValue()) : std::nullopt;
            // Set before the status is reset and the signal goes out, so that a state arriving in
            // answer to either cannot close the page a second time. The reset to initial keeps the
            // finished outcome from being taken for a new one when the page is opened again.
            closed_ = true;
            controller_->add(ChangeStatusEvent{{}, {}, SubmissionStatus::initial});
            Q_EMIT closedWith(amount);
        }
    });
    // Fills the page from the present state without waiting for the next change.
    render(controller_->state());
}

NewDebtPage::~NewDebtPage() = default;

void NewDebtPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

QLineEdit* NewDebtPage::amountField() const {
    return amount_->input();
}

QLineEdit* NewDebtPage::commentField() const {
    return comment_->input();
}

// The way out for the cross and the Cancel button; a second call, or one after a reported outcome,
// does nothing.
void NewDebtPage::finish(std::optional<double> amount) {
    if (closed_) return;
    closed_ = true;
    Q_EMIT closedWith(amount);
}

double NewDebtPage::amountValue() const {
    return spacedTextToNumber(amount_->input()->text());
}

// Needs a date, an amount above zero and a customer with an id. A customer known by name alone is
// not enough to carry a debt.
bool NewDebtPage::giveEnabled() const {
    const auto& s = controller_->state();
    return repaymentDate_.has_value() && amountValue() > 0 && s.customer && s.customer->id;
}

// Keeps the stored date and the visible field in step, whether the date came from the overlay or
// from a caller, then renders so that Give can light up.
void NewDebtPage::setRepaymentDate(const QDate& date) {
    repaymentDate_ = date;
    date_->setDate(QDateTime(date, QTime(0, 0)));
    render(controller_->state());
}

// Selects the customer first and then asks for the debt details. The page itself is not touched
// here: the tile and the summary change when the new states reach render.
void NewDebtPage::chooseCustomer(const CustomerEntity& customer) {
    controller_->add(SelectCustomerOnMakePaymentEvent{customer});
    controller_->add(GetCustomerDebtDetailsEvent{customer});
}

QStringList NewDebtPage::summaryTexts() const {
    return {activeDebt_->valueLabel()->text(), lastDebt_->valueLabel()->text(), lastRepayment_->valueLabel()->text()};
}

void NewDebtPage::showCustomer(const MakePaymentState& s) {
    const bool hasCustomer = s.customer && s.customer->id;
    const std::optional<QString> id = hasCustomer ? s.customer->id : std::nullopt;
    // render runs on each keystroke in the amount, so the customer area is rebuilt just when the
    // id changes; otherwise text typed into the search would be lost. customerShown_ lets the
    // first call through, where an absent id would equal the still empty shownCustomerId_ and no
    // search would be built.
    if (customerShown_ && id == shownCustomerId_) return;
    customerShown_ = true;
    shownCustomerId_ = id;
    // The old widget may be the sender of the signal being handled, so it is hidden now and
    // deleted later. takeAt hands over the layout item, which is deleted here apart from its
    // widget.
    while (auto* item = customerBox_->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The accessors hand these pointers out, so they must not go on pointing at widgets due for
    // deletion.
    search_ = nullptr;
    removeCustomer_ = nullptr;
    if (!hasCustomer) {
        // A repository passed in comes first, then the container's, asked for only if registered.
        // With neither, a plain label stands where the search would be.
        auto repository = inputs_.customers;
        if (!repository && di::Container::instance().isRegistered<CustomerSearchRepository>()) {
            repository = di::Container::instance().get<CustomerSearchRepository>();
        }
        if (repository) {
            CustomerSearch::Options options;
            options.label = tovix::tr(QStringLiteral("DEBT_CLIENT"));
            options.hint = tovix::tr(QStringLiteral("MAKE_PAYMENT_SELECT_CLIENT_HINT"));
            options.prefixIcon = AppIcons::search();
            // A customer with a name but no id does not count as chosen; the name is handed to the
            // search instead.
            if (s.customer && (s.customer->firstName || s.customer->lastName)) options.customer = s.customer;
            search_ = new CustomerSearch(options, repository, customerPart_);
            search_->setObjectName(QStringLiteral("debtCustomerSearch"));
            connect(search_, &CustomerSearch::selected, this, [this](const CustomerEntity& c) { chooseCustomer(c); });
            customerBox_->addWidget(search_);
        } else {
            customerBox_->addWidget(fieldLabel(tovix::tr(QStringLiteral("DEBT_CLIENT")), customerPart_));
            auto* hint = new QLabel(tovix::tr(QStringLiteral("MAKE_PAYMENT_SELECT_CLIENT_HINT")), customerPart_);
            hint->setObjectName(QStringLiteral("debtCustomer"));
            hint->setStyleSheet(QStringLiteral("color:#BDBDBD;font-size:16px;background:#F5F5F5;border-radius:16px;padding:18px 16px;"));
            customerBox_->addWidget(hint);
        }
        return;
    }
    customerBox_->addWidget(fieldLabel(tovix::tr(QStringLiteral("DEBT_CLIENT")), customerPart_));
    auto* tile = new new_sale::CustomerTile(*s.customer, inputs_.showBalance, true, inputs_.currency, customerPart_);
    tile->setObjectName(QStringLiteral("debtCustomer"));
    removeCustomer_ = tile->removeButton();
    if (removeCustomer_) removeCustomer_->setObjectName(QStringLiteral("removeCustomerButton"));
    connect(tile, &new_sale::CustomerTile::removeRequested, this, [this] { controller_->add(RemoveClientFromMakePaymentEvent{}); });
    customerBox_->addWidget(tile);
}

void NewDebtPage::render(const MakePaymentState& s) {
    // With no debt details loaded, an empty entity stands in, so values of the previous customer
    // do not linger in the boxes.
    const auto debt = s.customerDebt.value_or(sale::CustomerDebtEntity{});
    auto value = [](const std::optional<Number>& n) { return n ? std::optional<double>(n->toDouble()) : std::nullopt; };
    activeDebt_->valueLabel()->setText(formatWithCurrency(value(debt.totalActiveDebtAmount), inputs_.currency));
    lastDebt_->valueLabel()->setText(formatWithCurrency(value(debt.lastDebtAmount), inputs_.currency));
    // Tries a date with time, then ISO, then a bare date taken as midnight. If none of them
    // parses, as with a missing date, the box is left empty.
    QDateTime last = QDateTime::fromString(debt.lastRepaymentDate.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!last.isValid()) last = QDateTime::fromString(debt.lastRepaymentDate.value_or(QString()), Qt::ISODate);
    if (!last.isValid()) last = QDateTime(QDate::fromString(debt.lastRepaymentDate.value_or(QString()), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    lastRepayment_->valueLabel()->setText(last.isValid() ? last.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    showCustomer(s);
    giveButton_->setLoading(s.debtActionStatus == SubmissionStatus::inProgress);
    // Changes the button's look; give checks the same conditions for itself.
    giveButton_->setDisabledLook(!giveEnabled());
}

// Joins the typed values, the controller's customer and the page's inputs into one record. Missing
// optional texts become empty strings, and so does the repayment date when none is picked.
CreatedDebtEntity NewDebtPage::getDebt() const {
    const auto& s = controller_->state();
    CreatedDebtEntity d;
    d.orderId = inputs_.orderId;
    d.amount = amountValue();
    d.comment = comment_->input()->text();
    d.repaymentDate = repaymentDate_ ? repaymentDate_->toString(kDateFormat) : QString();
    d.createdById = inputs_.userId;
    d.createdByName = inputs_.cashierName;
    d.createdAt = ShopClock::now().date().toString(kDateFormat);
    const CustomerEntity customer = s.customer.value_or(CustomerEntity{});
    d.customerId = customer.id.value_or(QString());
    d.customerFirstName = customer.firstName.value_or(QString());
    d.customerLastName = customer.lastName.value_or(QString());
    d.shopName = inputs_.shop.name.value_or(QString());
    d.shopId = inputs_.shop.id.value_or(QString());
    d.orderNumber = inputs_.order.orderNumber.value_or(QString());
    return d;
}

void NewDebtPage::give() {
    // give is public, so the conditions are checked here as well as on the button. This check also
    // guarantees the date read on the next line, and a submission in progress is not sent twice.
    if (!giveEnabled() || controller_->state().debtActionStatus == SubmissionStatus::inProgress) return;
    const QString date = repaymentDate_->toString(kDateFormat);
    // An edit sends the amount, comment, order id and date; a new debt also carries the full
    // record from getDebt.
    if (inputs_.editing) {
        controller_->add(EditDebtEvent{amountValue(), comment_->input()->text(), inputs_.orderId, date});
    } else {
        controller_->add(AddDebtEvent{amountValue(), comment_->input()->text(), inputs_.orderId, date, getDebt()});
    }
}

}  // namespace tovix::payment
