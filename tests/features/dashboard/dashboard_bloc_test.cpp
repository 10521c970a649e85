/*
 * Drives a DashboardBloc against an in-memory repository and sync source and checks the state it
 * holds afterwards. A test sets the answers the fakes give, adds an event and then pumps the event
 * loop with waitUntil until the state shows the result, because the handlers are coroutines that
 * may finish later. Held completers keep an answer back, so that a test can look at the state in
 * between or choose which handler ends last. Where a check follows an add directly, the handler
 * has to act before its first suspension.
 */
#include "features/shared/gcc_workarounds.h"

#include "dashboard_fakes.h"
#include "features/dashboard/dashboard_repository.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

namespace tovix::dashboard {
namespace {

using test::FakeDashboardRepository;
using test::FakeSyncSource;
using tovix::test::runTask;
using tovix::test::waitUntil;

TEST(DashboardFigures, TheSplitMapsToOfflineSuccessProcessAndFailed) {
    struct Case {
        SyncSplit split;
        int offline, success, process, failed;
    };
    // The split lists beingSent, needsAttention, onItsWay and synced, in that order. In the first
    // row offline is 2 + 1 + 3 = 6, success is synced 3, process is onItsWay 1 and failed is
    // needsAttention 2; adding beingSent as well would give 7.
    const Case cases[] = {
        {{1, 2, 1, 3}, 6, 3, 1, 2},  // beingSent is never counted on its own
        {{0, 0, 0, 0}, 0, 0, 0, 0},
        {{0, 5, 0, 0}, 5, 0, 0, 5},
    };
    for (const auto& c : cases) {
        const SplitFigures f = figuresOf(c.split);
        EXPECT_EQ(f.offline, c.offline);
        EXPECT_EQ(f.success, c.success);
        EXPECT_EQ(f.process, c.process);
        EXPECT_EQ(f.failed, c.failed);
    }
}

struct DashboardBlocTest : ::testing::Test {
    std::shared_ptr<FakeDashboardRepository> repository = std::make_shared<FakeDashboardRepository>();
    std::shared_ptr<FakeSyncSource> sync = std::make_shared<FakeSyncSource>();
    QStringList events;
    int resets = 0;
    // Declared last, so it is built after the fakes, the event list and the counter that its
    // callbacks use, and destroyed before them. An event is recorded as name/sub, and one without
    // a sub as the name with a bare slash.
    std::unique_ptr<DashboardBloc> bloc = std::make_unique<DashboardBloc>(
        repository, [this](const QString& name, const std::optional<QString>& sub) { events << name + QLatin1Char('/') + sub.value_or(QString()); },
        sync, [this]() -> QCoro::Task<void> {
            ++resets;
            co_return; });
};

// No event is added here: the values have to arrive through subscriptions the bloc made when the
// fixture built it.
TEST_F(DashboardBlocTest, ShopsAndTheUserFollowTheStoreFromTheStart) {
    ShopEntity shop;
    shop.id = QStringLiteral("s-1");
    repository->shops->notify({shop});
    UserEntity user = emptyUser();
    user.id = QStringLiteral("u-1");
    repository->users->notify(user);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().user.id == QStringLiteral("u-1"); }));
    // ASSERT ends the test on a wrong size, before shops[0] would be read from an empty list.
    ASSERT_EQ(bloc->state().shops.size(), 1);
    EXPECT_EQ(bloc->state().shops[0].id, QStringLiteral("s-1"));
    EXPECT_EQ(bloc->state().offlineOrders, 0);
}

TEST_F(DashboardBlocTest, TheServerProductTotalShowsTheLoaderWhileAskedFor) {
    repository->apiProducts = 120;
    // Arms the hold before the event is added, so the handler stops inside the repository call and
    // the loader state can be seen.
    repository->holdApiProducts.emplace();
    bloc->add(GetProducts{});
    // Nothing pumps the event loop between the add and this check, so the in-progress status must
    // be set synchronously.
    EXPECT_EQ(bloc->state().getProductsStatus, SubmissionStatus::inProgress);
    repository->holdApiProducts->complete();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getProductsStatus == SubmissionStatus::success; }));
    EXPECT_EQ(bloc->state().apiProductsCount, 120);
    // Only the total is wanted, so the server is asked once for page 1 with a limit of 1.
    EXPECT_EQ(repository->calls, QStringList{QStringLiteral("apiProducts:1/1")});
}

