#pragma once

class QWidget;

namespace tovix {

// The first widget inside `within` that Tab reaches: focusable by Tab, enabled, shown and not
// handing its focus to a proxy; none when there is no such widget.
QWidget* firstTabStop(QWidget* within);

}  // namespace tovix
