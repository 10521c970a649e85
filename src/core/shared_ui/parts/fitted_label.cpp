/*
 * Shrinks a line of text to the width its layout allows: fitScale() picks the factor and
 * paintEvent() draws at it, leaving the work to QLabel when nothing has to shrink.
 */
#include "core/shared_ui/parts/fitted_label.h"

#include <QPainter>

#include <algorithm>

namespace tovix {

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

qreal FittedLabel::fitScale() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int room = contentsRect().width();
    if (textWidth <= 0 || room >= textWidth) return 1.0;
    // Text 200 wide in a room of 150 gives 0.75. The floor of 0.05 keeps the factor above zero,
    // since paintEvent() divides by it.
    return std::max<qreal>(0.05, qreal(std::max(room, 0)) / qreal(textWidth));
}

QSize FittedLabel::minimumSizeHint() const {
    return QSize(0, QLabel::minimumSizeHint().height());
}

void FittedLabel::paintEvent(QPaintEvent* event) {
    const qreal scale = fitScale();
    if (scale >= 1.0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(palette().color(foregroundRole()));
    const QRectF area = contentsRect();
    p.translate(area.topLeft());
    p.scale(scale, scale);
    // The box grows by the inverse factor: 150 / 0.75 leaves the full 200 for the text, and the
    // alignment still refers to the label's real edges.
    const QRectF scaled(0, 0, area.width() / scale, area.height() / scale);
    p.drawText(scaled, int(alignment()) | Qt::TextSingleLine, text());
}

}  // namespace tovix
