#include "features/shared/gcc_workarounds.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "coro_test.h"
#include "features/new_sale/presentation/widgets/seller_dialogs.h"

#include <QLineEdit>
#include <QCoreApplication>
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

QList<UserEntity> staff() {
    return {user("u1", "Ann", QStringLiteral("Lee")), user("u2", "Bob", QStringLiteral("Ray")), user("u3", "Cid", std::nullopt),
            user("u4", "Dan", QStringLiteral("Moe")), user("u5", "Eve", QStringLiteral("Sun"))};
}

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
    auto asking = SelectSellerDialog::open(&window, users, {users[1]});
    auto* dialog = window.findChild<SelectSellerDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shownNames(*dialog), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Cid "), QStringLiteral("Dan Moe")}));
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* dialog = window.findChild<ChangeSellerDialog*>();
        ASSERT_NE(dialog, nullptr);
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
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, tile.height() / 2));
    QTest::mouseClick(static_cast<QAbstractButton*>(tile.deleteButton()), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(deletes, 1);
}

}  // namespace
}  // namespace tovix::new_sale
