/*
 * Reroutes X11 key events addressed to a window that a modal window of the application blocks. A
 * native event filter sees the xcb events before Qt handles them, modalBlocking() decides whether
 * a key's target is blocked, and deliver() rebuilds the key as a QKeyEvent through xkbcommon and
 * sends it to the modal window's focus object. Returning false leaves the event to Qt, as happens
 * with a key that cannot be translated. The keymap is loaded on the first rerouted key, cached,
 * and dropped when X reports a mapping change.
 */
#include "core/utils/ui_helpers/blocked_window_keys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#if defined(TOVIX_HAS_XKB_X11)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#endif

namespace tovix {

namespace {

#if defined(TOVIX_HAS_XKB_X11)
bool isTransientOf(const QWindow* w, const QWindow* over) {
    for (const QWindow* p = w ? w->transientParent() : nullptr; p; p = p->transientParent()) {
        if (p == over) return true;
    }
    return false;
}

// The modal window of ours that blocks our window with the X id `target`, when both are shown.
QWindow* modalBlocking(xcb_window_t target) {
    QWindow* modal = QGuiApplication::modalWindow();
    // handle() is tested before winId(), which would create the native window if there were none.
    // With a pop-up open the event is left to Qt.
    if (!modal || !modal->isVisible() || !modal->handle() || QApplication::activePopupWidget()) return nullptr;
    if (modal->modality() == Qt::NonModal || modal->winId() == target) return nullptr;
    QWindow* to = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->handle() && w->winId() == target) {
            to = w;
            break;
        }
    }
    // A window opened from the modal one, such as its own question box, stands above it and keeps
    // its keys.
    if (!to || !to->isVisible() || to == modal || isTransientOf(to, modal)) return nullptr;
    // A window-modal one blocks only the windows it stands over.
    if (modal->modality() == Qt::WindowModal && !isTransientOf(modal, to)) return nullptr;
    return modal;
}

// The Qt key of an X key symbol, for what a cashier types: characters, the function keys and the
// keys that move or end an edit.
int qtKeyOf(xkb_keysym_t sym, const QString& text, Qt::KeyboardModifiers& modifiers) {
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F35) return Qt::Key_F1 + int(sym - XKB_KEY_F1);
    if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) {
        modifiers |= Qt::KeypadModifier;
        return Qt::Key_0 + int(sym - XKB_KEY_KP_0);
    }
    switch (sym) {
    case XKB_KEY_Return: return Qt::Key_Return;
    case XKB_KEY_KP_Enter: modifiers |= Qt::KeypadModifier; return Qt::Key_Enter;
    case XKB_KEY_Escape: return Qt::Key_Escape;
    case XKB_KEY_BackSpace: return Qt::Key_Backspace;
    case XKB_KEY_Tab: return Qt::Key_Tab;
    case XKB_KEY_ISO_Left_Tab: return Qt::Key_Backtab;
    case XKB_KEY_Delete: return Qt::Key_Delete;
    case XKB_KEY_Insert: return Qt::Key_Insert;
    case XKB_KEY_Home: return Qt::Key_Home;
    case XKB_KEY_End: return Qt::Key_End;
    case XKB_KEY_Left: return Qt::Key_Left;
    case XKB_KEY_Right: return Qt::Key_Right;
    case XKB_KEY_Up: return Qt::Key_Up;
    case XKB_KEY_Down: return Qt::Key_Down;
    case XKB_KEY_Page_Up: return Qt::Key_PageUp;
    case XKB_KEY_Page_Down: return Qt::Key_PageDown;
    case XKB_KEY_KP_Decimal: modifiers |= Qt::KeypadModifier; return Qt::Key_Period;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return Qt::Key_Shift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return Qt::Key_Control;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R: return Qt::Key_Alt;
    default: break;
    }
    // A character: Qt names a letter's key by its capital.
    if (text.size() == 1 && text.at(0).isPrint()) return int(text.at(0).toUpper().unicode());
    return 0;
}

