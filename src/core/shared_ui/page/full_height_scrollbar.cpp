#include "core/shared_ui/page/full_height_scrollbar.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tovix {

std::optional<ThumbGeometry> thumbGeometry(const std::optional<ScrollMetrics>& metrics, double trackHeight) {
    if (!metrics) return std::nullopt;
    const double e = metrics->maxExtent;
    if (!std::isfinite(e) || e <= 0 || trackHeight <= 0) return std::nullopt;
    const double v = metrics->viewport;
    const double t = std::clamp(v / (e + v) * trackHeight, std::min(48.0, trackHeight), trackHeight);
    const double r = trackHeight - t;
    return ThumbGeometry{r * std::clamp(metrics->offset / e, 0.0, 1.0), t, r};
}

double draggedOffset(const ScrollMetrics& metrics, const ThumbGeometry& thumb, double delta) {
    if (thumb.travel <= 0) return metrics.offset;
    return std::clamp(metrics.offset + delta * (metrics.maxExtent / thumb.travel), 0.0, metrics.maxExtent);
}

FullHeightScrollbar::FullHeightScrollbar(QAbstractScrollArea* view, QWidget* child, QWidget* parent)
    : QWidget(parent), view_(view), child_(child) {
    child_->setParent(this);
    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("fullHeightScrollbarStrip"));
    strip_->setCursor(Qt::ArrowCursor);
    strip_->installEventFilter(this);
    if (view_) {
        auto* bar = view_->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this] { if (metrics_) readMetrics(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { if (metrics_) readMetrics(); });
    }
}

void FullHeightScrollbar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Known after the first frame, while still on screen and attached to its view.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && view_) readMetrics();
    });
}

void FullHeightScrollbar::resizeEvent(QResizeEvent*) {
    child_->setGeometry(rect());
    strip_->setGeometry(width() - kStripWidth, 0, kStripWidth, height());
    strip_->raise();
}

void FullHeightScrollbar::readMetrics() {
    if (!view_) return;
    const auto* bar = view_->verticalScrollBar();
    metrics_ = ScrollMetrics{double(bar->value() - bar->minimum()), double(bar->maximum() - bar->minimum()),
                             double(bar->pageStep())};
    strip_->update();
}

std::optional<ThumbGeometry> FullHeightScrollbar::thumb() const { return thumbGeometry(metrics_, strip_->height()); }

void FullHeightScrollbar::paintStrip() {
    const auto t = thumb();
    if (!t) return;
    QPainter p(strip_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xBD, 0xBD, 0xBD));
    p.drawRoundedRect(QRectF(kStripWidth - 4 - 6, t->top, 6, t->length), 3, 3);
}

bool FullHeightScrollbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != strip_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        paintStrip();
        return true;
    case QEvent::MouseButtonPress:
        dragY_ = static_cast<QMouseEvent*>(event)->position().y();
        return true;
    case QEvent::MouseMove: {
        if (!dragY_) return true;
        const double y = static_cast<QMouseEvent*>(event)->position().y();
        const double delta = y - *dragY_;
        dragY_ = y;
        const auto t = thumb();
        if (!t || !metrics_ || !view_ || t->travel <= 0) return true;
        const double next = draggedOffset(*metrics_, *t, delta);
        auto* bar = view_->verticalScrollBar();
        bar->setValue(bar->minimum() + int(std::lround(next)));
        // Keep the unrounded offset so slow drags add up.
        metrics_->offset = next;
        strip_->update();
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragY_.reset();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

}  // namespace tovix
