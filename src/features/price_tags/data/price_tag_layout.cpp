/*
 * Turns a price-tag template and a list of products into a PDF with one page per label copy.
 * prepare() does the work that can wait or fail outside drawing: it checks the size, loads the
 * fonts and fetches the images. The job it returns then renders from memory: buildPriceTagLabel()
 * resolves values and encodes codes into elements measured in points, and paintPriceTagLabel()
 * draws them. A code that cannot be encoded stops a print but is only left out of a preview.
 */
#include "features/price_tags/data/price_tag_layout.h"

#include "core/debugging/log.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "shared/presentation/receipt/receipt_fonts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <QCoroNetworkReply>

#include <cmath>

namespace tovix::price_tags {

namespace {

// The paint device the fonts are measured on.
const QImage& measuringDevice() {
    static const QImage image(1, 1, QImage::Format_ARGB32);
    return image;
}

QString assetsOr(const QString& folder) {
    return folder.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets")) : folder;
}

}  // namespace

// Loaded once per process under the lock: the first folder that loads wins and later calls ignore
// their argument. A throw leaves the shared pointer empty, so the next call tries again.
std::shared_ptr<const PriceTagFonts> PriceTagFonts::load(const QString& assetsFolder) {
    static QMutex mutex;
    static std::shared_ptr<const PriceTagFonts> loaded;
    QMutexLocker lock(&mutex);
    if (loaded) return loaded;
    // font() indexes the faces by the number of the PriceTagFace value, so this order must follow
    // that enum and the loop's bound must follow the length.
    static const char* const kFiles[] = {"fonts/gilroy/Gilroy-Bold.ttf", "fonts/gilroy/Gilroy-Medium.ttf", "fonts/Inter/Inter-Regular.ttf",
                                         "fonts/Inter/Inter-Bold.ttf", "fonts/roboto/Roboto-Regular.ttf", "fonts/roboto/Roboto-Bold.ttf",
                                         "fonts/roboto/Roboto-Italic.ttf"};
    auto fonts = std::make_shared<PriceTagFonts>();
    const QString folder = assetsOr(assetsFolder);
    for (int i = 0; i < 7; ++i) {
        const QByteArray bytes = readAsset(folder, QString::fromLatin1(kFiles[i]));
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) throw std::runtime_error(std::string("unreadable font ") + kFiles[i]);
        // The file's own weight and slant pick exactly its face among those of one family.
        const QRawFont raw(bytes, 12);
        QFont face(families.first());
        face.setWeight(raw.isValid() ? QFont::Weight(raw.weight()) : QFont::Normal);
        face.setItalic(raw.isValid() && raw.style() != QFont::StyleNormal);
        face.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
        face.setHintingPreference(QFont::PreferNoHinting);
        fonts->faces_[i] = face;
    }
    loaded = fonts;
    return loaded;
}

// The size is a height in the device's own units, so it is scaled by 72 / dpi to get points. At 96
// dpi a size of 12 becomes 9 points, which draws as 12 pixels. The floor of 0.1 keeps out zero and
// negative sizes, which Qt rejects.
QFont PriceTagFonts::font(PriceTagFace face, double size, const QPaintDevice* device) const {
    QFont f = faces_[int(face)];
    const int dpi = device ? device->logicalDpiY() : measuringDevice().logicalDpiY();
    f.setPointSizeF(std::max(0.1, size * 72.0 / std::max(1, dpi)));
    return f;
}

double PriceTagFonts::measure(PriceTagFace face, const QString& text, double size) const {
    const QFontMetricsF metrics(font(face, size), &measuringDevice());
    return metrics.horizontalAdvance(text);
}

PriceTagImageUnavailableException::PriceTagImageUnavailableException(QString address)
    : std::runtime_error(("PriceTagImageUnavailableException: " + address).toStdString()), url(std::move(address)) {}

CachedPriceTagImageSource::CachedPriceTagImageSource(QString folder) : folder_(std::move(folder)) {}

QImage CachedPriceTagImageSource::decode(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // A picture claiming more than 64 megapixels is refused before it is decoded.
    if (!reader.canRead() || (size.isValid() && qint64(size.width()) * size.height() > 64LL * 1024 * 1024)) return {};
    return reader.read();
}

