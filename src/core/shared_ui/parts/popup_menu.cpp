/*
 * Opens a menu over the window while the pointer is on a button. The button lets mouse events
 * through to CustomPopupMenu, whose enter, leave and hide events call open() and close(). The menu
 * widget moves between two parents: this part while closed, and a surface created in the window
 * for each opening. It must leave that surface before the surface is deleted, or it would be
 * deleted along with it.
 */
#include "core/shared_ui/parts/popup_menu.h"
#include "core/shared_ui/motion.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tovix {

namespace {
class MenuSurface : public QWidget {
public:
    explicit MenuSurface(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xEA, 0xEA, 0xEA), 1));
        p.setBrush(Qt::white);
        // Half a pixel in, so the 1 pixel border falls on whole pixels.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
};
}  // namespace

QRect CustomPopupMenu::menuRect(QPoint buttonTopLeft, QSize window, const Placement& placement) {
    const int left = buttonTopLeft.x() + placement.horizontalOffset;
    const int top = buttonTopLeft.y() + placement.verticalOffset;
    const int right = window.width() - placement.rightInset;
    const int bottom = window.height() - placement.bottomInset;
    // This QRect constructor takes the last pixel inside, hence the -1. A corner at (100, 50) with
    // a vertical offset of 40, in a window of 800 by 600 with insets 20 and 30, gives a box at
    // (100, 90) of 680 by 480.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

CustomPopupMenu::CustomPopupMenu(QWidget* button, QWidget* menu, Placement placement, QWidget* parent)
    : CustomPopupMenu(button, menu, PlacementFor([placement](QSize) { return placement; }), parent) {}

CustomPopupMenu::CustomPopupMenu(QWidget* button, QWidget* menu, PlacementFor placement, QWidget* parent)
    : QWidget(parent), menu_(menu), placement_(std::move(placement)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (button) {
        // Presses and hovering then reach this widget, which emits tapped() and opens the menu.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(button);
    }
    // The menu stays with this part while closed.
    if (menu_) {
        menu_->setParent(this);
        menu_->hide();
    }
}

CustomPopupMenu::~CustomPopupMenu() {
    // While open, the menu is a child of the surface in the window, so neither would go with this
    // part. The menu is detached first so it is deleted once. If the window has already deleted
    // the surface, surface_ is null and there is nothing left to do.
    if (surface_) {
        if (menu_) menu_->setParent(nullptr);
        delete surface_.data();
        delete menu_;
    }
}

void CustomPopupMenu::open() {
    QWidget* top = window();
    // Does nothing when already open, without a menu, or when this part is itself the window and
    // has nothing to lay the surface over.
    if (surface_ || !menu_ || !top || top == this) return;
    // Not laid out yet: the window's corner.
    const QPoint corner = isVisible() ? mapTo(top, QPoint(0, 0)) : QPoint(0, 0);
    auto* surface = new MenuSurface(top);
    surface->setObjectName(QStringLiteral("popupMenuSurface"));
    // The menu only shows: lying over the button it must not take the pointer from it, which
    // would close it at once and open it again.
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    menu_->setParent(surface);
    layout->addWidget(menu_);
    // Needed after the move, as setParent() hides a widget.
    menu_->show();
    surface->setGeometry(menuRect(corner, top->size(), placement_(top->size())));
    auto* effect = new QGraphicsOpacityEffect(surface);
    effect->setOpacity(0);
    surface->setGraphicsEffect(effect);
    // The effect and the animation belong to the surface and go with it, which is why close() just
    // clears fade_.
    fade_ = new QPropertyAnimation(effect, "opacity", surface);
    fade_->setDuration(motionMs(250));
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->start();
    surface->show();
    surface->raise();
    surface_ = surface;
}

void CustomPopupMenu::close() {
    if (!surface_) return;
    if (menu_) {
        menu_->hide();
        menu_->setParent(this);
    }
    delete surface_.data();
    surface_ = nullptr;
    fade_ = nullptr;
}

void CustomPopupMenu::enterEvent(QEnterEvent* e) {
    open();
    QWidget::enterEvent(e);
}

void CustomPopupMenu::leaveEvent(QEvent* e) {
    close();
    QWidget::leaveEvent(e);
}

void CustomPopupMenu::hideEvent(QHideEvent* e) {
    // The surface lies in the window, so hiding this part would not take it away.
    close();
    QWidget::hideEvent(e);
}

void CustomPopupMenu::mouseReleaseEvent(QMouseEvent* e) {
    // A press dragged off the button still ends with a release here, so the position decides
    // whether it was a tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

}  // namespace tovix
