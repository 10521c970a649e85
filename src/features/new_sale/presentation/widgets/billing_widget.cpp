#include "features/new_sale/presentation/widgets/billing_widget.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/parts/fitted_label.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/utils/extensions/format_number.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/sale_widget_kit.h"
#include "features/payment/presentation/short_cut_container_widget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tovix::new_sale {

namespace {

// The total on the pay button: on one line, in a smaller type when the amount is long; only an
// amount too long even for the smallest type wraps.
class PayButtonAmountLabel final : public FittedLabel {
public:
    using FittedLabel::FittedLabel;
    QSize sizeHint() const override { return {0, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        QFont type = font();
        const int largest = type.pixelSize() > 0 ? type.pixelSize() : 16;
        int flags = int(alignment());
        for (int px = largest;; --px) {
            type.setPixelSize(px);
            if (QFontMetrics(type).horizontalAdvance(text()) <= area.width()) break;
            if (px == 11) {
                flags |= Qt::TextWordWrap;
                break;
            }
        }
        painter.setFont(type);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, flags, text());
    }
};

}  // namespace

BillingWidget::Params BillingWidget::fromState(const sale::SaleBloc& bloc, QString currency, int precision) {
    const auto& s = bloc.state();
    Params p;
    const double returns = bloc.calculatePriceReturnItems();
    p.subtotal = bloc.calculatePriceItems() + returns;
    p.total = s.order.totalPrice.value_or(0).toDouble();
    const bool sales = !s.order.items.isEmpty();
    const bool returnsAny = !s.returnItems.isEmpty();
    p.enabled = sales || returnsAny;
    p.loading = s.orderActionStatus == SubmissionStatus::inProgress;
    p.payLabel = returnsAny && sales ? QStringLiteral("NEW_SALE_PAY_BUTTON_EXCHANGE")
                 : returnsAny        ? QStringLiteral("NEW_SALE_PAY_BUTTON_RETURN")
                                     : QStringLiteral("NEW_SALE_PAY_BUTTON_PAY");
    p.currency = std::move(currency);
    p.precision = precision;
    return p;
}

BillingWidget::BillingWidget(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("billing_widget"));
    setFixedSize(320, 258);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    auto line = [&](const QString& key, QLabel*& value) {
        auto* row = new QHBoxLayout();
        auto* label = new QLabel(tovix::tr(key), this);
        label->setStyleSheet(QStringLiteral("font-size:15px;color:#6F6F6F;"));
        value = new QLabel(this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet(QStringLiteral("font-size:15px;color:#161616;"));
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(value);
        column->addLayout(row);
    };
    line(QStringLiteral("NEW_SALE_SUBTOTAL"), subtotal_);
    line(QStringLiteral("RECEIPT_DISCOUNT"), discount_);
    subtotal_->setObjectName(QStringLiteral("billing_subtotal"));
    discount_->setObjectName(QStringLiteral("billing_discount"));

    auto* payContent = new QWidget();
    auto* payRow = new QHBoxLayout(payContent);
    payRow->setContentsMargins(0, 0, 0, 0);
    payRow->setSpacing(8);
    payText_ = new QLabel(payContent);
    payText_->setStyleSheet(QStringLiteral("color:white;font-size:16px;font-weight:600;"));
    // The label keeps its width; a long total takes a smaller type instead.
    payText_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    payRow->addWidget(payText_);
    payRow->addWidget(new payment::ShortCutContainerWidget(QStringLiteral("L"), QColor(Qt::white), QColor(Qt::white), payContent));
    total_ = new PayButtonAmountLabel(payContent);
    total_->setObjectName(QStringLiteral("billing_total"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    total_->setStyleSheet(QStringLiteral("color:white;font-size:16px;font-weight:600;"));
    payRow->addWidget(total_, 1);
    auto* pay = new WidgetButton(payContent, this);
    pay->setObjectName(QStringLiteral("billing_pay"));
    pay->setFixedHeight(64);
    pay->setPadding(16, 8, 16, 8);
    pay->setFocusPolicy(Qt::NoFocus);
    pay_ = pay;
    column->addWidget(pay_);

    auto* parkContent = new QWidget();
    auto* parkRow = new QHBoxLayout(parkContent);
    parkRow->setContentsMargins(0, 0, 0, 0);
    parkRow->addStretch(1);
    parkText_ = new QLabel(tovix::tr(QStringLiteral("NEW_SALE_POSTPONE")), parkContent);
    parkRow->addWidget(parkText_);
    parkRow->addWidget(new payment::ShortCutContainerWidget(QStringLiteral("O"), std::nullopt, std::nullopt, parkContent));
    parkRow->addStretch(1);
    auto* park = new WidgetButton(parkContent, this);
    park->setObjectName(QStringLiteral("billing_park"));
    park->setFill(Qt::transparent);
    park->setFixedHeight(48);
    park->setFocusPolicy(Qt::NoFocus);
    park_ = park;
    column->addWidget(park_);
    shimmer_ = new MakeShimmer(content, params_.loading, this);
    shimmer_->setObjectName(QStringLiteral("billing_shimmer"));
    outer->addWidget(shimmer_);

    connect(pay_, &QAbstractButton::clicked, this, [this] {
        if (params_.enabled && params_.pay) params_.pay();
    });
    connect(park_, &QAbstractButton::clicked, this, [this] {
        if (params_.enabled && params_.park) params_.park();
    });
    keys_ = connect(&SaleScreenFocus::instance(), &SaleScreenFocus::keyPressed, this, [this](int key, const QString&) { onKey(key); });
    redraw();
}

BillingWidget::~BillingWidget() {
    detachChildren(this);
    disconnect(keys_);
}

void BillingWidget::setParams(Params params) {
    params_ = std::move(params);
    redraw();
}

void BillingWidget::redraw() {
    const auto money = [&](double v) { return formatRetailMoneyWithCurrency(v, params_.currency, params_.precision); };
    subtotal_->setText(money(params_.subtotal));
    const double discount = std::abs(roundUp(params_.subtotal, params_.precision) - roundUp(params_.total, params_.precision));
    discount_->setText(money(discount));
    payText_->setText(tovix::tr(params_.payLabel));
    total_->setText(money(params_.total));
    if (auto* w = qobject_cast<WidgetButton*>(pay_)) {
        w->setFill(params_.enabled ? QColor(0x1F, 0x78, 0xFF) : QColor(0xBD, 0xBD, 0xBD));
    }
    const bool parkable = params_.enabled && params_.park;
    park_->setEnabled(parkable);
    parkText_->setStyleSheet(QStringLiteral("font-size:16px;color:%1;").arg(parkable ? QStringLiteral("#1F78FF") : QStringLiteral("#BDBDBD")));
    shimmer_->setLoading(params_.loading);
}

void BillingWidget::onKey(int key) {
    if (!SaleScreenFocus::instance().hotkeysEnabled() || !isVisible()) return;
    if (key == Qt::Key_L && params_.enabled && params_.pay) {
        params_.pay();
    } else if (key == Qt::Key_F1 && params_.quickCash) {
        // Also while a scan's line is still being written: the action waits for it.
        params_.quickCash();
    } else if (key == Qt::Key_O && params_.enabled && params_.park) {
        // The park button shows the key cap "O": the key does what the cap says.
        params_.park();
    }
}

void BillingWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xEA, 0xEA, 0xEA), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
}

}  // namespace tovix::new_sale
