#pragma once

// A product's picture in a box with rounded corners and a light border: the picture covers the
// box, the picture icon stands in for a product without one. A click on a picture opens it over
// the window; a box without a picture takes no clicks.

#include "core/shared_ui/buttons/cached_network_image.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

namespace tovix::catalog {

class ProductImageContainer : public QWidget {
    Q_OBJECT
public:
    using Phase = CustomCachedNetworkImage::Phase;
    static constexpr qreal kRadius = 16;

    ProductImageContainer(QString image, int width, int height, QWidget* parent = nullptr);

    QString image() const { return image_; }
    Phase phase() const { return phase_; }
    bool isClickable() const { return !image_.isEmpty(); }
    QSize sizeHint() const override { return size(); }

    // Draws the box in `box`; the catalogue's painted rows draw their pictures with it too.
    // `image` is used in the image phase only, cut to the box's proportions around its middle.
    static void paint(QPainter& p, const QRectF& box, Phase phase, const QImage& image, qreal devicePixelRatio);

Q_SIGNALS:
    // The phase changed (tests wait on it).
    void phaseChanged(tovix::catalog::ProductImageContainer::Phase phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString image_;
    Phase phase_ = Phase::placeholder;
    QImage loaded_;
};

}  // namespace tovix::catalog
