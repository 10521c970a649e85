#pragma once

// Recognises the debug menu's shortcut, Control (or Meta) with Shift and D held together in any
// order, on the key-down that completes it; repeats change nothing. One menu at a time: while
// it is open further shortcuts do nothing, and the held keys are forgotten when it opens, so
// all three must go down again to open the next one.

#include <QCoroTask>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class QKeyEvent;
class QWidget;

namespace tovix {

class DebugMenuShortcutHandler {
public:
    // Opens the menu over `context`; completes when the menu has closed.
    using OpenMenu = std::function<QCoro::Task<void>(QWidget* context)>;
    enum class KeyAction { down,
                           up,
                           repeat };

    explicit DebugMenuShortcutHandler(OpenMenu openMenu);

    void handleKeyEvent(QWidget* context, const QKeyEvent& event);
    // The same for one key (a Qt::Key); true when it opened the menu.
    bool handleKey(QWidget* context, KeyAction action, int key);

    bool isOpen() const { return state_->open; }
    const QSet<int>& heldKeys() const { return state_->held; }

private:
    struct State {
        QSet<int> held;
        bool open = false;
    };
    static QCoro::Task<void> runMenu(std::shared_ptr<State> state, OpenMenu openMenu, QPointer<QWidget> context);

    OpenMenu openMenu_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tovix
