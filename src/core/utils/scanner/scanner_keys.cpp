#include "core/utils/scanner/scanner_keys.h"

#include <QElapsedTimer>
#include <QKeyEvent>

namespace tovix::scanner {

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

QString characterOf(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // The window system gives Ctrl+] as the control character itself; a synthetic key may carry
    // "]" or nothing.
    if (text == QString(kGroupSeparator)) return text;
    const Qt::KeyboardModifiers others = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_BracketRight && others == Qt::ControlModifier) return QString(kGroupSeparator);
    if (others) return {};
    return text.size() == 1 && text.at(0).isPrint() ? text : QString();
}

QString characterOf(const QKeyEvent& event) { return characterOf(event.key(), event.modifiers(), event.text()); }

qint64 handlingClock() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

KeyTime keyTime(const QKeyEvent& event) { return inputTime(event); }

KeyTime inputTime(const QInputEvent& event) { return {event.timestamp(), handlingClock()}; }

qint64 millisecondsBetween(const KeyTime& before, const KeyTime& after) {
    // The window system's clock runs on in one direction (an X server's wraps after 49 days); a
    // press time that went back, or an event made by the program itself, leaves the handling to say.
    if (before.pressed && after.pressed && after.pressed >= before.pressed) return qint64(after.pressed - before.pressed);
    return after.handled - before.handled;
}

bool pressedWithinGap(const KeyTime& before, const KeyTime& after, std::chrono::milliseconds gap) {
    return millisecondsBetween(before, after) <= gap.count();
}

QString withoutGroupSeparators(QString code) { return code.remove(kGroupSeparator); }

}  // namespace tovix::scanner
