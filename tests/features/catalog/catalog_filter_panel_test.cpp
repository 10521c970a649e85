// The catalogue's filter panel offscreen with real typing and clicks: edits wait in the panel
// until applied, a price range with only a lower bound stays open upwards, and "FILTER_RESET_ALL"
// clears every field (search text, page, sorting and stock tab included) and applies at once.

#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/widgets/catalog_filter_panel.h"
#include "support/coro_test.h"

#include <QLineEdit>
#include <QPushButton>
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
    EXPECT_FALSE(panel.resetAllButton()->isEnabled());
    EXPECT_FALSE(panel.applyButton()->isEnabled());

    QTest::keyClicks(panel.retailFrom(), QStringLiteral("1000"));
    ASSERT_TRUE(waitUntil([&] { return panel.applyButton()->isEnabled(); }));
    EXPECT_TRUE(applied.isEmpty()) << "nothing is applied while editing";
    QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 1; }));
    ASSERT_TRUE(applied.at(0).retailPriceFilter.has_value());
    EXPECT_EQ(applied.at(0).retailPriceFilter->minPrice, 1000);
    EXPECT_FALSE(applied.at(0).retailPriceFilter->maxPrice.has_value()) << "no maximum: open upwards";
    EXPECT_EQ(applied.at(0).query, QStringLiteral("milk"));

    ASSERT_TRUE(waitUntil([&] { return panel.resetAllButton()->isEnabled(); }));
    QTest::mouseClick(panel.resetAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 2; }));
    EXPECT_EQ(applied.at(1), CatalogSearchFilter{});
}

}  // namespace
}  // namespace tovix::catalog
