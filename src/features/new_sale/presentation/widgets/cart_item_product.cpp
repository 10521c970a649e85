#include "features/new_sale/presentation/widgets/cart_item_product.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/elided_label.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace tovix::new_sale {

using sale::SaleOrderItemEntity;

QString quantityText(const Number& value) {
    if (value.isInteger()) return QString::number(value.intValue());
    const double d = value.toDouble();
    if (!std::isfinite(d)) return QStringLiteral("0");
    // A whole quantity read back as a real (a parked or restored sale) reads as the count it is.
    if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    if (text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E'))) text = QString::number(d, 'f', 6);
    return text;
}

double textToNumber(const QString& text) { return spacedTextToNumber(text); }

namespace {

// Keeps a leading run of digits with at most one point; with `allowPoint` false no point.
class QuantityValidator : public QValidator {
public:
    QuantityValidator(bool allowPoint, QObject* parent) : QValidator(parent), allowPoint_(allowPoint) {}
    State validate(QString& input, int&) const override {
        static const QRegularExpression withPoint(QStringLiteral("^\\d*\\.?\\d*$"));
        static const QRegularExpression digits(QStringLiteral("^\\d*$"));
        return (allowPoint_ ? withPoint : digits).match(input).hasMatch() ? Acceptable : Invalid;
    }

private:
    bool allowPoint_;
};

QString plain(const std::optional<QString>& s) { return s.value_or(QString()); }

}  // namespace

// --- NumberCounterInputField ---

NumberCounterInputField::NumberCounterInputField(Params params, QWidget* parent) : QFrame(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("cart_quantity_box"));
    setStyleSheet(QStringLiteral("#cart_quantity_box{background:white;border:1px solid #CFCFCF;border-radius:16px;}"
                                 "QLineEdit{border:none;background:transparent;font-size:16px;padding:14px 4px;}"
                                 "QToolButton{border:none;background:transparent;font-size:9px;color:#6F6F6F;padding:0;}"));
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(2);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("cart_quantity_input"));
    input_->setFrame(false);
    input_->setValidator(new QuantityValidator(params_.precision.contains(QLatin1Char('.')), input_));
    input_->installEventFilter(this);
    row->addWidget(input_, 1);
    unit_ = new QLabel(this);
    unit_->setStyleSheet(QStringLiteral("color:#6F6F6F;font-size:14px;"));
    row->addWidget(unit_);
    pencil_ = new QLabel(this);
    pencil_->setPixmap(AppIcons::pen(QColor(0x1F, 0x78, 0xFF), 16).pixmap());
    row->addWidget(pencil_);
    auto* arrows = new QVBoxLayout();
    arrows->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("cart_quantity_up"));
    up_->setText(QStringLiteral("\u25B2"));
    up_->setFocusPolicy(Qt::NoFocus);
    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("cart_quantity_down"));
    down_->setText(QStringLiteral("\u25BC"));
    down_->setFocusPolicy(Qt::NoFocus);
    arrows->addWidget(up_);
    arrows->addWidget(down_);
    row->addLayout(arrows);

    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, [this] { convert(input_->text()); });
    connect(input_, &QLineEdit::textEdited, this, &NumberCounterInputField::onTextEdited);
    connect(up_, &QToolButton::clicked, this, &NumberCounterInputField::stepUp);
    connect(down_, &QToolButton::clicked, this, &NumberCounterInputField::stepDown);
    keys_ = connect(&SaleScreenFocus::instance(), &SaleScreenFocus::keyPressed, this, [this](int key, const QString&) { onKey(key); });

    setShownText(quantityText(params_.value));
    applySuffix();
}

NumberCounterInputField::~NumberCounterInputField() {
    detachChildren(this);
    input_->removeEventFilter(this);
    pause_.stop();
    disconnect(keys_);
}

QString NumberCounterInputField::text() const { return input_->text(); }

