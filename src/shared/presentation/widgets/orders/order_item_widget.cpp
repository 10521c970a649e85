#include "shared/presentation/widgets/orders/order_item_widget.h"

#include "core/localization/translator.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/domain/models/order_outbound_status.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

namespace tovix {

namespace {

const QString kBlue = QStringLiteral("#4993DD");
const QString kRed = QStringLiteral("#EB5757");
const QString kGrey = QStringLiteral("#BDBDBD");

QString span(const QString& text, const QString& color) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(color, text.toHtmlEscaped());
}

QLabel* label(const QString& text, const QString& objectName, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QString formattedDate(const QString& date) { return shopTimeText(date, QStringLiteral("dd.MM.yyyy | HH:mm:ss")); }

// A pill of fixed height with a fill and rich text.
QLabel* pill(const QString& html, const QString& fill, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(html, parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::RichText);
    l->setFixedHeight(32);
    l->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 16px; padding: 0 12px; font-size: 16px; font-weight: 600; }")
                         .arg(objectName, fill));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// The round badge with a white arrow; blue while the card is hovered.
class ArrowBadge : public QWidget {
public:
    explicit ArrowBadge(QWidget* parent) : QWidget(parent) {
        setFixedSize(32, 32);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setActive(bool active) {
        active_ = active;
        update();
    }
    bool active() const { return active_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(active_ ? QColor(0x1F, 0x78, 0xFF) : QColor(0xBD, 0xBD, 0xBD));
        p.drawEllipse(rect());
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        p.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        p.drawLine(QPointF(c.x() + 1, c.y() - 4), QPointF(c.x() + 5, c.y()));
        p.drawLine(QPointF(c.x() + 1, c.y() + 4), QPointF(c.x() + 5, c.y()));
    }

private:
    bool active_ = false;
};

}  // namespace

OrderItemWidget::OrderItemWidget(OrderEntity order, Options options, QWidget* parent)
    : QFrame(parent), order_(std::move(order)), options_(std::move(options)) {
    setObjectName(QStringLiteral("orderCard"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    builder_ = new OutboundStatusBuilder(
        order_.id, OutboundEntityKind::order, recordedOutboundStatus(order_),
        [this](OutboundEntityStatus status, const EntityStatusSnapshot&) {
            return buildCard(status);
        },
        this);
    layout->addWidget(builder_);
}

OutboundEntityStatus OrderItemWidget::shownStatus() const { return builder_->shownStatus(); }

// Looked up in the content built last: a replaced one may linger until its deferred deletion.
template <class W>
static W* shownPart(const OutboundStatusBuilder* builder, const char* name) {
    QWidget* content = builder ? builder->content() : nullptr;
    return content ? content->findChild<W*>(QLatin1String(name)) : nullptr;
}

QLabel* OrderItemWidget::quantityLabel() const { return shownPart<QLabel>(builder_, "orderCardQuantity"); }
QLabel* OrderItemWidget::amountLabel() const { return shownPart<QLabel>(builder_, "orderCardAmount"); }
QWidget* OrderItemWidget::statusStrip() const { return shownPart<QWidget>(builder_, "orderCardStatus"); }
QWidget* OrderItemWidget::arrowBadge() const { return shownPart<QWidget>(builder_, "orderCardArrow"); }

QWidget* OrderItemWidget::buildCard(OutboundEntityStatus status) {
    const QString currency = orderRetailCurrency();
    const OrderCardFigures f = orderCardFigures(order_);
    const bool strip = status != OutboundEntityStatus::notQueued;

    auto* card = new QWidget;
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);

    auto* body = new QFrame(card);
    body->setObjectName(QStringLiteral("orderCardBody"));
    body->setStyleSheet(strip ? QStringLiteral("#orderCardBody { background: white; border: 2px solid #EAEAEA;"
                                               " border-top-left-radius: 24px; border-top-right-radius: 24px; border-bottom: none; }")
                              : QStringLiteral("#orderCardBody { background: white; border-radius: 24px; }"));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    QString quantity = span(formatNumber(f.totalQuantity), kBlue);
    if (f.returnedQuantity > 0) quantity += span(QStringLiteral(" ( -") + formatNumber(f.returnedQuantity) + QStringLiteral(" )"), kRed);
    quantity += span(QStringLiteral(" ") + orderGoodsUnit(order_), kBlue);
    auto* qty = pill(quantity, QStringLiteral("#EEF5FC"), QStringLiteral("orderCardQuantity"), body);
    qty->setFixedHeight(48);
    row->addWidget(qty, 0, Qt::AlignVCenter);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    if (options_.showParkedStatus) {
        auto* dot = new Circle(parkStatusColor(order_.parkStatus), 12, body);
        dot->setObjectName(QStringLiteral("orderCardParkDot"));
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        titleRow->addWidget(dot);
    }
    titleRow->addWidget(label(options_.title + QStringLiteral(" #") + order_.orderNumber.value_or(QString()),
                              QStringLiteral("orderCardTitle"), QStringLiteral("font-size: 18px; font-weight: 600; color: #333333;"), body));
    titleRow->addStretch();
    middle->addLayout(titleRow);
    middle->addWidget(label(formattedDate(options_.date), QStringLiteral("orderCardDate"),
                            QStringLiteral("font-size: 14px; color: #6F6F6F;"), body));
    if (!options_.customerName.isEmpty()) {
        auto* chip = new QFrame(body);
        chip->setObjectName(QStringLiteral("orderCardCustomer"));
        chip->setFixedHeight(32);
        chip->setStyleSheet(QStringLiteral("#orderCardCustomer { background: white; border: 1px solid #EAEAEA; border-radius: 16px; }"));
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(8, 0, 12, 0);
        chipRow->setSpacing(6);
        auto* person = new QLabel(chip);
        const AppIcon icon = AppIcons::profile(AppIcons::kBrandBlue, 16);
        person->setPixmap(icon.pixmap(icon.size(), devicePixelRatioF()));
        chipRow->addWidget(person);
        chipRow->addWidget(label(options_.customerName, QStringLiteral("orderCardCustomerName"),
                                 QStringLiteral("font-size: 14px; color: #333333;"), chip));
        auto* chipHolder = new QHBoxLayout;
        chipHolder->addWidget(chip);
        chipHolder->addStretch();
        middle->addLayout(chipHolder);
    }
    middle->addStretch();
    row->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* amount = label(formatMoneyWithCurrency(f.totalPrice, currency), QStringLiteral("orderCardAmount"),
                         QStringLiteral("font-size: 18px; font-weight: 600; color: %1;").arg(f.hasDiscount ? kRed : kBlue), body);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(amount, 0, Qt::AlignRight);
    auto* shopRow = new QHBoxLayout;
    shopRow->setSpacing(6);
    shopRow->addStretch();
    auto* shopDot = new Circle(QColor(0x1F, 0x78, 0xFF), 8, body);
    shopDot->setAttribute(Qt::WA_TransparentForMouseEvents);
    shopRow->addWidget(shopDot);
    shopRow->addWidget(label(f.shopName, QStringLiteral("orderCardShop"), QStringLiteral("font-size: 14px; color: #6F6F6F;"), body));
    right->addLayout(shopRow);
    if (f.loyaltyMovement != 0) {
        auto* loyalty = pill(span(loyaltyMovementText(f.loyaltyMovement, currency), QStringLiteral("white")),
                             QStringLiteral("#1F78FF"), QStringLiteral("orderCardLoyalty"), body);
        right->addWidget(loyalty, 0, Qt::AlignRight);
    } else if (f.hasCustomerFirstName) {
        right->addSpacing(32);  // keeps the height of the customer chip
    }
    row->addLayout(right);
    auto* badge = new ArrowBadge(body);
    badge->setObjectName(QStringLiteral("orderCardArrow"));
    badge->setActive(hovered_);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    cardColumn->addWidget(body);

    if (strip) {
        auto* bar = new QFrame(card);
        bar->setObjectName(QStringLiteral("orderCardStatus"));
        bar->setFixedHeight(40);
        bar->setStyleSheet(QStringLiteral("#orderCardStatus { background: #EAEAEA; border-bottom-left-radius: 24px;"
                                          " border-bottom-right-radius: 24px; }"));
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(16, 0, 16, 0);
        barRow->setSpacing(8);
        barRow->addWidget(new OutboundStatusIcon(status, bar));
        barRow->addWidget(label(tovix::tr(outboundCaptionKey(status)), QStringLiteral("orderCardStatusCaption"),
                                QStringLiteral("font-size: 14px; color: #6F6F6F;"), bar));
        barRow->addStretch();
        cardColumn->addWidget(bar);
    }
    return card;
}

void OrderItemWidget::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    if (auto* b = static_cast<ArrowBadge*>(arrowBadge())) b->setActive(true);
    QFrame::enterEvent(e);
}

void OrderItemWidget::leaveEvent(QEvent* e) {
    hovered_ = false;
    if (auto* b = static_cast<ArrowBadge*>(arrowBadge())) b->setActive(false);
    QFrame::leaveEvent(e);
}

void OrderItemWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

// --- order line row ---

namespace {

// The QR icon: blue while the pointer is over it; a click opens the codes.
class QrIcon : public QWidget {
public:
    std::function<void()> onClick;
    explicit QrIcon(QWidget* parent) : QWidget(parent) {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const AppIcon icon = AppIcons::qrCode(hovered_ ? QColor(0x1F, 0x78, 0xFF) : QColor(0xBD, 0xBD, 0xBD), 16);
        p.drawPixmap(rect(), icon.pixmap(QSizeF(16, 16), devicePixelRatioF()));
    }
    void enterEvent(QEnterEvent* e) override {
        hovered_ = true;
        update();
        QWidget::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        hovered_ = false;
        update();
        QWidget::leaveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onClick) onClick();
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    bool hovered_ = false;
};

}  // namespace

ProductItem::ProductItem(OrderItemEntity item, Options options, QWidget* parent)
    : QFrame(parent), item_(std::move(item)), options_(std::move(options)) {
    setObjectName(QStringLiteral("productItem"));
    setCursor(Qt::PointingHandCursor);
    const QString currency = orderRetailCurrency();
    percent_ = lineDiscountPercent(item_.discountPercent);
    codes_ = listedMarkingCodes(item_, options_.orderType, options_.quantity);
    const std::optional<MeasurementUnitEntity> unit = item_.product ? item_.product->measurementUnit : std::nullopt;
    const QString name = item_.product ? item_.product->name.value_or(QString()) : QString();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    if (options_.hasCheckbox) {
        check_ = new QCheckBox(this);
        check_->setObjectName(QStringLiteral("productItemCheck"));
        check_->setChecked(options_.selected);
        check_->setEnabled(options_.selectable);
        QPalette ticked = check_->palette();
        ticked.setColor(QPalette::Text, QColor(0x1F, 0x78, 0xFF));
        check_->setPalette(ticked);
        connect(check_, &QCheckBox::clicked, this, [this](bool checked) {
            if (options_.selectable) Q_EMIT selectChanged(checked);
        });
        row->addWidget(check_, 0, Qt::AlignVCenter);
    }

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    const QString qtyText = formatMeasure(options_.quantity, unit ? unit->precision : std::nullopt) + QStringLiteral(" ") +
                            (unit ? unit->shortName.value_or(QString()) : QString());
    quantity_ = label(QString(), QStringLiteral("productItemQuantity"), QStringLiteral("font-size: 16px; font-weight: 600;"), this);
    quantity_->setTextFormat(Qt::RichText);
    quantity_->setText(span(qtyText, options_.returned ? kRed : QStringLiteral("#333333")) + span(QStringLiteral(" x "), kGrey));
    first->addWidget(quantity_);
    auto* nameLabel = label(QString(), QStringLiteral("productItemName"), QStringLiteral("font-size: 16px; color: #333333;"), this);
    nameLabel->setMaximumWidth(300);
    nameLabel->ensurePolished();  // the style sheet's font decides where the name is cut
    nameLabel->setText(nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, 300));
    nameLabel->setToolTip(name);
    first->addWidget(nameLabel);
    if (!codes_.isEmpty()) {
        first->addSpacing(8);
        auto* icon = new QrIcon(nullptr);
        icon->onClick = [this] { openMarkingCodes(); };
        qr_ = new CustomToolTip(icon, tovix::tr(QStringLiteral("SHARED_MARKING_CODES_TOOLTIP")), false, std::nullopt, this);
        qr_->setObjectName(QStringLiteral("productItemCodes"));
        first->addWidget(qr_, 0, Qt::AlignVCenter);
    }
    first->addStretch();
    text->addLayout(first);
    const QString sku = item_.product ? item_.product->sku.value_or(QString()) : QString();
    const QString barcode = item_.product ? item_.product->barcode.value_or(QString()) : QString();
    text->addWidget(label(sku + QStringLiteral(" / ") + barcode, QStringLiteral("productItemCodesLine"),
                          QStringLiteral("font-size: 14px; color: #BDBDBD;"), this));
    if (options_.returned) {
        text->addWidget(label(tovix::tr(QStringLiteral("SHARED_RETURNED_PRODUCT")), QStringLiteral("productItemReturned"),
                              QStringLiteral("font-size: 14px; color: #EB5757;"), this));
    }
    if (percent_ > 0) {
        auto* discount = new QHBoxLayout;
        discount->setSpacing(6);
        auto* tag = new TagIcon(QColor(0xEB, 0x57, 0x57), 16, this);
        tag->setObjectName(QStringLiteral("productItemTag"));
        tag->setAttribute(Qt::WA_TransparentForMouseEvents);
        discount->addWidget(tag);
        discount->addWidget(label(trArg(QStringLiteral("SHARED_MANUAL_DISCOUNT_PERCENT"), QStringLiteral("percent"), QString::number(percent_)),
                                  QStringLiteral("productItemDiscount"), QStringLiteral("font-size: 14px; color: #EB5757;"), this));
        discount->addStretch();
        text->addLayout(discount);
    }
    row->addLayout(text, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    const double amount = lineAmount(item_, options_.returned, options_.quantity);
    amount_ = label(formatMoneyWithCurrency(amount, currency), QStringLiteral("productItemAmount"),
                    QStringLiteral("font-size: 16px; font-weight: 600; color: %1;").arg(lineAmountColor(item_, percent_).name()), this);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(amount_, 0, Qt::AlignRight);
    if (percent_ > 0) {
        fullPrice_ = label(formatMoneyWithCurrency(lineFullPrice(item_, options_.returned), currency), QStringLiteral("productItemFullPrice"),
                           QStringLiteral("font-size: 14px; text-decoration: line-through; color: %1;").arg(lineFullPriceColor(item_).name()),
                           this);
        fullPrice_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(fullPrice_, 0, Qt::AlignRight);
    }
    if (item_.sellers && !item_.sellers->isEmpty()) {
        const auto& seller = item_.sellers->first();
        const QString sellerName = seller.seller ? seller.seller->name.value_or(QString()) : QString();
        auto* sellerRow = new QHBoxLayout;
        sellerRow->setSpacing(0);
        sellerRow->addStretch();
        auto* dot = new Circle(QColor(0x1F, 0x78, 0xFF), 8, this);
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        sellerRow->addWidget(dot);
        sellerRow->addWidget(label(QStringLiteral(" ") + sellerName, QStringLiteral("productItemSeller"),
                                   QStringLiteral("font-size: 14px; color: #6F6F6F;"), this));
        right->addLayout(sellerRow);
    }
    row->addLayout(right);
}

void ProductItem::openMarkingCodes() {
    const QString name = item_.product ? item_.product->name.value_or(QString()) : QString();
    auto* dialog = new MarkingCodesDialog(name, codes_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ProductItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF9, 0xF9, 0xF9));
    p.drawRoundedRect(rect(), 16, 16);
}

void ProductItem::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

}  // namespace tovix
