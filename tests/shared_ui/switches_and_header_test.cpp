/*
 * Drives switches, a settings card, page header parts and a scrollbar with simulated mouse and key
 * input, then reads their signals, texts and geometry. Most tests parent a widget to the fixture's
 * window, show the window, attach a signal spy and only then send input, so that cell positions
 * are laid out before a click relies on them. The switches only report a choice: the test plays
 * the caller and sets the new value itself. Values that slide or turn are awaited with waitUntil.
 * The thumb arithmetic is checked separately, without a window.
 */
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/page/full_height_scrollbar.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/switches/switches.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using SwitchTest = test::KitTest;

TEST_F(SwitchTest, CustomSwitchReportsTapsAndSlidesItsThumbToTheChosenSide) {
    auto* sw = new CustomSwitch("Cash", "Card", window.get());
    sw->setGeometry(0, 0, 400, 56);
    showWindow();
    QSignalSpy taps(sw, &CustomSwitch::tapped);
    // The switch is 400 wide, so x 300 lies in the second half and x 20 in the first. The first
    // side is already chosen, yet a tap on it is reported too, hence two taps.
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(300, 28));
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(20, 28));
    EXPECT_EQ(taps.size(), 2);
    EXPECT_FALSE(sw->isSecondSelected());  // the caller flips the value
    EXPECT_DOUBLE_EQ(sw->thumbX(), 4);
    sw->setSecondSelected(true);
    // The thumb's text changes at once, while its position slides from 4 to 196 and has to be
    // awaited.
    EXPECT_EQ(sw->thumbText(), "Card");
    ASSERT_TRUE(test::waitUntil([&] { return sw->thumbX() == 196; }));
}

TEST_F(SwitchTest, AppSwitchLaysOptionsOutRightToLeftAndReportsListPositions) {
    struct Case {
        bool noSelection;
        int clickedIndex;
        // No value means that the click must emit nothing at all.
        std::optional<int> reported;
    };
    const Case cases[] = {
        {false, 2, 2},
        {false, 0, std::nullopt},  // the current option
        {true, 0, 0},              // nothing chosen yet: the current option is reported too
    };
    for (const auto& c : cases) {
        // The current index is 0 in all three cases; only the clicked cell and the no-selection
        // flag vary.
        auto* sw = new AppSwitch({new QLabel("A"), new QLabel("B"), new QLabel("C")}, 0, window.get());
        sw->setNoSelection(c.noSelection);
        sw->setGeometry(0, 0, 300, 48);
        showWindow();
        // Three cells share 300 pixels, 100 for each. Counted from the right, index 0 starts at
        // 200 and index 2 at 0.
        EXPECT_EQ(sw->cellRect(0).x(), 200);
        EXPECT_EQ(sw->cellRect(2).x(), 0);
        QSignalSpy spy(sw, &AppSwitch::changed);
        QTest::mouseClick(sw, Qt::LeftButton, {}, sw->cellRect(c.clickedIndex).center());
        if (c.reported) {
            // The size is asserted first because reading at(0) from an empty spy would go out of
            // range.
            ASSERT_EQ(spy.size(), 1);
            EXPECT_EQ(spy.at(0).at(0).toInt(), *c.reported);
        } else {
            EXPECT_TRUE(spy.isEmpty());
        }
        // The window owns the switch, so without this delete the next case's switch would share
        // the window with the old one.
        delete sw;
    }
}

// Laid out right to left, so Left is the next list position; with nothing chosen a key reports
// the current one, as a tap on it does.
TEST_F(SwitchTest, AppSwitchWithATabStopReportsTheCellBesideByTheArrows) {
    struct Case {
        bool noSelection;
        int current;
        Qt::Key key;
        std::optional<int> reported;
    };
    // From position 1, Left gives 2 and Right gives 0. Right from 0 has no position before it and
    // reports nothing instead of wrapping round to 2. Space moves nowhere, so it reports only
    // while nothing is chosen.
    const Case cases[] = {
        {false, 1, Qt::Key_Left, 2},
        {false, 1, Qt::Key_Right, 0},
        {false, 0, Qt::Key_Right, std::nullopt},
        {false, 1, Qt::Key_Space, std::nullopt},
        {true, 1, Qt::Key_Left, 1},
        {true, 1, Qt::Key_Space, 1},
    };
    for (const auto& c : cases) {
        auto* sw = new AppSwitch({new QLabel("A"), new QLabel("B"), new QLabel("C")}, c.current, window.get());
        sw->setNoSelection(c.noSelection);
        // StrongFocus lets Tab as well as a click focus the switch, which is the tab stop this
        // test is about.
        sw->setFocusPolicy(Qt::StrongFocus);
        QSignalSpy spy(sw, &AppSwitch::changed);
        QTest::keyClick(sw, c.key);
        if (c.reported) {
            // The key code is printed on failure to tell which case of the loop broke.
            ASSERT_EQ(spy.size(), 1) << int(c.key);
            EXPECT_EQ(spy.at(0).at(0).toInt(), *c.reported);
        } else {
            EXPECT_TRUE(spy.isEmpty()) << int(c.key);
        }
        delete sw;
    }
}