void NumberCounterInputField::setParams(Params params) {
    const bool pointChanged = params.precision.contains(QLatin1Char('.')) != params_.precision.contains(QLatin1Char('.'));
    const bool suffixChanged = params.unit != params_.unit || params.markingDriven != params_.markingDriven;
    params_ = std::move(params);
    if (pointChanged) input_->setValidator(new QuantityValidator(params_.precision.contains(QLatin1Char('.')), input_));
    if (params_.value.toDouble() != textToNumber(input_->text())) setShownText(quantityText(params_.value));
    if (suffixChanged) applySuffix();
}

void NumberCounterInputField::applySuffix() {
    unit_->setText(params_.unit);
    unit_->setVisible(!params_.unit.isEmpty());
    input_->setReadOnly(params_.markingDriven);
    pencil_->setVisible(params_.markingDriven);
    up_->setVisible(!params_.markingDriven);
    down_->setVisible(!params_.markingDriven);
    resizeToText();
}

void NumberCounterInputField::setShownText(const QString& text) {
    if (input_->text() != text) input_->setText(text);
    resizeToText();
}

void NumberCounterInputField::resizeToText() {
    const int chars = int(input_->text().size());
    int width = chars * 12 + 72;
    if (!params_.unit.isEmpty()) width += QFontMetrics(unit_->font()).horizontalAdvance(params_.unit);
    setFixedWidth(width);
}

void NumberCounterInputField::onTextEdited(const QString& text) {
    if (text.isEmpty()) {
        pause_.stop();
        resizeToText();
        return;
    }
    if (params_.isOrderPostpone) {
        Q_EMIT editRefused();
        return;
    }
    const int point = int(text.lastIndexOf(QLatin1Char('.')));
    if (point >= 0 && int(text.size()) - point - 1 + 1 > int(params_.precision.size())) {
        input_->setText(text.left(text.size() - 1));
        resizeToText();
        return;
    }
    resizeToText();
    pause_.start();
}

void NumberCounterInputField::convert(const QString& text) {
    const double n = textToNumber(text);
    if (!text.isEmpty() && n != 0) {
        if (text.endsWith(QLatin1Char('.'))) return;
        Q_EMIT changed(n);
        return;
    }
    if (params_.allowNegativeBalance || params_.available >= 1) {
        Q_EMIT changed(1);
    } else {
        Q_EMIT changed(params_.available);
    }
}

void NumberCounterInputField::stepUp() {
    if (params_.isOrderPostpone) {
        Q_EMIT editRefused();
        return;
    }
    const double c = textToNumber(input_->text());
    if (!params_.allowNegativeBalance && !(params_.available > c && params_.available > 1)) return;
    setShownText(quantityText(Number(c + 1 == std::floor(c + 1) && input_->text().indexOf(QLatin1Char('.')) < 0 ? Number(qint64(c + 1))
                                                                                                                : Number(c + 1))));
    pause_.start();
}

void NumberCounterInputField::stepDown() {
    if (params_.isOrderPostpone) {
        Q_EMIT editRefused();
        return;
    }
    const double c = textToNumber(input_->text());
    if (!(c > 1)) return;
    setShownText(quantityText(c - 1 == std::floor(c - 1) && input_->text().indexOf(QLatin1Char('.')) < 0 ? Number(qint64(c - 1))
                                                                                                         : Number(c - 1)));
    pause_.start();
}

void NumberCounterInputField::onKey(int key) {
    if (!params_.selected || !SaleScreenFocus::instance().hotkeysEnabled()) return;
    if (key == Qt::Key_Left) stepDown();
    else if (key == Qt::Key_Right) stepUp();
}

bool NumberCounterInputField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The edit ends here: what was typed counts now, not after the pause, and the
                // page has its keys back for the very next key (L pays, F1 takes cash).
                const bool typed = pause_.isActive();
                pause_.stop();
                SaleScreenFocus::instance().takeKeysFrom(input_);
                if (typed) convert(input_->text());
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut && input_->text().isEmpty()) {
            pause_.stop();
            convert(QString());
        } else if (event->type() == QEvent::MouseButtonPress) {
            Q_EMIT tapped();
        }
    }
    return QFrame::eventFilter(watched, event);
}

// --- CartItemProduct ---

