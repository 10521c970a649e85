#include "core/shared_ui/styles/tovix_scroll_behavior.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace tovix {

namespace {
constexpr const char* kApplied = "tovixScrollBehavior";

// The toolkit's own bars draw a white thumb on a grey groove with the application's palette, so
// the groove below a list's first rows looked like a thumb at the far end.
const QString kScrollBarLook = QStringLiteral(
    "QScrollBar:vertical{width:10px;background:transparent;margin:0;}"
    "QScrollBar:horizontal{height:10px;background:transparent;margin:0;}"
    "QScrollBar::handle{background:#BDBDBD;border-radius:3px;margin:2px;}"
    "QScrollBar::handle:vertical{min-height:48px;}QScrollBar::handle:horizontal{min-width:48px;}"
    "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;border:none;background:none;}"
    "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}");

bool stylesItsOwnScrollBars(const QWidget* area) {
    for (const QWidget* w = area; w; w = w->parentWidget()) {
        if (w->styleSheet().contains(QLatin1String("QScrollBar"))) return true;
    }
    return false;
}

}  // namespace

void TovixScrollBehavior::styleScrollBars(QAbstractScrollArea* area) {
    if (!area || stylesItsOwnScrollBars(area)) return;
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        if (bar && bar->styleSheet().isEmpty()) bar->setStyleSheet(kScrollBarLook);
    }
}

void TovixScrollBehavior::styleScrollBar(QScrollBar* bar) {
    if (bar) bar->setStyleSheet(kScrollBarLook);
}

void TovixScrollBehavior::apply(QAbstractScrollArea* area) {
    if (!area) return;
    styleScrollBars(area);
    if (area->property(kApplied).toBool()) return;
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
