#pragma once

// The application's scroll behaviour: touch, mouse and trackpad all drag scrollable content (a
// list can be pulled with the mouse as with a finger), and scrolling stops at both ends with no
// bounce past them. Text editors keep the mouse drag for selecting text.

#include <QObject>

class QAbstractScrollArea;
class QApplication;

namespace tovix {

class TovixScrollBehavior : public QObject {
public:
    using QObject::QObject;

    // Gives one scroll area the behaviour.
    static void apply(QAbstractScrollArea* area);
    // Gives every scroll area of the application the behaviour as it is first shown.
    static void install(QApplication* app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tovix
