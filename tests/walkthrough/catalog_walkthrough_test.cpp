// The catalogue as the administrator and the stock keeper see it: the first page after the
// download, the figures, a search, the filter panel, the stock tabs, paging and a product's
// details, driven from the keyboard where a person would.

#include "walkthrough_fixture.h"

#include "core/shared_ui/pagination/pagination_widget.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/catalog/presentation/widgets/catalog_filter_panel.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"
#include "features/catalog/presentation/widgets/product_table.h"
#include "features/main_page/side_navigation_bar.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class CatalogWalkthrough : public ShellWalkthrough {
protected:
    // Through the side navigation, as a person opens it.
    catalog::CatalogPage* openCatalogue(const QString& tag) {
        auto* group = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_PRODUCTS")));
        EXPECT_NE(group, nullptr) << navigationTitles().join(QLatin1Char(',')).toStdString();
        if (!group) return nullptr;
        QTest::mouseClick(group, Qt::LeftButton);
        pumpEvents(300ms);
        auto* entry = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_CATALOG")));
        EXPECT_NE(entry, nullptr);
        if (!entry) return nullptr;
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return router().location() == routes::catalog; }, 5s)) << router().location().toStdString();
        auto* page = qobject_cast<catalog::CatalogPage*>(router().currentPage());
        EXPECT_NE(page, nullptr) << "the catalogue is a real page";
        if (!page) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return loaded(page) && !page->bloc()->state().products.isEmpty(); }, 15s));
        shot(tag + QStringLiteral("_catalog"));
        return page;
    }

    static bool loaded(catalog::CatalogPage* page) { return page->bloc()->state().productsStatus == SubmissionStatus::success; }
};

TEST_F(CatalogWalkthrough, TheAdministratorBrowsesSearchesFiltersAndOpensAProduct) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("catalog_admin"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("catalog_admin"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = openCatalogue(QStringLiteral("catalog_admin"));
    ASSERT_NE(page, nullptr);
    const auto& state = page->bloc()->state();
    EXPECT_EQ(state.totalItems, qint64(server_->store().products.size())) << "every seeded product is on the device";
    EXPECT_TRUE(page->downloadButton()->isVisibleTo(page)) << "the administrator may export";
    auto* view = page->table()->view();
    EXPECT_EQ(view->model()->rowCount(), state.limit) << "one page of rows";

    // The figures of the whole catalogue.
    QTest::mouseClick(page->statsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.showStats && state.statisticsStatus == SubmissionStatus::success; }, 15s));
    EXPECT_TRUE(page->statsTiles()->isVisible());
    shot(QStringLiteral("catalog_admin_figures"));

    // The next page from the keyboard.
    const QString firstOnPageOne = state.products.first().id;
    page->activateWindow();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return state.page == 2 && loaded(page); }, 10s));
    EXPECT_NE(state.products.first().id, firstOnPageOne);
    shot(QStringLiteral("catalog_admin_page_two"));

    // A search by a word of the names: Ctrl+F puts the caret in the field.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->searchField()->hasFocus(); }, 2s));
    QTest::keyClicks(page->searchField(), QStringLiteral("Nestle"));
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.filter.query.value_or(QString()) == QStringLiteral("Nestle"); }, 10s));
    ASSERT_FALSE(state.products.isEmpty());
    for (const auto& p : state.products) EXPECT_TRUE(p.name.value_or(QString()).contains(QStringLiteral("Nestle"), Qt::CaseInsensitive)) << p.name.value_or(QString()).toStdString();
    EXPECT_EQ(state.page, 1) << "a new search starts at the first page";
    shot(QStringLiteral("catalog_admin_search"));

    // The filter panel opens and closes with Ctrl+L.
    QTest::keyClick(page->searchField(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return state.isFilterOpen && page->filterPanel()->isVisible(); }, 3s));
    shot(QStringLiteral("catalog_admin_filter"));
    QTest::keyClick(page->searchField(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !state.isFilterOpen; }, 3s));

    // The stock tabs: each shows its own share of the products.
    QTest::mouseClick(page->searchField(), Qt::LeftButton);
    page->searchField()->selectAll();
    QTest::keyClick(page->searchField(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.filter.query.value_or(QString()).isEmpty(); }, 10s));
    const auto tabs = page->tabButtons();
    ASSERT_GE(tabs.size(), 3);
    QTest::mouseClick(tabs[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.currentTab == 2 && loaded(page); }, 10s));
    EXPECT_LT(state.totalItems, qint64(server_->store().products.size()));
    shot(QStringLiteral("catalog_admin_tab"));
    QTest::mouseClick(tabs[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.currentTab == 0 && loaded(page); }, 10s));

    // A product's details from the keyboard: the first row, Enter.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->openSheet() != nullptr && page->openSheet()->isVisible(); }, 10s));
    shot(QStringLiteral("catalog_admin_details"));
    QTest::keyClick(page->openSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page->openSheet() == nullptr || !page->openSheet()->isVisible(); }, 5s));
    shot(QStringLiteral("catalog_admin_back"));
}

TEST_F(CatalogWalkthrough, TheStockKeeperSeesTheFiguresButMayNotExport) {
    signIn(QStringLiteral("904445566"), QStringLiteral("sklad1234"), QStringLiteral("catalog_keeper"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("catalog_keeper"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = openCatalogue(QStringLiteral("catalog_keeper"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->downloadButton()->isVisibleTo(page)) << "no export without its right";
    QTest::mouseClick(page->statsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().statisticsStatus == SubmissionStatus::success; }, 15s));
    shot(QStringLiteral("catalog_keeper_figures"));
}

}  // namespace
}  // namespace tovix::app
