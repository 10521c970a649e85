// The column settings dialog driven with real clicks and drags.

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

namespace tovix {
namespace {

using namespace std::chrono_literals;

// Stock is the only column switched off, so a dialog opens with select-all unchecked, and turning
// on this one row completes the set.
QList<TableColumnOption> columns() {
    return {{"name", "Name", true}, {"sku", "SKU", true}, {"price", "Price", true}, {"stock", "Stock", false}};
}

// Joins the first two letters of the keys into a string that shows the order at a glance: the
// starting list gives "naskprst".
QString order(const QList<TableColumnOption>& cs) {
    QString s;
    for (const auto& c : cs) s += c.key.toString().left(2);
    return s;
}

class ColumnsDialogTest : public test::KitTest {
protected:
    // The returned pointer owns the dialog even though the window is its parent; it has to go
    // before the window does, as it does when held in a test's local variable. show() returns at
    // once, unlike exec(), so the test can go on to send input.
    std::unique_ptr<TableColumnsSettingsDialog> open(bool hasOtherChanges = false) {
        auto d = std::make_unique<TableColumnsSettingsDialog>("Columns", columns(), nullptr, hasOtherChanges, window.get());
        d->show();
        // Lets pending layout run, since the clicks and drags below are aimed by the rows'
        // geometry.
        test::pumpEvents(20ms);
        return d;
    }
    // Presses a row and drags it by `rows` rows.
    static void drag(TableColumnsSettingsDialog& d, int index, int rows) {
        // The events go to the rows' parent because a row's geometry is given in that widget's
        // coordinates.
        QWidget* list = d.row(index)->parentWidget();
        const QPoint from = d.row(index)->geometry().center();
        // One place is a row's height plus the gap. A negative count drags upwards, and 0 leaves
        // both points equal.
        const QPoint to = from + QPoint(0, rows * (TableColumnsSettingsDialog::kRowHeight + TableColumnsSettingsDialog::kRowGap));
        QTest::mousePress(list, Qt::LeftButton, {}, from);
        // The pointer travels in quarters of the way, and the fourth move lands exactly on the
        // target before the release.
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(list, from + (to - from) * step / 4);
        QTest::mouseRelease(list, Qt::LeftButton, {}, to);
    }
};

TEST_F(ColumnsDialogTest, ApplyStaysOffUntilSomethingChanges) {
    showWindow();
    auto d = open();
    QSignalSpy applied(d.get(), &TableColumnsSettingsDialog::applied);
    EXPECT_TRUE(d->applyButton()->isDisabledLook());
    QTest::mouseClick(d->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(applied.isEmpty());

    // A tap on the row's title toggles the column.
    QTest::mouseClick(d->row(3)->parentWidget(), Qt::LeftButton, {}, d->row(3)->geometry().center());
    // Row 3 is Stock, the only one that was off, so this single tap also makes select-all checked.
    EXPECT_TRUE(d->editor().columns()[3].isSelected);
    EXPECT_TRUE(d->selectAllBox()->isChecked());
    EXPECT_FALSE(d->applyButton()->isDisabledLook());
    QTest::mouseClick(d->applyButton(), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1);
    const auto list = applied.first().first().value<QList<TableColumnOption>>();
    // The signal carries all four columns, not only the changed one.
    EXPECT_EQ(list.size(), 4);
    EXPECT_TRUE(list[3].isSelected);

    auto other = open(true);
    EXPECT_FALSE(other->applyButton()->isDisabledLook());  // the caller's header changed
}

TEST_F(ColumnsDialogTest, DraggingReordersAndDraggingBackTurnsApplyOff) {
    showWindow();
    auto d = open();
    // Name moves from place 0 to 2, and SKU and Price each move up one: "sk", "pr", "na", "st".
    drag(*d, 0, 2);  // name below price
    EXPECT_EQ(order(d->editor().columns()), "skprnast");
    EXPECT_FALSE(d->applyButton()->isDisabledLook());
    drag(*d, 2, -2);
    EXPECT_EQ(order(d->editor().columns()), "naskprst");
    // Apply goes by the difference from the opening state, not by whether a drag took place, so
    // restoring the order turns it off again.
    EXPECT_TRUE(d->applyButton()->isDisabledLook());
    drag(*d, 1, 9);  // far past the end: the last place
    EXPECT_EQ(order(d->editor().columns()), "naprstsk");
    // A press and release in place is a tap, not a move.
    drag(*d, 0, 0);
    EXPECT_EQ(order(d->editor().columns()), "naprstsk");
    // The tap switched Name off, as it was on at the start.
    EXPECT_FALSE(d->editor().columns()[0].isSelected);
}

TEST_F(ColumnsDialogTest, SelectAllFollowsTheRowsAndTheRowsFollowSelectAll) {
    showWindow();
    auto d = open();
    EXPECT_FALSE(d->selectAllBox()->isChecked());
    QTest::mouseClick(d->selectAllBox(), Qt::LeftButton);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(d->rowCheckBox(i)->isChecked()) << i;
    // All four are on at this point, so one click on each turns them all off.
    for (int i = 0; i < 4; ++i) QTest::mouseClick(d->rowCheckBox(i), Qt::LeftButton);
    EXPECT_FALSE(d->selectAllBox()->isChecked());
    for (const auto& c : d->editor().columns()) EXPECT_FALSE(c.isSelected);  // nothing stops that
    for (int i = 0; i < 3; ++i) QTest::mouseClick(d->rowCheckBox(i), Qt::LeftButton);
    // Three of four is not enough: select-all stays unchecked until the last row joins.
    EXPECT_FALSE(d->selectAllBox()->isChecked());
    QTest::mouseClick(d->rowCheckBox(3), Qt::LeftButton);
    EXPECT_TRUE(d->selectAllBox()->isChecked());
    // The row around the check box flips everything too.
    QWidget* allRow = d->findChild<QWidget*>("selectAllRow");
    // 20 pixels in from the right edge keeps the click away from the check box. All rows are on,
    // so the flip turns them all off.
    QTest::mouseClick(allRow, Qt::LeftButton, {}, QPoint(allRow->width() - 20, 24));
    EXPECT_FALSE(d->selectAllBox()->isChecked());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(d->rowCheckBox(i)->isChecked()) << i;
}

TEST_F(ColumnsDialogTest, CloseGivesNothing) {
    showWindow();
    auto d = open();
    QSignalSpy applied(d.get(), &TableColumnsSettingsDialog::applied);
    // A column is changed first, so that there is an edit for closing to discard.
    QTest::mouseClick(d->rowCheckBox(0), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QWidget*>("tableColumnsClose"), Qt::LeftButton);
    // The test still owns the closed dialog, so its result can be read here.
    EXPECT_EQ(d->result(), int(QDialog::Rejected));
    EXPECT_TRUE(applied.isEmpty());
}

TEST(GridConfiguration, RowHeightsAndQuietLines) {
    EXPECT_EQ(appGridConfiguration(120).rowHeight, 120);
    // Only the row height comes from the argument; the header height and filter delay are checked
    // against fixed values.
    const GridConfiguration c = appGridConfiguration(64);
    EXPECT_EQ(c.headerHeight, 56);
    EXPECT_EQ(c.filterDelayMs, 300);
    // The model needs at least one column, because the resize mode is read from section 0 below.
    QStandardItemModel model(3, 2);
    QTableView view;
    view.setModel(&model);
    c.applyTo(&view);
    EXPECT_EQ(view.verticalHeader()->defaultSectionSize(), 64);
    EXPECT_EQ(view.horizontalHeader()->height(), 56);
    EXPECT_FALSE(view.showGrid());
    EXPECT_TRUE(view.alternatingRowColors());
    EXPECT_EQ(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

}  // namespace
}  // namespace tovix