Qt::KeyboardModifiers modifiersOf(uint16_t state) {
    Qt::KeyboardModifiers m;
    if (state & XCB_MOD_MASK_SHIFT) m |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL) m |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1) m |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4) m |= Qt::MetaModifier;
    return m;
}

class BlockedWindowKeys : public QAbstractNativeEventFilter {
public:
    ~BlockedWindowKeys() override {
        if (keymap_) xkb_keymap_unref(keymap_);
        if (context_) xkb_context_unref(context_);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !message) return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit only marks an event made with SendEvent; the type is in the rest.
        const auto type = uint8_t(event->response_type & ~0x80);
        // No return here: the notification falls through to the next test and still reaches Qt.
        if (type == XCB_MAPPING_NOTIFY) forgetKeymap();
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        // A release has the press's layout.
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        QWindow* modal = modalBlocking(key->event);
        if (!modal) return false;
        return deliver(modal, type == XCB_KEY_PRESS, *key);
    }

private:
    // The key as Qt would have made it, handed to the modal window, which sends it to its focus
    // widget. False (Qt goes on and drops it) for a key it cannot name.
    bool deliver(QWindow* modal, bool press, const xcb_key_press_event_t& key) {
        if (!keymap()) return false;
        // A fresh state for each key, so no modifier lingers from keys this filter did not
        // translate.
        xkb_state* state = xkb_state_new(keymap_);
        if (!state) return false;
        // The modifiers and the layout group the key was typed with.
        xkb_state_update_mask(state, key.state & 0xff, 0, 0, 0, 0, (key.state >> 13) & 0x3);
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, key.detail);
        char utf8[16] = {};
        xkb_state_key_get_utf8(state, key.detail, utf8, sizeof utf8);
        xkb_state_unref(state);
        QString text = QString::fromUtf8(utf8);
        Qt::KeyboardModifiers modifiers = modifiersOf(key.state);
        const int qtKey = qtKeyOf(sym, text, modifiers);
        if (!qtKey) return false;
        // Done after qtKeyOf(), which needs the text: Alt+S keeps Key_S but carries no text for a
        // field to insert.
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) text.clear();
        // Delete, for example, yields a control character that must not travel as text; the keys
        // listed here keep theirs.
        if (!text.isEmpty() && !text.at(0).isPrint() && qtKey != Qt::Key_Return && qtKey != Qt::Key_Enter && qtKey != Qt::Key_Escape &&
            qtKey != Qt::Key_Backspace && qtKey != Qt::Key_Tab) {
            text.clear();
        }
        QKeyEvent ev(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers, key.detail, sym, key.state, text);
        // X's own time for the key, so code that measures gaps by timestamp, as the scanner's
        // millisecondsBetween() does, sees the typing speed and not the delay of rerouting.
        ev.setTimestamp(key.time);
        QObject* to = modal->focusObject();
        QCoreApplication::sendEvent(to ? to : modal, &ev);
        // True even if the receiver ignored the key, so Qt does not handle it a second time.
        return true;
    }

    // Null on any failure; keymap_ then stays null and the next blocked key tries again.
    xkb_keymap* keymap() {
        if (keymap_) return keymap_;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection) return nullptr;
        if (!context_) context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!context_) return nullptr;
        if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
            return nullptr;
        }
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        if (device < 0) return nullptr;
        keymap_ = xkb_x11_keymap_new_from_device(context_, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        return keymap_;
    }

    void forgetKeymap() {
        if (keymap_) xkb_keymap_unref(keymap_);
        // The context stays, ready for the next keymap.
        keymap_ = nullptr;
    }

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
};
#endif

}  // namespace

void keepKeysForOpeningModals() {
#if defined(TOVIX_HAS_XKB_X11)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // Qt does not take ownership of a native event filter; this one lives until the process ends.
    static BlockedWindowKeys* filter = nullptr;
    if (filter) return;
    filter = new BlockedWindowKeys;
    QCoreApplication::instance()->installNativeEventFilter(filter);
#endif
}

}  // namespace tovix
