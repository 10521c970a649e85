#pragma once

// What a barcode scanner that types like a keyboard means by one key. It sends a code's capitals
// with a Shift press before each, as a person would, and the GS1 group separator (ASCII 29) of a
// marking code as Ctrl+] (the control character of that key). Readers of scanner input share
// these rules, so a code is read alike wherever it is scanned.

#include <QChar>
#include <QString>
#include <Qt>

#include <chrono>

class QInputEvent;
class QKeyEvent;

namespace tovix::scanner {

inline constexpr QChar kGroupSeparator = QChar(0x1D);

// A press of Shift, Control, Alt, Meta or AltGr alone: no character, and no end of a code.
bool isModifierKey(int key);

// The character a scanner sends with this key: a printable one, or the group separator; empty
// for any other key (Return, arrows, function keys, shortcuts with Ctrl or Alt).
QString characterOf(int key, Qt::KeyboardModifiers modifiers, const QString& text);
QString characterOf(const QKeyEvent& event);

// The longest pause between two keys of one scan: a scanner types faster, a person slower.
inline constexpr std::chrono::milliseconds kBurstGap{50};

// When a key was pressed and when the program got round to it. `pressed` is the window system's
// time of the press (the event's timestamp; 0 when it carries none), `handled` the program's own
// clock (handlingClock) as the key was handled. A busy moment of the window thread delays the
// handling of the keys pressed meanwhile, never their presses.
struct KeyTime {
    quint64 pressed = 0;
    qint64 handled = 0;
};
// Milliseconds of one monotonic clock of the process.
qint64 handlingClock();
KeyTime keyTime(const QKeyEvent& event);
// The same of any key or mouse event.
KeyTime inputTime(const QInputEvent& event);

// Milliseconds from `before` to `after`: by their presses when both carry one, else by when they
// were handled. A press held as long as a busy moment of the thread stays as short as it was.
qint64 millisecondsBetween(const KeyTime& before, const KeyTime& after);

// Whether `after` was pressed within `gap` of `before`: by their presses when both carry one,
// else by when they were handled.
bool pressedWithinGap(const KeyTime& before, const KeyTime& after, std::chrono::milliseconds gap = kBurstGap);

// A marking code as it is kept, checked and sent on: without the group separators that part its
// fields as a scanner sends it.
QString withoutGroupSeparators(QString code);

}  // namespace tovix::scanner
