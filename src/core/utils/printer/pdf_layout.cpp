/*
 * Receipt content is built as a tree of blocks and drawn onto a single PDF page that is as tall as
 * the content. Callers combine blocks through the functions near the end and pass the root to
 * renderPage, which measures the tree, sizes the page and paints. Blocks take and return points;
 * the canvas factor k turns them into device units at the moment of layout or drawing. Some blocks
 * keep the layout of their last measure for painting, so a parent measures a child with the width
 * it will paint it at. The painter exists only after the first measure, so measuring must not use
 * it.
 */
#include "core/utils/printer/pdf_layout.h"

#include "core/utils/printer/zint_vector.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tovix::pdf {

namespace {

// Spans laid out as one paragraph with QTextLayout, in device units.
class Paragraph {
public:
    // The whole layout happens here, against the metrics of the canvas device, so a Paragraph
    // holds for one width and one device only. Line positions stay in device units and the
    // accessors divide by k.
    Paragraph(const QList<Span>& spans, const Canvas& canvas, double widthPt, Qt::Alignment align, bool wrap) {
        QString all;
        QList<QTextLayout::FormatRange> formats;
        for (const auto& s : spans) {
            QTextLayout::FormatRange range;
            range.start = int(all.size());
            // Ranges count from the start of the joined text: "Sum " and "12" give 0 to 4 and 4 to
            // 6.
            range.length = int(s.text.size());
            range.format.setFont(s.font);
            range.format.setFontStrikeOut(s.strikeOut);
            range.format.setForeground(Qt::black);
            formats.append(range);
            all += s.text;
        }
        const QFont base = spans.isEmpty() ? QFont() : spans.first().font;
        layout_ = std::make_unique<QTextLayout>(all, base, canvas.device);
        layout_->setFormats(formats);
        QTextOption option(align);
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        // Design metrics keep text widths independent of hinting, so what was measured fits what
        // is drawn.
        option.setUseDesignMetrics(true);
        layout_->setTextOption(option);
        const double lineWidth = widthPt * canvas.k;
        layout_->beginLayout();
        double y = 0;
        for (;;) {
            QTextLine line = layout_->createLine();
            if (!line.isValid()) break;
            // A label squeezed to nothing still gets one unit of width. Without wrapping, the line
            // is told to take as many columns as there are characters, so all the text stays on
            // it.
            if (wrap) line.setLineWidth(std::max(1.0, lineWidth));
            else line.setNumColumns(int(all.size()));
            line.setPosition(QPointF(0, y));
            y += line.height();
            natural_ = std::max(natural_, line.naturalTextWidth());
            // Overwritten for each line, so it ends up as the width of the last one, where a
            // dashed leader may begin.
            lastLineEnd_ = line.naturalTextWidth();
        }
        layout_->endLayout();
        // Even empty text yields one line of the font's height, which would leave a blank strip on
        // the receipt.
        height_ = all.isEmpty() ? 0 : y;
        if (all.isEmpty()) natural_ = 0;
    }