namespace {

QString lineDiscountText(double percent) { return formatNumber(percent) + QStringLiteral("%"); }

// The delete button of a line: transparent, red with a white icon under the pointer.
WidgetButton* lineDeleteButton(QWidget* parent) {
    auto* icon = new QLabel();
    icon->setPixmap(AppIcons::trash(QColor(0xEB, 0x57, 0x57), 24).pixmap());
    icon->setAlignment(Qt::AlignCenter);
    auto* button = new WidgetButton(icon, parent);
    button->setObjectName(QStringLiteral("cart_item_delete"));
    button->setFill(Qt::transparent);
    button->setHoverColor(QColor(0xEB, 0x57, 0x57));
    button->setRadius(12);
    button->setPadding(12);
    button->setFixedSize(48, 48);
    QObject::connect(button, &WidgetButton::hoverChanged, icon, [icon](bool hovered) {
        icon->setPixmap(AppIcons::trash(hovered ? QColor(Qt::white) : QColor(0xEB, 0x57, 0x57), 24).pixmap());
    });
    return button;
}

}  // namespace

CartItemProduct::CartItemProduct(View view, std::function<void(QWidget*)> refuseParked, QWidget* parent)
    : QFrame(parent), view_(std::move(view)), refuseParked_(std::move(refuseParked)) {
    setObjectName(QStringLiteral("cart_item"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(0);

    field_ = new NumberCounterInputField(fieldParams(), this);
    row->addWidget(field_, 0, Qt::AlignVCenter);
    row->addSpacing(24);
    picture_ = new CustomCachedNetworkImage(view_.item.product ? view_.item.product->image.value_or(QString()) : QString(), 48, 48, 24, this);
    picture_->setObjectName(QStringLiteral("cart_item_picture"));
    picture_->setRadius(16);
    row->addWidget(picture_, 0, Qt::AlignVCenter);
    row->addSpacing(16);

    auto* names = new QVBoxLayout();
    names->setSpacing(4);
    // Two lines at most, the whole name on hover: a long name never hides the price or the
    // remove button.
    name_ = new ClampedLabel(2, this);
    name_->setStyleSheet(QStringLiteral("font-size:16px;font-weight:500;color:#161616;"));
    codes_ = new QLabel(this);
    codes_->setWordWrap(true);
    codes_->setStyleSheet(QStringLiteral("font-size:14px;color:#9E9E9E;"));
    names->addWidget(name_);
    names->addWidget(codes_);
    row->addLayout(names, 1);
    row->addSpacing(12);

    auto* prices = new QVBoxLayout();
    prices->setSpacing(4);
    auto* priceRow = new QHBoxLayout();
    priceRow->setSpacing(8);
    priceRow->addStretch(1);
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("cart_item_discount_badge"));
    badge_->setStyleSheet(QStringLiteral("background:#EB5757;color:white;border-radius:11px;padding:2px 8px;font-size:13px;"));
    priceRow->addWidget(badge_, 0, Qt::AlignVCenter);
    priceLabel_ = new QLabel();
    priceLabel_->setTextFormat(Qt::RichText);
    priceLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* price = new WidgetButton(priceLabel_, this);
    price->setObjectName(QStringLiteral("cart_item_price_edit"));
    price->setFill(Qt::transparent);
    price->setPadding(4);
    price_ = price;
    priceRow->addWidget(price_);
    penIcon_ = new QLabel(this);
    penIcon_->setObjectName(QStringLiteral("cart_item_price_pen"));
    penIcon_->setFixedSize(14, 14);
    penIcon_->hide();
    priceRow->addWidget(penIcon_, 0, Qt::AlignVCenter);
    prices->addLayout(priceRow);
    sellerRow_ = new QWidget(this);
    auto* sellerLayout = new QHBoxLayout(sellerRow_);
    sellerLayout->setContentsMargins(0, 0, 0, 0);
    sellerLayout->setSpacing(0);
    sellerLayout->addStretch(1);
    sellerDot_ = new Circle(QColor(0x1F, 0x78, 0xFF), 8, sellerRow_);
    sellerName_ = new QLabel(sellerRow_);
    sellerName_->setStyleSheet(QStringLiteral("font-size:13px;color:#6F6F6F;"));
    sellerLayout->addWidget(sellerDot_, 0, Qt::AlignVCenter);
    sellerLayout->addWidget(sellerName_);
    prices->addWidget(sellerRow_);
    row->addLayout(prices);
    row->addSpacing(12);
    delete_ = lineDeleteButton(this);
    row->addWidget(delete_, 0, Qt::AlignVCenter);

    connect(field_, &NumberCounterInputField::changed, this, [this](double v) {
        if (view_.readOnly) return;
        if (view_.isOrderPostpone) {
            if (refuseParked_) refuseParked_(this);
            return;
        }
        Q_EMIT quantityChanged(v);
    });
    connect(field_, &NumberCounterInputField::editRefused, this, [this] {
        if (refuseParked_) refuseParked_(this);
    });
    connect(field_, &NumberCounterInputField::tapped, this, [this] {
        if (view_.isOrderPostpone) {
            if (refuseParked_) refuseParked_(this);
            SaleScreenFocus::instance().takeKeysFrom(field_->input());
            return;
        }
        if (view_.markingEditable && !view_.readOnly) Q_EMIT markingTapped();
    });
    connect(price, &QAbstractButton::clicked, this, [this] {
        if (view_.priceEditable) Q_EMIT priceTapped();
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (!view_.readOnly) Q_EMIT deleteRequested();
    });
    keys_ = connect(&SaleScreenFocus::instance(), &SaleScreenFocus::keyPressed, this, [this](int key, const QString&) { onKey(key); });
    redraw(nullptr);
}

CartItemProduct::~CartItemProduct() {
    detachChildren(this);
    disconnect(keys_);
}

bool CartItemProduct::isMarkingDriven() const {
    const auto& item = view_.item;
    const bool hasCodes = item.markingCodes && !item.markingCodes->isEmpty();
    const bool marked = item.product && item.product->isMarked.value_or(false);
    return hasCodes || (view_.eposEnabled && marked);
}

double CartItemProduct::discountPercentOf(const SaleOrderItemEntity& line) {
    const double rounded = roundUp(line.discountPercent ? std::optional<double>(line.discountPercent->toDouble()) : 0.0, 2);
    return textToNumber(formatNumber(rounded));
}

NumberCounterInputField::Params CartItemProduct::fieldParams() const {
    NumberCounterInputField::Params p;
    const auto& unit = view_.item.product ? view_.item.product->measurementUnit : std::nullopt;
    p.precision = unit ? unit->precision.value_or(QString()) : QString();
    p.unit = unit ? unit->shortName.value_or(QString()) : QString();
    p.value = view_.quantity;
    p.available = view_.item.availableMeasurementValue.value_or(0).toDouble();
    p.selected = view_.selected && !view_.readOnly;
    p.isOrderPostpone = view_.isOrderPostpone;
    p.markingDriven = isMarkingDriven();
    p.allowNegativeBalance = view_.allowNegativeBalance;
    return p;
}

QString CartItemProduct::priceText() const { return priceLabel_->text(); }

void CartItemProduct::setView(View view) {
    if (view == view_) return;
    const View previous = std::exchange(view_, std::move(view));
    redraw(&previous);
}

void CartItemProduct::redraw(const View* previous) {
    const auto& item = view_.item;
    // A line without its cart yet must not show up as a window of its own.
    if (parentWidget()) setVisible(view_.visible);
    field_->setParams(fieldParams());
    if (previous && previous->selected != view_.selected) update();
    if (previous && previous->item == item && previous->currency == view_.currency && previous->priceEditable == view_.priceEditable &&
        previous->sellerColor == view_.sellerColor && previous->quantity == view_.quantity)
        return;

    const auto product = item.product.value_or(sale::SaleProductEntity{});
    picture_->setPath(product.image.value_or(QString()));
    name_->setText(plain(product.name));
    codes_->setText(plain(product.sku) + QStringLiteral(" / ") + plain(product.barcode));
    codes_->setMaximumHeight(QFontMetrics(codes_->font()).lineSpacing() * 3 + 2);

    // A unit that takes nothing off (a returned line of an undiscounted sale carries its order's
    // unit at 0 %, or a unit price at the list price) is no discount: no badge, no struck price.
    bool hasLineDiscount = item.discountUnit && !item.discountUnit->isEmpty() &&
                           item.discountUnit->compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0;
    if (hasLineDiscount && sale::isPercentUnit(item.discountUnit)) hasLineDiscount = discountPercentOf(item) > 0;
    else if (hasLineDiscount && sale::isAmountUnit(item.discountUnit))
        hasLineDiscount = item.discountPercent.value_or(0).toDouble() < item.price.value_or(0).toDouble();
    badge_->setVisible(hasLineDiscount);
    if (hasLineDiscount) badge_->setText(lineDiscountText(discountPercentOf(item)));

    const double quantity = view_.quantity.toDouble() == 0 && !item.measurementValue ? 1 : view_.quantity.toDouble();
    const double unitPrice = quantity != 0 ? item.totalPrice.value_or(0).toDouble() / quantity : 0;
    const bool freePrice = product.freePrice.value_or(false);
    const bool wholesale = item.usedWholesalePrice.value_or(false);
    QString main = QStringLiteral("#4993DD");
    QString struck;
    if (hasLineDiscount) {
        main = QStringLiteral("#EB5757");
        struck = freePrice ? QStringLiteral("#FB923C") : wholesale ? QStringLiteral("#8B5CF6")
                                                                   : QStringLiteral("#BDBDBD");
    } else if (freePrice) {
        main = QStringLiteral("#FB923C");
    } else if (wholesale) {
        main = QStringLiteral("#8B5CF6");
    }
    QString html = QStringLiteral("<span style='color:%1;font-size:16px;font-weight:600'>%2</span>")
                       .arg(main, formatWithCurrency(unitPrice, view_.currency).toHtmlEscaped());
    if (hasLineDiscount) {
        html += QStringLiteral("<br><s style='color:%1;font-size:13px'>%2</s>")
                    .arg(struck, formatWithCurrency(item.price.value_or(0).toDouble(), view_.currency).toHtmlEscaped());
    }
    priceLabel_->setText(html);
    // An editable price carries the pen after it.
    penIcon_->setVisible(view_.priceEditable);
    if (view_.priceEditable) penIcon_->setPixmap(AppIcons::pen(QColor(main), 14).pixmap(QSizeF(14, 14), devicePixelRatioF()));
    price_->setToolTip(freePrice ? tovix::tr(QStringLiteral("NEW_SALE_PRODUCT_HAS_FREE_PRICE")) : QString());
    price_->setCursor(view_.priceEditable ? Qt::PointingHandCursor : Qt::ArrowCursor);

    const bool hasSeller = item.seller.has_value();
    sellerRow_->setVisible(hasSeller);
    if (hasSeller) {
        const QColor dot = view_.sellerColor.value_or(QColor(0x1F, 0x78, 0xFF));
        sellerDot_->setColor(dot);
        sellerName_->setText(QStringLiteral(" ") + plain(item.seller->firstName) + QStringLiteral(" ") + plain(item.seller->lastName));
    }
}

void CartItemProduct::onKey(int key) {
    if (!view_.selected || view_.readOnly || !isVisible() || !SaleScreenFocus::instance().hotkeysEnabled()) return;
    if (key == Qt::Key_S) {
        // Without the right the key says why it does nothing.
        if (view_.priceEditable) Q_EMIT priceTapped();
        else AppFlashBar::show(this, tovix::tr(QStringLiteral("GROCERY_MANUAL_DISCOUNT_NO_ACCESS")), FlashBarType::error);
    } else if (key == Qt::Key_D) {
        Q_EMIT deleteRequested();
    }
}

void CartItemProduct::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setBrush(QColor(0xF5, 0xF5, 0xF5));
    p.setPen(view_.selected ? QPen(QColor(0x1F, 0x78, 0xFF), 2) : Qt::NoPen);
    p.drawRoundedRect(box, 24, 24);
}

}  // namespace tovix::new_sale
