#pragma once

class QWidget;

namespace tovix {

// The ring that shows where Tab (or Shift+Tab) moved the keys, on every control that draws none
// of its own (a list, a plain button, a field without a focused look): a line of the kit's blue
// laid over the control, gone as soon as it loses the keys. A control focused by a click or by
// the program shows none, as the kit's buttons do. Installed once for the application.
void installFocusRing();

// `w` draws its own ring, or its box does (a field of the kit): the ring leaves it alone.
void setDrawsOwnFocusRing(QWidget* w);

// Rings `w`, which has the keys, as if Tab had just reached it (Tab on a sheet's only control).
void ringFocusOn(QWidget* w);

// The control the ring lies on now, or null.
QWidget* ringedWidget();

}  // namespace tovix