    double heightPt(const Canvas& c) const { return height_ / c.k; }
    double naturalWidthPt(const Canvas& c) const { return natural_ / c.k; }
    double lastLineEndPt(const Canvas& c) const { return lastLineEnd_ / c.k; }
    void draw(const Canvas& c, double x, double y) const { layout_->draw(c.painter, QPointF(x * c.k, y * c.k)); }

private:
    std::unique_ptr<QTextLayout> layout_;
    double height_ = 0;
    double natural_ = 0;
    double lastLineEnd_ = 0;
};

// Empty vertical space. In a row it has no width of its own, but its height still counts for the
// run.
class GapBlock : public Block {
public:
    explicit GapBlock(double h) : h_(h) {}
    double measure(const Canvas&, double) override { return h_; }
    void paint(const Canvas&, double, double, double) override {}
    std::optional<double> naturalWidth(const Canvas&) override { return 0.0; }

private:
    double h_;
};

class RuleBlock : public Block {
public:
    RuleBlock(double thickness, double height) : thickness_(thickness), height_(height) {}
    double measure(const Canvas&, double) override { return height_; }
    void paint(const Canvas& c, double x, double y, double width) override {
        QPen pen(Qt::black);
        pen.setWidthF(thickness_ * c.k);
        pen.setCapStyle(Qt::FlatCap);
        c.painter->setPen(pen);
        // The stroke is centred in the reserved height: 1 pt thick in 9 pt, it covers 4 to 5 pt
        // from the top.
        const double mid = (y + height_ / 2) * c.k;
        c.painter->drawLine(QPointF(x * c.k, mid), QPointF((x + width) * c.k, mid));
    }

private:
    double thickness_;
    double height_;
};

class TextBlock : public Block {
public:
    TextBlock(QList<Span> spans, Qt::Alignment align, bool wrap) : spans_(std::move(spans)), align_(align), wrap_(wrap) {}
    double measure(const Canvas& c, double width) override {
        para_ = std::make_unique<Paragraph>(spans_, c, width, align_, wrap_);
        return para_->heightPt(c);
    }
    void paint(const Canvas& c, double x, double y, double width) override {
        // The paragraph of the last measure is reused without comparing widths, so that measure
        // must have used the width painted now.
        if (!para_) measure(c, width);
        c.painter->save();
        // An unwrapped line may be longer than its box, and is cut at the edge instead of running
        // into its neighbour.
        if (!wrap_) c.painter->setClipRect(QRectF(x * c.k, y * c.k, width * c.k, para_->heightPt(c) * c.k));
        para_->draw(c, x, y);
        c.painter->restore();
    }
    std::optional<double> naturalWidth(const Canvas& c) override {
        // A temporary paragraph is used so that the one kept for painting is not replaced.
        return Paragraph(spans_, c, 1e6, Qt::AlignLeft, false).naturalWidthPt(c);
    }

private:
    QList<Span> spans_;
    Qt::Alignment align_;
    bool wrap_;
    std::unique_ptr<Paragraph> para_;
};

// A label on the left and an amount on the right, with an optional dashed leader between them. The
// amount is laid out first on one line and keeps its full width; the label wraps in what remains.
class LabelAmountBlock : public Block {
public:
    LabelAmountBlock(QList<Span> label, QList<Span> amount, bool dashed)
        : label_(std::move(label)), amount_(std::move(amount)), dashed_(dashed) {}

    double measure(const Canvas& c, double width) override {
        amount_p_ = std::make_unique<Paragraph>(amount_, c, 1e6, Qt::AlignLeft, false);
        amountWidth_ = amount_p_->naturalWidthPt(c);
        // The 10 pt are the 5 pt gaps at both ends of the leader: a width of 200 with an amount of
        // 50 leaves the label 140.
        const double labelWidth = std::max(1.0, width - amountWidth_ - (dashed_ ? 10.0 : 0.0));
        label_p_ = std::make_unique<Paragraph>(label_, c, labelWidth, Qt::AlignLeft, true);
        return std::max(label_p_->heightPt(c), amount_p_->heightPt(c));
    }
    void paint(const Canvas& c, double x, double y, double width) override {
        // Measuring again refreshes both paragraphs and the amount's width, which everything below
        // relies on.
        const double h = measure(c, width);
        const double labelH = label_p_->heightPt(c);
        const double amountH = amount_p_->heightPt(c);
        label_p_->draw(c, x, y + (h - labelH) / 2);
        const double amountX = x + width - amountWidth_;
        amount_p_->draw(c, amountX, y + (h - amountH) / 2);
        if (!dashed_) return;
        const double from = x + label_p_->lastLineEndPt(c) + 5;
        const double to = amountX - 5;
        // With width 200 and amount 50, the leader ends at 145. A last label line of 40 starts it
        // at 45; one of 140 starts it at 145, and nothing is drawn.
        if (to <= from) return;
        QPen pen(Qt::black);
        pen.setWidthF(1.0 * c.k);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({3.0, 3.0});  // in pen widths: 3 pt dash, 3 pt gap
        c.painter->setPen(pen);
        const double mid = (y + h / 2) * c.k;
        c.painter->drawLine(QPointF(from * c.k, mid), QPointF(to * c.k, mid));
    }

private:
    QList<Span> label_;
    QList<Span> amount_;
    bool dashed_;
    std::unique_ptr<Paragraph> label_p_;
    std::unique_ptr<Paragraph> amount_p_;
    double amountWidth_ = 0;
};

class ColumnBlock : public Block {
public:
    explicit ColumnBlock(QList<BlockPtr> children) : children_(std::move(children)) {}
    double measure(const Canvas& c, double width) override {
        double h = 0;
        for (const auto& child : children_) h += child->measure(c, width);
        return h;
    }
    void paint(const Canvas& c, double x, double y, double width) override {
        for (const auto& child : children_) {
            // The child is measured just before it is painted, which gives the step down to the
            // next one and renews its layout, even if the same block appears elsewhere at another
            // width.
            const double h = child->measure(c, width);
            child->paint(c, x, y, width);
            y += h;
        }
    }

private:
    QList<BlockPtr> children_;
};

// Places children side by side at their natural widths, optionally breaking into further runs.
// Measuring, painting and the natural width all go through place(), so they agree on where the
// breaks fall.
class WrapRowBlock : public Block {
public:
    WrapRowBlock(QList<BlockPtr> children, double spacing, bool wrap)
        : children_(std::move(children)), spacing_(spacing), wrap_(wrap) {}

