/*
 * Shows a preview of one template filled with one product, centred and scaled to the widget. New
 * content triggers a rebuild at once with the pictures at hand, and each picture that arrives
 * later triggers another. Painting only replays the built content, so anything that changes the
 * template, product or pictures has to go through rebuild(). Pictures are also kept in a cache
 * shared by all canvases.
 */
#include "features/price_tags/presentation/price_tag_canvas.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tovix::price_tags {

namespace {

// Pictures already shown, so paging back and forth does not fetch them again.
QCache<QString, QImage>& shownPictures() {
    // Each entry is inserted at the default cost of 1, so this holds up to 64 pictures whatever
    // their size.
    static QCache<QString, QImage> cache(64);
    return cache;
}

// Parameters are taken by value because the coroutine can outlive the call that started it.
QCoro::Task<void> fetchCanvasPicture(QPointer<PriceTagCanvas> canvas, std::shared_ptr<PriceTagImageSource> source, QString url,
                                     std::function<void(const QString&, const QImage&)> done) {
    QImage image;
    try {
        auto loading = source->load(url);
        image = co_await std::move(loading);
    } catch (...) {
        co_return;  // the box stays empty
    }
    // The canvas may have been destroyed during the wait, and `done` holds a plain pointer to it,
    // so this check has to come before the call.
    if (!canvas || image.isNull()) co_return;
    // The cache takes ownership of the new QImage.
    shownPictures().insert(url, new QImage(image));
    done(url, image);
}

}  // namespace

PriceTagCanvas::PriceTagCanvas(std::shared_ptr<PriceTagImageSource> images, QWidget* parent) : QWidget(parent), images_(std::move(images)) {
    setObjectName(QStringLiteral("priceTagCanvas"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PriceTagCanvas::setContent(const PriceTagTemplateEntity& tag, const PriceTagProductEntity& product, const QString& shopId,
                                const QString& currency) {
    // A changed size alone does not reload pictures; it only needs the rebuild below.
    const bool newTemplate = !tag_ || tag_->id != tag.id || tag_->properties != tag.properties;
    tag_ = tag;
    product_ = product;
    shopId_ = shopId;
    currency_ = currency;
    // Must follow the assignments above: fetchImages reads tag_, and a finished picture rebuilds
    // from all four values.
    if (newTemplate) fetchImages();
    rebuild();
}

void PriceTagCanvas::fetchImages() {
    loaded_.clear();
    if (!tag_) return;
    for (const auto& p : tag_->properties) {
        if (p.type != PriceTagPropertyType::image || !p.imageUrl || p.imageUrl->isEmpty() || loaded_.contains(*p.imageUrl)) continue;
        // The picture is copied into loaded_ straight away, because a later insert may evict the
        // cached object.
        if (const QImage* shown = shownPictures().object(*p.imageUrl)) {
            loaded_.insert(*p.imageUrl, *shown);
            continue;
        }
        if (!images_) continue;
        const QString id = tag_->id;
        fetchCanvasPicture(QPointer<PriceTagCanvas>(this), images_, *p.imageUrl, [this, id](const QString& url, const QImage& image) {
            // A picture that arrives after a switch to another template id is ignored here, though
            // it is already in the shared cache.
            if (!tag_ || tag_->id != id) return;
            loaded_.insert(url, image);
            rebuild();
            Q_EMIT imagesChanged();
        });
    }
}

void PriceTagCanvas::rebuild() {
    content_ = {};
    if (tag_ && tag_->hasUsableSize()) {
        try {
            fonts_ = PriceTagFonts::load();
            // Preview mode leaves the box empty for a missing picture or a barcode that cannot be
            // encoded, so an unfinished label can still be shown.
            content_ = buildPriceTagLabel(*tag_, product_, shopId_, currency_, *fonts_, loaded_, PriceTagLabelMode::preview);
        } catch (...) {
            content_ = {};  // fonts that cannot be read: an empty label
        }
    }
    update();
}

// Smaller labels are enlarged more, but never beyond the available space. A label 200 pixels high
// asks for 1.25; in a space 101 high the fit is 101 / 202 = 0.5, which wins if the width allows
// it. The extra 2 pixels of height must match labelRect and paintEvent.
double PriceTagCanvas::scaleFor(double widthMm, double heightMm, QSizeF available) {
    const double w = widthMm * kPixelsPerMm;
    const double h = heightMm * kPixelsPerMm;
    const double zoom = h > 300 ? 1 : h > 150 ? 1.25
                                              : 1.55;
    const double fit = std::min(available.width() / w, available.height() / (h + 2));
    return std::min(zoom, fit);
}

QRectF PriceTagCanvas::labelRect() const {
    if (!tag_ || !tag_->hasUsableSize()) return {};
    const double s = scaleFor(*tag_->widthMm, *tag_->heightMm, size());
    const QSizeF box(*tag_->widthMm * kPixelsPerMm * s, (*tag_->heightMm * kPixelsPerMm + 2) * s);
    return QRectF(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
}

void PriceTagCanvas::paintEvent(QPaintEvent*) {
    const QRectF target = labelRect();
    // A non-empty rectangle also proves that tag_ is set and has both sizes, which the lines below
    // rely on.
    if (target.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = target.width() / (*tag_->widthMm * kPixelsPerMm);
    painter.translate(target.topLeft());
    painter.scale(s, s);
    const QRectF label(0, 0, *tag_->widthMm * kPixelsPerMm, *tag_->heightMm * kPixelsPerMm + 2);
    QPainterPath rounded;
    rounded.addRoundedRect(label, 10, 10);
    painter.fillPath(rounded, Qt::white);
    painter.save();
    painter.setClipPath(rounded);
    // The label's rules are in points; 96/72 turns them into the label's pixels.
    painter.scale(96.0 / 72.0, 96.0 / 72.0);
    if (fonts_) paintPriceTagLabel(painter, content_, *fonts_);
    // Dropping the clip and the point scale before the border keeps its outer half from being cut
    // off. The pen width of 1 / s then comes out as one widget pixel at any zoom.
    painter.restore();
    painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1 / s));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);
}

}  // namespace tovix::price_tags
