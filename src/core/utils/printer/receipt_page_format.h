#pragma once

// The thermal-roll page that receipts and the period report are laid out on, and the result of
// a layout: the PDF bytes with the page they were laid out on.

#include <QByteArray>
#include <QSizeF>

#include <limits>

namespace tovix {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// Sizes in PDF points. An unbounded height is infinity: the layout gives the page its content's
// height.
struct ReceiptPageFormat {
    double width = 0;
    double height = std::numeric_limits<double>::infinity();
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;

    QSizeF size() const { return {width, height}; }
    bool operator==(const ReceiptPageFormat&) const = default;
};

// 58 mm paper prints 48 mm, 80 mm (and 0 or less) prints 72 mm, other widths print in full;
// the width is rounded down to whole points. 5 mm above and below, nothing at the sides.
ReceiptPageFormat receiptRollFormat(int paperWidthMm);

struct GeneratedPdfFile {
    QByteArray bytes;
    ReceiptPageFormat pageFormat;  // the laid-out page: roll width and content height
};

}  // namespace tovix