QCoro::Task<QImage> CachedPriceTagImageSource::load(QString address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw PriceTagImageUnavailableException(address);
    }
    const QString folder = folder_.isEmpty() ? ImageCache::instance().folder() : folder_;
    const QString file = QDir(folder).filePath(QFileInfo(ImageCache::instance().fileFor(address)).fileName());
    QFile cached(file);
    // A missing file has size 0 and then fails to open, so it falls through to the download; so
    // does a damaged one, which the save below replaces.
    if (cached.size() <= kMaxBytes && cached.open(QIODevice::ReadOnly)) {
        const QImage image = decode(cached.readAll());
        if (!image.isNull()) co_return image;
    }
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = network->get(request);
    // The total is -1 while the server gives no length, so the received count is checked as well.
    // Aborting sets an error on the reply, which leaves the bytes below empty and ends in the
    // exception.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes) reply->abort();
    });
    auto waiting = qCoro(reply).waitForFinished();
    co_await std::move(waiting);
    // Deletion waits for the event loop, and nothing suspends between here and readAll(), so the
    // reply is still valid for the next line.
    reply->deleteLater();
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    const QImage image = bytes.size() > kMaxBytes ? QImage() : decode(bytes);
    if (image.isNull()) throw PriceTagImageUnavailableException(address);
    QDir().mkpath(folder);
    // QSaveFile puts the file in place only on commit, so no half-written picture is cached. A
    // failed save does not matter to the caller, who still gets the image.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) out.commit();
    co_return image;
}

// Elements keep the template's order, which is also the painting order, so later properties cover
// earlier ones. A continue inside the switch belongs to the loop and drops the element before
// push_back; break keeps it.
PriceTagLabelContent buildPriceTagLabel(const PriceTagTemplateEntity& tag, const PriceTagProductEntity& product, const QString& shopId,
                                        const QString& currency, const PriceTagFonts& fonts, const PriceTagImages& images,
                                        PriceTagLabelMode mode) {
    static const QRegularExpression kSpace(QStringLiteral("\\s"));
    PriceTagLabelContent content;
    for (const auto& p : tag.properties) {
        if (p.widthMm <= 0 || p.heightMm <= 0) continue;
        const QString value = p.type == PriceTagPropertyType::image ? p.imageUrl.value_or(QString())
                                                                    : PriceTagValueResolver::resolve(currency, product, p, shopId);
        // In print mode an image without an address goes on to the lookup, which finds nothing in
        // a map filled by prepare(), as that skips empty addresses.
        if (value.isEmpty() && (p.type != PriceTagPropertyType::image || mode == PriceTagLabelMode::preview)) continue;
        PriceTagLabelElement e;
        e.type = p.type;
        e.box = QRectF(p.xMm * kPricePointsPerMm, p.yMm * kPricePointsPerMm, p.widthMm * kPricePointsPerMm, p.heightMm * kPricePointsPerMm);
        e.rotationDegrees = p.rotationDegrees;
        e.face = priceTagFaceOf(p);
        e.alignment = p.alignment;
        switch (p.type) {
        case PriceTagPropertyType::unknown:
            continue;
        case PriceTagPropertyType::image: {
            const auto it = images.constFind(value);
            if (it == images.constEnd() || it->isNull()) continue;
            e.image = *it;
            break;
        }
        case PriceTagPropertyType::customField:
            if (p.isQrCode) {
                try {
                    e.symbol = pdf::zintQrCode(value);
                } catch (...) {
                    if (mode == PriceTagLabelMode::print) throw;
                    continue;
                }
                e.qr = true;
                break;
            }
            e.centreVertically = true;
            [[fallthrough]];
        case PriceTagPropertyType::text:
            e.text = QString(value).replace(kSpace, QStringLiteral(" "));
            // 0.75 turns pixels at 96 to the inch into points at 72, so 16 px gives 12 points.
            e.fontSize = p.fontSizePx * 0.75;
            e.underline = p.isUnderlined;
            e.lineThrough = p.isLineThrough;
            break;
        case PriceTagPropertyType::barcode: {
            const auto metrics = PriceTagBarcodes::textMetrics(p);
            e.inset = metrics.verticalInsetPx * 0.75;
            e.gap = metrics.textGapPx * 0.75;
            const double base = metrics.fontSizePx * 0.75;
            const auto symbology = PriceTagBarcodes::resolve(tag.barcodeType, value);
            const auto face = e.face;
            e.fontSize = PriceTagBarcodes::fitTextSize(
                symbology, [&fonts, face](const QString& t, double size) { return fonts.measure(face, t, size); }, value,
                e.box.height() - 2 * e.inset, e.gap, base, e.box.width());
            try {
                // The thirteenth EAN-13 digit is a check digit computed from the other twelve, so
                // only those are passed: 1234567890128 goes in as 123456789012.
                e.symbol = symbology == PriceTagSymbology::ean13 ? pdf::zintEan13WithText(value.left(12)) : pdf::zintCode128WithText(value);
            } catch (...) {
                if (mode == PriceTagLabelMode::print) throw;
                continue;
            }
            break;
        }
        }
        content.elements.push_back(std::move(e));
    }
    return content;
}

