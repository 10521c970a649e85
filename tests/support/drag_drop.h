#pragma once

// Ends a drag on an item view: the enter, move and drop events its viewport gets when a payload
// is dragged in and released at a point. Offscreen there is no window system to run QDrag::exec.

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>

namespace tovix::test {

// True when the view took the drop.
inline bool dropOnView(QAbstractItemView* view, const QPoint& at, const QMimeData* mime) {
    QWidget* target = view->viewport();
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The centre of a row of the view.
inline QPoint rowCentre(QAbstractItemView* view, int row) { return view->visualRect(view->model()->index(row, 0)).center(); }

}  // namespace tovix::test
