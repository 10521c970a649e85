/*
 * Drives the sales list controller against a fake repository and checks the states it emits. Tests
 * send events with add, then push values through the fake's listeners or fill in a pending answer,
 * and look at the current state or the recorded ones. Because a test decides when a read ends, it
 * can make answers land out of order. Something expected to happen is awaited with waitUntil;
 * something that must not happen is given a short pumpEvents to show itself. Brief statuses are
 * looked for in the recorded states, since the current state has by then gone back to initial.
 */
#include "all_sales_fakes.h"

#include "coro_test.h"
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <deque>

namespace tovix::all_sales::test {
namespace {

using tovix::test::waitUntil;

// Gives each test a fresh bloc with its emitted states and analytics names recorded. The
// repository is shared with the bloc, so a test can still push values and release answers after
// handing it over.
class AllSalesBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<FakeSalesRepository>();
        AllSalesBloc::Deps deps;
        deps.repository = repo;
        deps.userShopId = QStringLiteral("shop-own");
        deps.startDate = QDateTime(QDate(2024, 5, 10), QTime(9, 0));
        deps.endDate = QDateTime(QDate(2024, 5, 10), QTime(9, 0));
        deps.analytics = [this](const QString& e) { events.push_back(e); };
        // A fixed day keeps the expected date strings independent of the clock of the machine
        // running the tests.
        deps.today = [] { return QDate(2024, 5, 10); };
        bloc = std::make_unique<AllSalesBloc>(std::move(deps));
        sub = bloc->listen([this](const AllSalesState& s) { states.push_back(s); });
    }

    std::shared_ptr<FakeSalesRepository> repo;
    std::unique_ptr<AllSalesBloc> bloc;
    Subscription sub;
    QList<AllSalesState> states;
    QStringList events;
};

// What the page allows and the permissions it hands to the order it opens agree, also for a
// slug listed twice.
TEST(AllSalesStateTest, ASlugListedTwiceCountsAsInThePermissionsHandedOn) {
    // The slug "orders" is active in its first entry and inactive in its second, so the result
    // shows which of the two counts.
    AllSalesState s;
    s.permissions = {PermissionEntity{QStringLiteral("1"), QStringLiteral("Orders"), true, QStringLiteral("orders")},
                     PermissionEntity{QStringLiteral("2"), QStringLiteral("Orders"), false, QStringLiteral("orders")},
                     PermissionEntity{QStringLiteral("3"), QStringLiteral("Print"), true, QStringLiteral("report-print")}};
    // The three slugs cover a duplicate, a single active entry and one that is not listed at all,
    // for which value() hands back a default entity.
    for (const char* slug : {"orders", "report-print", "orders-other-shops"}) {
        SCOPED_TRACE(slug);
        const QString key = QString::fromLatin1(slug);
        const auto handedOn = s.permissionMap().value(key);
        EXPECT_EQ(s.can(key), handedOn.isActive.value_or(false) && s.permissionMap().contains(key));
    }
    // The later, inactive entry decides. The agreement checked in the loop would also hold if both
    // sides took the first entry, so the outcome is pinned here.
    EXPECT_FALSE(s.can(QStringLiteral("orders")));
}

