#include "core/shared_ui/scaling_box.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace tovix {

ScalingBox::ScalingBox(QWidget* child, QWidget* parent) : QGraphicsView(parent), child_(child) {
    setObjectName(QStringLiteral("scalingBox"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setFocusPolicy(Qt::StrongFocus);
    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    proxy_ = scene->addWidget(child);
    relayout();
}

int ScalingBox::layoutWidthFor(int windowWidth) {
    return std::max(windowWidth, kMinimumLayoutWidth);
}

QSize ScalingBox::layoutSize() const {
    return proxy_ ? proxy_->size().toSize() : QSize();
}

void ScalingBox::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    relayout();
}

void ScalingBox::relayout() {
    if (!proxy_) return;
    const QSize view = viewport()->size();
    const int width = std::max(1, view.width());
    const int layoutWidth = layoutWidthFor(width);
    scale_ = qreal(width) / qreal(layoutWidth);
    const int layoutHeight = int(std::ceil(qreal(std::max(1, view.height())) / scale_));
    proxy_->setMinimumSize(0, 0);
    proxy_->resize(layoutWidth, layoutHeight);
    scene()->setSceneRect(0, 0, layoutWidth, layoutHeight);
    setTransform(QTransform::fromScale(scale_, scale_));
}

}  // namespace tovix
