#pragma once

// The screen-wide key and focus objects of the sale screen: the stream of keys pressed on the
// page, the hotkey flag (true while none of the page's text fields has the focus) and the
// page's own focus, which takes the focus whenever a field gives it up.
//
// The page installs the key feed over its window; every panel, line and field listens to the
// stream and ignores keys while hotkeysEnabled() is false.

#include <QObject>
#include <QStringList>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace tovix::new_sale {

class SaleScreenFocus : public QObject {
    Q_OBJECT
public:
    static SaleScreenFocus& instance();

    bool hotkeysEnabled() const { return dispatching_ ? atPress_ : hotkeysEnabled_; }
    void setHotkeysEnabled(bool enabled) { hotkeysEnabled_ = enabled; }

    // The widget that takes the focus when a field gives it up; without one the focus is
    // simply cleared.
    void setMainFocus(QWidget* widget) { mainFocus_ = widget; }
    QWidget* mainFocus() const { return mainFocus_; }
    void requestMainFocus();
    // Gives the page its focus back when no field of the page holds it.
    void handBackIfUnfocused();
    // The page's own focus takes the keys from `from` (a field or a part of the page the cashier
    // is done with) when it, or a widget inside it, has them. Not clearFocus(): in the scaled-down
    // window that tells only the view drawing the pages, so the field goes on drawing its ring and
    // caret while the keys reach no one.
    void takeKeysFrom(QWidget* from);
    // A field gave the focus up (or went while holding it): the hotkeys work again and, with
    // `handBack`, the page takes the focus once nothing else has.
    void releaseField(bool handBack);

    // Feeds the key stream with every key pressed inside `window` (its children included).
    // One window at a time; a later call replaces the earlier one.
    void installKeyFeed(QWidget* window);
    void removeKeyFeed();

    // Puts a key on the stream as if it was pressed.
    void post(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // While the page waits for its sale (its loader shows) the keys pressed on it are kept, and
    // put on the stream in order once it stops holding them; dropHeldKeys forgets them.
    void holdKeys(bool hold);
    bool holdsKeys() const { return holding_; }
    void dropHeldKeys() { heldKeys_.clear(); }
    // True when the key being handed out reaches `field` by itself: the field has the focus, or
    // the key is addressed to it (its window's focus, also while that window is not the active
    // one). A listener that would type the key into the field leaves it to the field then, so
    // that no key arrives twice.
    bool keyReaches(const QWidget* field) const;
    // The product search takes the focus, as the "/" key gives it, whatever field held it: the
    // cashier's next scan goes there.
    void focusProductSearch();

    // Codes scanned on the shift form, for the sale that opens once the shift is joined.
    void holdScan(const QString& code) { heldScans_.append(code); }
    QStringList takeHeldScans() { return std::exchange(heldScans_, {}); }

    // The side menu's width left of the sale page's sheets: 288 expanded, 128 collapsed.
    int menuInset() const { return menuExpanded_ ? 288 : 128; }
    void setMenuExpanded(bool expanded) { menuExpanded_ = expanded; }

Q_SIGNALS:
    // The modifiers tell, among others, a digit of the numeric keypad from one of the main keys.
    void keyPressed(int key, const QString& text, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SaleScreenFocus() = default;
    QStringList heldScans_;
    bool hotkeysEnabled_ = true;
    bool menuExpanded_ = true;
    QPointer<QWidget> mainFocus_;
    QPointer<QWidget> window_;
    const QEvent* lastEvent_ = nullptr;
    quint64 lastTimestamp_ = 0;
    QPointer<QWidget> lastTarget_;
    QPointer<QWidget> keyTarget_;
    bool dispatching_ = false;
    bool atPress_ = true;
    bool holding_ = false;
    struct HeldKey {
        int key = 0;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<HeldKey> heldKeys_;
};

// Keeps the hotkey flag in step with the focus of `field`: false while it has the focus,
// true once it lost it, then the page's own focus takes over when `handBack` is set.
void followFocusForHotkeys(QWidget* field, bool handBack = true);

// A field the cashier types in (followFocusForHotkeys marks its field too): a key sent to it, or
// to a widget inside it, never acts as a hotkey of the page, whether or not it has the focus.
void markAsTypingField(QWidget* field);
bool isTypingField(const QWidget* widget);

// A text field (line, text, spin box) that takes typed keys now: not read-only.
bool isEditableText(const QWidget* widget);

// True when a key sent to `target` is meant for something other than `page`: it sits in a sheet
// or dialog opened over the page, or it is a text field outside the page. Such keys are neither
// hotkeys nor a scanner's burst for the page.
bool keyBelongsElsewhere(QWidget* target, QWidget* page);

}  // namespace tovix::new_sale

namespace tovix::new_sale {

// Cuts every connection from the descendants of `owner` to `owner`. A widget's children are
// destroyed after its own members, and a focused field emits while it goes; owners call this
// first in their destructor so that nothing reaches them half-destroyed.
void detachChildren(QObject* owner);

}  // namespace tovix::new_sale
