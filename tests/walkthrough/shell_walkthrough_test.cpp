// The shell's pages as the administrator and a cashier see them after signing in.

#include "walkthrough_fixture.h"

#include "core/shared_ui/parts/popup_menu.h"

#include "features/dashboard/dashboard_page.h"
#include "features/dashboard/dashboard_widgets.h"
#include "features/main_page/side_navigation_bar.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;


TEST_F(ShellWalkthrough, TheAdministratorSignsInOpensAShiftFindsThePagesAndSignsOut) {
    shot(QStringLiteral("start"));
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("admin"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("admin"));
    if (HasFatalFailure()) return;

    // The dashboard with the downloaded figures.
    auto* dashboard = qobject_cast<dashboard::DashboardPage*>(router().currentPage());
    ASSERT_NE(dashboard, nullptr) << "the dashboard is a real page";
    ASSERT_NE(mainPage(), nullptr) << "the shell is the main page";
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    shot(QStringLiteral("admin_dashboard"));

    // The shift gate as the shell hosts it: a dialog over the main page.
    const auto& user = mainPage()->bloc()->state().user;
    struct Joined {
        int count = 0;
        std::optional<QString> historyId;
        QString cashboxId;
    };
    auto joined = std::make_shared<Joined>();
    open_cashbox::OpenCashboxPage::Arguments arguments;
    arguments.shopId = user.currentShopId;
    arguments.boundCashboxId = user.currentCashboxId;
    arguments.joined = [joined](QWidget* page, std::optional<QString> historyId, QString cashboxId) {
        ++joined->count;
        joined->historyId = historyId;
        joined->cashboxId = cashboxId;
        closeModal(page);
    };
    auto* gate = qobject_cast<open_cashbox::OpenCashboxPage*>(openCashboxPage(std::move(arguments)));
    ASSERT_NE(gate, nullptr);
    DialogOptions options;
    options.barrierDismissible = false;
    QPointer<ModalRoute> route = openDialog(mainPage(), gate, options);
    ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashBoxesStatus == SubmissionStatus::success; }, 10s));
    ASSERT_FALSE(gate->bloc()->state().cashBoxes.isEmpty());
    shot(QStringLiteral("admin_shift_gate"));
    ASSERT_NO_FATAL_FAILURE(chooseFirstCashbox(gate));
    ASSERT_TRUE(gate->selectedCashboxId().has_value());
    const QString cashboxId = *gate->selectedCashboxId();
    ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashboxStatus == SubmissionStatus::success; }, 10s));
    QTest::mouseClick(gate->amountField()->input(), Qt::LeftButton);
    QTest::keyClicks(gate->amountField()->input(), QStringLiteral("150000"));
    QTest::keyClicks(gate->commentField()->input(), QStringLiteral("Morning float"));
    shot(QStringLiteral("admin_shift_form"));
    QTest::mouseClick(gate->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return joined->count == 1; }, 30s)) << "the shift opens and the device joins";
    EXPECT_EQ(joined->cashboxId, cashboxId);
    ASSERT_TRUE(joined->historyId.has_value());
    ASSERT_TRUE(server_->store().shifts.contains(cashboxId));
    EXPECT_EQ(server_->store().shifts.value(cashboxId).historyId, *joined->historyId) << "joined the shift the server opened";
    EXPECT_EQ(server_->store().shifts.value(cashboxId).devices.size(), 1u) << "this device joined it";
    ASSERT_TRUE(waitUntil([&] { return route.isNull(); }));
    shot(QStringLiteral("admin_shift_joined"));

    // The side navigation: the administrator sees the catalogue.
    const QStringList titles = navigationTitles();
    EXPECT_TRUE(titles.contains(tovix::tr(QStringLiteral("MENU_PRODUCTS")))) << titles.join(QLatin1Char(',')).toStdString();
    auto* settingsGroup = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("SETTINGS")));
    ASSERT_NE(settingsGroup, nullptr);
    QTest::mouseClick(settingsGroup, Qt::LeftButton);
    shot(QStringLiteral("admin_navigation_settings"));
    auto* profileEntry = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("PROFILE")));
    ASSERT_NE(profileEntry, nullptr) << navigationTitles().join(QLatin1Char(',')).toStdString();
    QTest::mouseClick(profileEntry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::profileSettings; }, 5s)) << router().location().toStdString();
    shot(QStringLiteral("admin_profile_settings"));

    signOut(QStringLiteral("admin"));
}

