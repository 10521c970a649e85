/*
 * Decides which widget holds the keyboard: it finds the controls Tab may stop at, steps focus
 * round them, and moves or restores focus as pages and sheets come and go. moveFocusWithin builds
 * on tabStops, which walks Qt's focus chain afresh on each call, so controls shown or disabled in
 * between are taken into account. Two small event filters, owned by the widgets they watch, react
 * to focus and show events without consuming them. In a scaled window the real focus lies inside a
 * graphics scene, which the last three functions allow for.
 */
#include "core/shared_ui/focus_chain.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/focus_ring.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

#include <algorithm>

namespace tovix {

namespace {

class FirstRowMarker : public QObject {
public:
    explicit FirstRowMarker(QAbstractItemView* view) : QObject(view), view_(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !view_->model() || view_->currentIndex().isValid()) return false;
        // An empty model gives an invalid index and nothing is marked; the next focus-in tries
        // again.
        const QModelIndex first = view_->model()->index(0, 0, view_->rootIndex());
        if (first.isValid()) view_->setCurrentIndex(first);
        return false;
    }

private:
    QAbstractItemView* view_;
};

class FocusOnShow : public QObject {
public:
    explicit FocusOnShow(QWidget* page) : QObject(page), page_(page) { page->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        // Queued so that focus changes made while the page is being shown come first. The call is
        // dropped if the page, and this child with it, is deleted before then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!page_->isVisible()) return;
                QWidget* keys = page_->window()->focusWidget();
                // Keys already on the page or on one of its children stay where they are.
                if (!keys || (keys != page_ && !page_->isAncestorOf(keys))) page_->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget* page_;
};

}  // namespace

void takeFocusWhenShown(QWidget* page) {
    if (!page) return;
    if (page->focusPolicy() == Qt::NoFocus) page->setFocusPolicy(Qt::StrongFocus);
    new FocusOnShow(page);
}

void handKeysHomeBeforeHiding(QWidget* going, std::initializer_list<QWidget*> homes) {
    if (!going) return;
    QWidget* keys = going->window()->focusWidget();
    if (!keys || (keys != going && !going->isAncestorOf(keys))) return;
    // The order is the preference; null, hidden, disabled and unfocusable homes are passed over,
    // and when none is left the focus is not touched.
    for (QWidget* home : homes) {
        if (home && home->isVisible() && home->isEnabled() && home->focusPolicy() != Qt::NoFocus) {
            home->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void markFirstRowOnFocus(QAbstractItemView* view) {
    if (view) new FirstRowMarker(view);
}

QWidget* firstTabStop(QWidget* within) {
    // The chain is a ring through the whole window: the walk ends on coming back to `within`,
    // which must not be null, and isAncestorOf drops widgets outside it. isVisibleTo gives an
    // answer even before `within` itself is shown.
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(within) && within->isAncestorOf(w)) return w;
    }
    return nullptr;
}

QList<QWidget*> tabStops(QWidget* within) {
    QList<QWidget*> stops;
    if (!within) return stops;
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isEnabled() || !w->isVisibleTo(within) || !within->isAncestorOf(w)) continue;
        if (auto* custom = qobject_cast<CustomButton*>(w); custom && custom->isDisabledLook()) continue;
        if (!stops.contains(w)) stops << w;
    }
    // A holder is no control: Tab would ring a whole page or a list's frame around its rows.
    QList<QWidget*> controls;
    for (QWidget* w : stops) {
        // With a scroll area S around buttons A and B, the stops S, A, B become A, B; a list with
        // no stop inside it remains one.
        const bool holds = std::any_of(stops.begin(), stops.end(), [w](QWidget* other) { return other != w && w->isAncestorOf(other); });
        if (!holds) controls << w;
    }
    return controls;
}

bool moveFocusWithin(QWidget* within, bool next) {
    const QList<QWidget*> stops = tabStops(within);
    if (stops.isEmpty()) return false;
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    QWidget* focused = within->window()->focusWidget();
    // A button the sheet focused as it opened shows no ring yet: the first Tab rings it.
    auto* custom = qobject_cast<CustomButton*>(focused);
    auto* circular = qobject_cast<CircularButton*>(focused);
    if (stops.contains(focused) && ((custom && !custom->showsFocusRing()) || (circular && !circular->showsFocusRing()))) {
        // setFocus on the widget that already has the focus sends no new focus-in, so the focus is
        // cleared first and comes back with the Tab reason.
        focused->clearFocus();
        focused->setFocus(reason);
        return true;
    }
    qsizetype at = stops.indexOf(focused);
    // From a widget that is no stop (the sheet itself, a page holding the keys), the stops after
    // it in the chain come first.
    if (at < 0 && focused && within->isAncestorOf(focused)) {
        for (QWidget* w = focused->nextInFocusChain(); w && w != focused; w = w->nextInFocusChain()) {
            if (const qsizetype i = stops.indexOf(w); i >= 0) {
                // The step below adds 1 or size - 1, so `at` is set to make it land right. With
                // stops A, B, C and B next in the chain (i = 1): forward, at = (1 + 2) % 3 = 0 and
                // the step gives B; backward, at = 1 and the step gives (1 + 2) % 3 = 0, A.
                at = next ? (i + stops.size() - 1) % stops.size() : i;
                break;
            }
        }
    }
    qsizetype to = 0;
    if (at < 0) to = next ? 0 : stops.size() - 1;
    else to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    // The only control keeps the keys, and shows that it has them.
    if (stops.at(to) == focused) ringFocusOn(focused);
    else stops.at(to)->setFocus(reason);
    return true;
}

QWidget* focusInScene(const QGraphicsScene* scene) {
    QGraphicsItem* item = scene ? scene->focusItem() : nullptr;
    if (!item || !item->isWidget()) return nullptr;
    auto* proxy = qobject_cast<QGraphicsProxyWidget*>(static_cast<QGraphicsWidget*>(item));
    return proxy && proxy->widget() ? proxy->widget()->focusWidget() : nullptr;
}

QWidget* widgetWithTheKeys() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* view = qobject_cast<QGraphicsView*>(focus)) {
        if (QWidget* inside = focusInScene(view->scene())) return inside;
    }
    return focus;
}

void takeKeysBack(QWidget* page) {
    if (!page) return;
    // Only the embedded top-level window has a proxy, hence window() and not the page itself.
    if (QGraphicsProxyWidget* proxy = page->window()->graphicsProxyWidget(); proxy && proxy->scene() && !proxy->scene()->views().isEmpty()) {
        QGraphicsView* view = proxy->scene()->views().constFirst();
        view->activateWindow();
        view->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    page->window()->activateWindow();
}

}  // namespace tovix
