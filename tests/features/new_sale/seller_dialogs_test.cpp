/*
 * Drives the two seller dialogs and the seller tile as live widgets, with simulated clicks and key
 * presses, and checks what they show and answer. Opening a dialog through its static open call
 * gives a task; the dialog itself is then found as a child of the window, so a test first acts on
 * the dialog and only afterwards runs the task to collect the answer. The staff list is the common
 * input, and its order decides the expected colour indexes. The tile is checked both through its
 * two callbacks and through the pixels it paints.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "coro_test.h"
#include "shipped_texts.h"
#include "features/new_sale/presentation/widgets/seller_dialogs.h"

#include <QLineEdit>
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::new_sale {
namespace {

using tovix::test::runTask;

UserEntity user(const char* id, const char* first, std::optional<QString> last) {
    UserEntity u;
    u.id = QString::fromLatin1(id);
    u.firstName = QString::fromLatin1(first);
    u.lastName = std::move(last);
    return u;
}

// The order matters, because tests expect colour indexes that follow the position in this list:
// Dan at position 3 has index 3, and Eve at position 4 starts over at 0. Cid has no last name, so
// his row reads "Cid " with the space kept at the end.
QList<UserEntity> staff() {
    return {user("u1", "Ann", QStringLiteral("Lee")), user("u2", "Bob", QStringLiteral("Ray")), user("u3", "Cid", std::nullopt),
            user("u4", "Dan", QStringLiteral("Moe")), user("u5", "Eve", QStringLiteral("Sun"))};
}

// Gives the texts in the order of the rows. The cast is unchecked, so this holds only while the
// rows are QAbstractButton objects.
QStringList shownNames(const SelectSellerDialog& dialog) {
    QStringList out;
    for (auto* row : dialog.visibleRows()) out << static_cast<QAbstractButton*>(row)->text();
    return out;
}

TEST(SelectSellerDialog, HidesCurrentSellersAndKeepsEachUsersColour) {
    QWidget window;
    window.resize(1390, 900);
    window.show();
    auto users = staff().mid(0, 4);
    // Bob, at position 1, is passed as a current seller. He must be missing from the rows, which
    // leaves Ann, Cid and Dan.
    auto asking = SelectSellerDialog::open(&window, users, {users[1]});
    auto* dialog = window.findChild<SelectSellerDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shownNames(*dialog), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Cid "), QStringLiteral("Dan Moe")}));
    // Row 2 of the three shown is Dan, who stands at position 3 of the full list. The answer must
    // carry 3 and not 2: hiding a seller must not shift the colours of the others.
    QTest::mouseClick(static_cast<QAbstractButton*>(dialog->visibleRows().at(2)), Qt::LeftButton);
    const auto chosen = runTask(std::move(asking));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->seller.id, QStringLiteral("u4"));
    EXPECT_EQ(chosen->colorIndex, 3);
}

TEST(SelectSellerDialog, SearchIgnoresCaseAndSpansTheSpaceWithoutChangingColours) {
    SelectSellerDialog dialog(staff(), {});
    dialog.show();
    EXPECT_EQ(dialog.visibleRows().last()->property("colorIndex").toInt(), 0) << "the fifth shares the first one's colour";
    // The typed text matches across the space: "Ann Lee" contains "n L", and no other name in the
    // list does.
    QTest::keyClicks(dialog.searchField(), QStringLiteral("N L"));
    EXPECT_EQ(shownNames(dialog), QStringList{QStringLiteral("Ann Lee")});
    dialog.searchField()->clear();
    QTest::keyClicks(dialog.searchField(), QStringLiteral("moe"));
    ASSERT_EQ(dialog.visibleRows().size(), 1);
    EXPECT_EQ(dialog.visibleRows().first()->property("colorIndex").toInt(), 3);
    dialog.searchField()->clear();
    EXPECT_EQ(dialog.visibleRows().size(), 5);
}

TEST(ChangeSellerDialog, MovingWithoutAChoiceAnswersNothing) {
    QWidget window;
    window.show();
    {
        auto asking = ChangeSellerDialog::open(&window, staff());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* dialog = window.findChild<ChangeSellerDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->moveButton(), Qt::LeftButton);
        EXPECT_FALSE(runTask(std::move(asking)).has_value());
    }
    {
        auto asking = ChangeSellerDialog::open(&window, staff());
        // Runs deferred deletes that are still queued, so that a dialog already answered in the
        // block above cannot be the one findChild returns here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* dialog = window.findChild<ChangeSellerDialog*>();
        ASSERT_NE(dialog, nullptr);
        // Two choices are made before the move. The later one replaces the earlier, so the answer
        // is u3, and it is the plain id.
        dialog->choose(Option{QStringLiteral("u2"), QStringLiteral("Bob Ray"), std::nullopt});
        dialog->choose(Option{QStringLiteral("u3"), QStringLiteral("Cid "), std::nullopt});
        QTest::mouseClick(dialog->moveButton(), Qt::LeftButton);
        EXPECT_EQ(runTask(std::move(asking)), QStringLiteral("u3"));
    }
}

TEST(SellerTile, TapAndDeleteRunTheirOwnActions) {
    int taps = 0, deletes = 0;
    SellerTile tile(
        Option{QStringLiteral("u1"), QStringLiteral("Ann Lee"), std::nullopt}, [&] { ++taps; }, [&] { ++deletes; }, false,
        sellerColor(1));
    tile.show();
    // The point near the left end keeps this click off the delete button. Together with the next
    // click it shows that neither action also triggers the other: both counters must stop at 1.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, tile.height() / 2));
    QTest::mouseClick(static_cast<QAbstractButton*>(tile.deleteButton()), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(deletes, 1);
}

// Whether some pixel of the area is close to the colour (antialiased edges blend towards the
// background).
bool shows(const QImage& picture, const QRect& area, const QColor& colour) {
    // QRect's bottom and right are the last rows and columns inside the area, hence the <= in both
    // loops. A channel may differ by at most 23: for 0xEB5757, whose red is 235, a red of 212
    // still matches and 211 does not.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 && std::abs(c.blue() - colour.blue()) < 24) return true;
        }
    }
    return false;
}

// The chip as the cart draws it: selected in the seller's colour with white dot, label and delete
// mark; otherwise light grey with the dot in the seller's colour, a grey label and a red mark.
// The corners are round to the ends (radius 24 on a chip 40 high).
TEST(SellerTile, ShowsTheSellersColourWhenSelectedAndTheRedDeleteMarkOtherwise) {
    tovix::test::ShippedTextsAndIcons shipped;
    const QColor seller = sellerColor(1);
    const struct {
        const char* what;
        bool selected;
        // A QColor made from a plain RGB number is opaque, so the expected values can be compared
        // directly with opaque pixels.
        QColor chip, dot, label, mark;
    } cases[] = {
        {"selected", true, seller, Qt::white, Qt::white, Qt::white},
        {"not selected", false, QColor(0xF5F5F5), seller, QColor(0x6F6F6F), QColor(0xEB5757)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SellerTile tile(Option{QStringLiteral("u1"), QStringLiteral("Ann L."), std::nullopt}, {}, {}, c.selected, seller);
        tile.show();
        QImage picture(tile.size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background. Pixels the tile does not paint
        // itself therefore stay transparent, which the corner check below depends on.
        tile.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const int mid = tile.height() / 2;
        EXPECT_EQ(tile.height(), 40);
        // x 30 lies between the dot at 21 and the label area that starts at 34, so this reads the
        // bare chip.
        EXPECT_EQ(picture.pixelColor(30, 8), c.chip) << "the chip";
        EXPECT_EQ(picture.pixelColor(21, mid), c.dot) << "the dot";
        // On a chip 40 high a half circle has its centre at (20, 20) and radius 20. The point (4,
        // 4) is about 22.6 away from it, so it lies outside and must be unpainted.
        EXPECT_EQ(picture.pixelColor(4, 4).alpha(), 0) << "the ends are half circles";
        EXPECT_TRUE(shows(picture, QRect(34, 8, 30, 24), c.label)) << "the label";
        const QRect mark = tile.deleteButton()->geometry();
        EXPECT_TRUE(mark.right() < tile.width()) << "the delete mark lies inside the chip";
        EXPECT_TRUE(shows(picture, mark, c.mark)) << "the delete mark";
    }
}

}  // namespace
}  // namespace tovix::new_sale
