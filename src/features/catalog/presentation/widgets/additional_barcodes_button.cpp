/*
 * Draws the "+N" mark either as a real button or straight onto another painter. The label, the
 * small form's placement and the drawing are static and take all they need as arguments, so
 * painted rows can use them without creating a widget. The widget's own paint event goes through
 * the same drawing and then adds a focus ring, which keeps the two looks alike.
 */
#include "features/catalog/presentation/widgets/additional_barcodes_button.h"

#include "core/shared_ui/styles/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tovix::catalog {

namespace {

constexpr int kSmallInset = 8;

QFont largeFont(QFont font) {
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

AdditionalBarcodesButton::AdditionalBarcodesButton(int count, Form form, QWidget* parent) : QAbstractButton(parent), count_(count), form_(form) {
    setObjectName(QStringLiteral("additionalBarcodesButton"));
    setText(textOf(count));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Only the large form is fixed; the small one follows sizeHint, which depends on the text and
    // font.
    if (form == Form::large) setFixedSize(kLargeEdge, kLargeEdge);
}

QSize AdditionalBarcodesButton::sizeHint() const {
    if (form_ == Form::large) return {kLargeEdge, kLargeEdge};
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * kSmallInset, metrics.height() + kSmallInset};
}

QString AdditionalBarcodesButton::textOf(int count) { return QStringLiteral("+%1").arg(count); }

// A text 20 wide gives a box 36 wide, 8 short of the cell's right edge. Width and height must
// match sizeHint for the painted and the real button to be the same size.
QRect AdditionalBarcodesButton::smallRectIn(const QRect& cell, int count, const QFontMetrics& metrics) {
    const int width = metrics.horizontalAdvance(textOf(count)) + 2 * kSmallInset;
    return QRect(cell.right() - width - kSmallInset, cell.center().y() - metrics.height() / 2 - kSmallInset / 2, width, metrics.height() + kSmallInset);
}

void AdditionalBarcodesButton::paint(QPainter& painter, const QRect& box, int count, Form form, const QFont& font) {
    // The painter may be shared with the rest of a row, so its pen, font and hints are put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (form == Form::large) {
        QPainterPath frame;
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
        // and inside the box.
        frame.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(frame, Qt::white);
        painter.setPen(QColor(0xEA, 0xEA, 0xEA));
        painter.drawPath(frame);
        painter.setFont(largeFont(font));
        painter.setPen(AppIcons::kBrandBlue);
    } else {
        painter.setFont(font);
        painter.setPen(AppIcons::kDarkGrey);
    }
    painter.drawText(box, Qt::AlignCenter, textOf(count));
    painter.restore();
}

void AdditionalBarcodesButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), count_, form_, font());
    if (hasFocus()) {
        // Set again because paint restored the painter to its state before the call.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppIcons::kBrandBlue, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
}

}  // namespace tovix::catalog
