#include "core/shared_ui/focus_chain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

namespace tovix {

namespace {

class FirstRowMarker : public QObject {
public:
    explicit FirstRowMarker(QAbstractItemView* view) : QObject(view), view_(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !view_->model() || view_->currentIndex().isValid()) return false;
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
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!page_->isVisible()) return;
                QWidget* keys = page_->window()->focusWidget();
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
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(within) && within->isAncestorOf(w)) return w;
    }
    return nullptr;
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
    if (QGraphicsProxyWidget* proxy = page->window()->graphicsProxyWidget(); proxy && proxy->scene() && !proxy->scene()->views().isEmpty()) {
        QGraphicsView* view = proxy->scene()->views().constFirst();
        view->activateWindow();
        view->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    page->window()->activateWindow();
}

}  // namespace tovix
