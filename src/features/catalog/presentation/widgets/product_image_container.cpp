#include "features/catalog/presentation/widgets/product_image_container.h"

#include "core/shared_ui/buttons/image_source.h"
#include "core/shared_ui/styles/app_icons.h"
#include "features/catalog/presentation/widgets/product_image_preview.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tovix::catalog {

namespace {

const QColor kContainerBorder{0xEA, 0xEA, 0xEA};
const QColor kContainerFill{0xF5, 0xF5, 0xF5};
constexpr double kPlaceholderIcon = 24;

// The part of an image of `image` size that covers a box of `box` size, around its middle.
QRectF coverSource(const QSizeF& image, const QSizeF& box) {
    if (box.isEmpty() || image.isEmpty()) return QRectF(QPointF(), image);
    const qreal scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF taken(box.width() / scale, box.height() / scale);
    return QRectF(QPointF((image.width() - taken.width()) / 2, (image.height() - taken.height()) / 2), taken);
}

// Drawn once a size and density: a page of rows without pictures draws it in every row.
QPixmap placeholderIcon(double side, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> drawn;
    const QString key = AppIcon::folder() + QLatin1Char('|') + QString::number(side) + QLatin1Char('|') + QString::number(devicePixelRatio);
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd()) {
        const AppIcon icon = AppIcons::image(QColor(0xCF, 0xCF, 0xCF), side);
        it = drawn.insert(key, icon.pixmap(icon.size(), devicePixelRatio));
    }
    return *it;
}

}  // namespace

ProductImageContainer::ProductImageContainer(QString image, int width, int height, QWidget* parent)
    : QWidget(parent), image_(std::move(image)) {
    setObjectName(QStringLiteral("productImageContainer"));
    setFixedSize(width, height);
    if (image_.isEmpty()) return;
    setCursor(Qt::PointingHandCursor);
    phase_ = isLocalImagePath(image_) ? Phase::placeholder : Phase::loading;
    // Decoded at twice the box, cut to it: sharp on a dense screen, light in memory.
    const QSize pixels(2 * width, 2 * height);
    ImageCache::instance().load(image_, this, [this, pixels](const QImage& loaded) {
        if (!loaded.isNull()) {
            const QRectF part = coverSource(loaded.size(), pixels);
            loaded_ = loaded.copy(part.toRect()).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        phase_ = loaded_.isNull() ? Phase::placeholder : Phase::image;
        update();
        Q_EMIT phaseChanged(phase_);
    });
}

void ProductImageContainer::paint(QPainter& p, const QRectF& box, Phase phase, const QImage& image, qreal devicePixelRatio) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    const QRectF edge = box.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min({kRadius, edge.width() / 2, edge.height() / 2});
    rounded.addRoundedRect(edge, radius, radius);
    if (phase == Phase::image && !image.isNull()) {
        p.save();
        p.setClipPath(rounded);
        p.drawImage(box, image, coverSource(image.size(), box.size()));
        p.restore();
    } else {
        p.fillPath(rounded, kContainerFill);
        if (phase == Phase::placeholder) {
            const QPixmap icon = placeholderIcon(std::min({box.width(), box.height(), kPlaceholderIcon}), devicePixelRatio);
            const QSizeF s = icon.deviceIndependentSize();
            p.drawPixmap(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()).toRect(), icon);
        }
    }
    p.setPen(QPen(kContainerBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded);
    p.restore();
}

void ProductImageContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), phase_, loaded_, devicePixelRatioF());
}

void ProductImageContainer::mousePressEvent(QMouseEvent* event) {
    // Without a picture the press goes on to what lies under the box.
    if (isClickable() && event->button() == Qt::LeftButton) return event->accept();
    QWidget::mousePressEvent(event);
}

void ProductImageContainer::mouseReleaseEvent(QMouseEvent* event) {
    if (!isClickable() || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return QWidget::mouseReleaseEvent(event);
    ProductImagePreview::showOver(this, {image_});
}

}  // namespace tovix::catalog
