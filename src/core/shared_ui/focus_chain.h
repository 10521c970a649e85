#pragma once

#include <QList>

#include <initializer_list>

class QAbstractItemView;
class QGraphicsScene;
class QWidget;

namespace tovix {

// The first widget inside `within` that Tab reaches: focusable by Tab, enabled, shown and not
// handing its focus to a proxy; none when there is no such widget.
QWidget* firstTabStop(QWidget* within);

// The widgets inside `within` that Tab stops at, in the order of the focus chain: focusable by
// Tab, enabled, shown, not drawn grey (a button with the disabled look), not handing the focus to
// a proxy, and no mere holder of other stops (a page or a scroll area around its controls).
QList<QWidget*> tabStops(QWidget* within);

// Moves the keys to the next (or previous) of `within`'s Tab stops, round from the last to the
// first, never out of it; a stop that holds the keys but shows no ring yet (a button focused as
// its sheet opened) is ringed first. False when `within` has no stop.
bool moveFocusWithin(QWidget* within, bool next);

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
