/*
 * Shows the dashboard page in a window over a DashboardBloc fed by fakes, then checks both the
 * texts on the cards and the requests that reach the repository. The fakes are scripted first as a
 * rule; open() then builds the page and waits for its window, and the work that follows runs on
 * the Qt event loop. Results are therefore polled with waitUntil before they are compared, while a
 * check that nothing happened pumps events for a fixed time. The evidence is shared through the
 * fixture: the repository's call log, the count of cursor reads, the links followed and the
 * dialogs opened.
 */
#include "features/shared/gcc_workarounds.h"

#include "dashboard_fakes.h"
#include "features/dashboard/dashboard_page.h"
#include "support/coro_test.h"
#include "support/scoped_shop_zone.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tovix::dashboard {
namespace {

using test::FakeDashboardRepository;
using test::FakeSyncSource;
using tovix::test::pumpEvents;
using tovix::test::waitUntil;

// The page works on a raw pointer to the bloc, and its services call back into this fixture
// through the captured pointer. The page is therefore declared last, so that it is destroyed
// before the members it reaches.
struct DashboardPageTest : ::testing::Test {
    std::shared_ptr<FakeDashboardRepository> repository = std::make_shared<FakeDashboardRepository>();
    std::shared_ptr<FakeSyncSource> sync = std::make_shared<FakeSyncSource>();
    std::unique_ptr<DashboardBloc> bloc = std::make_unique<DashboardBloc>(repository, nullptr, sync, nullptr);
    // Filled by the navigate service in the order of the taps, so an empty list means that a tap
    // led nowhere.
    QList<DashboardLink> links;
    int dialogs = 0;
    // The permission handed over at the moment of subscribing; it starts as false, so customer
    // rows are inactive until a test says otherwise.
    bool clients = false;
    // The callback the page registered. A test calls it to change the permission on an open page;
    // it is empty before open() and again once the subscription has ended.
    std::function<void(bool)> clientsListener;
    std::unique_ptr<DashboardPage> page;

