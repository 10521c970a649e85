/*
 * A left press starts a single-shot timer and a release stops it, so longPressed comes once per
 * hold, while the button is still down.
 */
#include "features/shared/long_press_icon.h"

#include <QMouseEvent>
#include <QTimer>

namespace tovix {

LongPressIcon::LongPressIcon(QWidget* parent) : QLabel(parent) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(kLongPressMs);
    connect(timer_, &QTimer::timeout, this, &LongPressIcon::longPressed);
}

void LongPressIcon::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) timer_->start();
    // Accepted, so the press does not propagate to the parent widget.
    e->accept();
}

void LongPressIcon::mouseReleaseEvent(QMouseEvent* e) {
    timer_->stop();
    e->accept();
}

}  // namespace tovix
