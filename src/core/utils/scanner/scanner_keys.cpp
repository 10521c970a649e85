#include "core/utils/scanner/scanner_keys.h"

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

QString withoutGroupSeparators(QString code) { return code.remove(kGroupSeparator); }

}  // namespace tovix::scanner