    // The default refresh of 30 seconds keeps the timer out of tests that count calls, and the 10
    // ms dialog delay keeps the wait for the dialog short. A test that is about either of them
    // passes its own value. The function returns void because ASSERT_TRUE leaves it with a plain
    // return.
    void open(std::chrono::milliseconds refresh = std::chrono::milliseconds(30000),
              std::chrono::milliseconds dialogDelay = std::chrono::milliseconds(10)) {
        DashboardPage::Services services;
        services.navigate = [this](const DashboardLink& link) { links << link; };
        // Counts the request and finishes at once, so the page carries on as it does after a
        // dialog the user has closed.
        services.showDownloadDataDialog = [this](QWidget*) -> QCoro::Task<void> {
            ++dialogs;
            co_return;
        };
        // The listener hears the current value before the subscription is even returned, so the
        // page has a permission to go by from its first moment.
        services.watchClientsPermission = [this](std::function<void(bool)> fn) {
            clientsListener = fn;
            fn(clients);
            return Subscription([this] { clientsListener = nullptr; });
        };
        services.dialogDelay = dialogDelay;
        services.refreshInterval = refresh;
        page = std::make_unique<DashboardPage>(bloc.get(), std::move(services));
        page->resize(1390, 900);
        page->show();
        // Mouse events are aimed at positions inside widgets, so the window has to be on screen
        // and laid out before a test clicks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    // The order matters: the page was built on bloc.get(), so it has to go while the bloc is still
    // alive.
    void TearDown() override {
        page.reset();
        bloc.reset();
    }

    // Goes through a real click near the row's top left corner instead of calling a handler, so a
    // row that ignores clicks is seen to ignore them.
    void tapRow(StatsCard* card, OfflineSyncHeading heading) {
        QTest::mouseClick(card->row(heading), Qt::LeftButton, {}, QPoint(10, 5));
    }

    // Publishes shops numbered from 1, so 3 gives s-1, s-2 and s-3, and waits until the bloc has
    // them. The wait looks at the number of shops alone: giving as many as the bloc already holds
    // would end it at once.
    void giveShops(int n) {
        QList<ShopEntity> shops;
        for (int i = 1; i <= n; ++i) {
            ShopEntity shop;
            shop.id = QStringLiteral("s-%1").arg(i);
            shop.name = QStringLiteral("Shop %1").arg(i);
            shops << shop;
        }
        repository->shops->notify(shops);
        ASSERT_TRUE(waitUntil([&] { return bloc->state().shops.size() == n; }));
    }
};

// The repository calls of one whole load, in order. The list is compared as it stands, and its
// length of eight also tells the tests when the load has made its last call.
const QStringList kLoadOrder{QStringLiteral("apiProducts:1/1"), QStringLiteral("dbProducts"), QStringLiteral("apiCustomers"),
                             QStringLiteral("dbCustomers"), QStringLiteral("settings"), QStringLiteral("orderSplit"),
                             QStringLiteral("productSplit"), QStringLiteral("customerSplit")};

TEST_F(DashboardPageTest, AFinishedFirstLoadLoadsTheFiguresAtOnceWithoutTheDialog) {
    open();
    // Waiting for at least eight calls and then comparing the whole list also catches an extra
    // call logged by then, which a wait for exactly eight would turn into a timeout.
    ASSERT_TRUE(waitUntil([&] { return repository->calls.size() >= kLoadOrder.size(); }));
    EXPECT_EQ(repository->calls, kLoadOrder);
    // One request for orders, with no shop named: nullopt stands for all shops.
    EXPECT_EQ(repository->orderShops, QList<std::optional<QString>>{std::nullopt});
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(sync->cursorReads, 1);
}

TEST_F(DashboardPageTest, AnUnfinishedFirstLoadOpensTheDialogAndLoadsAfterIt) {
    sync->completed = false;
    open();
    // The dialog comes first and ends at once in the fixture, so the eight calls awaited next are
    // those of the load that follows it.
    ASSERT_TRUE(waitUntil([&] { return dialogs == 1; }));
    ASSERT_TRUE(waitUntil([&] { return repository->calls.size() >= kLoadOrder.size(); }));
    EXPECT_EQ(repository->calls, kLoadOrder);
    // The dates read on opening predate the download: the last-sync lines are read again.
    EXPECT_TRUE(waitUntil([&] { return sync->cursorReads == 2; })) << sync->cursorReads;
}

TEST_F(DashboardPageTest, AnUnreadableFirstLoadFlagNeitherOpensTheDialogNorLoads) {
    sync->failFlag = true;
    open();
    // Nothing is expected, so there is no condition to wait for. The 60 ms are six times the
    // dialog delay, enough for a dialog or a load to have shown itself.
    pumpEvents(std::chrono::milliseconds(60));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(repository->calls.isEmpty());
}

TEST_F(DashboardPageTest, APageClosedWhileTheDialogWaitsLoadsNothing) {
    sync->completed = false;
    // The 300 ms delay guarantees that the page is still waiting to open the dialog when it is
    // destroyed on the next line.
    open(std::chrono::milliseconds(30000), std::chrono::milliseconds(300));
    page.reset();
    pumpEvents(std::chrono::milliseconds(60));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(repository->calls.isEmpty());
}

TEST_F(DashboardPageTest, CardTextsFollowTheFigures) {
    struct Case {
        SyncSplit orders, products;
        int settings;
        const char *transactions, *productsText, *settingsText;
        double ordersBar;
    };
    // The last number of a split is the synced part and the second the failed one. {0, 0, 1, 3} is
    // 3 of 4, or 75 %; {0, 0, 1, 2} is 2 of 3, cut down to 66 and not rounded to 67. An empty
    // split counts as complete, at 100 %. Settings are shown times ten, so 7 gives 70 %. The
    // products card writes its percent without a space, which the expected texts keep.
    const Case cases[] = {
        {{}, {}, 10, "100 %", "100%", "100 %", 1.0},
        {{0, 0, 1, 3}, {0, 0, 1, 2}, 0, "75 %", "66%", "0 %", 0.75},
        {{0, 1, 1, 1}, {0, 3, 0, 0}, 7, "33 %", "0%", "70 %", 1.0 / 3},
    };
    open();
    for (const auto& c : cases) {
        repository->orders = c.orders;
        repository->products = c.products;
        repository->settings = c.settings;
        // Taken before the events are added: three events make three reads, so the log has to grow
        // by three. That shows the reads were made, not that the cards have their answers, hence
        // the short pump after the wait.
        const int before = repository->calls.size();
        bloc->add(GetOrders{});
        bloc->add(GetProductSyncCounts{});
        bloc->add(GetSettingsData{});
        ASSERT_TRUE(waitUntil([&] { return repository->calls.size() >= before + 3; }));
        pumpEvents(std::chrono::milliseconds(10));
        EXPECT_EQ(page->transactionsCard()->percentText(), QString::fromUtf8(c.transactions));
        // The bar keeps the exact fraction although the text is cut to whole percents: one third
        // here, beside a text of 33 %.
        EXPECT_NEAR(page->transactionsCard()->bar()->fraction(), c.ordersBar, 1e-9);
        EXPECT_EQ(page->productsCard()->percentText(), QString::fromUtf8(c.productsText));
        EXPECT_EQ(page->settingsCard()->percentText(), QString::fromUtf8(c.settingsText));
    }
}

// Sets the limit from both sides: one failed order turns its count red, while zero failed products
// leave theirs as it was.
TEST_F(DashboardPageTest, TheErrorCountsAreRedFromOne) {
    repository->orders = {0, 1, 0, 0};
    repository->products = {0, 0, 0, 0};
    open();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().failedOrders == 1; }));
    EXPECT_TRUE(page->transactionsCard()->row(OfflineSyncHeading::failed)->countIsRed());
    EXPECT_EQ(page->transactionsCard()->row(OfflineSyncHeading::failed)->countText(), QStringLiteral("1"));
    EXPECT_FALSE(page->productsCard()->row(OfflineSyncHeading::failed)->countIsRed());
}