    struct Placed {
        BlockPtr block;
        double x, y, w, h;
    };

    std::vector<Placed> place(const Canvas& c, double width) {
        std::vector<Placed> out;
        double x = 0, y = 0, runHeight = 0;
        bool first = true;
        for (const auto& child : children_) {
            // A child that reports no natural width gets none here; wrap it in a sized box to give
            // it one.
            const double w = child->naturalWidth(c).value_or(0.0);
            // With children of 60, spacing 10 and width 140, the second ends at 130 and the third
            // would end at 200, so it starts a new run. The first child of a run is never moved,
            // or one wider than the row would leave an empty run behind. Runs follow each other
            // without spacing.
            if (wrap_ && !first && x + spacing_ + w > width) {
                y += runHeight;
                x = 0;
                runHeight = 0;
                first = true;
            }
            if (!first) x += spacing_;
            const double h = child->measure(c, w);
            out.push_back({child, x, y, w, h});
            runHeight = std::max(runHeight, h);
            x += w;
            first = false;
        }
        height_ = y + runHeight;
        width_ = 0;
        for (const auto& p : out) width_ = std::max(width_, p.x + p.w);
        return out;
    }
    double measure(const Canvas& c, double width) override {
        place(c, width);
        return height_;
    }
    void paint(const Canvas& c, double x, double y, double width) override {
        const auto placed = place(c, width);
        // Centre each child in its run's height, as a row does.
        for (const auto& p : placed) {
            double runH = 0;
            for (const auto& q : placed) {
                // Children of one run were given the very same y, so the exact comparison of
                // doubles finds them.
                if (q.y == p.y) runH = std::max(runH, q.h);
            }
            // place() measured all children before any was painted, so a block listed twice needs
            // its layout renewed here.
            p.block->measure(c, p.w);
            p.block->paint(c, x + p.x, y + p.y + (runH - p.h) / 2, p.w);
        }
    }
    std::optional<double> naturalWidth(const Canvas& c) override {
        // A width of 1e6 pt is meant as unlimited, so the children end up in one run. This also
        // overwrites the stored height and width.
        place(c, 1e6);
        return width_;
    }

private:
    QList<BlockPtr> children_;
    double spacing_;
    bool wrap_;
    double height_ = 0;
    double width_ = 0;
};

// A box of fixed size whatever width is offered. The child is laid out at the box's width, but its
// own height is ignored and it is not clipped; without a child the box is blank space.
class SizedBlock : public Block {
public:
    SizedBlock(double w, double h, BlockPtr child) : w_(w), h_(h), child_(std::move(child)) {}
    double measure(const Canvas& c, double) override {
        if (child_) child_->measure(c, w_);
        return h_;
    }
    void paint(const Canvas& c, double x, double y, double) override {
        if (child_) child_->paint(c, x, y, w_);
    }
    std::optional<double> naturalWidth(const Canvas&) override { return w_; }

private:
    double w_, h_;
    BlockPtr child_;
};

class SvgBlock : public Block {
public:
    SvgBlock(QByteArray text, double box, double picture) : renderer_(text), box_(box), picture_(picture) {}
    double measure(const Canvas&, double) override { return box_; }
    void paint(const Canvas& c, double x, double y, double) override {
        // The picture sits in the middle of its box: 18 in 24 leaves 3 pt on each side.
        const double inset = (box_ - picture_) / 2;
        // An unreadable SVG draws nothing but keeps its space, so the blocks around it do not
        // move.
        if (renderer_.isValid()) {
            renderer_.render(c.painter, QRectF((x + inset) * c.k, (y + inset) * c.k, picture_ * c.k, picture_ * c.k));
        }
    }
    std::optional<double> naturalWidth(const Canvas&) override { return box_; }

private:
    QSvgRenderer renderer_;
    double box_, picture_;
};

class CentredBlock : public Block {
public:
    explicit CentredBlock(BlockPtr child) : child_(std::move(child)) {}
    double measure(const Canvas& c, double width) override { return child_->measure(c, childWidth(c, width)); }
    void paint(const Canvas& c, double x, double y, double width) override {
        const double w = childWidth(c, width);
        child_->measure(c, w);
        child_->paint(c, x + (width - w) / 2, y, w);
    }

private:
    // A child without a natural width takes the whole width and so is not shifted. One of 80 in
    // 200 is painted 60 pt from the left. The child must not be null.
    double childWidth(const Canvas& c, double width) { return std::min(width, child_->naturalWidth(c).value_or(width)); }
    BlockPtr child_;
};

// A document that loads nothing from outside: no images, style sheets or other resources.
class OfflineTextDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Rich text drawn in one given face. The document is parsed and cleaned once, on the first build;
// later calls only set the text width again, so measure and paint may come in any order.
class HtmlBlock : public Block {
public:
    HtmlBlock(QString html, QFont face) : html_(std::move(html)), face_(std::move(face)) {}
    double measure(const Canvas& c, double width) override {
        build(c, width);
        return doc_->size().height() / c.k;
    }
    void paint(const Canvas& c, double x, double y, double width) override {
        build(c, width);
        c.painter->save();
        c.painter->translate(x * c.k, y * c.k);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc_->documentLayout()->draw(c.painter, context);
        c.painter->restore();
    }

private:
    void build(const Canvas& c, double width) {
        if (!doc_) {
            doc_ = std::make_unique<OfflineTextDocument>();
            // Set before the HTML is loaded, so that fonts are measured at the resolution of the
            // PDF and the height divided by k is in points.
            doc_->documentLayout()->setPaintDevice(c.device);
            doc_->setDocumentMargin(0);
            doc_->setDefaultFont(face_);
            doc_->setHtml(html_);
            // Images would be read from whatever path the server's HTML names: drop them.
            for (;;) {
                // Removing text invalidates the block and fragment iterators, so the search starts
                // over after each removal and ends when a pass finds no image.
                QTextCursor found;
                for (QTextBlock b = doc_->begin(); b.isValid() && found.isNull(); b = b.next()) {
                    for (auto it = b.begin(); !it.atEnd(); ++it) {
                        const QTextFragment f = it.fragment();
                        if (f.isValid() && f.charFormat().isImageFormat()) {
                            found = QTextCursor(doc_.get());
                            found.setPosition(f.position());
                            found.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                            break;
                        }
                    }
                }
                if (found.isNull()) break;
                found.removeSelectedText();
            }
            QTextCursor cursor(doc_.get());
            cursor.select(QTextCursor::Document);
            // Merging changes only the properties set here: family, weight and slant from the HTML
            // give way to those of the face, so bold text in it loses its weight, while sizes and
            // underlines stay.
            QTextCharFormat format;
            format.setFontFamilies(QStringList{face_.family()});
            format.setFontWeight(face_.weight());
            format.setFontItalic(face_.italic());
            cursor.mergeCharFormat(format);
        }
        // The width is set on every build, since the document outlives a single measure.
        doc_->setTextWidth(width * c.k);
    }

