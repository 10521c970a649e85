#include "core/shared_ui/scaling_box.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace tovix {

ScalingBox::ScalingBox(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("scalingBox"));
    if (child_) {
        child_->setParent(this);
        child_->show();
    }
    relayout();
}

// Either this widget or, through the view's scene, the proxy owns the child.
ScalingBox::~ScalingBox() = default;

int ScalingBox::layoutWidthFor(int windowWidth) {
    return std::max(windowWidth, kMinimumLayoutWidth);
}

QSize ScalingBox::layoutSize() const {
    if (proxy_) return proxy_->size().toSize();
    return child_ ? child_->size() : QSize();
}

void ScalingBox::setBackgroundBrush(const QBrush& brush) {
    background_ = brush;
    if (view_) view_->setBackgroundBrush(brush);
}

void ScalingBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ScalingBox::embed() {
    if (proxy_ || !child_) return;
    QPointer<QWidget> focused = child_->focusWidget();
    if (!view_) {
        view_ = new QGraphicsView(this);
        view_->setObjectName(QStringLiteral("scalingView"));
        view_->setFrameShape(QFrame::NoFrame);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view_->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        view_->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
        view_->setFocusPolicy(Qt::StrongFocus);
        view_->setBackgroundBrush(background_);
        view_->setScene(new QGraphicsScene(view_));
    }
    // A proxy takes only a widget without a parent.
    child_->setParent(nullptr);
    proxy_ = view_->scene()->addWidget(child_);
    view_->setGeometry(rect());
    view_->show();
    // A scene learns that its window is active only from the activation itself, or when it is
    // set on a view already shown: a window narrowed while active would leave it inactive, and
    // no page field could take the focus or a key.
    if (view_->isActiveWindow() && !view_->scene()->isActive()) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(view_->scene(), &activate);
    }
    if (focused) {
        // Keys reach the pages through the view.
        view_->setFocus(Qt::OtherFocusReason);
        focused->setFocus(Qt::OtherFocusReason);
    }
}

void ScalingBox::release() {
    if (!proxy_) return;
    QPointer<QWidget> focused = child_ ? child_->focusWidget() : nullptr;
    proxy_->setWidget(nullptr);
    delete proxy_;
    proxy_ = nullptr;
    view_->hide();
    if (!child_) return;
    child_->setParent(this);
    child_->show();
    if (focused) focused->setFocus(Qt::OtherFocusReason);
}

void ScalingBox::relayout() {
    if (!child_) return;
    const int width = std::max(1, this->width());
    const int layoutWidth = layoutWidthFor(width);
    scale_ = qreal(width) / qreal(layoutWidth);
    if (layoutWidth == width) {
        release();
        child_->setGeometry(rect());
        return;
    }
    embed();
    view_->setGeometry(rect());
    const int layoutHeight = int(std::ceil(qreal(std::max(1, height())) / scale_));
    proxy_->setMinimumSize(0, 0);
    proxy_->resize(layoutWidth, layoutHeight);
    view_->scene()->setSceneRect(0, 0, layoutWidth, layoutHeight);
    view_->setTransform(QTransform::fromScale(scale_, scale_));
}

}  // namespace tovix
