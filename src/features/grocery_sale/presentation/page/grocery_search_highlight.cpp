/*
 * Wraps text into a limited number of lines and paints it with the query's matches in a second
 * colour. Counting and drawing share one wrapping routine, so a height computed from
 * highlightedLineCount() agrees with what highlightSearchText() paints, provided font, width and
 * device are the same. Matches are found in the whole text and then cut to each line, which keeps
 * a match visible when it wraps.
 */
#include "features/grocery_sale/presentation/page/grocery_search_highlight.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QTextLayout>

namespace tovix::grocery {

namespace {

// One wrapped line: its offset in the full text and the characters to draw, which for a cut line
// end in an ellipsis.
struct HighlightLine {
    qsizetype start = 0;
    QString text;
};

// Measured on the device drawn on: a scaled page paints on one whose metrics differ.
QList<HighlightLine> highlightLines(const QFont& font, const QString& text, int width, int maxLines, QPaintDevice* device) {
    QList<HighlightLine> out;
    if (text.isEmpty() || maxLines <= 0) return out;
    QTextLayout wrap(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    wrap.setTextOption(option);
    wrap.beginLayout();
    for (QTextLine line = wrap.createLine(); line.isValid(); line = wrap.createLine()) {
        line.setLineWidth(std::max(1, width));
        // Reached when one line too many was created: with maxLines 2, the third line makes the
        // second be cut again from its own start to the end of the text.
        if (out.size() == maxLines) {
            // More than fits: the last line takes the rest and is cut.
            auto& last = out.last();
            last.text = QFontMetrics(font, device).elidedText(text.mid(last.start), Qt::ElideRight, width);
            break;
        }
        out.push_back({line.textStart(), text.mid(line.textStart(), line.textLength())});
    }
    wrap.endLayout();
    return out;
}

}  // namespace

QList<std::pair<qsizetype, qsizetype>> searchMatches(const QString& text, const QString& query) {
    QList<std::pair<qsizetype, qsizetype>> out;
    if (query.isEmpty()) return out;
    // The search resumes after the whole match, so "aa" in "aaa" gives only the match at 0.
    for (qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive); at >= 0; at = text.indexOf(query, at + query.size(), Qt::CaseInsensitive)) {
        out.push_back({at, query.size()});
    }
    return out;
}

int highlightedLineCount(const QFont& font, const QString& text, int width, int maxLines, QPaintDevice* device) {
    return int(highlightLines(font, text, width, maxLines, device).size());
}

void highlightSearchText(QPainter& p, const QRect& rect, const QString& text, const QString& query, const QColor& normal,
                         const QColor& highlight, int maxLines) {
    const QFont font = p.font();
    const auto matches = searchMatches(text, query);
    const int spacing = QFontMetrics(font, p.device()).lineSpacing();
    qreal y = rect.top();
    for (const auto& line : highlightLines(font, text, rect.width(), maxLines, p.device())) {
        // Each line in its own layout, its part of every match in the highlight colour.
        QList<QTextLayout::FormatRange> formats;
        QTextLayout::FormatRange all;
        all.start = 0;
        all.length = int(line.text.size());
        all.format.setForeground(normal);
        formats << all;
        for (const auto& [start, length] : matches) {
            // Match offsets count from the start of the text, formats from the start of the line.
            // For a line starting at 10, a match at 8 of length 4 gives 0 to 2: its last two
            // characters, at the head of this line.
            const qsizetype from = std::max(start, line.start) - line.start;
            const qsizetype to = std::min(start + length, line.start + line.text.size()) - line.start;
            if (to <= from) continue;
            QTextLayout::FormatRange hit;
            hit.start = int(from);
            hit.length = int(to - from);
            hit.format.setForeground(highlight);
            formats << hit;
        }
        QTextLayout layout(line.text, font, p.device());
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine drawn = layout.createLine();
        // The text is already wrapped, so the doubled width keeps this layout from breaking it
        // again; the clip below holds the real width.
        if (drawn.isValid()) drawn.setLineWidth(std::max(1, rect.width()) * 2);
        layout.endLayout();
        p.save();
        // Kept within the width; a line is never cut at its foot.
        p.setClipRect(QRectF(rect.left(), y, rect.width(), spacing + 2), Qt::IntersectClip);
        layout.draw(&p, QPointF(rect.left(), y));
        p.restore();
        y += spacing;
    }
}

}  // namespace tovix::grocery
