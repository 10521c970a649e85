/*
 * Draws label text cut to the room it is given while text() stays whole. Painting works out what
 * is cut and passes the drawn text to hoverWhenCut, which sets the tool tip. For several lines,
 * shownLines does the breaking for both heightForWidth and paintEvent, so the height asked for at
 * a width matches the lines drawn there.
 */
#include "core/shared_ui/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace tovix {

// A minimum width of 0 lets a layout squeeze the label below its text; QLabel's own minimum would
// hold the width.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::hoverWhenCut(const QString& shown) {
    const QString hover = shown == text() ? QString() : text();
    // This runs on each paint, so the tip is set only when it changes.
    if (toolTip() != hover) setToolTip(hover);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    hoverWhenCut(shown);
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

// Fewer than one line becomes one, as shownLines needs a last line to cut.
ClampedLabel::ClampedLabel(int lines, QWidget* parent) : ElidedLabel(parent), lines_(std::max(1, lines)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QStringList ClampedLabel::shownLines(int width) const {
    QStringList out;
    const QString all = text();
    if (all.isEmpty() || width <= 0) return out;
    QTextLayout layout(all, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int n = 0; n < lines_; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (n == lines_ - 1) {
            // The last line takes all the text that is left, not just what the layout put on it,
            // so the ellipsis shows that more follows. With two lines, a second one starting at
            // index 11 is all.mid(11), cut to the width.
            out << fontMetrics().elidedText(all.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out << all.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

QSize ClampedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins m = contentsMargins();
    return {metrics.horizontalAdvance(text()) + m.left() + m.right(), heightForWidth(QLabel::sizeHint().width())};
}

QSize ClampedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {0, fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

int ClampedLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Empty text or no width still counts as one line. Two lines at a spacing of 20 without
    // margins ask for 40.
    const int lines = std::max<int>(1, int(shownLines(width - m.left() - m.right()).size()));
    return lines * fontMetrics().lineSpacing() + m.top() + m.bottom();
}

void ClampedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QStringList lines = shownLines(area.width());
    // Cut when the last line drawn ends in the ellipsis.
    const bool cut = !lines.isEmpty() && lines.last().endsWith(QChar(0x2026)) && !text().endsWith(QChar(0x2026));
    hoverWhenCut(cut ? lines.join(QLatin1Char(' ')) : text());
    const int spacing = fontMetrics().lineSpacing();
    for (int i = 0; i < lines.size(); ++i) {
        const QRect band(area.left(), area.top() + i * spacing, area.width(), spacing);
        style()->drawItemText(&painter, band, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, palette(), isEnabled(), lines.at(i),
                              foregroundRole());
    }
}

}  // namespace tovix