TEST_F(AllSalesBlocTest, PulsesTheFirstPermissionsAndEveryFilterChange) {
    // Lets the read made at the start happen first, so that the total at the end of the test
    // counts from one.
    waitUntil([&] { return repo->prefixReads == 1; });
    repo->permissions.listeners.notify(salesRights({"orders"}));
    repo->permissions.listeners.notify(salesRights({"orders", "report-print"}));
    int permissionPulses = 0;
    // A pulse is a state with success that is followed by initial, so it can be counted only in
    // the recorded states; each match adds one.
    for (const auto& s : states) permissionPulses += s.setPermissionsStatus == SubmissionStatus::success;
    EXPECT_EQ(permissionPulses, 1);
    // The second set of permissions did take effect, even though it gave no pulse of its own.
    EXPECT_TRUE(bloc->state().can(QStringLiteral("report-print")));
    EXPECT_EQ(bloc->state().setPermissionsStatus, SubmissionStatus::initial);

    // A page alone keeps the rest; a search resets the page; a size change keeps the filter.
    FilterModel f;
    f.sumFrom = 5;
    // The fields are positional: limit first, page second, search fifth, filter sixth. An empty
    // one leaves that part of the state as it was. The state is read right after add, so the
    // change has to be applied before add returns.
    bloc->add(SetFilter{std::nullopt, 3, std::nullopt, std::nullopt, std::nullopt, f});
    EXPECT_EQ(bloc->state().page, 3);
    bloc->add(SetFilter{std::nullopt, 4});
    EXPECT_EQ(bloc->state().page, 4);
    EXPECT_EQ(bloc->state().filter, f);
    bloc->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("TX")});
    // The page was 4 before the search; left there, it could point past the end of a shorter
    // result.
    EXPECT_EQ(bloc->state().page, 1);
    EXPECT_EQ(bloc->state().search, QStringLiteral("TX"));
    bloc->add(SetFilter{50, 1});
    EXPECT_EQ(bloc->state().limit, 50);
    EXPECT_EQ(bloc->state().filter, f);
    int filterPulses = 0;
    for (const auto& s : states) filterPulses += s.setFilterStatus == SubmissionStatus::success;
    // One pulse for each of the four SetFilter events above. The same four, added to the read at
    // the start, make the five prefix reads awaited below.
    EXPECT_EQ(filterPulses, 4);
    // The prefix is asked again while it is unknown.
    waitUntil([&] { return repo->prefixReads == 5; });
}

// Permissions already stored give their value while the controller subscribes: they count,
// and pulse once, like permissions stored after it subscribed.
TEST_F(AllSalesBlocTest, PermissionsGivenWhileSubscribingArePulsedOnce) {
    auto early = std::make_shared<FakeSalesRepository>();
    // The held values must be in place before the bloc is built, because it picks them up while
    // its constructor subscribes.
    early->permissions.held = salesRights({"orders", "orders-other-shops"});
    early->types.held = QList<PaymentTypeEntity>{PaymentTypeEntity{}};
    AllSalesBloc::Deps deps;
    deps.repository = early;
    AllSalesBloc built(std::move(deps));
    EXPECT_TRUE(built.state().can(QStringLiteral("orders-other-shops")));
    // Initial alone would also fit a bloc that had not pulsed at all. The proof that the pulse is
    // spent comes from the later change, which must bring no success.
    EXPECT_EQ(built.state().setPermissionsStatus, SubmissionStatus::initial) << "the first permissions have pulsed";
    EXPECT_EQ(built.state().paymentTypes.size(), 1);
    QList<AllSalesState> later;
    auto listening = built.listen([&](const AllSalesState& s) { later.push_back(s); });
    early->permissions.listeners.notify(salesRights({"orders"}));
    EXPECT_FALSE(built.state().can(QStringLiteral("orders-other-shops")));
    for (const auto& s : later) EXPECT_NE(s.setPermissionsStatus, SubmissionStatus::success) << "a later change is no first pulse";
}

// One filter is put through the list, statistics and export queries, since each takes a different
// part of it. The fixture starts without any permissions, so the first half runs without the right
// to see other shops.
TEST_F(AllSalesBlocTest, TheShopRuleAndTheSyncErrorPeriod) {
    FilterModel f;
    f.selectedShops = {Option{QStringLiteral("s1"), QStringLiteral("One")}, Option{QStringLiteral("s2"), QStringLiteral("Two")}};
    f.selectedPayments = {Option{QStringLiteral("cash"), QStringLiteral("Cash")}};
    f.transactionType = TransactionType::epos;
    bloc->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, f});
    // Tab 5 asks for failed orders and reaches back to 2000-01-01 instead of the chosen day, so
    // old failures still show. The shops s1 and s2 in the filter give way to the user's own shop.
    auto q = bloc->listQuery(bloc->state(), 5);
    EXPECT_EQ(q.shopIds, QStringLiteral("shop-own"));
    EXPECT_EQ(q.startDate, QStringLiteral("2000-01-01"));
    EXPECT_EQ(q.endDate, QStringLiteral("2024-05-10"));
    EXPECT_EQ(q.status, tab_keys::fail);
    EXPECT_EQ(q.paymentTypeIds, QStringLiteral("cash"));
    EXPECT_EQ(q.transactionType, TransactionType::epos);
    // The statistics keep the chosen day and carry no status, whichever tab is open.
    const auto stats = bloc->statsQuery(bloc->state());
    EXPECT_EQ(stats.startDate, QStringLiteral("2024-05-10"));
    EXPECT_FALSE(stats.status);
    // The export takes the status of the all tab and drops the transaction type, although the
    // filter still holds epos.
    const auto exported = bloc->exportQuery(bloc->state());
    EXPECT_EQ(exported.status, tab_keys::all);
    EXPECT_FALSE(exported.transactionType);
    EXPECT_EQ(exported.startDate, QStringLiteral("2024-05-10"));

    // With this right the chosen shops count, joined by a comma. With none chosen, as after the
    // empty filter below, the query names no shop at all, not the user's own.
    repo->permissions.listeners.notify(salesRights({"orders-other-shops"}));
    EXPECT_EQ(bloc->listQuery(bloc->state(), 0).shopIds, QStringLiteral("s1,s2"));
    bloc->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, FilterModel{}});
    EXPECT_FALSE(bloc->listQuery(bloc->state(), 0).shopIds);
    // An index with no tab behind it gives a query without a status.
    EXPECT_FALSE(bloc->listQuery(bloc->state(), 9).status);
}

