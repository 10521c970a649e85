#include "shared/presentation/widgets/totals_panels.h"

#include "core/localization/translator.h"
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

const QColor kMuted(0x82, 0x82, 0x82);
const QColor kGreen(0x6F, 0xCF, 0x97);
const QColor kAlertRed(0xEB, 0x57, 0x57);
const QColor kValueBlue(0x49, 0x93, 0xDD);
const QColor kTileGrey(0xF5, 0xF5, 0xF5);
const QString kTovixPayId = QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645");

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

// Children at their own widths, left to right, wrapping.
class TileFlowLayout : public QLayout {
public:
    TileFlowLayout(QWidget* parent, int hSpacing, int vSpacing) : QLayout(parent), h_(hSpacing), v_(vSpacing) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~TileFlowLayout() override {
        while (auto* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize s;
        for (auto* item : items_) s = s.expandedTo(item->minimumSize());
        return s;
    }

private:
    int arrange(const QRect& rect, bool apply) const {
        int x = rect.x(), y = rect.y(), line = 0;
        for (auto* item : items_) {
            const QSize hint = item->sizeHint();
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += line + v_;
                line = 0;
            }
            if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + h_;
            line = std::max(line, hint.height());
        }
        return y + line - rect.y();
    }
    QList<QLayoutItem*> items_;
    int h_, v_;
};

// The order page's payment tile: title, value under it, an icon at the end, 208 wide.
QWidget* tile(const PaymentsSection::Tile& t, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("paymentDetailsTile"));
    box->setFixedWidth(208);
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, kTileGrey);
    box->setPalette(p);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    auto* texts = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    auto* title = label(t.title, 10, false, box);
    title->setObjectName(QStringLiteral("paymentTileTitle"));
    titleRow->addWidget(title);
    if (t.tovixPay) {
        auto* badge = new QLabel(box);
        badge->setObjectName(QStringLiteral("tovixPayBadge"));
        badge->setPixmap(AppIcons::tovixLogoFull().pixmap(QSizeF(18, 18), box->devicePixelRatioF()));
        badge->setToolTip(tovix::tr(QStringLiteral("TOVIX_PAY_PAID_THROUGH")));
        titleRow->addSpacing(6);
        titleRow->addWidget(badge);
    }
    titleRow->addStretch();
    texts->addLayout(titleRow);
    auto* value = label(t.value, 12, true, box);
    value->setObjectName(QStringLiteral("paymentTileValue"));
    colour(value, t.red ? kAlertRed : kValueBlue);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    auto* icon = new QLabel(box);
    const AppIcon picture = t.tovixPay ? AppIcons::card() : (t.red ? AppIcons::exchange() : AppIcons::cash());
    icon->setPixmap(picture.pixmap(QSizeF(24, 24), box->devicePixelRatioF()));
    row->addWidget(icon);
    return box;
}

}  // namespace

PricesSection::PricesSection(bool refund, double paidAmount, double total, const QString& currency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pricesSection"));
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
    const QString key = total >= paidAmount ? QStringLiteral("MAKE_PAYMENT_TO_PAY") : QStringLiteral("PAYMENT_CHANGE");
    rightLabel_ = label(tovix::tr(key) + QStringLiteral(":"), 12, false, this);
    rightLabel_->setAlignment(Qt::AlignRight);
    rightAmount_ = label((refund && d > 0 ? QStringLiteral("-") : QString()) + formatWithCurrency(std::abs(d), currency), 24,
                         true, this);
    rightAmount_->setObjectName(QStringLiteral("pricesToPay"));
    rightAmount_->setAlignment(Qt::AlignRight);
    right->addWidget(rightLabel_);
    right->addWidget(rightAmount_);
    row->addLayout(left);
    row->addStretch();
    row->addLayout(right);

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
    setProperty("tone", int(tone_));
}

QString PricesSection::totalText() const { return total_->text(); }
QString PricesSection::rightLabelText() const { return rightLabel_->text(); }
QString PricesSection::rightAmountText() const { return rightAmount_->text(); }

QList<PaymentsSection::Tile> PaymentsSection::tilesOf(const OrderEntity& order, const QString& currency) {
    QList<Tile> out;
    const auto& detail = order.orderDetail;
    const QList<OrderPaymentEntity> payments =
        detail && detail->orderPayments ? *detail->orderPayments : QList<OrderPaymentEntity>{};
    for (const auto& p : payments) {
        Tile t;
        t.title = p.companyPaymentType ? p.companyPaymentType->name.value_or(QString()) : QString();
        t.value = formatMoneyWithCurrency(p.paidAmount.value_or(0), currency);
        t.tovixPay = p.companyPaymentType && p.companyPaymentType->paymentTypeId == kTovixPayId;
        out.append(t);
    }
    if (detail && detail->withCashback.value_or(0) > 0) {
        out.append({tovix::tr(QStringLiteral("PAYMENT_BALANCE")), formatMoneyWithCurrency(*detail->withCashback, currency)});
    }
    const double debt = order.debt ? order.debt->amount.value_or(0) : 0;
    const bool repaid = order.debtPayments && !order.debtPayments->isEmpty();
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
        if (p.companyPaymentType && p.companyPaymentType->name == QStringLiteral("Наличные")) change = p.returnedAmount.value_or(0);
    }
    if (change > 0) out.append({tovix::tr(QStringLiteral("PAYMENT_CHANGE")), formatMoneyWithCurrency(change, currency), true});
    return out;
}

PaymentsSection::PaymentsSection(const OrderEntity& order, const QString& currency, QWidget* parent)
    : QWidget(parent), tiles_(tilesOf(order, currency)) {
    setObjectName(QStringLiteral("paymentsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label(tovix::tr(QStringLiteral("PAYMENT_TITLE")), 14, true, this));
    column->addSpacing(12);
    auto* flowHost = new QWidget(this);
    auto* flow = new TileFlowLayout(flowHost, 8, 10);
    for (const auto& t : tiles_) flow->addWidget(tile(t, flowHost));
    column->addWidget(flowHost);
}

}  // namespace tovix
