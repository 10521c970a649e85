// The sales history as the administrator reads it after the download: two weeks of the demo
// shops' sales in day groups, a search by order number, the filter panel, a day folded, an
// order opened, the sync-error tab, the spreadsheet export and the period report's preview,
// driven from the keyboard where a person would.

#include "walkthrough_fixture.h"

#include "core/shared_ui/page/page_header.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/all_sales/presentation/preview_dialog.h"
#include "features/main_page/side_navigation_bar.h"
#include "features/order_single/presentation/order_page.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QListView>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class AllSalesWalkthrough : public ShellWalkthrough {
protected:
    // The export shows its folder through the desktop's opener: a stand-in that opens nothing.
    AllSalesWalkthrough() : path_("PATH", fakeOpenerFolder().toUtf8()) {}

    QString fakeOpenerFolder() {
        const QString folder = tempPath(QStringLiteral("bin"));
        QDir().mkpath(folder);
        QFile opener(folder + QStringLiteral("/xdg-open"));
        if (opener.open(QIODevice::WriteOnly)) opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder + QLatin1Char(':') + qEnvironmentVariable("PATH");
    }

    test::ScopedEnv path_;

    all_sales::AllSalesPage* openHistory() {
        auto* group = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_SALES")));
        EXPECT_NE(group, nullptr) << navigationTitles().join(QLatin1Char(',')).toStdString();
        if (!group) return nullptr;
        QTest::mouseClick(group, Qt::LeftButton);
        pumpEvents(300ms);
        auto* entry = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_ALL_SALES")));
        EXPECT_NE(entry, nullptr);
        if (!entry) return nullptr;
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return router().location() == routes::allSales; }, 5s)) << router().location().toStdString();
        return qobject_cast<all_sales::AllSalesPage*>(router().currentPage());
    }

    // The controller's statuses pulse back to initial once their answer is in.
    static bool loaded(all_sales::AllSalesPage* page) {
        const auto& s = page->bloc()->state();
        return s.getOrdersStatus != SubmissionStatus::inProgress && !s.permissions.isEmpty();
    }

    // A page shortcut as a person presses it: into the focused widget of the page.
    static void press(all_sales::AllSalesPage* page, Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        if (!target || !page->isAncestorOf(target)) {
            page->ordersView()->setFocus();
            target = page->ordersView();
        }
        QTest::keyClick(target, key, Qt::ControlModifier);
    }

    static int orderCount(const all_sales::AllSalesState& s) {
        int n = 0;
        for (const auto& g : s.ordersGroups) n += int(g.orders.size());
        return n;
    }
};