// A selection that takes long to count shows its rows first: the title and the pager wait for
// the count, asked behind the page, and a count of a selection left behind never lands.
TEST_F(AllSalesBlocTest, TheRowsComeBeforeTheirCountAndAnOldCountNeverLands) {
    // Makes a page with rows but a total of 0 that is flagged as not counted, which is what sends
    // the bloc to ask for the count separately.
    const auto uncounted = [](const char* id) {
        OrderByDateEntity page{0, {OrderDayGroup{QStringLiteral("10.05.2024"), {salesEntity(id)}}}};
        page.counted = false;
        return page;
    };
    // Holds back the count's answer, so the state between rows and count can be examined.
    repo->countHeld = true;
    repo->count = 42;
    bloc->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("TX")});
    bloc->add(GetOrdersByDate{0});
    ASSERT_TRUE(waitUntil([&] { return repo->lists.size() == 1; }));
    EXPECT_TRUE(repo->lists[0].query.countLater);
    *repo->lists[0].answer = uncounted("first");
    ASSERT_TRUE(waitUntil([&] { return repo->countQueries.size() == 1; }));
    EXPECT_EQ(bloc->state().ordersGroups[0].orders[0].id, QStringLiteral("first"));
    // The list read itself is finished here; only countStale tells that the total is still to
    // come.
    EXPECT_EQ(bloc->state().getOrdersStatus, SubmissionStatus::initial);
    EXPECT_TRUE(bloc->state().countStale) << "no count before it is read";
    // The count must be asked for the same selection as the rows, or the pager would not match
    // them.
    EXPECT_EQ(repo->countQueries[0].search, QStringLiteral("TX"));
    repo->countHeld = false;
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().countStale; }));
    EXPECT_EQ(bloc->state().maxOrdersCount, 42);

    // Another search while the count of the one before is still being read.
    repo->countHeld = true;
    bloc->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("TY")});
    bloc->add(GetOrdersByDate{0});
    ASSERT_TRUE(waitUntil([&] { return repo->lists.size() == 2; }));
    *repo->lists[1].answer = uncounted("second");
    ASSERT_TRUE(waitUntil([&] { return repo->countQueries.size() == 2; }));
    bloc->add(SetFilter{std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("TZ")});
    bloc->add(GetOrdersByDate{0});
    ASSERT_TRUE(waitUntil([&] { return repo->lists.size() == 3; }));
    *repo->lists[2].answer = OrderByDateEntity{3, {OrderDayGroup{QStringLiteral("10.05.2024"), {salesEntity("third")}}}};
    // This page brings its own total of 3, so the count is settled while the one for TY is still
    // held.
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().countStale; }));
    repo->countHeld = false;
    // Releasing the hold lets the count for TY arrive late. The fake would still answer 42, so a
    // total that stays at 3 shows it was dropped.
    tovix::test::pumpEvents(std::chrono::milliseconds(40));
    EXPECT_EQ(bloc->state().maxOrdersCount, 3);
    EXPECT_EQ(bloc->state().ordersGroups[0].orders[0].id, QStringLiteral("third"));
}

