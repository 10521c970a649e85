/*
 * Paints the kit's clickable areas and lays out their content. WidgetButton keeps one child in a
 * box layout, lets the mouse pass through it and repaints from its stored fill, border and hover
 * state. The download and filter buttons build a row of icon and label and hand it over with
 * setChild(). FilterButton also owns an animation whose values turn its chevron; setOpen()
 * restarts it from wherever the chevron stands. DisabledButton and AppTextButton paint themselves
 * and share none of that state.
 */
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/motion.h"

#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_icons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace tovix {

namespace {

// An icon drawn turned by an angle around its centre.
class TurningIcon : public QWidget {
public:
    TurningIcon(AppIcon icon, int side, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setAngle(double a) {
        angle_ = a;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to the middle before the turn, so the icon spins in place; a 24 by 24
        // icon is then drawn from -12, -12.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(angle_);
        const QSizeF s = icon_.sizeIn(QSizeF(size()));
        p.drawPixmap(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()).toRect(),
                     icon_.pixmap(s, devicePixelRatioF()));
    }

private:
    AppIcon icon_;
    double angle_ = 0;
};

// The pixmap is rendered once, at the pixel ratio the new label has; TurningIcon asks for its
// pixmap at each paint instead.
QLabel* iconLabel(const AppIcon& icon, QSize box, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedSize(box);
    l->setAlignment(Qt::AlignCenter);
    const QSizeF s = icon.sizeIn(QSizeF(box));
    l->setPixmap(icon.pixmap(s, l->devicePixelRatioF()));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

}  // namespace

WidgetButton::WidgetButton(QWidget* child, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(8, 8, 8, 8);
    layout_->setSpacing(0);
    if (child) setChild(child);
}

void WidgetButton::setChild(QWidget* child) {
    if (child_) {
        layout_->removeWidget(child_);
        // Hidden at once, because deleteLater() removes the old child only when control is back in
        // the event loop.
        child_->hide();
        child_->deleteLater();
    }
    child_ = child;
    if (!child_) return;
    child_->setParent(this);
    // The attribute covers the child's own children too, so a whole row of labels inside it leaves
    // the press and the release to the button.
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout_->addWidget(child_);
    updateGeometry();
}

void WidgetButton::setFill(QColor fill) {
    fill_ = std::move(fill);
    update();
}

void WidgetButton::setRadius(int radius) {
    radius_ = radius;
    update();
}

void WidgetButton::setPadding(int left, int top, int right, int bottom) {
    layout_->setContentsMargins(left, top, right, bottom);
    updateGeometry();
}

void WidgetButton::setBorderColor(std::optional<QColor> color) {
    border_ = std::move(color);
    update();
}

void WidgetButton::setHoverColor(std::optional<QColor> color) {
    hoverColor_ = std::move(color);
    update();
}

// The floor of 16 by 16 keeps a button without a child or padding from shrinking to nothing;
// minimumSizeHint() returns the same size.
QSize WidgetButton::sizeHint() const { return layout_->sizeHint().expandedTo(QSize(16, 16)); }

void WidgetButton::enterEvent(QEnterEvent* e) {
    // The state is set before the signal goes out, so a slot that asks isHovered() gets the new
    // answer.
    hovered_ = true;
    update();
    Q_EMIT hoverChanged(true);
    QAbstractButton::enterEvent(e);
}

void WidgetButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    Q_EMIT hoverChanged(false);
    QAbstractButton::leaveEvent(e);
}

void WidgetButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = fill_;
    if (hovered_ && hoverColor_) fill = *hoverColor_;
    // Half a pixel inwards, so that the 1 pixel pen falls on whole pixels inside the widget: at a
    // width of 100 the line runs at 0.5 and 99.5 and fills the columns 0 and 99.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(border_ ? QPen(*border_, 1) : QPen(Qt::NoPen));
    p.setBrush(fill.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(fill));
    p.drawRoundedRect(r, radius_, radius_);
    // The press is a faint black laid over what is already drawn, so it shows on the plain fill,
    // the hover colour and a transparent button alike.
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 16));
        p.drawRoundedRect(r, radius_, radius_);
    }
}

DisabledButton::DisabledButton(QWidget* content, QWidget* parent) : QWidget(parent) {
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    if (content) {
        content->setParent(this);
        row->addWidget(content, 0, Qt::AlignCenter);
    }
}

void DisabledButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xCF, 0xCF, 0xCF), 1));
    p.setBrush(QColor(0xF9, 0xF9, 0xF9));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

DownloadTableButton::DownloadTableButton(QWidget* parent) : WidgetButton(nullptr, parent) {
    setObjectName(QStringLiteral("downloadTableButton"));
    setFill(Qt::transparent);
    setBorderColor(QColor(0xCF, 0xCF, 0xCF));
    // The 48 of the icon tile, the label's fixed 100 and these 12 on the right make a width hint
    // of 160, however long the translated label is.
    setPadding(0, 0, 12, 0);
    setFixedHeight(48);
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    icon_ = iconLabel(AppIcons::circleRightDown(), QSize(48, 48), content);
    row->addWidget(icon_);
    label_ = new QLabel(tovix::tr("SHARED_DOWNLOAD"), content);
    label_->setFixedWidth(100);
    label_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #333333;"));
    row->addWidget(label_);
    setChild(content);
}

FilterButton::FilterButton(QWidget* parent) : WidgetButton(nullptr, parent) {
    setObjectName(QStringLiteral("filterButton"));
    setFixedSize(192, 56);
    // Of the 192 pixels 160 remain inside the padding; two icons of 24 and two gaps of 8 leave 96
    // for the label.
    setPadding(16, 0, 16, 0);
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* chevron = new TurningIcon(AppIcons::chevronDown(AppIcons::kDarkGrey), 24, content);
    chevron_ = chevron;
    row->addWidget(chevron);
    row->addWidget(iconLabel(AppIcons::filter(), QSize(24, 24), content));
    label_ = new QLabel(tovix::tr("SHARED_FILTERS"), content);
    label_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #333333;"));
    row->addWidget(label_, 1);
    setChild(content);
    turn_ = new QVariantAnimation(this);
    turn_->setDuration(motionMs(250));
    turn_->setStartValue(0.0);
    // Start and end are equal until the first setOpen(), so chevronAngle(), which reads the end
    // value while nothing runs, answers 0.
    turn_->setEndValue(0.0);
    connect(turn_, &QVariantAnimation::valueChanged, this,
            [chevron](const QVariant& v) { chevron->setAngle(v.toDouble()); });
}

void FilterButton::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    // The angle must be read before stop(): once stopped, chevronAngle() gives the end value
    // instead of the current one. Closing halfway through opening then turns from 90 back to 0
    // without a jump.
    const double from = chevronAngle();
    turn_->stop();
    turn_->setStartValue(from);
    turn_->setEndValue(open ? 180.0 : 0.0);
    turn_->start();
}

double FilterButton::chevronAngle() const {
    return turn_->state() == QAbstractAnimation::Running ? turn_->currentValue().toDouble() : turn_->endValue().toDouble();
}

AppTextButton::AppTextButton(const QString& label, QColor color, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // The font is set on the widget, not only on the painter, because sizeHint() measures the text
    // with the widget's font metrics.
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    setFont(f);
}

QSize AppTextButton::sizeHint() const {
    return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(4, 8);
}

void AppTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace tovix
