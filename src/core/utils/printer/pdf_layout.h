#pragma once

// A small block layout for one-page roll documents: blocks are measured against the column
// width first, the page is then made exactly as high as the content, and the blocks are painted
// on a QPdfWriter. Sizes are PDF points throughout.

#include "core/utils/printer/receipt_page_format.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QPaintDevice;

namespace tovix::pdf {

// Where blocks measure and paint: the PDF writer and, while painting, its painter. The painter
// works in device units; `k` converts points to them.
struct Canvas {
    QPaintDevice* device = nullptr;
    QPainter* painter = nullptr;
    double k = 1;
};

class Block {
public:
    virtual ~Block() = default;
    // Height at the given width.
    virtual double measure(const Canvas& canvas, double width) = 0;
    virtual void paint(const Canvas& canvas, double x, double y, double width) = 0;
    // The width the block needs when it is not stretched (rows of links, centred parts); none
    // means it takes the whole width.
    virtual std::optional<double> naturalWidth(const Canvas&) { return std::nullopt; }
};
using BlockPtr = std::shared_ptr<Block>;

struct Span {
    QString text;
    QFont font;
    bool strikeOut = false;
};

BlockPtr gap(double height);
// A solid black line `thickness` thick centred in `height`.
BlockPtr rule(double thickness, double height);
// Spans side by side, wrapping at the width; `align` places the lines.
BlockPtr text(QList<Span> spans, Qt::Alignment align = Qt::AlignLeft);
// One line that is cut at the width instead of wrapping.
BlockPtr clippedLine(Span span);
// The label at the left, the amount at the right and, with `dashedLeader`, a dashed line
// (3 pt dash, 3 pt gap, 1 pt thick) between them with 5 pt on each side.
BlockPtr labelAmount(QList<Span> label, QList<Span> amount, bool dashedLeader);
BlockPtr column(QList<BlockPtr> children);
// Children at their natural widths, left to right, wrapping; `spacing` between them.
BlockPtr wrapRow(QList<BlockPtr> children, double spacing);
// Children at their natural widths in one line; a child without one is laid out at 0 width.
BlockPtr row(QList<BlockPtr> children);
// A fixed box of the given size.
BlockPtr sizedBox(double width, double height, BlockPtr child = nullptr);
// An SVG picture drawn in black, centred in a box.
BlockPtr svg(QByteArray svgText, double boxSize, double pictureSize);
// The content centred on its row.
BlockPtr centred(BlockPtr child);
// HTML laid out with `face` for every text (family, weight and style of the HTML ignored,
// sizes kept); nothing outside the text itself is loaded.
BlockPtr html(const QString& html, const QFont& face);

// The receipt logo: a box as wide as the column and `boxHeight` (in template units, 288 of
// which span the width) high. With a placement the image sits at its position, size and
// rotation inside the clipped box; without one it is centred and fitted.
struct LogoPlacement {
    double x = 0, y = 0, width = 0, height = 0, rotation = 0;
};
BlockPtr logo(QImage image, double boxHeight, std::optional<LogoPlacement> placement);

// Code 128 of `data` without the human-readable line: 80 % of the width (180 pt when the
// width is not usable), as high as the width / 3.6, centred.
BlockPtr code128(const QString& data);
// A QR code, `size` square, centred.
BlockPtr qrCode(const QString& data, double size);

// Lays out `content` on one page of the format's width, as high as the content plus the top
// and bottom margins (rounded up to whole points, as PDF pages are), and writes the PDF. Throws
// when the layout cannot be built.
GeneratedPdfFile renderPage(const ReceiptPageFormat& format, const BlockPtr& content, const QString& title);

}  // namespace tovix::pdf
