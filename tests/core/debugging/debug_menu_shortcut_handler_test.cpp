/*
 * Feeds key events to the debug menu shortcut handler and counts how often it asks for the menu. A
 * double supplies the opening callback as a coroutine that stays suspended until the test closes
 * the menu, so the open state can be examined in between. Sequences run first as plain steps, then
 * across a close and reopen, and last as real Qt key events.
 */
#include "core/debugging/debug_menu_shortcut_handler.h"

#include "core/async/completer.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace tovix {
namespace {

using Action = DebugMenuShortcutHandler::KeyAction;

struct ShortcutStep {
    Action action;
    int key;
};

// Counts the openings; each menu stays open until `closeMenu`.
struct MenuDouble {
    int opened = 0;
    std::shared_ptr<async::Completer<void>> shown;
    // Captures this, so a MenuDouble must stay where it was built. The local copy of the completer
    // keeps it alive through the wait, even if a later opening replaces shown.
    DebugMenuShortcutHandler handler{[this](QWidget*) -> QCoro::Task<void> {
        ++opened;
        shown = std::make_shared<async::Completer<void>>();
        auto waiting = shown;
        co_await waiting->wait();
    }};
    void run(const std::vector<ShortcutStep>& steps) {
        for (const auto& s : steps) handler.handleKey(nullptr, s.action, s.key);
    }
    void closeMenu() {
        // shown is null until the first opening. The event pass lets the waiting coroutine finish
        // before the caller looks at isOpen().
        if (shown) shown->complete();
        QCoreApplication::processEvents();
    }
};

constexpr Action kDown = Action::down;
constexpr Action kUp = Action::up;
constexpr Action kRepeat = Action::repeat;

TEST(DebugMenuShortcut, KeySequencesThatOpenTheMenuAndThoseThatDoNot) {
    struct Case {
        const char* name;
        std::vector<ShortcutStep> steps;
        int opened;
    };
    // All three keys have to be down together: Control, D, D up, Shift leaves just Control and
    // Shift, so nothing opens. In the last case the third step opens the menu and the second press
    // of D leaves the count at 1.
    const std::vector<Case> cases = {
        {"control, shift, D", {{kDown, Qt::Key_Control}, {kDown, Qt::Key_Shift}, {kDown, Qt::Key_D}}, 1},
        {"D first, shift last", {{kDown, Qt::Key_D}, {kDown, Qt::Key_Control}, {kDown, Qt::Key_Shift}}, 1},
        {"meta instead of control", {{kDown, Qt::Key_Meta}, {kDown, Qt::Key_Shift}, {kDown, Qt::Key_D}}, 1},
        {"alt held as well", {{kDown, Qt::Key_Alt}, {kDown, Qt::Key_Control}, {kDown, Qt::Key_Shift}, {kDown, Qt::Key_D}}, 1},
        {"no shift", {{kDown, Qt::Key_Control}, {kDown, Qt::Key_D}}, 0},
        {"D released before shift", {{kDown, Qt::Key_Control}, {kDown, Qt::Key_D}, {kUp, Qt::Key_D}, {kDown, Qt::Key_Shift}}, 0},
        {"a repeat of D does not count", {{kDown, Qt::Key_Control}, {kDown, Qt::Key_Shift}, {kRepeat, Qt::Key_D}}, 0},
        {"a repeat completes nothing",
         {{kDown, Qt::Key_D}, {kDown, Qt::Key_Control}, {kUp, Qt::Key_D}, {kDown, Qt::Key_Shift}, {kRepeat, Qt::Key_D}},
         0},
        {"pressed twice while open", {{kDown, Qt::Key_Control}, {kDown, Qt::Key_Shift}, {kDown, Qt::Key_D}, {kUp, Qt::Key_D}, {kDown, Qt::Key_D}}, 1},
    };
    for (const auto& c : cases) {
        // A fresh double per case, or keys still held from one sequence would count in the next.
        MenuDouble menu;
        menu.run(c.steps);
        EXPECT_EQ(menu.opened, c.opened) << c.name;
        EXPECT_EQ(menu.handler.isOpen(), c.opened > 0) << c.name;
    }
}

TEST(DebugMenuShortcut, AfterTheMenuClosesAllThreeKeysMustGoDownAgain) {
    MenuDouble menu;
    menu.run({{kDown, Qt::Key_Control}, {kDown, Qt::Key_Shift}, {kDown, Qt::Key_D}});
    ASSERT_EQ(menu.opened, 1);
    // Already emptied while the menu is open, which is why D alone falls short after the close.
    EXPECT_TRUE(menu.handler.heldKeys().isEmpty());
    menu.closeMenu();
    EXPECT_FALSE(menu.handler.isOpen());
    // Control and Shift still physically down: D alone does not reopen.
    menu.run({{kUp, Qt::Key_D}, {kDown, Qt::Key_D}});
    EXPECT_EQ(menu.opened, 1);
    menu.run({{kUp, Qt::Key_D}, {kUp, Qt::Key_Shift}, {kUp, Qt::Key_Control}, {kDown, Qt::Key_Shift}, {kDown, Qt::Key_Control}, {kDown, Qt::Key_D}});
    EXPECT_EQ(menu.opened, 2);
}

TEST(DebugMenuShortcut, ReadsQtKeyEventsIncludingTheirRepeats) {
    MenuDouble menu;
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods, bool repeat = false) {
        QKeyEvent e(type, key, mods, QString(), repeat);
        menu.handler.handleKeyEvent(nullptr, e);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, true);
    // Auto-repeat can send releases too, while the key is still down. This one must not stop D
    // from opening the menu below.
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, true);
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(menu.opened, 0);
    send(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(menu.opened, 1);
}

}  // namespace
}  // namespace tovix
