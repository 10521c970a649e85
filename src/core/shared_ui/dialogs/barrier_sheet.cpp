#include "core/shared_ui/dialogs/barrier_sheet.h"

#include "core/shared_ui/dialogs/window_backdrop.h"
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace tovix {

BarrierSheet::BarrierSheet(QWidget* window, QWidget* page, int pageWidth, Placement placement, bool dismissible)
    : QDialog(window, Qt::FramelessWindowHint | Qt::Dialog), page_(page), placement_(placement), dismissible_(dismissible) {
    setModal(true);
    if (window) {
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
        drawOverWindow(this, window, true);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    page->setParent(this);
    page->setFixedWidth(pageWidth);
    // A page's own style sheet background is drawn too.
    page->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(page, 0, placement == Placement::centred ? Qt::AlignVCenter : Qt::Alignment());
    if (placement != Placement::right) row->addStretch(1);
}

void BarrierSheet::setSurface(const QColor& colour) {
    surface_ = colour;
    update();
}

void BarrierSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // In a scaled-down window the pages are drawn by a graphics view, which takes this sheet into
    // its scene at the size of its contents; there it must cover the pages as well.
    if (auto* proxy = graphicsProxyWidget(); proxy && parentWidget()) {
        proxy->setGeometry(QRectF(QPointF(0, 0), QSizeF(parentWidget()->window()->size())));
    }
}

void BarrierSheet::mousePressEvent(QMouseEvent* event) {
    if (dismissible_ && page_ && !page_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void BarrierSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 77));
    if (!page_ || !page_->isVisible() || surface_.alpha() == 0) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(surface_);
    // A page as high as the window meets its edges square.
    const qreal radius = placement_ == Placement::centred ? 24 : 0;
    p.drawRoundedRect(QRectF(page_->geometry()), radius, radius);
}

}  // namespace tovix
