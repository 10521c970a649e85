#pragma once

// Key predicates for the grocery screen's keyboard handler.

#include <QKeyEvent>

namespace tovix {

class KeybaordListenerService {
public:
    // Digits 0-9 of the main keyboard, not of the numeric keypad.
    static bool isNumber(int key, Qt::KeyboardModifiers modifiers);
    // Letters A-Z.
    static bool isCharacter(int key);
    // Backspace or Delete, by the key itself or by the platform's key code of either.
    static bool isBackSpaceOrDelete(int key, quint32 nativeVirtualKey = 0);

    static bool isNumber(const QKeyEvent& e) { return isNumber(e.key(), e.modifiers()); }
    static bool isCharacter(const QKeyEvent& e) { return isCharacter(e.key()); }
    static bool isBackSpaceOrDelete(const QKeyEvent& e) { return isBackSpaceOrDelete(e.key(), e.nativeVirtualKey()); }
};

}  // namespace tovix