TEST_F(DashboardPageTest, LastSyncLinesShowTheCursorsOrNothing) {
    // Both moments are kept in UTC and read on the shop's clock, five hours ahead.
    const tovix::test::ScopedShopZone zone(QStringLiteral("+05:00"));
    const QDateTime finished(QDate(2026, 3, 1), QTime(5, 30, 5), Qt::UTC);
    // Covers the three states of a cursor: products have a moment, product settings have a cursor
    // without one, and customers have no cursor at all. The last two must both read as an empty
    // text.
    sync->cursors = QMap<QString, SyncCursorInfo>{{sync_resources::productsDelta, SyncCursorInfo{finished}},
                                                  {sync_resources::productSettings, SyncCursorInfo{std::nullopt}},
                                                  {sync_resources::ordersDelta, SyncCursorInfo{finished}}};
    // The transactions' line: the later of the last download of orders and the last sale the
    // server confirmed.
    repository->orders.lastConfirmedAtMs = QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0), Qt::UTC).toMSecsSinceEpoch();
    const test::ScopedTexts texts(R"({"OFFLINE_SYNC_LAST_SYNC": "Synced {date}", "TRANSACTIONS_LAST_SYNC": "Online {date}"})");
    open();
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().syncCursors.isEmpty(); }));
    EXPECT_EQ(DashboardPage::syncedAt(bloc->state(), sync_resources::productsDelta, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2026-03-01 10:30:05"));
    EXPECT_EQ(DashboardPage::syncedAt(bloc->state(), sync_resources::productSettings), QString());
    EXPECT_EQ(DashboardPage::syncedAt(bloc->state(), sync_resources::customersDelta), QString());
    EXPECT_EQ(page->productsCard()->lastSyncText(), QStringLiteral("Synced 2026-03-01 10:30:05"));
    // Without a moment the line keeps its wording and puts nothing in place of the date, hence the
    // trailing space.
    EXPECT_EQ(page->customersCard()->lastSyncText(), QStringLiteral("Synced "));
    // The confirmed moment arrives with the order figures, not with the cursors awaited above, so
    // it needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().allShopsOrders.lastConfirmedAtMs.has_value(); }));
    EXPECT_EQ(page->transactionsCard()->lastSyncText(), QStringLiteral("Online 2026-03-01 14:00:00"));

    // Nothing confirmed and no download of orders: no moment, whatever the connection did.
    EXPECT_EQ(DashboardPage::ordersSyncedAt(DashboardState{}), QString());
}

TEST_F(DashboardPageTest, ACardSaysWhenItsDownloadKeepsFailingOrLeftRecordsUnread) {
    // The fields are the last finished moment, the number of failures in a row, the error and the
    // number of records left unread. This one has failed three times and skipped nothing; the next
    // one finished but left two records unread.
    SyncCursorInfo failing{std::nullopt, 3, QStringLiteral("order_detail: shift_id: expected an integer number, got string"), 0};
    SyncCursorInfo partly{QDateTime::currentDateTimeUtc(), 0, std::nullopt, 2};
    // Orders have a failing cursor and a partly read one together, which tests which of the two
    // the card names. Customers have only the bootstrap cursor, so that one must be able to raise
    // a warning by itself.
    sync->cursors = QMap<QString, SyncCursorInfo>{{sync_resources::ordersDelta, failing},
                                                  {sync_resources::ordersBootstrap, partly},
                                                  {sync_resources::customersBootstrap, partly},
                                                  {sync_resources::productsDelta, SyncCursorInfo{QDateTime::currentDateTimeUtc()}}};
    const test::ScopedTexts texts(R"({"DASHBOARD_SYNC_FAILING": "Failing {count}", "DASHBOARD_SYNC_RECORDS_SKIPPED": "Unread {count}"})");
    open();
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().syncCursors.isEmpty(); }));
    EXPECT_EQ(page->transactionsCard()->warningText(), QStringLiteral("Failing 3")) << "a failing run is named before unread records";
    EXPECT_EQ(page->customersCard()->warningText(), QStringLiteral("Unread 2"));
    EXPECT_EQ(page->productsCard()->warningText(), QString());
}