TEST_F(DashboardBlocTest, FailedServerTotalsKeepTheirCounts) {
    repository->apiProducts = 7;
    repository->apiCustomers = 9;
    bloc->add(GetProducts{});
    bloc->add(GetCustomers{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().apiCustomersCount == 9 && bloc->state().apiProductsCount == 7; }));
    // The first round stored 7 and 9. From here the same calls throw, and a handler that wrote a
    // default count on failure would lose those numbers.
    repository->failApiProducts = true;
    repository->failApiCustomers = true;
    bloc->add(GetProducts{});
    bloc->add(GetCustomers{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getProductsStatus == SubmissionStatus::failure; }));
    // The wait above sees only the products' failure. The short pump gives the customers' handler
    // time to end too before its count is checked.
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(bloc->state().apiProductsCount, 7);
    EXPECT_EQ(bloc->state().apiCustomersCount, 9);
}

TEST_F(DashboardBlocTest, EachHandlerChangesOnlyItsOwnFiguresWhateverOrderTheyFinishIn) {
    repository->orders = {0, 1, 2, 5};
    repository->products = {0, 0, 1, 2};
    repository->customers = {0, 1, 0, 0};
    repository->settings = 9;
    repository->dbProducts = 40;
    repository->dbCustomers = 12;
    // Orders are asked for first but answered last, so a handler that wrote back a whole state
    // taken at its start would wipe the figures stored in the meantime.
    repository->holdOrders.emplace();
    bloc->add(GetOrders{QStringLiteral("s-2")});
    bloc->add(GetProductSyncCounts{});
    bloc->add(GetCustomerSyncCounts{});
    bloc->add(GetSettingsData{});
    bloc->add(GetDbProducts{});
    bloc->add(GetDbCustomers{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().dbCustomersCount == 12; }));
    repository->holdOrders->complete();
    // 1 needing attention + 2 on their way + 5 synced = 8.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().offlineOrders == 8; }));
    const auto& s = bloc->state();
    EXPECT_EQ(repository->orderShops, QList<std::optional<QString>>{QStringLiteral("s-2")});
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((std::array{s.offlineOrders, s.successOrders, s.processOrders, s.failedOrders}), (std::array{8, 5, 2, 1}));
    EXPECT_EQ((std::array{s.offlineProducts, s.successProducts, s.processProducts, s.failedProducts}), (std::array{3, 2, 1, 0}));
    EXPECT_EQ((std::array{s.offlineCustomers, s.successCustomers, s.processCustomers, s.failedCustomers}), (std::array{1, 0, 0, 1}));
    EXPECT_EQ(s.settingsCount, 9);
    EXPECT_EQ(s.dbProductsCount, 40);
}

// The queue's changes and the cursors' writes are followed as they happen: a burst of queue
// notices reads the splits once more, for the shop the dashboard shows and for every shop, and a
// cursor write reads the cursors; after the controller closed nothing is read.
TEST_F(DashboardBlocTest, TheFiguresFollowTheQueueAndTheCursorsAsTheyChange) {
    Listeners<bool> queue, cursors;
    // Turns a listener list into the kind of function follow() takes: it is given a plain
    // callback, returns the subscription and drops the bool, which carries no meaning here.
    const auto watchOf = [](Listeners<bool>& listeners) {
        return [&listeners](std::function<void()> fn) { return listeners.subscribe([fn](const bool&) { fn(); }); };
    };
    bloc->follow(watchOf(queue), watchOf(cursors));
    repository->orders = {0, 0, 2, 1};
    bloc->add(GetOrders{QStringLiteral("s-2")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().offlineOrders == 3; }));
    EXPECT_EQ(bloc->state().allShopsOrders, SyncSplit{}) << "a shop's figures are not every shop's";

    // Two sales reach the server: the queue says so twice in a row.
    repository->orders = {0, 0, 0, 3};
    repository->products = {0, 0, 1, 0};
    repository->calls.clear();
    // Cleared after the first load, so that the list holds only the reads the two notices cause.
    repository->orderShops.clear();
    queue.notify(true);
    queue.notify(true);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().successOrders == 3 && bloc->state().allShopsOrders.synced == 3; }));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().processProducts == 1; }));
    // Leaves time for a surplus read to show up. One read per notice would put four entries in
    // orderShops instead of two.
    tovix::test::pumpEvents(std::chrono::milliseconds(400));
    EXPECT_EQ(repository->orderShops, (QList<std::optional<QString>>{QStringLiteral("s-2"), std::nullopt})) << "one read for the burst";
    EXPECT_EQ(bloc->state().processOrders, 0);

    const int reads = sync->cursorReads;
    // A cursor that has no finish time and has failed twice in a row.
    SyncCursorInfo failing{std::nullopt, 2, QStringLiteral("timeout"), 0};
    sync->cursors = QMap<QString, SyncCursorInfo>{{sync_resources::ordersDelta, failing}};
    cursors.notify(true);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().syncCursors.value(sync_resources::ordersDelta).consecutiveFailures == 2; }));
    EXPECT_EQ(sync->cursorReads, reads + 1);

    bloc->closeDashboard();
    // Emptied after closing, so any entry found below could only come from a notice that was still
    // followed.
    repository->calls.clear();
    queue.notify(true);
    cursors.notify(true);
    tovix::test::pumpEvents(std::chrono::milliseconds(400));
    EXPECT_TRUE(repository->calls.isEmpty());
}

