// A note with an emoji on the sale screen, as a cashier types it: the gift shows as a gift in
// colour, from the program's own emoji face, not as an empty box.

#include "walkthrough_fixture.h"

#include "features/new_sale/presentation/widgets/sale_right_panel.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class NoteEmojiWalkthrough : public ShellWalkthrough {};

// Pixels of a clear colour: what a colour emoji draws and dark or grey text on a light field
// never does.
int colouredPixels(const QImage& picture) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            n += c.hsvSaturation() > 120 && c.value() > 80;
        }
    }
    return n;
}

TEST_F(NoteEmojiWalkthrough, AGiftTypedIntoTheSaleNoteIsDrawnAsAGift) {
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(QStringLiteral("emoji"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    auto* add = page->findChild<QAbstractButton*>(QStringLiteral("note_add"));
    ASSERT_TRUE(clickable(add));
    QTest::mouseClick(add, Qt::LeftButton);
    auto* field = page->findChild<QPlainTextEdit*>(QStringLiteral("note_field"));
    ASSERT_TRUE(waitUntil([&] { return field && field->isVisible() && keyboardTarget() == field; }, 5s)) << keyboardFocusName();
    const QImage empty = seen(field);
    QTest::keyClicks(keyboardFocus(), QStringLiteral("Gift "));
    // The emoji comes as one key with its text, as a desktop's input hands it over.
    const QString gift = QString::fromUcs4(U"\U0001F381", 1);
    QTest::sendKeyEvent(QTest::Click, keyboardFocus(), Qt::Key_unknown, gift, Qt::NoModifier);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Gift ") + gift);
    shot(QStringLiteral("emoji_note"));
    const QImage typed = seen(field);
    EXPECT_GT(colouredPixels(typed) - colouredPixels(empty), 40) << "the gift is drawn in its colours";
}

}  // namespace
}  // namespace tovix::app
