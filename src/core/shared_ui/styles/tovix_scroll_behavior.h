#pragma once

// The application's scroll behaviour: touch, mouse and trackpad all drag scrollable content (a
// list can be pulled with the mouse as with a finger), and scrolling stops at both ends with no
// bounce past them. Text editors keep the mouse drag for selecting text. Every scroll bar shows a
// grey thumb on a clear track, so the thumb is what stands out where the list stands.

#include <QObject>

class QAbstractScrollArea;
class QApplication;
class QScrollBar;

namespace tovix {

class TovixScrollBehavior : public QObject {
public:
    using QObject::QObject;

    // Gives one scroll area the behaviour.
    static void apply(QAbstractScrollArea* area);
    // Gives the area's scroll bars the application's look, unless the area or a widget around it
    // styles its scroll bars itself.
    static void styleScrollBars(QAbstractScrollArea* area);
    // The same look for a bar that stands on its own, outside the area it moves.
    static void styleScrollBar(QScrollBar* bar);
    // Gives every scroll area of the application the behaviour as it is first shown.
    static void install(QApplication* app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tovix
