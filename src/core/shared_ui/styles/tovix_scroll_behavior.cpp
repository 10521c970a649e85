#include "core/shared_ui/styles/tovix_scroll_behavior.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace tovix {

namespace {
constexpr const char* kApplied = "tovixScrollBehavior";
}

void TovixScrollBehavior::apply(QAbstractScrollArea* area) {
    if (!area || area->property(kApplied).toBool()) return;
    // In a text editor a mouse drag selects text; taking it for scrolling would leave the
    // cashier no way to select with the mouse.
    if (qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area)) return;
    area->setProperty(kApplied, true);
    QWidget* viewport = area->viewport();
    // Touches reach widgets as synthesised mouse presses, so the mouse gesture serves both.
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.0);
    props.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.0);
    scroller->setScrollerProperties(props);
    // Item views scroll by pixel so that a drag follows the pointer smoothly.
    if (auto* view = qobject_cast<QAbstractItemView*>(area)) {
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
}

void TovixScrollBehavior::install(QApplication* app) {
    if (!app || app->property(kApplied).toBool()) return;
    app->setProperty(kApplied, true);
    app->installEventFilter(new TovixScrollBehavior(app));
}

bool TovixScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched)) apply(area);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tovix
