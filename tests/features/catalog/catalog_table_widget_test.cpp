// The catalogue page's product table offscreen with real clicks: a header click sorts through
// the controller (none, ascending, descending, none again; an unsortable column asks nothing),
// and a column dragged to a new place is written as the shop's layout and shown in that order.

#include "features/shared/gcc_workarounds.h"

#include "catalog_fakes.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/catalog/presentation/widgets/product_table.h"
#include "support/coro_test.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::catalog {
namespace {

using test::FakeCatalogRepository;
using tovix::test::waitUntil;
using namespace std::chrono_literals;

struct CatalogTableWidgetTest : ::testing::Test {
    std::shared_ptr<FakeCatalogRepository> repository = std::make_shared<FakeCatalogRepository>();
    std::unique_ptr<CatalogPage> page;

    void SetUp() override {
        CatalogPage::Services services;
        services.repository = repository;
        services.scales = std::make_shared<test::FakeScalesRepository>();
        services.xlsx = std::make_shared<test::FakeXlsx>();
        services.timings.pageDebounce = 10ms;
        services.timings.dataChangeDebounce = 20ms;
        services.timings.dataChangeDeadline = 60ms;
        services.timings.scalesDebounce = 20ms;
        page = std::make_unique<CatalogPage>(services);
        page->resize(1390, 860);
        page->show();
        QApplication::setActiveWindow(page.get());

        PermissionEntity list;
        list.slug = catalog_permissions::productList;
        list.isActive = true;
        repository->permissions->notify({{catalog_permissions::productList, list}});
        UserEntity user;
        user.companyId = QStringLiteral("c1");
        user.currentShopId = QStringLiteral("s1");
        ShopEntity shop;
        shop.id = QStringLiteral("s1");
        shop.name = QStringLiteral("North");
        user.shops = {shop};
        repository->users->notify(user);
        ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() > 0 && table()->model()->columnCount() > 2; }));
    }

    ProductTableWidget* table() const { return page->table(); }
    QHeaderView* header() const { return table()->view()->horizontalHeader(); }
    int columnOf(CatalogTableColumnTypes type) const {
        const auto& columns = table()->model()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).type == type) return i;
        return -1;
    }
    void clickHeader(int logical) {
        table()->view()->scrollTo(table()->model()->index(0, logical));
        const int x = header()->sectionViewportPosition(logical) + header()->sectionSize(logical) / 2;
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, QPoint(x, header()->height() / 2));
    }
    QList<CatalogTableColumnTypes> shownOrder() const {
        QList<CatalogTableColumnTypes> out;
        for (int visual = 0; visual < header()->count(); ++visual) out << table()->model()->columns().at(header()->logicalIndex(visual)).type;
        return out;
    }
};

TEST_F(CatalogTableWidgetTest, AHeaderClickCyclesTheSortThroughTheController) {
    const int name = columnOf(CatalogTableColumnTypes::name);
    ASSERT_GE(name, 0);
    const CatalogTableSort expected[] = {CatalogTableSort::asc, CatalogTableSort::desc, CatalogTableSort::none};
    for (const CatalogTableSort sort : expected) {
        SCOPED_TRACE(int(sort));
        const qsizetype reads = repository->pageReads.size();
        clickHeader(columnOf(CatalogTableColumnTypes::name));
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().filter.sort.sort == sort && repository->pageReads.size() > reads; }));
        EXPECT_EQ(repository->pageReads.last().sort, (CatalogTableSorting{sort, CatalogTableColumnTypes::name}));
        ASSERT_TRUE(waitUntil([&] { return header()->isSortIndicatorShown() == (sort != CatalogTableSort::none); }));
        if (sort != CatalogTableSort::none) {
            EXPECT_EQ(header()->sortIndicatorSection(), columnOf(CatalogTableColumnTypes::name));
            EXPECT_EQ(header()->sortIndicatorOrder(), sort == CatalogTableSort::asc ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    }

    // The photo column has no order of its own: a click asks for nothing.
    const int photo = columnOf(CatalogTableColumnTypes::photo);
    ASSERT_GE(photo, 0);
    tovix::test::pumpEvents(40ms);
    const qsizetype reads = repository->pageReads.size();
    clickHeader(photo);
    tovix::test::pumpEvents(60ms);
    EXPECT_EQ(repository->pageReads.size(), reads);
    EXPECT_EQ(page->bloc()->state().filter.sort.sort, CatalogTableSort::none);
}

TEST_F(CatalogTableWidgetTest, AMovedColumnIsSavedAsTheShopsLayoutAndShownInItsPlace) {
    const QList<CatalogTableColumnTypes> before = shownOrder();
    ASSERT_GE(before.size(), 3);
    const CatalogTableColumnTypes moved = before.at(2);
    // What a header drag ends with: the third column put first.
    header()->moveSection(2, 0);

    ASSERT_TRUE(waitUntil([&] { return !repository->layouts.isEmpty(); }));
    EXPECT_EQ(repository->layouts.firstKey(), QStringLiteral("c1/s1")) << "the signed-in user's company and shop";
    const CatalogTableSettingsEntity saved = repository->layouts.first();
    ASSERT_FALSE(saved.columns.isEmpty());
    QList<CatalogTableColumnTypes> savedSelected;
    for (const auto& c : saved.columns)
        if (c.isSelected) savedSelected << c.type;
    ASSERT_FALSE(savedSelected.isEmpty());
    EXPECT_EQ(savedSelected.first(), moved);

    // The table shows the stored order with the header unmoved: model order is layout order.
    ASSERT_TRUE(waitUntil([&] { return !table()->model()->columns().isEmpty() && table()->model()->columns().first().type == moved; }));
    for (int visual = 0; visual < header()->count(); ++visual) EXPECT_EQ(header()->logicalIndex(visual), visual);
    QList<CatalogTableColumnTypes> after = before;
    after.move(2, 0);
    EXPECT_EQ(shownOrder(), after);
    EXPECT_EQ(repository->writes.filter(QStringLiteral("done")).size(), 1);
}

}  // namespace
}  // namespace tovix::catalog