namespace {

// Only x is scaled from the symbol; each bar starts at the target's top and is barsHeight high.
// With a symbol 100 wide and a target of 50, a bar at 20 of width 4 lands 10 from the left with
// width 2.
void paintBars(QPainter& painter, const pdf::ZintVector& symbol, const QRectF& target, double barsHeight) {
    const double sx = target.width() / symbol.size.width();
    for (const auto& bar : symbol.bars) {
        painter.drawRect(QRectF(target.x() + bar.x() * sx, target.y(), bar.width() * sx, barsHeight));
    }
}

// Draws with the box's corner at 0,0, so the caller must already have moved and turned the painter
// and set its brush and pen. Images are stretched to the box without keeping their proportions.
void paintElement(QPainter& painter, const PriceTagLabelElement& e, const PriceTagFonts& fonts) {
    const QRectF box(0, 0, e.box.width(), e.box.height());
    if (e.type == PriceTagPropertyType::image) {
        painter.drawImage(box, e.image);
        return;
    }
    if (e.qr) {
        // The code stays square and centred: a 60 by 40 box with a symbol 25 wide gives side 40,
        // unit 1.6 and a left margin of 10. The 1.0 prevents division by zero for an empty symbol.
        const double side = std::min(box.width(), box.height());
        const double unit = side / std::max({e.symbol.size.width(), e.symbol.size.height(), 1.0});
        const QPointF origin((box.width() - side) / 2, (box.height() - side) / 2);
        for (const auto& r : e.symbol.bars) painter.drawRect(QRectF(origin.x() + r.x() * unit, origin.y() + r.y() * unit, r.width() * unit, r.height() * unit));
        return;
    }
    if (e.type == PriceTagPropertyType::barcode) {
        QFont font = fonts.font(e.face, e.fontSize, painter.device());
        const QFontMetricsF metrics(font, painter.device());
        const QRectF inner(0, e.inset, box.width(), box.height() - 2 * e.inset);
        const double textHeight = metrics.height();
        // The text line and the gap come off the bars' height: 36 inside the insets, with text 10
        // high and a gap of 2, leaves 24.
        paintBars(painter, e.symbol, inner, std::max(0.0, inner.height() - textHeight - e.gap));
        painter.setPen(Qt::black);
        painter.setFont(font);
        const double sx = inner.width() / e.symbol.size.width();
        for (const auto& piece : e.symbol.texts) {
            const double width = metrics.horizontalAdvance(piece.text);
            // The y here is the baseline, so lifting it by the descent keeps descenders inside the
            // inset. With centreX 50 and scale 0.5 the centre is 25, and text 10 wide starts at
            // 20.
            painter.drawText(QPointF(piece.centreX * sx - width / 2, inner.bottom() - metrics.descent()), piece.text);
        }
        return;
    }
    QFont font = fonts.font(e.face, e.fontSize, painter.device());
    font.setUnderline(e.underline);
    font.setStrikeOut(e.lineThrough);
    painter.setFont(font);
    int flags = Qt::TextWordWrap | Qt::TextDontClip;
    flags |= e.alignment == PriceTagAlignment::center ? Qt::AlignHCenter : e.alignment == PriceTagAlignment::right ? Qt::AlignRight
                                                                                                                   : Qt::AlignLeft;
    flags |= e.centreVertically ? Qt::AlignVCenter : Qt::AlignTop;
    painter.drawText(box, flags, e.text);
}

}  // namespace

void paintPriceTagLabel(QPainter& painter, const PriceTagLabelContent& content, const PriceTagFonts& fonts, QPointF offset) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const auto& e : content.elements) {
        painter.save();
        // Moving first and turning second makes the element rotate about its own top-left corner.
        painter.translate(offset + e.box.topLeft());
        if (e.rotationDegrees != 0) painter.rotate(e.rotationDegrees);  // clockwise on a y-down page
        painter.setPen(Qt::black);
        // Bars and modules are filled with the brush alone, because an outline would widen them
        // and narrow the gaps a scanner reads.
        if (e.type == PriceTagPropertyType::barcode || e.qr) painter.setPen(Qt::NoPen);
        paintElement(painter, e, fonts);
        painter.restore();
    }
    painter.restore();
}

ReceiptPageFormat PriceTagPdfBuilder::pageFormat(const PriceTagTemplateEntity& tag) {
    if (!tag.hasUsableSize()) {
        throw std::invalid_argument(QStringLiteral("Price tag template %1 has no usable size: %2x%3 mm")
                                        .arg(tag.id, tag.widthMm ? QString::number(*tag.widthMm) : QStringLiteral("null"),
                                             tag.heightMm ? QString::number(*tag.heightMm) : QStringLiteral("null"))
                                        .toStdString());
    }
    ReceiptPageFormat f;
    f.width = *tag.widthMm * kPricePointsPerMm;
    f.height = *tag.heightMm * kPricePointsPerMm;
    return f;
}

