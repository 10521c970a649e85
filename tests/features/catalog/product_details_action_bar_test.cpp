// The foot of the product details: the print button alone across the bar, the edit button
// beside it while an edit action is given, equal shares, a long label cut with an ellipsis, and
// every tap reaching its action.

#include "features/catalog/presentation/widgets/product_details_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::catalog::test {
namespace {

TEST(ProductDetailsActionBar, PrintAloneFillsTheBarAndEditSharesItWhileGiven) {
    // Both counters are captured by reference, so they are declared before the bar and outlive it.
    int prints = 0, edits = 0;
    ProductDetailsActionBar bar([&] { ++prints; });
    bar.resize(600, 56);
    bar.show();
    // The widths are read only after the pending events have run, because the layout settles while
    // they are processed.
    QApplication::processEvents();
    EXPECT_EQ(bar.printButton()->width(), 600) << "without an edit action the print button takes the whole row";
    EXPECT_FALSE(bar.editButton()->isVisible());
    for (int i = 0; i < 3; ++i) QTest::mouseClick(bar.printButton(), Qt::LeftButton);
    EXPECT_EQ(prints, 3) << "repeated taps each print";

    bar.setEditAction([&] { ++edits; });
    QApplication::processEvents();
    ASSERT_TRUE(bar.editButton()->isVisible());
    EXPECT_EQ(bar.printButton()->width(), bar.editButton()->width());
    // QRect::right() is x + width - 1, hence the extra 1. At 600 wide each button gets (600 - 8) /
    // 2 = 296, so the print button ends at 295, the edit button starts at 304, and 304 - 295 - 1 =
    // 8.
    EXPECT_EQ(bar.editButton()->x() - bar.printButton()->geometry().right() - 1, 8) << "a gap of 8 between them";
    EXPECT_EQ(bar.printButton()->height(), 56);
    QTest::mouseClick(bar.editButton(), Qt::LeftButton);
    EXPECT_EQ(edits, 1);

    // An empty action takes the edit button away again, and the print button must win back the
    // full 600.
    bar.setEditAction({});
    QApplication::processEvents();
    EXPECT_FALSE(bar.editButton()->isVisible()) << "the edit button goes with its action";
    EXPECT_EQ(bar.printButton()->width(), 600);
}

TEST(ProductDetailsActionBar, ALongLabelIsCutWithAnEllipsisAndTheIconStaysWhole) {
    ProductDetailsActionBar bar([] {});
    bar.setEditAction([] {});
    // A width of 180 leaves (180 - 8) / 2 = 86 per button, and the icon takes 16 of that.
    bar.resize(180, 56);
    bar.show();
    QApplication::processEvents();
    for (auto* button : {bar.printButton(), bar.editButton()}) {
        // The inner labels are looked up by object name, so renaming them in the widget makes
        // findChild return null and stops the test at the assertion below.
        const auto* icon = button->findChild<QLabel*>(QStringLiteral("barButtonIcon"));
        const auto* text = button->findChild<QLabel*>(QStringLiteral("barButtonLabel"));
        ASSERT_TRUE(icon && text);
        EXPECT_EQ(icon->width(), 16) << "the icon keeps its size";
        // The ellipsis has to be in the label's own text, since a cut made only while painting
        // would not show up here.
        EXPECT_TRUE(text->text().endsWith(QChar(0x2026))) << text->text().toStdString();
        EXPECT_LE(text->width(), button->width());
    }
}

}  // namespace
}  // namespace tovix::catalog::test
