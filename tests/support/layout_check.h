#pragma once

// What a person sees of a window's sheets and texts, read from the widget tree: a sheet or dialog
// that opens as a window of its own or lies past the window's edge, a widget that lies past its
// parent's edge, a text cut short by the width it was given (a label, a field's placeholder, a
// table's header) and a scroll area or a list of rows that scrolls sideways.

#include <QStringList>

class QWidget;

namespace tovix::test {

// Every such fault of `window` and of the windows shown over it as drawn now, one line each, with
// the widget's class, name and text.
QStringList layoutFaults(QWidget* window);

}  // namespace tovix::test
