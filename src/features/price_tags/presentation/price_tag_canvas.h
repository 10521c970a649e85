#pragma once

// One price tag on screen: the template filled with one product's values, drawn by the same
// rules as the printed label, with a label outline and a zoom for small labels. A barcode that
// cannot be encoded and a picture that cannot be loaded leave their boxes empty.

#include "features/price_tags/data/price_tag_layout.h"

#include <QWidget>

#include <memory>

namespace tovix::price_tags {

class PriceTagCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPixelsPerMm = 96.0 / 25.4;

    PriceTagCanvas(std::shared_ptr<PriceTagImageSource> images, QWidget* parent = nullptr);

    void setContent(const PriceTagTemplateEntity& tag, const PriceTagProductEntity& product, const QString& shopId, const QString& currency);
    // The label's scale in a space of `available` pixels: the zoom by height, never above the fit.
    static double scaleFor(double widthMm, double heightMm, QSizeF available);
    // The label's box on the widget now; empty when nothing is drawn.
    QRectF labelRect() const;
    const PriceTagLabelContent& content() const { return content_; }

Q_SIGNALS:
    // A picture arrived and the label was laid out again (tests wait on it).
    void imagesChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void fetchImages();

    std::shared_ptr<PriceTagImageSource> images_;
    std::optional<PriceTagTemplateEntity> tag_;
    PriceTagProductEntity product_;
    QString shopId_;
    QString currency_;
    PriceTagImages loaded_;
    PriceTagLabelContent content_;
    std::shared_ptr<const PriceTagFonts> fonts_;
};

}  // namespace tovix::price_tags