    QString html_;
    QFont face_;
    std::unique_ptr<OfflineTextDocument> doc_;
};

// The logo box and the placement in it are given for a box 288 wide and scaled together to the
// real width, so the arrangement keeps its proportions on narrower or wider paper.
class LogoBlock : public Block {
public:
    LogoBlock(QImage image, double boxHeight, std::optional<LogoPlacement> placement)
        : image_(std::move(image)), boxHeight_(boxHeight), placement_(placement) {}
    // A box height of 80 becomes 40 at a width of 144.
    double measure(const Canvas&, double width) override { return boxHeight_ * width / 288.0; }
    void paint(const Canvas& c, double x, double y, double width) override {
        const double s = width / 288.0;
        const QRectF box(x * c.k, y * c.k, width * c.k, boxHeight_ * s * c.k);
        QPainter& p = *c.painter;
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A placed or turned image can reach outside the box and must not cover the blocks around
        // it.
        p.setClipRect(box);
        if (placement_) {
            // Moving the origin first makes the image turn about its own top left corner. QPainter
            // turns clockwise for positive angles, so the minus makes a positive rotation
            // counter-clockwise.
            p.translate(box.left() + placement_->x * s * c.k, box.top() + placement_->y * s * c.k);
            p.rotate(-placement_->rotation);
            p.drawImage(QRectF(0, 0, placement_->width * s * c.k, placement_->height * s * c.k), image_);
        } else {
            // Without a placement the image is fitted whole and centred: a square one in a box of
            // 200 by 100 is drawn 100 by 100, 50 from the left.
            QSizeF fitted = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.left() + (box.width() - fitted.width()) / 2,
                                box.top() + (box.height() - fitted.height()) / 2, fitted.width(), fitted.height());
            p.drawImage(target, image_);
        }
        p.restore();
    }

private:
    QImage image_;
    double boxHeight_;
    std::optional<LogoPlacement> placement_;
};

