#pragma once

// Price tags as drawn: the seven embedded faces, the template pictures, one label's content
// built once per product, its painting in points (the PDF page, or the canvas scaled to the
// screen), and the PDF job of one print, one page a copy.

#include "core/utils/printer/receipt_page_format.h"
#include "core/utils/printer/zint_vector.h"
#include "features/price_tags/domain/price_tag_values.h"

#include <QCoroTask>
#include <QFont>
#include <QHash>
#include <QImage>

#include <array>
#include <memory>
#include <stdexcept>

class QPainter;
class QPaintDevice;

namespace tovix::price_tags {

inline constexpr double kPricePointsPerMm = 72.0 / 25.4;

class PriceTagFonts {
public:
    // Reads the seven font files on the first call and keeps them for the process; a failed
    // read throws and the next call tries again. `assetsFolder`: beside the program when empty.
    static std::shared_ptr<const PriceTagFonts> load(const QString& assetsFolder = {});

    // The face at `size` units of the device (points on a PDF page), never merged with others.
    QFont font(PriceTagFace face, double size, const QPaintDevice* device = nullptr) const;
    // The width of `text` on one line at `size` points.
    double measure(PriceTagFace face, const QString& text, double size) const;
    QString family(PriceTagFace face) const { return faces_[int(face)].family(); }

private:
    std::array<QFont, 7> faces_;
};

// A picture of a template that cannot be fetched, read or recognised.
class PriceTagImageUnavailableException : public std::runtime_error {
public:
    explicit PriceTagImageUnavailableException(QString url);
    QString url;
};

// Template pictures: http and https only, one cache file per address named by its hash, a
// size cap, decoded only by QImageReader. Throws on any failure.
class PriceTagImageSource {
public:
    virtual ~PriceTagImageSource() = default;
    virtual QCoro::Task<QImage> load(QString url) = 0;
};

class CachedPriceTagImageSource final : public PriceTagImageSource {
public:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    // `folder`: the application's picture cache when empty.
    explicit CachedPriceTagImageSource(QString folder = {});
    QCoro::Task<QImage> load(QString url) override;
    // The bytes as a picture; a null image when QImageReader does not recognise them.
    static QImage decode(const QByteArray& bytes);

private:
    QString folder_;
};

using PriceTagImages = QHash<QString, QImage>;

// One element ready to paint, in points from the label's top-left corner.
struct PriceTagLabelElement {
    PriceTagPropertyType type = PriceTagPropertyType::unknown;
    QRectF box;  // before rotation; x, y the corner it turns about
    double rotationDegrees = 0;
    QString text;
    PriceTagFace face = PriceTagFace::robotoRegular;
    double fontSize = 0;  // points
    bool underline = false;
    bool lineThrough = false;
    PriceTagAlignment alignment = PriceTagAlignment::left;
    bool centreVertically = false;
    bool qr = false;
    pdf::ZintVector symbol;  // barcodes and QR codes
    double inset = 0;        // barcodes: above and below
    double gap = 0;          // barcodes: between bars and text
    QImage image;
};

struct PriceTagLabelContent {
    QList<PriceTagLabelElement> elements;
};

enum class PriceTagLabelMode {
    print,    // a barcode that cannot be encoded fails the label
    preview,  // it leaves its box empty; missing pictures too
};

PriceTagLabelContent buildPriceTagLabel(const PriceTagTemplateEntity& tag, const PriceTagProductEntity& product, const QString& shopId,
                                        const QString& currency, const PriceTagFonts& fonts, const PriceTagImages& images,
                                        PriceTagLabelMode mode);
// Paints in points with the label's corner at `offset`.
void paintPriceTagLabel(QPainter& painter, const PriceTagLabelContent& content, const PriceTagFonts& fonts, QPointF offset = {});

struct PriceTagPrintItem {
    PriceTagProductEntity product;
    int count = 0;
    bool operator==(const PriceTagPrintItem&) const = default;
};

struct PriceTagPrintSheet {
    ReceiptPageFormat pageFormat;
    QPointF offset;
};

class PriceTagPdfJob {
public:
    PriceTagTemplateEntity tag;
    QList<PriceTagPrintItem> items;
    QString shopId;
    QString currency;
    ReceiptPageFormat pageFormat;
    std::shared_ptr<const PriceTagFonts> fonts;
    PriceTagImages images;

    PriceTagPrintSheet resolveSheet(const ReceiptPageFormat& format) const;
    // The document for the printer's page; throws when a label cannot be drawn.
    QByteArray render(const ReceiptPageFormat& format) const;
};

class PriceTagPdfBuilder {
public:
    // The label's page in points, margins 0; throws std::invalid_argument without a usable size.
    static ReceiptPageFormat pageFormat(const PriceTagTemplateEntity& tag);
    // Fonts once, each picture address once; PriceTagImageUnavailableException when one fails.
    static QCoro::Task<PriceTagPdfJob> prepare(QString currency, QList<PriceTagPrintItem> items, QString shopId,
                                               PriceTagTemplateEntity tag, std::shared_ptr<PriceTagImageSource> images,
                                               QString assetsFolder = {});
};

}  // namespace tovix::price_tags
