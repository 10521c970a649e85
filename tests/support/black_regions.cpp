/*
 * Cuts both pictures into square cells, marks each cell that is black on one and not dark on the
 * other, then flood-fills the marked cells to find the connected group with the most cells. Both
 * tests read raw scan lines as QRgb, which relies on the RGB32 conversion done first.
 */
#include "black_regions.h"

#include <QList>

#include <algorithm>

namespace tovix::test {

namespace {

// Every pixel of the cell pure black, give or take the last bits.
bool uniformlyBlack(const QImage& image, const QRect& cell) {
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb c = line[x];
            if (qRed(c) > 4 || qGreen(c) > 4 || qBlue(c) > 4) return false;
        }
    }
    return true;
}

bool mostlyDark(const QImage& image, const QRect& cell) {
    qint64 sum = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = cell.left(); x <= cell.right(); ++x) sum += qGray(line[x]);
    }
    // Compares the sum with the area times 48 instead of dividing: an 8 by 8 cell is dark when its
    // grey values add up to less than 3072.
    return sum < qint64(cell.width()) * cell.height() * 48;
}

}  // namespace

BlackRegion largestUnexpectedBlack(const QImage& shownIn, const QImage& drawnIn, int cell) {
    const QImage shown = shownIn.convertToFormat(QImage::Format_RGB32);
    const QImage drawn = drawnIn.convertToFormat(QImage::Format_RGB32).scaled(shown.size());
    // Integer division leaves out an incomplete cell at the right or bottom edge: 100 pixels in
    // cells of 8 give 12 columns, and the last 4 pixels are not examined.
    const int columns = shown.width() / cell;
    const int rows = shown.height() / cell;
    QList<char> suspect(qsizetype(columns) * rows, 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QRect at(c * cell, r * cell, cell, cell);
            suspect[r * columns + c] = uniformlyBlack(shown, at) && !mostlyDark(drawn, at);
        }
    }
    BlackRegion best;
    QList<int> stack;
    for (int start = 0; start < suspect.size(); ++start) {
        if (!suspect[start]) continue;
        suspect[start] = 0;
        stack = {start};
        int cells = 0;
        QRect bounds;
        while (!stack.isEmpty()) {
            const int i = stack.takeLast();
            const int r = i / columns;
            const int c = i % columns;
            ++cells;
            bounds |= QRect(c * cell, r * cell, cell, cell);
            const int around[4][2] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
            for (const auto& n : around) {
                // Columns must be checked before the index is built: with 10 columns, the left
                // neighbour of row 2, column 0 would become 19, the end of row 1.
                if (n[0] < 0 || n[0] >= rows || n[1] < 0 || n[1] >= columns) continue;
                const int j = n[0] * columns + n[1];
                if (!suspect[j]) continue;
                // Cleared when pushed, not when popped, so a cell reachable from two neighbours is
                // counted once.
                suspect[j] = 0;
                stack.append(j);
            }
        }
        if (cells * cell * cell > best.area) best = BlackRegion{bounds, cells * cell * cell};
    }
    return best;
}

}  // namespace tovix::test
