#include "core/shared_ui/keyboard/keyboard_key.h"

#include <QPainter>
#include <QPainterPath>

namespace tovix {

QColor darkenColor(const QColor& color, double amount) {
    QColor hsl = color.toHsl();
    const double l = std::clamp(hsl.lightnessF() - amount, 0.0, 1.0);
    hsl.setHslF(hsl.hslHueF(), hsl.hslSaturationF(), l, hsl.alphaF());
    return hsl.toRgb();
}

KeyboardKey::KeyboardKey(QString label, QColor background, QColor foreground, QWidget* parent)
    : QAbstractButton(parent), background_(std::move(background)), foreground_(std::move(foreground)) {
    setText(std::move(label));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // typing on the keyboard must not take the field's focus
}

void KeyboardKey::setColors(QColor background, QColor foreground) {
    background_ = std::move(background);
    foreground_ = std::move(foreground);
    update();
}

namespace {
void drawSymbol(QPainter& p, KeySymbol symbol, const QRectF& box, const QColor& color) {
    QPen pen(color, std::max(1.5, box.width() / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double w = box.width(), h = box.height(), x = box.x(), y = box.y();
    switch (symbol) {
    case KeySymbol::shift: {
        QPainterPath path;
        path.moveTo(x + w * 0.5, y + h * 0.12);
        path.lineTo(x + w * 0.9, y + h * 0.52);
        path.lineTo(x + w * 0.68, y + h * 0.52);
        path.lineTo(x + w * 0.68, y + h * 0.88);
        path.lineTo(x + w * 0.32, y + h * 0.88);
        path.lineTo(x + w * 0.32, y + h * 0.52);
        path.lineTo(x + w * 0.1, y + h * 0.52);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case KeySymbol::backspace: {
        QPainterPath path;
        path.moveTo(x + w * 0.3, y + h * 0.22);
        path.lineTo(x + w * 0.92, y + h * 0.22);
        path.lineTo(x + w * 0.92, y + h * 0.78);
        path.lineTo(x + w * 0.3, y + h * 0.78);
        path.lineTo(x + w * 0.06, y + h * 0.5);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(x + w * 0.48, y + h * 0.38), QPointF(x + w * 0.72, y + h * 0.62));
        p.drawLine(QPointF(x + w * 0.72, y + h * 0.38), QPointF(x + w * 0.48, y + h * 0.62));
        break;
    }
    case KeySymbol::globe: {
        const QRectF r = box.adjusted(w * 0.1, h * 0.1, -w * 0.1, -h * 0.1);
        p.drawEllipse(r);
        p.drawEllipse(r.adjusted(r.width() * 0.28, 0, -r.width() * 0.28, 0));
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    }
    case KeySymbol::none:
        break;
    }
}
}  // namespace

void KeyboardKey::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = isDown() ? darkenColor(background_) : background_;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF r = QRectF(rect());
    p.drawRoundedRect(r, std::min<double>(radius_, r.height() / 2), std::min<double>(radius_, r.height() / 2));
    if (symbol_ != KeySymbol::none) {
        const QRectF box(r.center().x() - symbolSize_ / 2, r.center().y() - symbolSize_ / 2, symbolSize_, symbolSize_);
        drawSymbol(p, symbol_, box, foreground_);
        return;
    }
    QFont f = font();
    f.setPointSize(pointSize_);
    p.setFont(f);
    p.setPen(foreground_);
    p.drawText(r, Qt::AlignCenter, text());
}

}  // namespace tovix
