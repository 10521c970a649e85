#include "features/payment/presentation/new_debt_page.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::payment {

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

double numberOf(const QString& text) {
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}
}  // namespace

NewDebtPage::NewDebtPage(NewDebtInputs inputs, MakePaymentBloc* controller, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), controller_(controller) {
    setObjectName(QStringLiteral("newDebtPage"));
    if (const auto& debt = controller_->state().createdDebt) {
        const QDate d = QDate::fromString(debt->repaymentDate, kDateFormat);
        if (d.isValid()) repaymentDate_ = d;
    }
    auto* column = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(tovix::tr(QStringLiteral("MAKE_PAYMENT_NEW_DEBT")), this), 1);
    auto* cross = new QPushButton(QStringLiteral("×"), this);
    cross->setObjectName(QStringLiteral("closeButton"));
    connect(cross, &QPushButton::clicked, this, [this] {
        closed_ = true;
        Q_EMIT closedWith(std::nullopt);
    });
    title->addWidget(cross);
    column->addLayout(title);
    auto* boxes = new QHBoxLayout;
    auto box = [&](const char* key, QLabel*& value) {
        auto* holder = new QVBoxLayout;
        holder->addWidget(new QLabel(tovix::tr(QString::fromLatin1(key)), this));
        value = new QLabel(this);
        holder->addWidget(value);
        boxes->addLayout(holder);
    };
    box("MAKE_PAYMENT_ACTIVE_DEBT", activeDebt_);
    box("MAKE_PAYMENT_LAST_DEBT", lastDebt_);
    box("MAKE_PAYMENT_LAST_REPAYMENT", lastRepayment_);
    column->addLayout(boxes);
    column->addWidget(new QLabel(tovix::tr(QStringLiteral("DEBT_CLIENT")), this));
    auto* customerRow = new QHBoxLayout;
    customer_ = new QLabel(this);
    customer_->setObjectName(QStringLiteral("debtCustomer"));
    customerRow->addWidget(customer_, 1);
    removeCustomer_ = new QPushButton(QStringLiteral("×"), this);
    removeCustomer_->setObjectName(QStringLiteral("removeCustomerButton"));
    connect(removeCustomer_, &QPushButton::clicked, this, [this] { controller_->add(RemoveClientFromMakePaymentEvent{}); });
    customerRow->addWidget(removeCustomer_);
    column->addLayout(customerRow);
    auto* fields = new QHBoxLayout;
    amount_ = FormattedLineEdit::sumField(true, std::nullopt, this);
    amount_->setObjectName(QStringLiteral("debtAmountField"));
    amount_->setPlaceholderText(tovix::tr(QStringLiteral("MAKE_PAYMENT_ENTER_AMOUNT_HINT")));
    amount_->setFixedWidth(304);
    amount_->setText(formatNumber(inputs_.editing ? inputs_.currentAmount : inputs_.maximum));
    connect(amount_, &QLineEdit::textChanged, this, [this] {
        if (numberOf(amount_->text()) > inputs_.maximum) amount_->setText(formatNumber(inputs_.maximum));
        render(controller_->state());
    });
    fields->addWidget(amount_);
    fields->addStretch(1);
    date_ = new QDateEdit(this);
    date_->setObjectName(QStringLiteral("repaymentDateField"));
    date_->setCalendarPopup(true);
    const QDateTime now = QDateTime::currentDateTime();
    date_->setMinimumDate(now.addSecs(86400).date());
    date_->setMaximumDate(now.addSecs(86400000).date());
    if (repaymentDate_) date_->setDate(*repaymentDate_);
    connect(date_, &QDateEdit::userDateChanged, this, [this](const QDate& d) { setRepaymentDate(d); });
    fields->addWidget(date_);
    column->addLayout(fields);
    comment_ = new QLineEdit(this);
    comment_->setObjectName(QStringLiteral("debtCommentField"));
    comment_->setPlaceholderText(tovix::tr(QStringLiteral("MAKE_PAYMENT_ENTER_COMMENT_HINT")));
    column->addWidget(comment_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new CustomButton(tovix::tr(QStringLiteral("SYNC_DIALOG_CANCEL")), AppIcons::kLightGrey, Qt::black, this);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        closed_ = true;
        Q_EMIT closedWith(std::nullopt);
    });
    buttons->addWidget(cancel);
    giveButton_ = new CustomButton(tovix::tr(QStringLiteral("MAKE_PAYMENT_GIVE_DEBT")), AppIcons::kBrandBlue, Qt::white, this);
    giveButton_->setObjectName(QStringLiteral("giveDebtButton"));
    connect(giveButton_, &QAbstractButton::clicked, this, [this] { give(); });
    buttons->addWidget(giveButton_);
    column->addLayout(buttons);

    sub_ = controller_->listen([this](const MakePaymentState& s) {
        render(s);
        if (closed_) return;
        if (s.debtActionStatus == SubmissionStatus::success || s.debtActionStatus == SubmissionStatus::failure) {
            const bool ok = s.debtActionStatus == SubmissionStatus::success;
            AppFlashBar::show(this, ok ? tovix::tr(QStringLiteral("MAKE_PAYMENT_SUCCESS")) : s.errorMessage,
                              ok ? FlashBarType::success : FlashBarType::error);
            closed_ = true;
            const std::optional<double> amount = ok ? std::optional<double>(amountValue()) : std::nullopt;
            controller_->add(ChangeStatusEvent{{}, {}, SubmissionStatus::initial});
            Q_EMIT closedWith(amount);
        }
    });
    render(controller_->state());
}