TEST_F(AllSalesWalkthrough, TheAdministratorReadsFiltersOpensExportsAndPreviewsTheHistory) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("sales_history"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("sales_history"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = openHistory();
    ASSERT_NE(page, nullptr) << "the sales history is a real page";
    const auto& state = page->bloc()->state();
    ASSERT_TRUE(waitUntil([&] { return loaded(page); }, 15s)) << int(state.getOrdersStatus) << " " << state.permissions.size();
    EXPECT_TRUE(page->printButton()->isVisibleTo(page)) << "the administrator may print the report";
    shot(QStringLiteral("sales_history_opened"));

    // The period picker, then the last two weeks, where the seeded sales lie.
    page->activateWindow();
    press(page, Qt::Key_D);
    pumpEvents(300ms);
    shot(QStringLiteral("sales_history_period_picker"));
    if (auto* popup = QApplication::activePopupWidget()) popup->close();
    if (auto* modal = QApplication::activeModalWidget()) QTest::keyClick(modal, Qt::Key_Escape);
    pumpEvents(200ms);
    const QDate today = QDate::currentDate();
    page->bloc()->add(all_sales::SetFilter{std::nullopt, 1, QDateTime(today.addDays(-15), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))});
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.maxOrdersCount >= 40; }, 15s)) << state.ordersGroups.size() << " groups, " << state.maxOrdersCount << " orders, first day "
        << (state.ordersGroups.isEmpty() ? std::string() : state.ordersGroups.first().day.toStdString()) << ", from " << state.startDate.toString().toStdString();
    EXPECT_GT(state.ordersGroups.size(), 1) << "a page spans several days";
    ASSERT_TRUE(waitUntil([&] { return page->statsTexts(0).size() > 1; }, 10s));
    shot(QStringLiteral("sales_history_two_weeks"));

    // A search by order number: Ctrl+F puts the caret in the field.
    press(page, Qt::Key_F);
    auto* input = page->searchBar()->field()->input();
    ASSERT_TRUE(waitUntil([&] { return input->hasFocus(); }, 2s));
    QTest::keyClicks(input, QStringLiteral("DEMO-13"));
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.search.value_or(QString()) == QStringLiteral("DEMO-13") && orderCount(state) >= 1; }, 10s));
    for (const auto& g : state.ordersGroups) {
        for (const auto& o : g.orders) EXPECT_TRUE(o.orderNumber.value_or(QString()).contains(QStringLiteral("DEMO-13"))) << o.orderNumber.value_or(QString()).toStdString();
    }
    shot(QStringLiteral("sales_history_search"));
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.search.value_or(QString()).isEmpty() && state.maxOrdersCount >= 40; }, 10s));

    // The filter panel opens and closes with Ctrl+L.
    press(page, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return page->isFilterOpen() && page->filterPanel()->isVisible(); }, 3s));
    shot(QStringLiteral("sales_history_filter"));
    press(page, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return !page->isFilterOpen(); }, 3s));

    // The first day folds on Enter and opens again; then an order of it opens on Enter.
    auto* view = page->ordersView();
    auto* model = page->ordersModel();
    view->setFocus();
    const int rowsOpen = model->rowCount();
    view->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() < rowsOpen; }, 3s));
    shot(QStringLiteral("sales_history_day_folded"));
    view->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == rowsOpen; }, 3s));
    view->setCurrentIndex(model->index(1, 0));
    ASSERT_NE(model->orderAt(1), nullptr);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() != nullptr; }, 10s)) << "the order opens in a sheet";
    pumpEvents(500ms);
    shot(QStringLiteral("sales_history_order"));
    QTest::keyClick(shown<order_single::OrderPage>(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() == nullptr; }, 5s));

    // The sync-error tab holds only orders that need attention: none on a fresh till.
    press(page, Qt::Key_6);
    ASSERT_TRUE(waitUntil([&] { return page->shownTab() == 5 && loaded(page); }, 10s));
    EXPECT_EQ(orderCount(state), 0);
    shot(QStringLiteral("sales_history_sync_errors"));
    press(page, Qt::Key_1);
    ASSERT_TRUE(waitUntil([&] { return page->shownTab() == 0 && loaded(page) && orderCount(state) > 0; }, 10s));

    // The export writes the spreadsheet into Documents and shows its folder.
    press(page, Qt::Key_E);
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->lastExportPath().isEmpty(); }, 20s)) << "the spreadsheet is written";
    const QString file = page->bloc()->lastExportPath();
    EXPECT_TRUE(QFileInfo(file).isFile() && QFileInfo(file).size() > 0) << file.toStdString();
    EXPECT_TRUE(file.startsWith(tempPath())) << "Documents of this user's home";
    shot(QStringLiteral("sales_history_exported"));

    // The period report's preview with Ctrl+P.
    press(page, Qt::Key_P);
    ASSERT_TRUE(waitUntil([&] { return shown<all_sales::PreviewDialog>() != nullptr; }, 10s));
    pumpEvents(800ms);
    shot(QStringLiteral("sales_history_report_preview"));
    QTest::keyClick(shown<all_sales::PreviewDialog>(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<all_sales::PreviewDialog>() == nullptr; }, 5s));
}

}  // namespace
}  // namespace tovix::app
