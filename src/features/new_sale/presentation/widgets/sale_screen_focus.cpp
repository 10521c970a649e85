#include "features/new_sale/presentation/widgets/sale_screen_focus.h"

#include "core/utils/scanner/scanner_keys.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>
#include <utility>

namespace tovix::new_sale {

namespace {

constexpr const char* kTypingField = "tovixTypingField";

class FocusFollower : public QObject {
public:
    FocusFollower(QWidget* field, bool handBack) : QObject(field), field_(field), handBack_(handBack) {
        field->installEventFilter(this);
        markAsTypingField(field);
    }

    // A field removed while it holds the focus (the customer search replaced by the chosen
    // customer) sends no focus-out: without this the hotkeys would stay off for good.
    ~FocusFollower() override {
        if (focused_) SaleScreenFocus::instance().releaseField(handBack_);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        auto& focus = SaleScreenFocus::instance();
        if (event->type() == QEvent::FocusIn) {
            // A read-only field (a search blocked for the sale) takes nothing typed but keeps the
            // focus it was given: the letters typed there are lost in it as in any field, the
            // page's other keys stay on.
            if (!isEditableText(field_)) return false;
            focused_ = true;
            focus.setHotkeysEnabled(false);
        } else if (event->type() == QEvent::FocusOut) {
            focused_ = false;
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A popup or a dialog taking the focus for a moment is not the field giving it up.
            focus.releaseField(handBack_ && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason);
        }
        return false;
    }

private:
    QWidget* field_;
    bool handBack_;
    bool focused_ = false;
};

// In a scaled-down window the page and its sheets are drawn by a graphics view, and a widget of
// theirs has the keyboard only while that view has the application's focus: nothing else hands
// it the focus when a page field takes it or a sheet closes, and the keys would go to the window.
void focusTheViewOf(QGraphicsProxyWidget* proxy) {
    if (!proxy || !proxy->scene()) return;
    const auto views = proxy->scene()->views();
    for (QGraphicsView* view : views) {
        if (!view->isVisible()) continue;
        if (!view->hasFocus()) view->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// Whether a text field (line, text, spin box) takes typed keys now; none for any other widget.
std::optional<bool> takesTypedKeys(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    return std::nullopt;
}

// A key that types a character, or a character key held with Ctrl, Alt or Meta.
bool typesCharacter(const QKeyEvent* key) {
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint()) return true;
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
    // Qt's named keys (arrows, F-keys, Return, Escape) lie above the characters.
    return key->key() >= Qt::Key_Space && key->key() < Qt::Key_Escape;
}

// A sheet that closed in the scaled view leaves its scene without a focus item: the view then
// takes the keys and hands them to no one. The next key goes to the page again.
void giveTheSceneFocusBack(QWidget* target, QWidget* home) {
    auto* view = qobject_cast<QGraphicsView*>(target);
    QGraphicsProxyWidget* proxy = home ? home->graphicsProxyWidget() : nullptr;
    if (!view || !proxy || view->scene() != proxy->scene() || !proxy->isVisible()) return;
    const QGraphicsItem* focused = view->scene()->focusItem();
    if (!focused || !focused->isVisible()) proxy->setFocus(Qt::OtherFocusReason);
}

}  // namespace

SaleScreenFocus& SaleScreenFocus::instance() {
    static auto* focus = new SaleScreenFocus();
    return *focus;
}

void SaleScreenFocus::requestMainFocus() {
    if (mainFocus_) {
        mainFocus_->setFocus(Qt::OtherFocusReason);
        // The page's proxy may have lost the scene's focus to a sheet that is gone.
        if (auto* proxy = mainFocus_->window()->graphicsProxyWidget()) {
            proxy->setFocus(Qt::OtherFocusReason);
            focusTheViewOf(proxy);
        }
    } else if (auto* w = QApplication::focusWidget()) {
        w->clearFocus();
    }
    hotkeysEnabled_ = true;
}

void SaleScreenFocus::releaseField(bool handBack) {
    hotkeysEnabled_ = true;
    if (handBack) QMetaObject::invokeMethod(
        this, [this] { handBackIfUnfocused(); }, Qt::QueuedConnection);
}

void SaleScreenFocus::handBackIfUnfocused() {
    // The page's own window decides: in a scaled-down window the application's focus widget is
    // the view that draws the pages, never a field of the page.
    QWidget* inside = mainFocus_ ? mainFocus_->window()->focusWidget() : QApplication::focusWidget();
    if (!inside || inside == mainFocus_) requestMainFocus();
}

void SaleScreenFocus::takeKeysFrom(QWidget* from) {
    if (!from) return;
    QWidget* keys = from->window()->focusWidget();
    if (!keys || (keys != from && !from->isAncestorOf(keys))) return;
    if (mainFocus_ && mainFocus_ != keys) {
        requestMainFocus();
    } else {
        keys->clearFocus();
        hotkeysEnabled_ = true;
    }
}

void SaleScreenFocus::installKeyFeed(QWidget* window) {
    removeKeyFeed();
    window_ = window;
    if (qApp) qApp->installEventFilter(this);
}

void SaleScreenFocus::removeKeyFeed() {
    if (qApp) qApp->removeEventFilter(this);
    window_ = nullptr;
}


bool SaleScreenFocus::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (!window_ || (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::FocusIn)) return false;
    // The page's window as it is now: narrowing the window moves the pages into the scaled view.
    QWidget* home = mainFocus_ ? mainFocus_->window() : window_->window();
    if (type == QEvent::FocusIn) {
        // A widget of the page, or of a sheet over it, took the focus inside the scaled view.
        auto* target = qobject_cast<QWidget*>(watched);
        auto* proxy = target ? target->window()->graphicsProxyWidget() : nullptr;
        auto* pageProxy = home->graphicsProxyWidget();
        if (proxy && pageProxy && proxy->scene() == pageProxy->scene()) focusTheViewOf(proxy);
        return false;
    }
    // Whatever window a key is released in, its press has ended: the next press is a new key,
    // even where it is delivered at the same address (a sheet that took the release closed).
    if (type == QEvent::KeyRelease) {
        lastEvent_ = nullptr;
        return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    giveTheSceneFocusBack(target, home);
    if (!target || target->window() != home) return false;
    if (keyBelongsElsewhere(target, mainFocus_ ? mainFocus_.data() : window_.data())) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key the focused widget ignores travels on to its parents; it counts once.
    if (event == lastEvent_ && key->timestamp() == lastTimestamp_ && lastTarget_ && target->isAncestorOf(lastTarget_)) return false;
    lastEvent_ = event;
    lastTimestamp_ = key->timestamp();
    lastTarget_ = target;
    if (holding_) {
        if (scanner::isModifierKey(key->key())) return false;
        heldKeys_.push_back({key->key(), key->text(), key->modifiers()});
        return true;
    }
    // Every listener judges the key by the flag as it was when the key was pressed, even when
    // an earlier listener moved the focus. A key addressed to a field the cashier types in is the
    // field's whatever the flag says: the scanner listener hands a held key on to its field after
    // a moment, when the field may have given the focus up to the list of hits meanwhile.
    // A character typed into a text field (or a character key with Ctrl, Alt or Meta: the field's
    // own shortcut, or nothing) stays with the field or is refused there, whatever field it is,
    // a read-only one too.
    dispatching_ = true;
    atPress_ = hotkeysEnabled_ && !isTypingField(target) && !(takesTypedKeys(target).has_value() && typesCharacter(key));
    keyTarget_ = target;
    Q_EMIT keyPressed(key->key(), key->text(), key->modifiers());
    keyTarget_ = nullptr;
    dispatching_ = false;
    return false;
}

void SaleScreenFocus::post(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    dispatching_ = true;
    atPress_ = hotkeysEnabled_;
    keyTarget_ = nullptr;
    Q_EMIT keyPressed(key, text, modifiers);
    dispatching_ = false;
}

void SaleScreenFocus::holdKeys(bool hold) {
    if (hold == holding_) return;
    holding_ = hold;
    if (hold) return;
    const auto held = std::exchange(heldKeys_, {});
    for (const auto& k : held) post(k.key, k.text, k.modifiers);
}

bool SaleScreenFocus::keyReaches(const QWidget* field) const {
    if (!field) return false;
    // A pressed key goes where it was sent: to the focused field, or to a widget a listener
    // moved the focus away from (the first key of a burst that focused the field is not the
    // field's, nor are the ones sent on to the same place). A key posted by the page itself
    // reaches the field when the field has the focus.
    const QWidget* target = dispatching_ ? keyTarget_.data() : nullptr;
    if (!target) return field->hasFocus();
    return target == field || field->isAncestorOf(target);
}

void SaleScreenFocus::focusProductSearch() {
    hotkeysEnabled_ = true;
    post(Qt::Key_Slash, QStringLiteral("/"));
}

void followFocusForHotkeys(QWidget* field, bool handBack) { new FocusFollower(field, handBack); }

void markAsTypingField(QWidget* field) {
    if (field) field->setProperty(kTypingField, true);
}

bool isTypingField(const QWidget* widget) {
    // A read-only text field types nothing: its keys are the page's.
    if (takesTypedKeys(widget) == false) return false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kTypingField).toBool()) return true;
        if (w->isWindow()) break;
    }
    return false;
}

bool isEditableText(const QWidget* w) { return takesTypedKeys(w).value_or(false); }

bool keyBelongsElsewhere(QWidget* target, QWidget* page) {
    if (!target || !page) return false;
    // The sheets and dialogs are overlays inside the same window: the page's own route (none
    // for a page of the shell) is the only one whose keys are the page's.
    if (ModalRoute::of(target) != ModalRoute::of(page) || modalOver(target)) return true;
    return target != page && !page->isAncestorOf(target) && isEditableText(target);
}

}  // namespace tovix::new_sale

namespace tovix::new_sale {

void detachChildren(QObject* owner) {
    for (auto* child : owner->findChildren<QObject*>()) QObject::disconnect(child, nullptr, owner, nullptr);
}

}  // namespace tovix::new_sale