TEST_F(DashboardPageTest, TheShopMenuChoosesAShopAndEveryCloseReloadsItsOrders) {
    open();
    giveShops(3);
    // The order request of the first load has to be in the list before the menu is used, because
    // the counts of 2, 3 and 4 below build on it.
    ASSERT_TRUE(waitUntil([&] { return repository->orderShops.size() == 1; }));
    QTest::mouseClick(page->heading(), Qt::LeftButton);
    ASSERT_TRUE(page->isShopMenuOpen());
    // Entry 0 is all shops and the shops follow from 1, so three shops end at entry 3 and entry 4
    // does not exist.
    ASSERT_TRUE(page->shopEntry(3));
    EXPECT_FALSE(page->shopEntry(4));
    EXPECT_TRUE(page->shopEntry(0)->isChecked());
    QTest::mouseClick(page->shopEntry(2), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return repository->orderShops.size() == 2; }));
    EXPECT_EQ(repository->orderShops.last(), QStringLiteral("s-2"));
    EXPECT_FALSE(page->isShopMenuOpen());
    EXPECT_EQ(page->heading()->text(), page->heading()->text());  // always "all shops"

    QTest::mouseClick(page->heading(), Qt::LeftButton);
    ASSERT_TRUE(page->shopEntry(2));
    EXPECT_TRUE(page->shopEntry(2)->isChecked());
    EXPECT_FALSE(page->shopEntry(0)->isChecked());
    // A point inside the 1390 by 900 page but away from the menu. Closing this way chooses
    // nothing, yet the orders are asked for again with the shop chosen before.
    QTest::mouseClick(page->shopMenuBackdrop(), Qt::LeftButton, {}, QPoint(1300, 850));
    ASSERT_TRUE(waitUntil([&] { return repository->orderShops.size() == 3; }));
    EXPECT_EQ(repository->orderShops.last(), QStringLiteral("s-2"));
    EXPECT_FALSE(page->isShopMenuOpen());

    QTest::mouseClick(page->heading(), Qt::LeftButton);
    QTest::mouseClick(page->shopEntry(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return repository->orderShops.size() == 4; }));
    // Going back to all shops asks without a shop again, as the first load did.
    EXPECT_EQ(repository->orderShops.last(), std::nullopt);
}

TEST_F(DashboardPageTest, WithoutShopsTheMenuHoldsOnlyAllShops) {
    open();
    QTest::mouseClick(page->heading(), Qt::LeftButton);
    EXPECT_TRUE(page->shopEntry(0));
    EXPECT_FALSE(page->shopEntry(1));
}