// Draws a barcode or QR code as filled rectangles, so it stays sharp at any resolution. The size
// comes from a function of the offered width, used alike for measuring and painting.
class SymbolBlock : public Block {
public:
    SymbolBlock(ZintVector vector, std::function<QSizeF(double)> sizeFor)
        : vector_(std::move(vector)), sizeFor_(std::move(sizeFor)) {}
    double measure(const Canvas&, double width) override { return sizeFor_(width).height(); }
    void paint(const Canvas& c, double x, double y, double width) override {
        const QSizeF size = sizeFor_(width);
        const double left = x + (width - size.width()) / 2;
        // The scale is taken separately for each direction, so the symbol fills exactly the size
        // asked for, even if its own proportions differ.
        const double sx = size.width() / vector_.size.width();
        const double sy = size.height() / vector_.size.height();
        c.painter->save();
        // An outline would widen the bars and narrow the gaps that a scanner reads.
        c.painter->setPen(Qt::NoPen);
        c.painter->setBrush(Qt::black);
        for (const auto& r : vector_.bars) {
            c.painter->drawRect(QRectF((left + r.x() * sx) * c.k, (y + r.y() * sy) * c.k, r.width() * sx * c.k,
                                       r.height() * sy * c.k));
        }
        c.painter->restore();
    }

private:
    ZintVector vector_;
    std::function<QSizeF(double)> sizeFor_;
};

}  // namespace

