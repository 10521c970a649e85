#pragma once

#include <initializer_list>

class QAbstractItemView;
class QGraphicsScene;
class QWidget;

namespace tovix {

// The first widget inside `within` that Tab reaches: focusable by Tab, enabled, shown and not
// handing its focus to a proxy; none when there is no such widget.
QWidget* firstTabStop(QWidget* within);

// The widget that has the keyboard inside the scene: the focus widget of the embedded window
// (the pages, or a dialog of theirs) whose proxy is the scene's focus item.
QWidget* focusInScene(const QGraphicsScene* scene);

// The widget that has the keyboard: the application's focus widget, except in a scaled window,
// where that is the view drawing the pages and the keys go on to the widget inside its scene.
QWidget* widgetWithTheKeys();

// Gives the keys back to the window that shows `page` once a sheet or dialog over it has gone: a
// desktop does so by itself, a bare X server leaves no window active. In a scaled window that is
// the view drawing the pages.
void takeKeysBack(QWidget* page);

// Before `going` (a filter panel closing after Apply or Reset, a pressed button about to be
// disabled) is hidden or disabled: when it holds the keys, they go to the first of `homes` that
// can take them (the page's list, its search). Hidden or disabled with the keys, it would pass
// them on down the window's focus chain, out of the page.
void handKeysHomeBeforeHiding(QWidget* going, std::initializer_list<QWidget*> homes);

// A list reached by Tab or a click beside its rows marks its first row, so that Enter, Space and
// the list's own keys act on a row at once instead of waiting for an arrow key.
void markFirstRowOnFocus(QAbstractItemView* view);

// A page opened from the menu or a list whose focus stays behind (on the menu's entry, on a row
// of the page it replaced) takes the focus itself when it shows, so that its keys, shortcuts of
// the page and its children, act from the first press.
void takeFocusWhenShown(QWidget* page);

}  // namespace tovix
