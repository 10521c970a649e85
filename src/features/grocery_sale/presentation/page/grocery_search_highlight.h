#pragma once

// The quick sale's search highlight: the typed text marked wherever it occurs in a card's
// texts, whatever its case (customer cards, product and category tiles).

#include <QList>
#include <QString>

#include <utility>

class QColor;
class QFont;
class QPaintDevice;
class QPainter;
class QRect;

namespace tovix::grocery {

// Every case-insensitive occurrence of `query` in `text`, as start and length, left to right and
// not overlapping; none for an empty query.
QList<std::pair<qsizetype, qsizetype>> searchMatches(const QString& text, const QString& query);

// The lines `text` takes when wrapped in `width` with `font` on `device` (the screen when null),
// at most `maxLines`.
int highlightedLineCount(const QFont& font, const QString& text, int width, int maxLines, QPaintDevice* device = nullptr);

// Draws `text` from the top left of `rect` with the painter's font, wrapped on at most
// `maxLines` lines (the last cut with an ellipsis): the matches of `query` in `highlight`, the
// rest in `normal`.
void highlightSearchText(QPainter& painter, const QRect& rect, const QString& text, const QString& query, const QColor& normal,
                         const QColor& highlight, int maxLines);

}  // namespace tovix::grocery