NewDebtPage::~NewDebtPage() = default;

double NewDebtPage::amountValue() const {
    return numberOf(amount_->text());
}

bool NewDebtPage::giveEnabled() const {
    const auto& s = controller_->state();
    return repaymentDate_.has_value() && amountValue() > 0 && s.customer && s.customer->id;
}

void NewDebtPage::setRepaymentDate(const QDate& date) {
    repaymentDate_ = date;
    render(controller_->state());
}

void NewDebtPage::chooseCustomer(const CustomerEntity& customer) {
    controller_->add(SelectCustomerOnMakePaymentEvent{customer});
    controller_->add(GetCustomerDebtDetailsEvent{customer});
}

void NewDebtPage::render(const MakePaymentState& s) {
    const auto debt = s.customerDebt.value_or(sale::CustomerDebtEntity{});
    auto value = [](const std::optional<Number>& n) { return n ? std::optional<double>(n->toDouble()) : std::nullopt; };
    activeDebt_->setText(formatWithCurrency(value(debt.totalActiveDebtAmount), inputs_.currency));
    lastDebt_->setText(formatWithCurrency(value(debt.lastDebtAmount), inputs_.currency));
    const QDateTime last = QDateTime::fromString(debt.lastRepaymentDate.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    lastRepayment_->setText(last.isValid() ? last.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    const bool hasCustomer = s.customer && s.customer->id;
    customer_->setText(hasCustomer ? s.customer->firstName.value_or(QString()) + QLatin1Char(' ') + s.customer->lastName.value_or(QString())
                                   : tovix::tr(QStringLiteral("MAKE_PAYMENT_SELECT_CLIENT_HINT")));
    removeCustomer_->setVisible(hasCustomer);
    giveButton_->setLoading(s.debtActionStatus == SubmissionStatus::inProgress);
    giveButton_->setDisabledLook(!giveEnabled());
}

CreatedDebtEntity NewDebtPage::getDebt() const {
    const auto& s = controller_->state();
    CreatedDebtEntity d;
    d.orderId = inputs_.orderId;
    d.amount = amountValue();
    d.comment = comment_->text();
    d.repaymentDate = repaymentDate_ ? repaymentDate_->toString(kDateFormat) : QString();
    d.createdById = inputs_.userId;
    d.createdByName = inputs_.cashierName;
    d.createdAt = QDate::currentDate().toString(kDateFormat);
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
    if (!giveEnabled() || controller_->state().debtActionStatus == SubmissionStatus::inProgress) return;
    const QString date = repaymentDate_->toString(kDateFormat);
    if (inputs_.editing) {
        controller_->add(EditDebtEvent{amountValue(), comment_->text(), inputs_.orderId, date});
    } else {
        controller_->add(AddDebtEvent{amountValue(), comment_->text(), inputs_.orderId, date, getDebt()});
    }
}

}  // namespace tovix::payment