TEST_F(SwitchTest, MultiOptionSwitchReportsEveryCellAndMovesItsHighlight) {
    auto* sw = new MultiOptionSwitch({"Day", "Week", "Month"}, 0, window.get());
    sw->setGeometry(0, 0, 300, 48);
    showWindow();
    QSignalSpy spy(sw, &MultiOptionSwitch::changed);
    // Cells are 100 wide and run left to right here, unlike AppSwitch: x 250 is index 2 and x 50
    // is index 0. Index 0 is reported although it is still the current one.
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(250, 24));
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(50, 24));
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 0);
    sw->setSelectedIndex(2);
    // The highlight's target is the left edge of cell 2, 2 * 100 = 200.
    ASSERT_TRUE(test::waitUntil([&] { return sw->highlightX() == 200; }));
}

TEST_F(SwitchTest, MultiOptionSwitchWithViewsLaysThemInCellsAndLetsClicksThrough) {
    auto* cash = new QLabel("Cash");
    auto* card = new QLabel("Card");
    auto* sw = new MultiOptionSwitch(QList<QWidget*>{cash, card}, 1, window.get());
    sw->setGeometry(0, 0, 400, 48);
    showWindow();
    EXPECT_EQ(sw->count(), 2);
    // Two views share 400 pixels, so each fills a 200-wide cell over the full height of 48.
    EXPECT_EQ(cash->geometry(), QRect(0, 0, 200, 48));
    EXPECT_EQ(card->geometry(), QRect(200, 0, 200, 48));
    QSignalSpy spy(sw, &MultiOptionSwitch::changed);
    // The click is sent to the label, not to the switch; a report of 0 shows that the label does
    // not keep the event to itself.
    QTest::mouseClick(cash, Qt::LeftButton, {}, QPoint(100, 24));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(sw->highlightX(), 200);  // the caller sets the new index
}

TEST_F(SwitchTest, SettingCardReportsTheNewValueAndTheCallerSetsIt) {
    auto* card = new SettingToggleCard("Print receipts", "After every sale", false, window.get());
    card->resize(600, 100);
    showWindow();
    QSignalSpy spy(card, &SettingToggleCard::toggled);
    QTest::mouseClick(card->toggle(), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    // The card reports the opposite of the value it holds. With true set here the next tap reports
    // false; that report is not set back, so the knob settles at the on end, 1.0.
    card->setValue(true);
    QTest::mouseClick(card->toggle(), Qt::LeftButton);
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    ASSERT_TRUE(test::waitUntil([&] { return card->toggle()->knobPosition() == 1.0; }));
}

TEST_F(SwitchTest, SearchBarReportsTypingAndFilterTapsAndTurnsTheChevron) {
    auto* bar = new PageSearchBar("Search orders", {}, window.get());
    bar->resize(900, 60);
    showWindow();
    QSignalSpy changes(bar, &PageSearchBar::changed);
    QSignalSpy taps(bar, &PageSearchBar::filterTapped);
    bar->field()->input()->setFocus();
    QTest::keyClicks(bar->field()->input(), "12");
    // One signal comes for each key typed, and it carries the whole text so far: the last one
    // holds "12", not just "2".
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.last().at(0).toString(), "12");
    EXPECT_EQ(bar->field()->input()->placeholderText(), "Search orders");
    QTest::mouseClick(bar->filterButton(), Qt::LeftButton);
    EXPECT_EQ(taps.size(), 1);
    EXPECT_EQ(bar->filterButton()->label()->text(), "Filters");
    // The tap above only reported itself; the chevron turns when the caller sets the open state.
    bar->setFilterOpen(true);
    ASSERT_TRUE(test::waitUntil([&] { return bar->filterButton()->chevronAngle() == 180.0; }));
    EXPECT_EQ(bar->filterButton()->size(), QSize(192, 56));
}

