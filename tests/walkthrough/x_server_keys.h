#pragma once

// Key events as the X server sends them to a window: the server's own key codes (read from its
// keymap), addressed there, each stamped with the time it was pressed. They reach the program
// through its connection to the server and wait in its queue as keys a person presses do.

#if defined(TOVIX_HAS_XKB_X11)

#include <QGuiApplication>
#include <QList>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

namespace tovix::test {

struct XServerKey {
    xkb_keysym_t sym = 0;
    bool shift = false;
    // When it was pressed on the server's clock; XCB_CURRENT_TIME (0) says nothing.
    xcb_timestamp_t pressed = XCB_CURRENT_TIME;
};

// The server's keyboard, read once on the program's thread; `send` may be called from any thread.
class XServerKeyboard {
public:
    XServerKeyboard() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_ || !xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
            return;
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        keymap_ = xkb_x11_keymap_new_from_device(context_, connection_, xkb_x11_get_core_keyboard_device_id(connection_), XKB_KEYMAP_COMPILE_NO_FLAGS);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~XServerKeyboard() {
        if (keymap_) xkb_keymap_unref(keymap_);
        if (context_) xkb_context_unref(context_);
    }
    XServerKeyboard(const XServerKeyboard&) = delete;
    XServerKeyboard& operator=(const XServerKeyboard&) = delete;

    bool isValid() const { return keymap_ != nullptr; }
    // The key that gives the symbol unshifted; 0 when none does.
    xkb_keycode_t codeOf(xkb_keysym_t sym) const {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_); ++code) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap_, code, 0, 0, &syms) == 1 && syms[0] == sym) return code;
        }
        return 0;
    }
    // The window the X server gives the keyboard's keys to now; `otherwise` when it names none.
    xcb_window_t inputFocus(xcb_window_t otherwise) const {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        free(reply);
        return focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root_ ? otherwise : focus;
    }
    // The key's press and release to the X window `window`; false when no key gives its symbol.
    bool send(xcb_window_t window, const XServerKey& key) const {
        const xkb_keycode_t code = codeOf(key.sym);
        if (code == 0) return false;
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t ev{};
            ev.response_type = type;
            ev.detail = xcb_keycode_t(code);
            // A release a moment after its press: one at the press's time followed by the same
            // key's press would read as the keyboard's auto-repeat.
            ev.time = key.pressed == XCB_CURRENT_TIME ? XCB_CURRENT_TIME : key.pressed + (type == XCB_KEY_RELEASE ? 2 : 0);
            ev.root = root_;
            ev.event = window;
            ev.same_screen = 1;
            ev.state = key.shift ? XCB_MOD_MASK_SHIFT : 0;
            xcb_send_event(connection_, 0, ev.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        }
        xcb_flush(connection_);
        return true;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xcb_window_t root_ = 0;
};

// Each key's press and release, in order, to the X window `window`.
inline void sendThroughTheXServer(xcb_window_t window, const QList<XServerKey>& keys) {
    const XServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid()) << "the X server's keymap";
    for (const XServerKey& k : keys) ASSERT_TRUE(keyboard.send(window, k)) << "no key for the symbol " << k.sym;
}

}  // namespace tovix::test

#endif
