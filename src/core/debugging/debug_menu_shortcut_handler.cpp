#include "core/debugging/debug_menu_shortcut_handler.h"

#include <QKeyEvent>
#include <QWidget>

namespace tovix {

DebugMenuShortcutHandler::DebugMenuShortcutHandler(OpenMenu openMenu) : openMenu_(std::move(openMenu)) {}

void DebugMenuShortcutHandler::handleKeyEvent(QWidget* context, const QKeyEvent& event) {
    KeyAction action = KeyAction::up;
    if (event.type() == QEvent::KeyPress) {
        action = event.isAutoRepeat() ? KeyAction::repeat : KeyAction::down;
    } else if (event.type() == QEvent::KeyRelease) {
        // A repeat arrives as a release and a press; the release of a repeat is no key-up.
        action = event.isAutoRepeat() ? KeyAction::repeat : KeyAction::up;
    } else {
        return;
    }
    handleKey(context, action, event.key());
}

bool DebugMenuShortcutHandler::handleKey(QWidget* context, KeyAction action, int key) {
    State& s = *state_;
    if (action == KeyAction::repeat) return false;
    if (action == KeyAction::up) {
        s.held.remove(key);
        return false;
    }
    s.held.insert(key);
    const bool complete = (s.held.contains(Qt::Key_Control) || s.held.contains(Qt::Key_Meta)) && s.held.contains(Qt::Key_Shift) &&
                          s.held.contains(Qt::Key_D);
    if (!complete || s.open || !openMenu_) return false;
    s.open = true;
    s.held.clear();
    runMenu(state_, openMenu_, QPointer<QWidget>(context));
    return true;
}

QCoro::Task<void> DebugMenuShortcutHandler::runMenu(std::shared_ptr<State> state, OpenMenu openMenu, QPointer<QWidget> context) {
    try {
        auto showing = openMenu(context.data());
        co_await std::move(showing);
    } catch (...) {
    }
    state->open = false;
}

}  // namespace tovix