TEST_F(SwitchTest, TabChipsHighlightTheSelectedTabAndMarkOnlyTheWarningTab) {
    struct Case {
        int selected;
        std::optional<int> warning;
    };
    // Index 5 lies past the three tabs, so no chip may be highlighted. An empty warning compares
    // unequal to any index, so no chip may be marked either.
    for (const Case c : {Case{1, 2}, Case{5, std::nullopt}}) {
        auto* tabs = new PageTabSelection({"Sales", "Returns", "Errors"}, c.selected, c.warning, window.get());
        tabs->resize(600, 60);
        showWindow();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tabs->chipIsHighlighted(i), i == c.selected) << i;
            EXPECT_EQ(tabs->chipHasWarning(i), c.warning == i) << i;
        }
        QSignalSpy spy(tabs, &PageTabSelection::tabSelected);
        QTest::mouseClick(tabs->chip(0), Qt::LeftButton);
        QTest::mouseClick(tabs->chip(1), Qt::LeftButton);  // the selected tab reports too
        ASSERT_EQ(spy.size(), 2);
        EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
        EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
        delete tabs;
    }
}

TEST(ScrollbarThumb, LengthTravelAndDragFollowTheViewMetrics) {
    // 10 000 pixels of content in a 500-pixel view over a 500-pixel track.
    const ScrollMetrics m{0, 9500, 500};
    // The visible share is 500 / 10 000 of the track, 25 pixels, which the minimum raises to 48.
    // That leaves 500 - 48 = 452 for the thumb to travel.
    const auto t = thumbGeometry(m, 500);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->length, 48);  // 25 raised to 48
    EXPECT_DOUBLE_EQ(t->travel, 452);
    // Travel maps onto the scroll range: the full 452 gives 9500. Drags beyond either end are held
    // to 0 and 9500.
    EXPECT_DOUBLE_EQ(draggedOffset(m, *t, 452), 9500);
    EXPECT_DOUBLE_EQ(draggedOffset(m, *t, 2000), 9500);
    EXPECT_DOUBLE_EQ(draggedOffset(m, *t, -50), 0);
    // Halfway through the range, 4750 of 9500, puts the thumb's top at half the travel, 452 / 2 =
    // 226.
    EXPECT_DOUBLE_EQ(thumbGeometry(ScrollMetrics{4750, 9500, 500}, 500)->top, 226);
    EXPECT_FALSE(thumbGeometry(ScrollMetrics{0, 0, 500}, 500));  // content fits
    EXPECT_FALSE(thumbGeometry(std::nullopt, 500));
    EXPECT_FALSE(thumbGeometry(m, 0));
    EXPECT_DOUBLE_EQ(thumbGeometry(m, 30)->length, 30);  // a short track: the thumb fills it
}

TEST_F(SwitchTest, FullHeightScrollbarDragsItsViewToTheEnd) {
    auto* list = new QListWidget;
    // Scrolling per pixel makes the scroll bar's values pixels; per item they would count rows.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int i = 0; i < 200; ++i) list->addItem(QString("Row %1").arg(i));
    auto* bar = new FullHeightScrollbar(list, list, window.get());
    bar->setGeometry(0, 0, 400, 500);
    showWindow();
    // The metrics may arrive only after events have run, so the thumb is asked for after this
    // wait.
    ASSERT_TRUE(test::waitUntil([&] { return bar->metrics().has_value(); }));
    const auto t = bar->thumb();
    ASSERT_TRUE(t);
    QWidget* strip = bar->strip();
    EXPECT_EQ(strip->geometry(), QRect(384, 0, 16, 500));
    // The list stands at its start, so the thumb begins at the strip's top and y 10 falls on it.
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(8, 10));
    QTest::mouseMove(strip, QPoint(8, 10 + int(t->travel / 2)));
    // This goes 40 pixels past the travel, so the list must stop exactly at its maximum.
    QTest::mouseMove(strip, QPoint(8, 10 + int(t->travel) + 40));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(8, 10 + int(t->travel) + 40));
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    // Now the other direction: scrolling the list itself must show in the bar's metrics at once.
    list->verticalScrollBar()->setValue(0);
    EXPECT_DOUBLE_EQ(bar->metrics()->offset, 0);
}

TEST_F(SwitchTest, FullHeightScrollbarDrawsNothingForAListThatFits) {
    auto* list = new QListWidget;
    list->addItem("One");
    auto* bar = new FullHeightScrollbar(list, list, window.get());
    bar->setGeometry(0, 0, 400, 500);
    showWindow();
    // Waiting for metrics matters here: without them there would be no thumb either, and the check
    // below would pass without proving that the list fits.
    ASSERT_TRUE(test::waitUntil([&] { return bar->metrics().has_value(); }));
    EXPECT_FALSE(bar->thumb());
}

}  // namespace
}  // namespace tovix
