#include "core/shared_ui/dialogs/barrier_sheet.h"

#include "core/shared_ui/dialogs/window_backdrop.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tovix {

BarrierSheet::BarrierSheet(QWidget* window, QWidget* page, int pageWidth, Placement placement, bool dismissible)
    : QDialog(window, Qt::FramelessWindowHint | Qt::Dialog), page_(page), placement_(placement), dismissible_(dismissible) {
    setModal(true);
    keepFocusKeysOnModals();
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
    coverThePagesInTheirScene(this);
}

void BarrierSheet::mousePressEvent(QMouseEvent* event) {
    if (dismissible_ && page_ && !page_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

// The sheet itself holds the keys when the page's widget that had them went (rows an answer
// emptied and hid, in a scaled window's scene, leave them to the sheet's window): a dialog hands
// no key on to its children, and a key pressed the moment the sheet shows would be lost. They
// are the page's, as if pressed there; what the page leaves comes back here (Escape, Return).
// So are the keys typed before anything of the sheet took the focus (the sheet opened by a key,
// the next keys already on their way).
void BarrierSheet::keyPressEvent(QKeyEvent* event) {
    QWidget* focused = focusWidget();
    if (handingOn_ || !page_ || (focused && focused != this)) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* keys = page_->focusWidget();
    if (!keys || !keys->isVisible() || !keys->isEnabled() || (keys != page_ && !page_->isAncestorOf(keys))) keys = page_;
    handingOn_ = true;
    QCoreApplication::sendEvent(keys, event);
    handingOn_ = false;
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