// Two reads overlap: the newer one decides even when the older lands last; a failed read is
// shown as a failure with its text.
TEST_F(AllSalesBlocTest, TheNewestListReadWinsAndAFailureIsShown) {
    // Both reads are left open, and the second is answered first. The totals 1 and 7 tell the two
    // answers apart.
    bloc->add(GetOrdersByDate{0});
    bloc->add(GetOrdersByDate{3});
    ASSERT_TRUE(waitUntil([&] { return repo->lists.size() == 2; }));
    *repo->lists[1].answer = OrderByDateEntity{1, {OrderDayGroup{QStringLiteral("10.05.2024"), {salesEntity("new")}}}};
    ASSERT_TRUE(waitUntil([&] { return bloc->state().maxOrdersCount == 1; }));
    *repo->lists[0].answer = OrderByDateEntity{7, {OrderDayGroup{QStringLiteral("09.05.2024"), {salesEntity("old")}}}};
    // The late answer has no visible effect to wait for, so the loop is run for a while before
    // checking that the total is still 1 and not 7.
    tovix::test::pumpEvents(std::chrono::milliseconds(40));
    EXPECT_EQ(bloc->state().maxOrdersCount, 1);
    EXPECT_EQ(bloc->state().ordersGroups[0].orders[0].id, QStringLiteral("new"));
    EXPECT_EQ(bloc->state().getOrdersStatus, SubmissionStatus::initial);

    bloc->add(GetOrdersByDate{0});
    ASSERT_TRUE(waitUntil([&] { return repo->lists.size() == 3; }));
    *repo->lists[2].fail = true;
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrdersStatus == SubmissionStatus::failure; }));
    ASSERT_TRUE(bloc->state().errorMessage);
    EXPECT_FALSE(bloc->state().errorMessage->isEmpty());
    // The failed read leaves the group from the last good one on show.
    EXPECT_EQ(bloc->state().ordersGroups.size(), 1);
}

// The figures read for one period never stand for another: a change of the period marks them
// unknown, and a read of the period before that lands afterwards is let go.
TEST_F(AllSalesBlocTest, TheFiguresOfAnEarlierPeriodAreNeverShown) {
    // Before any read the status is already in progress, so the zeros of an empty state are not
    // taken for real figures.
    EXPECT_EQ(bloc->state().statsStatus, SubmissionStatus::inProgress) << "none read yet";
    bloc->add(GetOrdersStats{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().statsStatus == SubmissionStatus::success; }));
    EXPECT_EQ(bloc->state().stats.count, 1);

    // Keeps the second read open across the change of period, so that its answer belongs to a
    // period no longer chosen.
    repo->statsHeld = true;
    bloc->add(GetOrdersStats{});
    ASSERT_TRUE(waitUntil([&] { return repo->statsQueries.size() == 2; }));
    SetFilter week;
    week.startDate = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
    bloc->add(week);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().statsStatus == SubmissionStatus::inProgress; }));
    repo->statsHeld = false;
    // Gives the released answer time to arrive. Success here would mean that the figures of 10 May
    // were shown for the period from 6 May.
    tovix::test::pumpEvents(std::chrono::milliseconds(40));
    EXPECT_EQ(bloc->state().statsStatus, SubmissionStatus::inProgress) << "the day's figures came after the week was chosen";

    bloc->add(GetOrdersStats{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().statsStatus == SubmissionStatus::success; }));
    // The first read gave 1 and this third one gives 3, so the figures shown come from the newest
    // read and not from the dropped second.
    EXPECT_EQ(bloc->state().stats.count, 3);
    EXPECT_EQ(repo->statsQueries.back().startDate, QStringLiteral("2024-05-06"));
    // A page of the same selection keeps its figures.
    SetFilter next;
    next.page = 2;
    bloc->add(next);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().page == 2; }));
    // Only the page moved, and the statistics do not depend on it, so no new read is needed.
    EXPECT_EQ(bloc->state().statsStatus, SubmissionStatus::success);
}

TEST_F(AllSalesBlocTest, ShownOrdersAreReplacedInPlace) {
    // Two groups, the second with an empty date, so that a replacement has to find its order
    // inside a group and leave the grouping alone.
    repo->autoAnswer = OrderByDateEntity{3, {OrderDayGroup{QStringLiteral("10.05.2024"), {salesEntity("a"), salesEntity("b")}}, OrderDayGroup{QString(), {salesEntity("c")}}}};
    bloc->add(GetOrdersByDate{0});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().maxOrdersCount == 3; }));
    // The bloc tells the repository which orders are on show, in list order, so that updates can
    // be sent for them.
    EXPECT_EQ(repo->shownIds(), (QStringList{"a", "b", "c"}));
    // Only "b" is on show. It must take the new total of 99 in its own place, while "new" must not
    // be added: the groups keep two orders and one.
    repo->shown.listeners.notify({salesEntity("b", 99), salesEntity("new", 1)});
    const auto& groups = bloc->state().ordersGroups;
    ASSERT_EQ(groups.size(), 2);
    ASSERT_EQ(groups[0].orders.size(), 2);
    EXPECT_EQ(groups[0].orders[1].orderDetail->totalPrice, 99);
    EXPECT_EQ(groups[1].orders.size(), 1);
    // A copy, so that the comparison after the empty update is made against the earlier value.
    const auto before = bloc->state();
    repo->shown.listeners.notify({});
    EXPECT_EQ(bloc->state(), before);
}