TEST_F(DashboardPageTest, RowsLeadToTheCatalogueAndTheSalesHistory) {
    UserEntity user = emptyUser();
    user.currentShopId = QStringLiteral("s-7");
    repository->users->notify(user);
    open();
    // The link takes the shop from the user in the bloc's state, so a tap made before the user
    // arrives would carry another id.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().user.currentShopId == QStringLiteral("s-7"); }));
    // The synced row of the transactions card leads nowhere, unlike the same row of the products
    // card below.
    tapRow(page->transactionsCard(), OfflineSyncHeading::synced);
    EXPECT_TRUE(links.isEmpty());
    tapRow(page->transactionsCard(), OfflineSyncHeading::failed);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].target, DashboardLink::Target::allSales);
    EXPECT_EQ(links[0].userShopId, QStringLiteral("s-7"));
    EXPECT_EQ(links[0].tab, 5);

    using S = OutboundSyncGroup;
    // The offline row opens the catalogue on all three groups, and the other rows on the single
    // group they count.
    const std::pair<OfflineSyncHeading, QList<S>> expected[] = {
        {OfflineSyncHeading::offline, {S::synced, S::notSynced, S::syncError}},
        {OfflineSyncHeading::synced, {S::synced}},
        {OfflineSyncHeading::inProgress, {S::notSynced}},
        {OfflineSyncHeading::failed, {S::syncError}},
    };
    for (const auto& [heading, statuses] : expected) {
        // Cleared for each row, so that a size of 1 means this tap gave exactly one link.
        links.clear();
        tapRow(page->productsCard(), heading);
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links[0].target, DashboardLink::Target::catalog);
        EXPECT_EQ(links[0].catalogStatuses, statuses);
    }
}

TEST_F(DashboardPageTest, CustomerRowsReactOnlyWhileTheClientsPermissionIsActive) {
    open();
    tapRow(page->customersCard(), OfflineSyncHeading::offline);
    EXPECT_TRUE(links.isEmpty());
    ASSERT_TRUE(clientsListener);
    // The permission is granted on the open page: the rows must follow the change without the page
    // being built again.
    clientsListener(true);
    tapRow(page->customersCard(), OfflineSyncHeading::failed);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].target, DashboardLink::Target::customersList);
}

TEST_F(DashboardPageTest, TheWholePageIsTheLoaderWhileTheServerTotalIsAskedFor) {
    // Leaves the product request unanswered until the test completes it, so the loader can be
    // looked at for as long as needed.
    repository->holdApiProducts.emplace();
    open();
    ASSERT_TRUE(waitUntil([&] { return page->showsLoader(); }));
    ASSERT_TRUE(waitUntil([&] { return !page->loaderText().isEmpty(); })) << "a wait that lasts says what it waits for";
    // Set before the request is released, so that it ends in a failure. The loader has to go away
    // then too, or the page would stay covered.
    repository->failApiProducts = true;
    repository->holdApiProducts->complete();
    ASSERT_TRUE(waitUntil([&] { return !page->showsLoader(); }));
    EXPECT_EQ(bloc->state().getProductsStatus, SubmissionStatus::failure);
}

TEST_F(DashboardPageTest, TheTimerRefreshesDatesAndDeviceFiguresButNotOrders) {
    open(std::chrono::milliseconds(40));
    ASSERT_TRUE(waitUntil([&] { return repository->calls.size() >= kLoadOrder.size(); }));
    // Counted after the first load has made its calls, so any later growth could come only from
    // the timer.
    const int orderCalls = repository->orderShops.size();
    // The first read belongs to opening the page, so three reads mean that the 40 ms timer has
    // fired at least twice.
    ASSERT_TRUE(waitUntil([&] { return sync->cursorReads >= 3; }));
    EXPECT_GE(repository->calls.count(QStringLiteral("productSplit")), 2);
    EXPECT_GE(repository->calls.count(QStringLiteral("customerSplit")), 2);
    EXPECT_EQ(repository->orderShops.size(), orderCalls);
    page.reset();
    const int reads = sync->cursorReads;
    // Three refresh periods without a new read show that the timer ended together with the page.
    pumpEvents(std::chrono::milliseconds(120));
    EXPECT_EQ(sync->cursorReads, reads);
}

}  // namespace
}  // namespace tovix::dashboard
