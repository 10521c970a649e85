#pragma once

#include <QGraphicsView>
#include <QPointer>

class QGraphicsProxyWidget;

namespace tovix {

// Wraps the whole application: lays its child out at least kMinimumLayoutWidth logical pixels
// wide (a narrower window gets the height in proportion) and scales it down to fit the window.
class ScalingBox : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int kMinimumLayoutWidth = 1390;

    explicit ScalingBox(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // The factor the child is drawn at (1 when the window is wide enough).
    qreal scale() const { return scale_; }
    // The child's layout size in logical pixels.
    QSize layoutSize() const;

    // The layout width and scale for a window width.
    static int layoutWidthFor(int windowWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QPointer<QWidget> child_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    qreal scale_ = 1.0;
};

}  // namespace tovix
