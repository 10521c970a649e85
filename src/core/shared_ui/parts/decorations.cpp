/*
 * Paints and lays out small decorative parts: dashed lines and borders, dots, a tag shape,
 * settings rows, a badge and a payment tile. The shapes are drawn by plain painter structs or
 * static paint functions, which the widgets call from their paint events, so that other painting
 * code can produce the same look. Setters that change a look store it and request a repaint. The
 * settings row and payment tile draw nothing themselves; they arrange labels and widgets in
 * layouts.
 */
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/elided_label.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tovix {

// For a width of 30 with dash 8 and gap 6 the starts are 0, 14 and 28; the last dash then reaches
// 36, past the width.
QList<double> DashedLinePainter::dashStarts(double width) const {
    QList<double> starts;
    const double step = dashLength + gap;
    if (step <= 0) return starts;  // no progress along the line
    for (double x = 0; x < width; x += step) starts.append(x);
    return starts;
}

void DashedLinePainter::paint(QPainter& painter, const QSizeF& size) const {
    QPen pen(color, 2);
    // A square cap would lengthen each dash by half the pen width at both ends, turning a gap of 6
    // into 4.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (double x : dashStarts(size.width())) painter.drawLine(QPointF(x, 0), QPointF(x + dashLength, 0));
}

QPainterPath IconTagPainter::path(const QSizeF& size) const {
    const double w = size.width();
    const double h = size.height();
    // Points are fractions of the box, with x and y scaled separately, so a box that is not square
    // stretches the tag.
    auto at = [&](double fx, double fy) { return QPointF(fx * w, fy * h); };
    QPainterPath outline;
    outline.moveTo(at(0, 0.45613));
    outline.cubicTo(at(0, 0.4795677), at(0.009014462, 0.5012015), at(0.02524038, 0.5174277));
    outline.lineTo(at(0.4056492, 0.8978385));
    outline.cubicTo(at(0.4399038, 0.9320923), at(0.4957931, 0.9320923), at(0.5282454, 0.8978385));
    outline.lineTo(at(0.8960308, 0.5300477));
    outline.cubicTo(at(0.9302923, 0.4975962), at(0.9302923, 0.4417069), at(0.8960308, 0.4074523));
    outline.lineTo(at(0.5156246, 0.02704323));
    outline.cubicTo(at(0.4993992, 0.01081731), at(0.4777646, 0), at(0.4543269, 0));
    outline.lineTo(at(0.08653846, 0));
    outline.cubicTo(at(0.03786062, 0), at(0, 0.03966346), at(0, 0.08653846));
    outline.lineTo(at(0, 0.45613));
    outline.closeSubpath();
    // The hole runs the other way round, so the non-zero fill leaves it empty.
    outline.moveTo(at(0.2019231, 0.1153846));
    // Four curves make the hole, from its top through right, bottom and left. Its radius is about
    // 0.087 of the side: in a 16-pixel box, about 1.4 pixels around a centre near (3.2, 3.2).
    outline.cubicTo(at(0.2487985, 0.1153846), at(0.2884615, 0.1550477), at(0.2884615, 0.2019231));
    outline.cubicTo(at(0.2884615, 0.2506008), at(0.2487985, 0.2884615), at(0.2019231, 0.2884615));
    outline.cubicTo(at(0.1532454, 0.2884615), at(0.1153846, 0.2506008), at(0.1153846, 0.2019231));
    outline.cubicTo(at(0.1153846, 0.1550477), at(0.1532454, 0.1153846), at(0.2019231, 0.1153846));
    outline.closeSubpath();
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

void IconTagPainter::paint(QPainter& painter, const QSizeF& size) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path(size));
}

DashedBorder::DashedBorder(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // Children are painted over their parent, so the margin keeps the child off the border's
    // stroke.
    layout->setContentsMargins(2, 2, 2, 2);
    if (child) layout->addWidget(child);
}

void DashedBorder::setLook(QColor color, double dash, double gap) {
    color_ = color;
    dash_ = dash;
    gap_ = gap;
    update();
}

void DashedBorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, 1);
    // Qt counts dash patterns in pen widths. With a pen 1 wide the numbers equal pixels; another
    // pen width would scale the dashes too.
    pen.setDashPattern({dash_, gap_});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the half-pixel inset keeps the 1-wide border wholly
    // inside the widget instead of losing its outer half.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