TEST_F(AllSalesBlocTest, ExportWritesTheAllTabPageIntoDocuments) {
    QTemporaryDir docs;
    // Records the path instead of opening a window, so the test can check which folder would have
    // been shown.
    struct Opener final : FolderOpener {
        QStringList opened;
        QCoro::Task<void> openFolder(QString path) override {
            opened.push_back(path);
            co_return;
        }
    };
    auto opener = std::make_shared<Opener>();
    int uuids = 0;
    AllSalesBloc::Deps deps;
    deps.repository = repo;
    deps.startDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    deps.endDate = QDateTime(QDate(2024, 5, 3), QTime(0, 0));
    // The folder, the opener and the name's unique part are all passed in, which keeps files in
    // the temporary directory and makes their names predictable.
    deps.exporter = std::make_shared<AllSalesExporter>(AllSalesExporter::Deps{[&] { return docs.path(); }, opener,
                                                                              [&] { return QStringLiteral("uuid-%1").arg(++uuids); }});
    AllSalesBloc exporting(std::move(deps));
    QList<SubmissionStatus> statuses;
    auto listening = exporting.listen([&](const AllSalesState& s) {
        // Repeats of the same status are skipped. A run may emit many in-progress states as it
        // advances, yet it ends with exactly three entries here.
        if (statuses.isEmpty() || statuses.back() != s.exportOrdersStatus) statuses.push_back(s.exportOrdersStatus);
    });
    // An empty result still counts as a successful export and leaves a file.
    repo->autoAnswer = OrderByDateEntity{};
    exporting.add(ExportOrdersInExcel{});
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses, (QList<SubmissionStatus>{SubmissionStatus::inProgress, SubmissionStatus::success, SubmissionStatus::initial}));
    EXPECT_EQ(opener->opened, QStringList{docs.path()});
    EXPECT_TRUE(QFile::exists(exporting.lastExportPath()));
    EXPECT_TRUE(exporting.lastExportPath().endsWith(QStringLiteral("_uuid-1.xlsx")));
    EXPECT_EQ(exporting.state().exportedFile, QDir::toNativeSeparators(exporting.lastExportPath())) << "the end message names the whole path";
    EXPECT_EQ(repo->lists.back().query.status, tab_keys::all);

    // The progress counts the orders written of the search's count, slice by slice.
    QList<std::pair<qint64, qint64>> progress;
    auto following = exporting.listen([&](const AllSalesState& s) {
        if (s.exportOrdersStatus == SubmissionStatus::inProgress) progress.push_back({s.exportedOrders, s.exportTotal});
    });
    repo->autoAnswer = OrderByDateEntity{3, {OrderDayGroup{QStringLiteral("01.05.2024"), {salesEntity("a"), salesEntity("b"), salesEntity("c")}}}};
    // Cleared before each run, so that index 1 is the outcome of that run: in progress, outcome,
    // initial.
    statuses.clear();
    exporting.add(ExportOrdersInExcel{});
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses[1], SubmissionStatus::success);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first().first, 0);
    // The last pair equals the whole count, three orders written of three.
    EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>{3, 3}));
    // Stops the recording before the failing run, whose states would otherwise be added to
    // progress.
    following.cancel();

    // A store failure is a failure, and no file is left behind.
    repo->autoAnswer.reset();
    statuses.clear();
    exporting.add(ExportOrdersInExcel{});
    ASSERT_TRUE(waitUntil([&] { return repo->lists.size() == 3; }));
    *repo->lists.back().fail = true;
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses[1], SubmissionStatus::failure);
    // The two files are those of the successful runs; the failed one added none.
    EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files).size(), 2);
}

}  // namespace
}  // namespace tovix::all_sales::test