// The size is checked before the slower font and image loading. Parameters are taken by value
// because the coroutine may suspend and outlive the caller's arguments.
QCoro::Task<PriceTagPdfJob> PriceTagPdfBuilder::prepare(QString currency, QList<PriceTagPrintItem> items, QString shopId,
                                                        PriceTagTemplateEntity tag, std::shared_ptr<PriceTagImageSource> images,
                                                        QString assetsFolder) {
    PriceTagPdfJob job;
    job.pageFormat = pageFormat(tag);
    job.fonts = PriceTagFonts::load(assetsFolder);
    QSet<QString> seen;
    for (const auto& p : tag.properties) {
        if (p.type != PriceTagPropertyType::image || !p.imageUrl || p.imageUrl->isEmpty() || seen.contains(*p.imageUrl)) continue;
        const QString address = *p.imageUrl;
        seen.insert(address);
        QImage image;
        try {
            // A null source is an error only once an image is needed, so a template without images
            // can be prepared with none.
            if (!images) throw PriceTagImageUnavailableException(address);
            auto loading = images->load(address);
            image = co_await std::move(loading);
            if (image.isNull()) throw PriceTagImageUnavailableException(address);
        } catch (...) {
            Log::e(QStringLiteral("[PriceTag] template image load failed url=") + address, LogError(std::current_exception()));
            throw PriceTagImageUnavailableException(address);
        }
        job.images.insert(address, image);
    }
    job.currency = std::move(currency);
    job.items = std::move(items);
    job.shopId = std::move(shopId);
    job.tag = std::move(tag);
    co_return job;
}

namespace {

// A margin that is not finite or not positive counts as 0, and others are capped at the slack so
// that the label still fits: margin 20 with slack 8 gives 8.
double insetOf(double margin, double slack) {
    if (!std::isfinite(margin) || margin <= 0) return 0;
    return std::min(margin, slack);
}

}  // namespace

// A sheet that is smaller than the label or endless gives way to a page of the label's own size. A
// 100 by 60 label on a 120 by 60 sheet with margins 10 and 5 gets the offset 10, 0, as there is no
// spare height.
PriceTagPrintSheet PriceTagPdfJob::resolveSheet(const ReceiptPageFormat& format) const {
    const double w = pageFormat.width;
    const double h = pageFormat.height;
    if (std::isfinite(format.width) && std::isfinite(format.height) && format.width >= w && format.height >= h) {
        ReceiptPageFormat page;
        page.width = format.width;
        page.height = format.height;
        return {page, QPointF(insetOf(format.marginLeft, format.width - w), insetOf(format.marginTop, format.height - h))};
    }
    return {pageFormat, QPointF()};
}

QByteArray PriceTagPdfJob::render(const ReceiptPageFormat& format) const {
    const PriceTagPrintSheet sheet = resolveSheet(format);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dpi one painter unit is one point, so the boxes and font sizes need no scaling.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("TOVIX"));
    writer.setTitle(QStringLiteral("TOVIX PRICE TAG"));
    // The layout must be set before painter.begin() opens the first page. ExactMatch keeps Qt from
    // swapping in a standard size close to the label's.
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(sheet.pageFormat.width, sheet.pageFormat.height) / kPricePointsPerMm,
                                               QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    bool first = true;
    for (const auto& item : items) {
        if (item.count <= 0) continue;
        // Built once, drawn on each of the item's pages.
        const PriceTagLabelContent content = buildPriceTagLabel(tag, item.product, shopId, currency, *fonts, images, PriceTagLabelMode::print);
        for (int copy = 0; copy < item.count; ++copy) {
            // begin() opens the first page itself, so newPage() is called only from the second
            // label on and no blank page appears. While the flag is set, nothing has been drawn.
            if (first) {
                if (!painter.begin(&writer)) throw std::runtime_error("the price-tag document cannot be started");
                painter.setRenderHint(QPainter::Antialiasing);
                first = false;
            } else {
                writer.newPage();
            }
            painter.save();
            painter.setClipRect(QRectF(0, 0, sheet.pageFormat.width, sheet.pageFormat.height));
            paintPriceTagLabel(painter, content, *fonts, sheet.offset);
            painter.restore();
        }
    }
    if (first) throw std::runtime_error("a price-tag job without labels");
    // end() writes the closing part of the PDF into the buffer, so the bytes are complete only
    // after it.
    painter.end();
    return bytes;
}

}  // namespace tovix::price_tags