TEST_F(DashboardBlocTest, SyncDatesStayWhenTheCursorsCannotBeRead) {
    const QDateTime finished(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    sync->cursors = QMap<QString, SyncCursorInfo>{{sync_resources::productsDelta, SyncCursorInfo{finished}}};
    bloc->add(RefreshSyncDates{});
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().syncCursors.isEmpty(); }));
    // The fake now answers nullopt, which means the cursors could not be read, unlike an empty
    // map, which means there are none.
    sync->cursors.reset();
    bloc->add(RefreshSyncDates{});
    // Waits on the read counter, because the state is expected to stay as it is and gives nothing
    // to wait for.
    ASSERT_TRUE(waitUntil([&] { return sync->cursorReads == 2; }));
    EXPECT_EQ(bloc->state().syncCursors.value(sync_resources::productsDelta).lastFinishedAt, finished);
}

TEST_F(DashboardBlocTest, ClearReturnsToTheInitialState) {
    repository->settings = 4;
    ShopEntity shop;
    shop.id = QStringLiteral("s-1");
    repository->shops->notify({shop});
    bloc->add(GetSettingsData{});
    // Both an asked-for figure and a followed list must be in the state first, or Clear would have
    // nothing to undo.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().settingsCount == 4 && !bloc->state().shops.isEmpty(); }));
    bloc->add(Clear{});
    EXPECT_EQ(bloc->state(), DashboardState{});
    EXPECT_EQ(bloc->state().user, emptyUser());
}

TEST_F(DashboardBlocTest, TheHiddenResetSendsItsEventWipesAndEmitsNothing) {
    int changes = 0;
    // Also relies on listen() not handing over the current state at once, since the count must
    // still be 0 at the end.
    auto sub = bloc->listen([&](const DashboardState&) { ++changes; });
    bloc->add(ResetLocalData{});
    ASSERT_TRUE(waitUntil([&] { return resets == 1; }));
    EXPECT_EQ(events, QStringList{QStringLiteral("clear_shared_preferences/hidden")});
    EXPECT_EQ(changes, 0);
}

TEST_F(DashboardBlocTest, AClosedControllerNeitherFollowsTheStoreNorTakesLateAnswers) {
    repository->orders = {0, 0, 0, 3};
    repository->holdOrders.emplace();
    bloc->add(GetOrders{});
    bloc->closeDashboard();
    EXPECT_TRUE(bloc->isClosed());
    // Closing must take the bloc's own subscriptions out of both lists, not just ignore what they
    // deliver.
    EXPECT_TRUE(repository->shops->empty());
    EXPECT_TRUE(repository->users->empty());
    // The held answer comes only after closing. Had it been taken, offlineOrders would be 3.
    repository->holdOrders->complete();
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(bloc->state().offlineOrders, 0);
    // Destroys the closed bloc after its late answer has come in; reaching the next line is the
    // check.
    bloc.reset();
    SUCCEED();
}

TEST_F(DashboardBlocTest, TheFirstLoadFlagComesFromTheSyncSource) {
    sync->completed = false;
    EXPECT_FALSE(runTask(bloc->readInitialSyncCompleted()));
    // The second read must see the changed flag, so the first answer may not be kept.
    sync->completed = true;
    EXPECT_TRUE(runTask(bloc->readInitialSyncCompleted()));
}

}  // namespace
}  // namespace tovix::dashboard
