// The catalogue's filter panel offscreen with real typing and clicks: edits wait in the panel
// until applied, a price range with only a lower bound stays open upwards, and "FILTER_RESET_ALL"
// clears every field (search text, page, sorting and stock tab included) and applies at once;
// the free-price switch sends the choice under the pointer.

#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/widgets/catalog_filter_panel.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/switches/switches.h"
#include "support/coro_test.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::catalog {
namespace {

using tovix::test::waitUntil;

TEST(CatalogFilterPanelTest, EditsWaitForApplyAndResetAllAppliesTheDefaultsAtOnce) {
    CatalogState state;
    state.filter.query = QStringLiteral("milk");
    state.filter.page = 3;
    state.filter.limit = 20;
    state.filter.productQuantityTab = ProductQuantityTab::active;
    state.filter.sort = {CatalogTableSort::asc, CatalogTableColumnTypes::name};
    QList<CatalogSearchFilter> applied;
    CatalogFilterPanel panel(state, [&](const CatalogSearchFilter& f) { applied << f; });
    panel.resize(1200, 400);
    panel.show();

    // A search text, a page, a sorting and a tab alone count as no filter.
    EXPECT_TRUE(panel.resetAllButton()->isDisabledLook());
    EXPECT_TRUE(panel.applyButton()->isDisabledLook());

    QTest::keyClicks(panel.retailFrom(), QStringLiteral("1000"));
    EXPECT_EQ(panel.retailFrom()->text(), QStringLiteral("1 000"));
    ASSERT_TRUE(waitUntil([&] { return !panel.applyButton()->isDisabledLook(); }));
    EXPECT_TRUE(applied.isEmpty()) << "nothing is applied while editing";
    QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 1; }));
    ASSERT_TRUE(applied.at(0).retailPriceFilter.has_value());
    EXPECT_EQ(applied.at(0).retailPriceFilter->minPrice, 1000);
    EXPECT_FALSE(applied.at(0).retailPriceFilter->maxPrice.has_value()) << "no maximum: open upwards";
    EXPECT_EQ(applied.at(0).query, QStringLiteral("milk"));

    ASSERT_TRUE(waitUntil([&] { return !panel.resetAllButton()->isDisabledLook(); }));
    QTest::mouseClick(panel.resetAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 2; }));
    EXPECT_EQ(applied.at(1), CatalogSearchFilter{});
}

TEST(CatalogFilterPanelTest, TheFreePriceSwitchChoosesOnOrOffAndItsResetShowsBoth) {
    CatalogFilterPanel panel(CatalogState{}, [](const CatalogSearchFilter&) {});
    panel.resize(1200, 400);
    panel.show();
    AppSwitch* freePrice = panel.freePriceSwitch();
    const auto shown = [&] { return panel.bloc()->state().filter.showFreePrice; };
    EXPECT_TRUE(freePrice->noSelection()) << "both kinds of price at first";
    // The kit's switch lays its options out from the right: the cell of an option is looked up.
    QTest::mouseClick(freePrice, Qt::LeftButton, {}, freePrice->cellRect(1).center());
    ASSERT_TRUE(waitUntil([&] { return shown() == ShowFreePrice::off; }));
    EXPECT_EQ(freePrice->currentIndex(), 1);
    EXPECT_FALSE(freePrice->noSelection());
    QTest::mouseClick(freePrice, Qt::LeftButton, {}, freePrice->cellRect(0).center());
    ASSERT_TRUE(waitUntil([&] { return shown() == ShowFreePrice::on; }));
    EXPECT_EQ(freePrice->currentIndex(), 0);
    QTest::mouseClick(panel.freePriceReset(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown() == ShowFreePrice::all; }));
    EXPECT_TRUE(freePrice->noSelection());
}

}  // namespace
}  // namespace tovix::catalog