DottedLine::DottedLine(int width, QWidget* parent) : QWidget(parent) {
    setFixedHeight(2);
    // A negative width means the line stretches with its layout; zero is taken literally as a
    // fixed width.
    if (width >= 0) {
        setFixedWidth(width);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

// One shared instance serves all lines. Its grey is darker than the struct's default colour.
const DashedLinePainter& DottedLine::look() {
    static const DashedLinePainter line{8, 6, QColor(0xCF, 0xCF, 0xCF)};
    return line;
}

void DottedLine::paint(QPainter& p, const QPointF& topLeft, double width) {
    // The painter may belong to a caller drawing a whole row, so the pen, shift and clip set here
    // are undone at the end.
    p.save();
    // The 2-wide stroke centred on the top edge would lose its upper half.
    p.translate(topLeft + QPointF(0, 1));
    // Cuts the last dash at the line's end: at width 30 the dash from 28 stops at 30, not 36.
    // Intersecting keeps any clip the caller had already set.
    p.setClipRect(QRectF(0, -1, width, 2), Qt::IntersectClip);
    look().paint(p, QSizeF(width, 2));
    p.restore();
}

void DottedLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QPointF(0, 0), width());
}

Circle::Circle(QColor color, int diameter, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
    setFixedSize(diameter, diameter);
}

void Circle::setColor(QColor color) {
    color_ = std::move(color);
    update();
}

// Saves and restores the painter's state, so a caller's pen, brush and render hints survive the
// dot.
void Circle::paint(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(box);
    p.restore();
}

void Circle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), color_);
}

TagIcon::TagIcon(QColor color, int side, QWidget* parent) : QWidget(parent), painter_{std::move(color)} {
    setFixedSize(side, side);
}

void TagIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painter_.paint(p, QSizeF(size()));
}

SettingsSectionRow::SettingsSectionRow(const QString& title, QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("settingsSectionTitle"));
    title_->setStyleSheet(QStringLiteral("font-size: 24px; color: #333333;"));
    title_->setFixedWidth(196);
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(title_, 0, Qt::AlignTop);
    // Without content the row is just its title. Given content is forced to the fixed column
    // width, and the layout makes it a child of this row.
    if (content) {
        content->setFixedWidth(672);
        row->addWidget(content, 0, Qt::AlignTop);
    }
    // Takes up the spare width, so both columns stay at the left in a wide page.
    row->addStretch();
}

SettingsDivider::SettingsDivider(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("settingsDivider"));
    setFixedHeight(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("#settingsDivider { background: #EAEAEA; border: none; }"));
}

TovixPayBadge::TovixPayBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tovixPayBadge"));
    setFixedSize(24, 24);
}

void TovixPayBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xCF, 0xCF, 0xCF), 0.4));
    p.setBrush(Qt::white);
    // The inset is half the 0.4-wide pen, which keeps the outline inside the tile.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.2, 0.2, -0.2, -0.2), 8, 8);
    const AppIcon logo(AppIcons::tovixLogoFull().file(), 18);
    const QSizeF s = logo.size();
    // Centres the logo: if it measured 18 by 6, it would start at x = 3 and y = 9 in the 24-pixel
    // tile.
    const QRectF box((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    p.drawPixmap(box.toRect(), logo.pixmap(s, devicePixelRatioF()));
}

PaymentDetails::PaymentDetails(const QString& title, const QString& value, QWidget* parent)
    : PaymentDetails(title, value, QColor(0x49, 0x93, 0xDD), AppIcons::cash(), nullptr, parent) {}

PaymentDetails::PaymentDetails(const QString& title, const QString& value, QColor valueColor, const AppIcon& icon,
                               QWidget* tooltip, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("paymentDetails"));
    setFixedWidth(208);
    // The rules find the labels by object name, so the names set below must match these selectors.
    // The colour is written as #rrggbb, which drops any alpha.
    setStyleSheet(QStringLiteral("#paymentDetails { background: #F5F5F5; border-radius: 16px; }"
                                 "#paymentDetailsTitle { color: #6F6F6F; font-size: 14px; background: transparent; }"
                                 "#paymentDetailsValue { font-size: 16px; font-weight: 600; background: transparent; color: %1; }")
                      .arg(valueColor.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // The title at its own width, cut where the room ends; the tooltip part 6 after it.
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    title_ = new ElidedLabel(title, this);
    title_->setObjectName(QStringLiteral("paymentDetailsTitle"));
    head->addWidget(title_);
    if (tooltip) head->addWidget(tooltip);
    // Takes the room left after the title and tooltip, so the tooltip stays beside a short title
    // rather than drifting to the right.
    head->addStretch(1);
    column->addLayout(head);
    value_ = new QLabel(value, this);
    value_->setObjectName(QStringLiteral("paymentDetailsValue"));
    column->addWidget(value_);
    // The stretch gives the text column all spare width, which pushes the icon to the tile's far
    // end.
    row->addLayout(column, 1);
    auto* iconLabel = new QLabel(this);
    const QSizeF s = icon.sizeIn(QSizeF(24, 24));
    iconLabel->setPixmap(icon.pixmap(s, devicePixelRatioF()));
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
}

}  // namespace tovix
