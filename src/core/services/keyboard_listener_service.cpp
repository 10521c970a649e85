#include "core/services/keyboard_listener_service.h"

namespace tovix {

bool KeybaordListenerService::isNumber(int key, Qt::KeyboardModifiers modifiers) {
    return key >= Qt::Key_0 && key <= Qt::Key_9 && !modifiers.testFlag(Qt::KeypadModifier);
}

bool KeybaordListenerService::isCharacter(int key) {
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

bool KeybaordListenerService::isBackSpaceOrDelete(int key, quint32 nativeVirtualKey) {
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) return true;
    // Windows virtual keys and X11 key symbols of Backspace and Delete.
    switch (nativeVirtualKey) {
    case 0x08:
    case 0x2E:
    case 0xFF08:
    case 0xFFFF: return true;
    default: return false;
    }
}

}  // namespace tovix
