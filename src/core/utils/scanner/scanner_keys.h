#pragma once

// What a barcode scanner that types like a keyboard means by one key. It sends a code's capitals
// with a Shift press before each, as a person would, and the GS1 group separator (ASCII 29) of a
// marking code as Ctrl+] (the control character of that key). Readers of scanner input share
// these rules, so a code is read alike wherever it is scanned.

#include <QChar>
#include <QString>
#include <Qt>

class QKeyEvent;

namespace tovix::scanner {

inline constexpr QChar kGroupSeparator = QChar(0x1D);

// A press of Shift, Control, Alt, Meta or AltGr alone: no character, and no end of a code.
bool isModifierKey(int key);

// The character a scanner sends with this key: a printable one, or the group separator; empty
// for any other key (Return, arrows, function keys, shortcuts with Ctrl or Alt).
QString characterOf(int key, Qt::KeyboardModifiers modifiers, const QString& text);
QString characterOf(const QKeyEvent& event);

// A marking code as it is kept, checked and sent on: without the group separators that part its
// fields as a scanner sends it.
QString withoutGroupSeparators(QString code);

}  // namespace tovix::scanner
