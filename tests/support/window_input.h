#pragma once

// Input as the window system delivers it: to the window, at a point of it, and from there to
// whatever lies under the point or has the keys (in a scaled window, through the view that draws
// the pages), never to a widget picked by the test.

#include "core/shared_ui/scaling_box.h"

#include <QGraphicsView>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace tovix::test {

// The point of `box`'s window over the centre of `target`, a widget of the box's child.
inline QPoint windowPointOver(ScalingBox& box, QWidget* target) {
    QWidget* pages = box.child();
    const QPoint inPages = target->mapTo(pages, target->rect().center());
    if (!box.isScaled()) return pages->mapTo(&box, inPages);
    // The pages lie in the view's scene, at its origin.
    auto* view = box.findChild<QGraphicsView*>();
    return view->viewport()->mapTo(&box, view->mapFromScene(QPointF(inPages)));
}

// Where `target`, a widget of the box's child, shows in `box`'s window: in a scaled window the
// rectangle the view draws it in.
inline QRect windowRectOver(ScalingBox& box, QWidget* target) {
    QWidget* pages = box.child();
    const QRect inPages(target->mapTo(pages, QPoint(0, 0)), target->size());
    if (!box.isScaled()) return QRect(pages->mapTo(&box, inPages.topLeft()), inPages.size());
    auto* view = box.findChild<QGraphicsView*>();
    const QRect drawn = view->mapFromScene(QRectF(inPages)).boundingRect();
    return QRect(view->viewport()->mapTo(&box, drawn.topLeft()), drawn.size());
}

inline void clickThroughTheWindow(ScalingBox& box, QWidget* target) {
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isVisible());
    ASSERT_NE(box.windowHandle(), nullptr);
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, windowPointOver(box, target));
}

// The keys that press the button the keyboard reached, as the user guide promises.
struct ButtonPressKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
inline const ButtonPressKey kButtonPressKeys[] = {
    {"Enter", Qt::Key_Return, Qt::NoModifier},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    {"Space", Qt::Key_Space, Qt::NoModifier},
};

// A key to whatever has the keys of `box`'s window.
inline void keyToTheWindow(ScalingBox& box, Qt::Key key) {
    ASSERT_NE(box.windowHandle(), nullptr);
    QTest::keyClick(box.windowHandle(), key);
}

}  // namespace tovix::test
