/*
 * Builds two money panels from figures handed in once: a line that compares a total with the
 * amount paid, and a block of payment tiles taken from an order. The first panel works out one
 * signed difference and lets it choose the wording, sign and colours on the right. The second
 * turns the order into plain tile data with a static function and then makes one widget per entry,
 * so the data can be checked without building widgets. Neither panel can be updated in place; new
 * figures need a new panel.
 */
#include "shared/presentation/widgets/totals_panels.h"
#include "shared/domain/entities/payment_type_entity.h"

#include "core/localization/translator.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "shared/domain/entities/order_entity.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <cmath>

namespace tovix {

namespace {

// kAlertRed marks both the change due in the totals line and the red tiles, so altering it
// recolours both panels.
const QColor kMuted(0x82, 0x82, 0x82);
const QColor kGreen(0x6F, 0xCF, 0x97);
const QColor kAlertRed(0xEB, 0x57, 0x57);
const QColor kValueBlue(0x49, 0x93, 0xDD);

// Edits a copy of the palette and sets it back, so the other roles stay as they were. WindowText
// is the role a QLabel draws its text with.
void colour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

QLabel* label(const QString& text, int pointSize, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// One payment's tile; a payment through the payment service carries its badge beside the title.
QWidget* tile(const PaymentsSection::Tile& t, QWidget* parent) {
    QWidget* badge = nullptr;
    if (t.tovixPay) {
        badge = new TovixPayBadge;
        badge->setToolTip(tovix::tr(QStringLiteral("TOVIX_PAY_PAID_THROUGH")));
    }
    // The service flag is tested before red, so a tile with both set would get the card icon while
    // its figure stayed red.
    const AppIcon icon = t.tovixPay ? AppIcons::card() : (t.red ? AppIcons::exchange() : AppIcons::cash());
    return new PaymentDetails(t.title, t.value, t.red ? kAlertRed : kValueBlue, icon, badge, parent);
}

}  // namespace

PricesSection::PricesSection(bool refund, double paidAmount, double total, const QString& currency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pricesSection"));
    // Positive while money is owed, negative when too much was paid: a total of 100 with 70 paid
    // gives 30, with 120 paid gives -20.
    const double d = total - paidAmount;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    totalLabel_ = label(tovix::tr(QStringLiteral("MAKE_PAYMENT_TOTAL")) + QStringLiteral(":"), 12, false, this);
    colour(totalLabel_, kMuted);
    total_ = label((refund ? QStringLiteral("-") : QString()) + formatWithCurrency(total, currency), 24, true, this);
    total_->setObjectName(QStringLiteral("pricesTotal"));
    left->addWidget(totalLabel_);
    left->addWidget(total_);
    auto* right = new QVBoxLayout;
    // An exact payment takes the to-pay wording, with a figure of 0.
    const QString key = total >= paidAmount ? QStringLiteral("MAKE_PAYMENT_TO_PAY") : QStringLiteral("PAYMENT_CHANGE");
    rightLabel_ = label(tovix::tr(key) + QStringLiteral(":"), 12, false, this);
    rightLabel_->setAlignment(Qt::AlignRight);
    // The sign is added by hand because the amount is formatted from its absolute value. A refund
    // of 100 with 40 paid reads -60; a sale of 100 with 120 paid reads 20 under the change label.
    rightAmount_ = label((refund && d > 0 ? QStringLiteral("-") : QString()) + formatWithCurrency(std::abs(d), currency), 24,
                         true, this);
    rightAmount_->setObjectName(QStringLiteral("pricesToPay"));
    rightAmount_->setAlignment(Qt::AlignRight);
    right->addWidget(rightLabel_);
    right->addWidget(rightAmount_);
    row->addLayout(left);
    row->addStretch();
    row->addLayout(right);

    // On a refund, any difference counts as owed, even a negative one. In the else branch a
    // non-zero d is therefore below zero and belongs to an ordinary sale.
    if ((refund && d != 0) || d > 0) {
        tone_ = Tone::owed;
        colour(rightLabel_, kMuted);
        colour(rightAmount_, Qt::black);
    } else {
        tone_ = d == 0 ? Tone::settled : Tone::change;
        const QColor c = d == 0 ? kGreen : kAlertRed;
        colour(rightLabel_, c);
        colour(rightAmount_, c);
    }
    // The property holds the enum's number (0 owed, 1 settled, 2 change), so reordering Tone
    // changes what its readers get.
    setProperty("tone", int(tone_));
}

QString PricesSection::totalText() const { return total_->text(); }
QString PricesSection::rightLabelText() const { return rightLabel_->text(); }
QString PricesSection::rightAmountText() const { return rightAmount_->text(); }

QList<PaymentsSection::Tile> PaymentsSection::tilesOf(const OrderEntity& order, const QString& currency) {
    QList<Tile> out;
    const auto& detail = order.orderDetail;
    // A missing detail and a missing list both become an empty list, so the two loops over
    // payments need no checks of their own.
    const QList<OrderPaymentEntity> payments =
        detail && detail->orderPayments ? *detail->orderPayments : QList<OrderPaymentEntity>{};
    for (const auto& p : payments) {
        Tile t;
        t.title = p.companyPaymentType ? p.companyPaymentType->name.value_or(QString()) : QString();
        t.value = formatMoneyWithCurrency(p.paidAmount.value_or(0), currency);
        t.tovixPay = p.companyPaymentType && isTovixPayPaymentTypeId(p.companyPaymentType->paymentTypeId);
        out.append(t);
    }
    if (detail && detail->withCashback.value_or(0) > 0) {
        out.append({tovix::tr(QStringLiteral("PAYMENT_BALANCE")), formatMoneyWithCurrency(*detail->withCashback, currency)});
    }
    const double debt = order.debt ? order.debt->amount.value_or(0) : 0;
    const bool repaid = order.debtPayments && !order.debtPayments->isEmpty();
    // The credit tile stays after the debt is repaid. With a debt of 0 and a first repayment of
    // 50, the tile shows 50.
    if (debt > 0 || repaid) {
        double amount = debt;
        if (!(debt > 0)) {
            const auto& first = order.debtPayments->first();
            amount = first ? first->amount.value_or(0) : 0;
        }
        out.append({tovix::tr(QStringLiteral("PAYMENT_ON_CREDIT")), formatMoneyWithCurrency(amount, currency)});
    }
    double change = 0;
    for (const auto& p : payments) {
        if (p.companyPaymentType && isCashPaymentTypeName(p.companyPaymentType->name)) change = p.returnedAmount.value_or(0);
    }
    // The third value sets red, which gives this tile its alert colour and exchange icon.
    if (change > 0) out.append({tovix::tr(QStringLiteral("PAYMENT_CHANGE")), formatMoneyWithCurrency(change, currency), true});
    return out;
}

// tiles_ is filled before the body runs, because the loop below builds the widgets from it.
PaymentsSection::PaymentsSection(const OrderEntity& order, const QString& currency, QWidget* parent)
    : QWidget(parent), tiles_(tilesOf(order, currency)) {
    setObjectName(QStringLiteral("paymentsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label(tovix::tr(QStringLiteral("PAYMENT_TITLE")), 14, true, this));
    column->addSpacing(12);
    auto* flowHost = new QWidget(this);
    auto* flow = new FlowLayout(8, 10, flowHost);
    for (const auto& t : tiles_) flow->addWidget(tile(t, flowHost));
    column->addWidget(flowHost);
}

}  // namespace tovix
