// Keys typed right after the key that opens a sheet reach the sheet, also those the X server still
// sends to the window under it because it has not moved the keyboard yet (on a busy machine that
// takes a while): Qt alone drops every key for a window a modal one blocks.

#include "core/utils/ui_helpers/blocked_window_keys.h"
#include "x_server_keys.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <chrono>

namespace tovix::opening_modal_keys {
namespace {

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
    test::sendThroughTheXServer(xcb_window_t(under.winId()), {{XKB_KEY_1}, {XKB_KEY_1}, {XKB_KEY_0}, {XKB_KEY_a, true}, {XKB_KEY_F1}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return f1; }, 5000));
    EXPECT_EQ(field->text(), QStringLiteral("110A"));
    EXPECT_TRUE(underField->text().isEmpty());
#endif
}

}  // namespace
}  // namespace tovix::opening_modal_keys
