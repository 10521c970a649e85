// Keys typed right after the key that opens a sheet reach the sheet, also those the X server still
// sends to the window under it because it has not moved the keyboard yet (on a busy machine that
// takes a while): Qt alone drops every key for a window a modal one blocks.

#include "core/utils/ui_helpers/blocked_window_keys.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#if defined(TOVIX_HAS_XKB_X11)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#endif

#include <chrono>

namespace tovix::opening_modal_keys {
namespace {

#if defined(TOVIX_HAS_XKB_X11)
struct TypedKey {
    xkb_keysym_t sym;
    bool shift = false;
};

// Key events as the X server sends them to `window`: the server's own key codes, addressed there.
void sendToWindow(QWidget& window, const QList<TypedKey>& keys) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    ASSERT_TRUE(xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr));
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, connection, xkb_x11_get_core_keyboard_device_id(connection),
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap, nullptr);
    const auto codeOf = [keymap](xkb_keysym_t sym) -> xkb_keycode_t {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) == 1 && syms[0] == sym) return code;
        }
        return 0;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (const TypedKey& k : keys) {
        const xkb_keycode_t code = codeOf(k.sym);
        ASSERT_NE(code, 0u) << "no key for the symbol " << k.sym;
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t ev{};
            ev.response_type = type;
            ev.detail = xcb_keycode_t(code);
            ev.time = XCB_CURRENT_TIME;
            ev.root = root;
            ev.event = xcb_window_t(window.winId());
            ev.same_screen = 1;
            ev.state = k.shift ? XCB_MOD_MASK_SHIFT : 0;
            xcb_send_event(connection, 0, ev.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        }
    }
    xcb_flush(connection);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}
#endif

TEST(OpeningModalKeys, KeysTheServerStillSendsToTheWindowUnderAnOpeningSheetReachTheSheetInOrder) {
#if !defined(TOVIX_HAS_XKB_X11)
    GTEST_SKIP() << "built without the X keymap library";
#else
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "the window system's keys: on the X server only";
    keepKeysForOpeningModals();
    QWidget under;
    auto* underField = new QLineEdit(&under);
    under.resize(400, 300);
    under.show();
    // No window manager gives it the keyboard: it asks for it, as the program's window does.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under));
    under.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&under));
    underField->setFocus();

    QDialog sheet(&under);
    sheet.setModal(true);
    auto* field = new QLineEdit(&sheet);
    bool f1 = false;
    struct F1Seen : QObject {
        bool* seen;
        explicit F1Seen(bool* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) *seen = true;
            return false;
        }
    } watchF1(&f1);
    field->installEventFilter(&watchF1);
    sheet.show();
    field->setFocus();
    // Before the event loop turns: the server has not been asked to move the keyboard yet.
    sendToWindow(under, {{XKB_KEY_1}, {XKB_KEY_1}, {XKB_KEY_0}, {XKB_KEY_a, true}, {XKB_KEY_F1}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return f1; }, 5000));
    EXPECT_EQ(field->text(), QStringLiteral("110A"));
    EXPECT_TRUE(underField->text().isEmpty());
#endif
}

}  // namespace
}  // namespace tovix::opening_modal_keys