TEST_F(ShellWalkthrough, TheCashierSeesOnlyWhatItsRightsAllow) {
    signIn(QStringLiteral("902223344"), QStringLiteral("kassa1234"), QStringLiteral("cashier"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("cashier"));
    if (HasFatalFailure()) return;
    ASSERT_NE(mainPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return navigationAtRest(); })) << "the menu is built for the cashier's rights";
    const QStringList titles = navigationTitles();
    shot(QStringLiteral("cashier_dashboard"));
    EXPECT_FALSE(titles.contains(tovix::tr(QStringLiteral("MENU_PRODUCTS")))) << titles.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(titles.contains(tovix::tr(QStringLiteral("MENU_SALES"))));
    EXPECT_TRUE(titles.contains(tovix::tr(QStringLiteral("MENU_CLIENTS"))));
    // A cashier sells: the sales group holds the new sale and the sales list.
    auto* sales = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_SALES")));
    ASSERT_NE(sales, nullptr);
    QTest::mouseClick(sales, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mainPage()->navigation()->openGroup().has_value() && navigationAtRest(); })) << "the sales group opens";
    const QStringList inSales = navigationTitles();
    EXPECT_TRUE(inSales.contains(tovix::tr(QStringLiteral("MENU_NEW_SALE")))) << inSales.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(inSales.contains(tovix::tr(QStringLiteral("MENU_ALL_SALES"))));
    shot(QStringLiteral("cashier_navigation_sales"));

    // The pointer on the sync progress opens the statistics as the menu's popup: in its box from
    // 16 right of the bar's corner and 202 above it, to 240 from the page's left edge and 181 from
    // its bottom, with its four rows; the pointer moving off closes it.
    main_page::ProgressBar* bar = mainPage()->progressBar();
    ASSERT_NE(bar, nullptr);
    const auto [window, point] = windowPointOf(bar->popup());
    QTest::mouseMove(window, point);
    ASSERT_TRUE(waitUntil([&] { return bar->tooltip() != nullptr; }, 5s)) << "the statistics open under the pointer";
    const QWidget* surface = bar->popup()->surface();
    ASSERT_NE(surface, nullptr);
    const QWidget* pageSpace = surface->parentWidget();
    const QPoint corner = bar->popup()->mapTo(pageSpace, QPoint(0, 0));
    EXPECT_EQ(surface->geometry(), QRect(QPoint(corner.x() + 16, corner.y() - 202), QPoint(239, pageSpace->height() - 182)));
    EXPECT_EQ(bar->tooltip()->rowTexts().size(), 4);
    EXPECT_TRUE(bar->tooltip()->isVisible());
    shot(QStringLiteral("cashier_sync_statistics"));
    QTest::mouseMove(window, point + QPoint(600, -300));
    ASSERT_TRUE(waitUntil([&] { return bar->tooltip() == nullptr; }, 5s)) << "the statistics close as the pointer leaves";
    signOut(QStringLiteral("cashier"));
}

// After the administrator's sales reached the server, the cashier signs in on the same till and
// the first download completes; one sale the server keeps in a shape the till cannot read is left
// out and the dashboard says so.
TEST_F(ShellWalkthrough, ASecondUserSignsInAfterASaleAndTheFirstDownloadCompletes) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("seller"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("seller"));
    if (HasFatalFailure()) return;
    // Two sales of an open shift: the second the server keeps malformed.
    server_->store().shiftNumbers.insert(QStringLiteral("walkthrough-shift"), 1);
    QStringList sold;
    for (int i = 0; i < 2; ++i) {
        auto copy = copyOfASale(QStringLiteral("WALK-%1").arg(i + 1));
        ASSERT_TRUE(copy.has_value());
        copy->orderDetail->cashboxHistoryId = QStringLiteral("walkthrough-shift");
        if (i == 1) server_->faults().addMalformedOrders(1);
        sold << ringUp(*copy);
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& o : server_->store().uploadedOrders) {
                    if (walkthrough::jsonText(o, "order_id") == sold.last()) return true;
                }
                return false;
            },
            30s))
            << "the sale reaches the server";
    }
    shot(QStringLiteral("seller_sales_uploaded"));
    signOut(QStringLiteral("seller"));
    if (HasFatalFailure()) return;

    signIn(QStringLiteral("902223344"), QStringLiteral("kassa1234"), QStringLiteral("second_user"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("second_user"));
    if (HasFatalFailure()) return;
    auto* dashboard = qobject_cast<dashboard::DashboardPage*>(router().currentPage());
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !dashboard->transactionsCard()->warningText().isEmpty(); }, 40s))
        << "the orders card says a record could not be read";
    EXPECT_TRUE(dashboard->transactionsCard()->warningText().contains(QLatin1Char('1')));
    // She has sold nothing here: the first user's sales reached the server before she signed in,
    // and came back with her download as the server's.
    using H = dashboard::OfflineSyncHeading;
    for (const H heading : {H::offline, H::synced, H::inProgress, H::failed}) {
        EXPECT_EQ(dashboard->transactionsCard()->row(heading)->countText(), QStringLiteral("0")) << "transactions row " << int(heading);
    }
    shot(QStringLiteral("second_user_dashboard"));
    EXPECT_TRUE(mainPage()->progressBar() == nullptr || !mainPage()->progressBar()->isComplete());
    signOut(QStringLiteral("second_user"));
}

}  // namespace
}  // namespace tovix::app