BlockPtr gap(double height) { return std::make_shared<GapBlock>(height); }
BlockPtr rule(double thickness, double height) { return std::make_shared<RuleBlock>(thickness, height); }
BlockPtr text(QList<Span> spans, Qt::Alignment align) { return std::make_shared<TextBlock>(std::move(spans), align, true); }
BlockPtr clippedLine(Span span) { return std::make_shared<TextBlock>(QList<Span>{std::move(span)}, Qt::AlignLeft, false); }
BlockPtr labelAmount(QList<Span> label, QList<Span> amount, bool dashedLeader) {
    return std::make_shared<LabelAmountBlock>(std::move(label), std::move(amount), dashedLeader);
}
BlockPtr column(QList<BlockPtr> children) { return std::make_shared<ColumnBlock>(std::move(children)); }
BlockPtr wrapRow(QList<BlockPtr> children, double spacing) {
    return std::make_shared<WrapRowBlock>(std::move(children), spacing, true);
}
// One run that never breaks, with no spacing; put sized boxes between the children for gaps.
BlockPtr row(QList<BlockPtr> children) { return std::make_shared<WrapRowBlock>(std::move(children), 0, false); }
BlockPtr sizedBox(double width, double height, BlockPtr child) {
    return std::make_shared<SizedBlock>(width, height, std::move(child));
}
BlockPtr svg(QByteArray svgText, double boxSize, double pictureSize) {
    return std::make_shared<SvgBlock>(std::move(svgText), boxSize, pictureSize);
}
BlockPtr centred(BlockPtr child) { return std::make_shared<CentredBlock>(std::move(child)); }
BlockPtr html(const QString& html, const QFont& face) { return std::make_shared<HtmlBlock>(html, face); }
BlockPtr logo(QImage image, double boxHeight, std::optional<LogoPlacement> placement) {
    return std::make_shared<LogoBlock>(std::move(image), boxHeight, placement);
}

BlockPtr code128(const QString& data) {
    return std::make_shared<SymbolBlock>(zintCode128(data), [](double width) {
        // Four fifths of the width, leaving a margin on both sides: 250 gives a symbol 200 wide
        // and about 55.6 high. A width that is zero, negative or not finite falls back to 180 by
        // 50.
        const double w = (std::isfinite(width) && width > 0) ? width * 0.8 : 180.0;
        return QSizeF(w, w / 3.6);
    });
}

BlockPtr qrCode(const QString& data, double size) {
    return std::make_shared<SymbolBlock>(zintQrCode(data), [size](double) { return QSizeF(size, size); });
}

// The height in the given format is not used: the returned format carries the height the content
// needed, and belongs with the bytes.
GeneratedPdfFile renderPage(const ReceiptPageFormat& format, const BlockPtr& content, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("TOVIX"));
    Canvas canvas;
    canvas.device = &writer;
    // Device units per point: at 1200 dots per inch, 1200 / 72 is about 16.67.
    canvas.k = writer.resolution() / 72.0;

    const double innerWidth = format.width - format.marginLeft - format.marginRight;
    const double contentHeight = content->measure(canvas, innerWidth);
    ReceiptPageFormat laidOut = format;
    // Rounded up so the last line is not cut. The small subtraction absorbs floating point noise:
    // a sum a hair above 100 stays 100, while 100.2 becomes 101.
    laidOut.height = std::ceil(contentHeight + format.marginTop + format.marginBottom - 1e-6);
    // ExactMatch keeps Qt from replacing the receipt's size with a similar standard one.
    const QPageSize size(QSizeF(laidOut.width, laidOut.height), QPageSize::Point, QString(), QPageSize::ExactMatch);
    // The page layout must be set before the painter begins, because that starts the first page.
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));

    QPainter painter;
    if (!painter.begin(&writer)) throw std::runtime_error("the PDF page could not be started");
    painter.setRenderHint(QPainter::Antialiasing);
    canvas.painter = &painter;
    content->measure(canvas, innerWidth);
    content->paint(canvas, format.marginLeft, format.marginTop, innerWidth);
    // Ending the painter writes the rest of the PDF into the buffer, so it has to come before the
    // buffer is closed and the bytes are returned.
    painter.end();
    buffer.close();
    return {bytes, laidOut};
}

}  // namespace tovix::pdf
