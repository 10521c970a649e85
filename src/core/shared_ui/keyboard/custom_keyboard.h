#pragma once

// The touch keyboard for screens without a physical one: Cyrillic, Latin and numeric layouts,
// a one-shot shift, long-press panels of accented letters. It edits nothing itself: every press
// hands a short text to the host (the character, " ", "\n" or "\b"), and layout switches are
// reported so the host can store the choice.

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace tovix {

class KeyboardKey;

enum class KeyboardAction { backspace,
                            enter,
                            space,
                            shift,
                            switchLayout };

namespace KeyboardLayouts {
QStringList getLatinVariants(const QString& key);
QStringList getCyrillicVariants(const QString& key);
}  // namespace KeyboardLayouts

class CustomKeyboard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kResetMs = 150;
    static constexpr int kLongPressMs = 500;

    explicit CustomKeyboard(const QString& layout, QWidget* parent = nullptr);

    // The host's layout: a value different from the last one it passed switches the keyboard.
    void setHostLayout(const QString& layout);
    QString currentLayout() const { return currentLayout_; }
    bool isShiftOn() const { return shift_; }
    QString pressedKey() const { return pressed_; }
    // The key showing `value` (unshifted letter, digit, or "shift", "backspace", "space",
    // "enter", "switch:<layout>").
    KeyboardKey* key(const QString& value) const { return keys_.value(value); }
    // The open variant panel, if any.
    QWidget* variantPanel() const { return panel_; }

Q_SIGNALS:
    void keyPressed(const QString& text);
    void layoutChanged(const QString& layout);

private:
    void rebuild();
    void refreshKeys();
    void handleKeyPress(const QString& value);
    void handleSpecial(KeyboardAction action, const QString& actionValue);
    void showVariants(KeyboardKey* anchor, const QStringList& variants);
    void closeVariants();
    QString applyShift(const QString& value) const;
    QStringList variantsOf(const QString& letter) const;

    QString hostLayout_;
    QString currentLayout_;
    QString pressed_;
    bool shift_ = false;
    QWidget* rows_ = nullptr;
    QHash<QString, KeyboardKey*> keys_;
    QPointer<QWidget> panel_;
};

}  // namespace tovix
