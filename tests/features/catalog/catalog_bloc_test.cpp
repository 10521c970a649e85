/*
 * Covers the catalogue from the bloc down to the exported sheet. Most tests send events to
 * CatalogBloc or notify the fake repository's streams, then wait until the state settles; closed
 * gates in the fakes hold answers back, so that a test can look at the state in between and choose
 * when an answer arrives. Expectations placed directly after add() rely on the part of an event
 * that is handled at once, those after waitUntil on debounced reads and writes. The remaining
 * tests call the sheet building, the export pipeline and the column layout directly, without a
 * bloc.
 */
#include "features/shared/gcc_workarounds.h"

#include "catalog_fakes.h"
#include "features/catalog/presentation/utils/catalog_table_options.h"
#include "core/utils/files/save_file_dialog.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/files/xlsx_file_saver.h"
#include "support/coro_test.h"
#include "support/save_dialog_driver.h"
#include "support/unzip_member.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace tovix::catalog {
namespace {

using test::FakeCatalogRepository;
using test::FakeScalesRepository;
using test::FakeXlsx;
using tovix::test::waitUntil;
using namespace std::chrono_literals;

// Short delays keep the tests quick. The default wait of settle(), 80 ms, is longer than the three
// debounces here (20, 30 and 30 ms), so work they hold back has started by its end; the deadline
// of 100 ms lies beyond it.
CatalogTimings fastTimings() {
    CatalogTimings t;
    t.pageDebounce = 20ms;
    t.dataChangeDebounce = 30ms;
    t.dataChangeDeadline = 100ms;
    t.scalesDebounce = 30ms;
    return t;
}

ShopEntity shopOf(const QString& id, const QString& name) {
    ShopEntity s;
    s.id = id;
    s.name = name;
    return s;
}

PermissionEntity permissionOf(const QString& slug) {
    PermissionEntity p;
    p.slug = slug;
    p.isActive = true;
    return p;
}

// Waits out the debounce and any held answers that the test lets through.
void settle(int ms = 80) {
    // A nested event loop instead of a sleep: the bloc's timers and coroutines need a running loop
    // to go on during the wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct CatalogBlocTest : ::testing::Test {
    // The fakes are shared with the bloc, so a test can change answers, close gates and read the
    // recorded calls while the bloc is alive.
    std::shared_ptr<FakeCatalogRepository> repository = std::make_shared<FakeCatalogRepository>();
    std::shared_ptr<FakeScalesRepository> scales = std::make_shared<FakeScalesRepository>();
    std::shared_ptr<FakeXlsx> xlsx = std::make_shared<FakeXlsx>();
    std::unique_ptr<CatalogBloc> bloc;

    // Kept apart from the fixture's construction so a test can prepare the fakes first, for
    // example a failing layout read. Company c1 and shop s1 match the user that signIn()
    // announces.
    void make(CatalogSearchFilter filter = {}) {
        bloc = std::make_unique<CatalogBloc>(xlsx, QStringLiteral("c1"), filter, QStringLiteral("s1"), false, nullptr, repository, scales,
                                             fastTimings());
    }
    void signIn(QList<ShopEntity> shops = {shopOf(QStringLiteral("s1"), QStringLiteral("North"))}) {
        UserEntity user;
        user.companyId = QStringLiteral("c1");
        user.currentShopId = QStringLiteral("s1");
        user.shops = shops;
        repository->users->notify(user);
    }
    // Starts from the filter the bloc holds now, so one change at a time can be tested. Of two
    // calls in a row the second builds on the first, because add() updates the filter before it
    // returns.
    CatalogSearchFilter filterWith(std::function<void(CatalogSearchFilter&)> change) {
        CatalogSearchFilter f = bloc->state().filter;
        change(f);
        return f;
    }
    const CatalogState& state() const { return bloc->state(); }
};

TEST_F(CatalogBlocTest, PagingRestartsOnlyWhenTheResultSetCanChange) {
    make();
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.page = 2; })});
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
    ASSERT_EQ(state().page, 2);
    // Each change is applied to the base filter: the search milk, brands b1 and b2, page 2. The
    // page asked for stays when the rows and their order are the same, and becomes 1 when they may
    // differ.
    struct Case {
        const char* name;
        std::function<void(CatalogSearchFilter&)> change;
        int page;
    } cases[] = {
        {"a new page number alone keeps it", [](auto& f) { f.page = 3; }, 3},
        {"the same brands in another order stay", [](auto& f) {
             f.page = 2;
             f.brands = {Option{QStringLiteral("b2"), {}, {}}, Option{QStringLiteral("b1"), {}, {}}};
         },
         2},
        {"only the letter case of the search stays", [](auto& f) {
             f.page = 2;
             f.query = QStringLiteral("MILK");
         },
         2},
        {"a new search text restarts", [](auto& f) {
             f.page = 2;
             f.query = QStringLiteral("bread");
         },
         1},
        {"a new page size restarts", [](auto& f) {
             f.page = 2;
             f.limit = 20;
         },
         1},
        {"a new sorting restarts", [](auto& f) {
             f.page = 2;
             f.sort = {CatalogTableSort::asc, CatalogTableColumnTypes::name};
         },
         1},
    };
    // A new search and new brands restart the paging, so page 2 asked for here ends as page 1, and
    // the event after it has to ask for page 2 on its own.
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) {
        f.query = QStringLiteral("milk");
        f.brands = {Option{QStringLiteral("b1"), {}, {}}, Option{QStringLiteral("b2"), {}, {}}};
        f.page = 2;
    })});
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success && state().page == 1; }));
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.page = 2; })});
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success && state().page == 2; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CatalogSearchFilter before = state().filter;
        CatalogSearchFilter next = before;
        c.change(next);
        bloc->add(GetCatalogProductsEvent{next});
        // Compared before any read: the page is decided inside add(), not by the answer.
        EXPECT_EQ(state().filter.page, c.page);
        ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
        // Back to the base filter on page 2 for the next case.
        bloc->add(GetCatalogProductsEvent{before});
        ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
        // Going back after a changed search, size or sorting restarts the paging again and lands
        // on page 1, so page 2 has to be asked for once more.
        bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.page = 2; })});
        ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success && state().page == 2; }));
    }
}

TEST_F(CatalogBlocTest, APagePastTheEndShowsTheLastPageAndStaleAnswersAreDropped) {
    repository->total = 12;  // three pages of 5
    make();
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.page = 7; })});
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
    // Twelve items at five a page give pages of 5, 5 and 2. Page 7 does not exist, so page 3 with
    // its two rows is shown, and the filter is corrected too, which keeps the next request in
    // range.
    EXPECT_EQ(state().page, 3);
    EXPECT_EQ(state().filter.page, 3);
    EXPECT_EQ(state().products.size(), 2);

    // Two requests within the debounce: only the later one is read.
    repository->pageReads.clear();
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.query = QStringLiteral("a"); })});
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.query = QStringLiteral("ab"); })});
    // This wait is meaningful because add() takes the status out of success at once; a success
    // left from the read before would end it too early.
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
    ASSERT_EQ(repository->pageReads.size(), 1);
    EXPECT_EQ(repository->pageReads.at(0).query, QStringLiteral("ab"));

    // A read overtaken by a newer request emits nothing.
    repository->pageGate.close();
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.query = QStringLiteral("old"); })});
    ASSERT_TRUE(waitUntil([&] { return repository->pageGate.waiting() == 1; }));
    repository->total = 3;
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.query = QStringLiteral("new"); })});
    // Both reads are held now: the newer one did not wait for the older to end.
    ASSERT_TRUE(waitUntil([&] { return repository->pageGate.waiting() == 2; }));
    // The older read answers first. Its result belongs to the search old and must not end the
    // progress of the search new.
    repository->pageGate.releaseOne();
    settle();
    EXPECT_EQ(state().productsStatus, SubmissionStatus::inProgress);
    repository->pageGate.open();
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
    EXPECT_EQ(state().filter.query, QStringLiteral("new"));
    EXPECT_EQ(state().totalItems, 3);
}

TEST_F(CatalogBlocTest, AFailedReadKeepsTheRowsAndFlashesOnce) {
    make();
    bloc->add(GetCatalogProductsEvent{state().filter});
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
    const auto rows = state().products;
    QStringList messages;
    auto listening = bloc->listen([&](const CatalogState& s) {
        if (!s.errorMessage.isEmpty()) messages << s.errorMessage;
    });
    repository->failPages = true;
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.page = 2; })});
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(state().products, rows);
    EXPECT_EQ(messages, QStringList{QStringLiteral("CATALOG_PRODUCTS_LOAD_FAILED")});
    // The message is carried by one emitted state and gone from the next, so the listener catches
    // it once and the final state no longer has it.
    EXPECT_TRUE(state().errorMessage.isEmpty());
}

TEST_F(CatalogBlocTest, StatisticsFollowDataAndFilterButNotPagingOrSorting) {
    make();
    bloc->add(GetCatalogProductsEvent{state().filter});
    ASSERT_TRUE(waitUntil([&] { return state().statisticsStatus == SubmissionStatus::success; }));
    EXPECT_EQ(repository->statisticsReads.size(), 1);
    EXPECT_TRUE(state().statisticsUpToDate);

    // Paging, sorting and tabs keep the figures and read none.
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.page = 2; })});
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.sort = {CatalogTableSort::desc, CatalogTableColumnTypes::name}; })});
    bloc->add(ChangeCatalogTabEvent{1});
    // The first wait covers the page debounce; the second, after the page has come, covers the
    // time in which a needless read of the figures would start.
    settle();
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
    settle();
    EXPECT_EQ(repository->statisticsReads.size(), 1);
    EXPECT_TRUE(state().statistics.has_value());

    // A data change keeps the figures shown as updating, then one read per change.
    repository->statisticsGate.close();
    // Forty notifications inside the debounce are one change: the data version rises by 1 and one
    // read of the figures follows, the second in the test.
    for (int i = 0; i < 40; ++i) repository->catalogChanges->notify(true);
    ASSERT_TRUE(waitUntil([&] { return repository->statisticsGate.waiting() == 1; }));
    EXPECT_EQ(bloc->dataVersion(), 1);
    EXPECT_TRUE(state().statistics.has_value());
    EXPECT_TRUE(state().statisticsUpdating());
    repository->statisticsGate.open();
    ASSERT_TRUE(waitUntil([&] { return state().statisticsUpToDate; }));
    EXPECT_EQ(repository->statisticsReads.size(), 2);

    // A filter change blanks them at once.
    repository->statisticsGate.close();
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.brands = {Option{QStringLiteral("b1"), {}, {}}}; })});
    // Blank before add() returns: after a data change the old figures are merely out of date, but
    // under another filter they would belong to other products.
    EXPECT_FALSE(state().statistics.has_value());
    repository->statisticsGate.open();
    ASSERT_TRUE(waitUntil([&] { return state().statisticsUpToDate; }));
    EXPECT_EQ(repository->statisticsReads.size(), 3);
}

// Figures the store keeps ready show while the page is still being read, also after a data
// change; figures it must count wait for the page, as before.
TEST_F(CatalogBlocTest, KeptFiguresComeAheadOfTheRowsAndCountedOnesAfterThem) {
    repository->keepsFigures = true;
    repository->pageGate.close();
    make();
    bloc->add(GetCatalogProductsEvent{state().filter});
    ASSERT_TRUE(waitUntil([&] { return state().statisticsStatus == SubmissionStatus::success; }));
    EXPECT_EQ(state().productsStatus, SubmissionStatus::inProgress);
    EXPECT_EQ(state().statistics, repository->figures);
    EXPECT_TRUE(state().statisticsUpToDate);

    // The changed count tells the new figures from those already shown. They must arrive while the
    // page read is still held.
    repository->figures.totalCount = 8;
    repository->catalogChanges->notify(true);
    ASSERT_TRUE(waitUntil([&] { return state().statistics && state().statistics->totalCount == 8; }));
    EXPECT_TRUE(state().statisticsUpToDate);
    repository->pageGate.open();
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
    settle();
    EXPECT_TRUE(repository->statisticsReads.isEmpty()) << "kept figures are not counted again after the page";

    repository->pageGate.close();
    // A search text takes the request out of what the store keeps ready, although keepsFigures is
    // still set. The figures are then counted, and that begins after the page has been read.
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.query = QStringLiteral("tea"); })});
    ASSERT_TRUE(waitUntil([&] { return repository->pageGate.waiting() == 1; }));
    settle();
    EXPECT_FALSE(state().statistics.has_value());
    EXPECT_TRUE(repository->statisticsReads.isEmpty());
    repository->pageGate.open();
    ASSERT_TRUE(waitUntil([&] { return state().statisticsUpToDate; }));
    ASSERT_EQ(repository->statisticsReads.size(), 1);
    EXPECT_EQ(repository->statisticsReads.last().query, QStringLiteral("tea"));
}

TEST_F(CatalogBlocTest, AFailedStatisticsRequestWaitsForRetryOrANewRequest) {
    repository->failStatistics = true;
    make();
    bloc->add(GetCatalogProductsEvent{state().filter});
    ASSERT_TRUE(waitUntil([&] { return state().statisticsStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(state().statisticsError, QStringLiteral("CATALOG_STATS_LOAD_FAILED"));
    // A page reload with the same request does not load them again.
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.page = 2; })});
    ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
    settle();
    EXPECT_EQ(repository->statisticsReads.size(), 1);
    repository->failStatistics = false;
    bloc->add(RetryCatalogStatisticsEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().statisticsStatus == SubmissionStatus::success; }));
    EXPECT_EQ(repository->statisticsReads.size(), 2);
    EXPECT_FALSE(state().statisticsError.has_value());
}

TEST_F(CatalogBlocTest, TwoFilterChangesDuringOneLoadGiveOneMorePass) {
    make();
    repository->statisticsGate.close();
    bloc->add(GetCatalogProductsEvent{state().filter});
    ASSERT_TRUE(waitUntil([&] { return repository->statisticsGate.waiting() == 1; }));
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.query = QStringLiteral("a"); })});
    // Lets the page for the search a be read and its figures asked for while the first read of the
    // figures is still held.
    settle();
    bloc->add(GetCatalogProductsEvent{filterWith([](auto& f) { f.query = QStringLiteral("ab"); })});
    settle();
    repository->statisticsGate.open();
    ASSERT_TRUE(waitUntil([&] { return state().statisticsUpToDate; }));
    // The first read and one for ab. The search a was overtaken during the load and its figures
    // are not read at all.
    ASSERT_EQ(repository->statisticsReads.size(), 2);
    EXPECT_EQ(repository->statisticsReads.last().query, QStringLiteral("ab"));
}

TEST_F(CatalogBlocTest, AShopChangeResetsTheColumnsThenAppliesThatShopsLayout) {
    CatalogTableSettingsEntity stored;
    // The stored layout differs from the defaults in three ways: figures by shop, name ahead of
    // photo, and both columns switched off.
    stored.showByShops = true;
    stored.columns = {{CatalogTableColumnTypes::name, std::nullopt, false}, {CatalogTableColumnTypes::photo, std::nullopt, false}};
    repository->layouts.insert(QStringLiteral("c1/s2"), stored);
    make();
    signIn();
    ASSERT_TRUE(waitUntil([&] { return !state().tableOptions.isEmpty(); }));
    EXPECT_FALSE(state().showByShops);

    // The same company and shop with a longer list: columns rebuilt, nothing read.
    repository->pageReads.clear();
    repository->users->notify([] {
        UserEntity u;
        u.companyId = QStringLiteral("c1");
        u.currentShopId = QStringLiteral("s1");
        u.shops = {shopOf(QStringLiteral("s1"), QStringLiteral("North")), shopOf(QStringLiteral("s2"), QStringLiteral("North"))};
        return u;
    }());
    ASSERT_TRUE(waitUntil([&] { return state().shops.size() == 2; }));
    settle();
    EXPECT_TRUE(repository->pageReads.isEmpty());
    // Two shops with one name keep apart by id.
    QStringList retailIds;
    for (const auto& o : state().tableOptions) {
        if (o.type == CatalogTableColumnTypes::shopsInRetail) retailIds << o.id;
    }
    EXPECT_EQ(retailIds, (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));

    // Holds the layout of s2, which exposes the state between the reset to the defaults and the
    // arrival of the stored columns.
    repository->settingsGate.close();
    bloc->add(SetShopEvent{state().shops, QStringLiteral("c1"), QStringLiteral("s2")});
    EXPECT_EQ(state().tableSettingsShopId, QStringLiteral("s2"));
    EXPECT_FALSE(state().savedTableSettings.has_value());
    EXPECT_EQ(state().tableOptions.first().type, CatalogTableColumnTypes::photo);
    repository->settingsGate.open();
    ASSERT_TRUE(waitUntil([&] { return state().savedTableSettings.has_value(); }));
    EXPECT_TRUE(state().showByShops);
    ASSERT_GE(state().tableOptions.size(), 3);
    EXPECT_EQ(state().tableOptions.at(0).type, CatalogTableColumnTypes::name);
    EXPECT_FALSE(state().tableOptions.at(0).isSelected);
    EXPECT_EQ(state().tableOptions.at(1).type, CatalogTableColumnTypes::photo);
    // Name and photo come from the stored layout; the third column is not in it and follows with
    // its default, selected.
    EXPECT_TRUE(state().tableOptions.at(2).isSelected);
}

TEST_F(CatalogBlocTest, AnUnreadableLayoutGivesTheDefaults) {
    repository->failLayoutRead = true;
    make();
    signIn();
    bloc->add(LoadTableSettingsEvent{});
    // Gives the failed read time to end, so the defaults seen below are not just the state ahead
    // of it.
    settle();
    ASSERT_TRUE(waitUntil([&] { return !state().tableOptions.isEmpty(); }));
    EXPECT_FALSE(state().savedTableSettings.has_value());
    EXPECT_EQ(state().tableOptions.first().type, CatalogTableColumnTypes::photo);
}

TEST_F(CatalogBlocTest, LayoutWritesReachTheStoreInOrderAndAForeignShopsIsIgnored) {
    make();
    signIn();
    ASSERT_TRUE(waitUntil([&] { return !state().tableOptions.isEmpty(); }));
    // Lists of 3 and 2 columns, because the fake's record of a write names the number of columns
    // and so tells the two apart.
    QList<TableSettingOption> first = state().tableOptions.mid(0, 3);
    QList<TableSettingOption> second = state().tableOptions.mid(0, 2);
    repository->writeGate.close();
    bloc->add(UpdateTableOptionsEvent{first, false, QStringLiteral("c1"), QStringLiteral("s1")});
    bloc->add(UpdateTableOptionsEvent{second, true, QStringLiteral("c1"), QStringLiteral("s1")});
    bloc->add(UpdateTableOptionsEvent{first, false, QStringLiteral("c1"), QStringLiteral("other")});
    // The state holds the second layout at once although no write has finished, and the event for
    // the shop other has changed nothing.
    EXPECT_EQ(state().tableOptions, second);
    ASSERT_TRUE(waitUntil([&] { return repository->writeGate.waiting() == 1; }));
    // The second write has not begun while the first is held. Run side by side, the older layout
    // could finish last and stay stored.
    EXPECT_EQ(repository->writes, QStringList{QStringLiteral("start c1/s1 3")});
    repository->writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return repository->writes.size() == 4; }));
    EXPECT_EQ(repository->writes, (QStringList{QStringLiteral("start c1/s1 3"), QStringLiteral("done c1/s1 3"),
                                               QStringLiteral("start c1/s1 2"), QStringLiteral("done c1/s1 2")}));
    EXPECT_EQ(repository->layouts.value(QStringLiteral("c1/s1")).columns.size(), 2);

    QStringList messages;
    auto listening = bloc->listen([&](const CatalogState& s) {
        if (!s.errorMessage.isEmpty()) messages << s.errorMessage;
    });
    repository->failWrites = true;
    bloc->add(UpdateTableOptionsEvent{first, false, QStringLiteral("c1"), QStringLiteral("s1")});
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("CATALOG_TABLE_SETTINGS_SAVE_FAILED")});
    // A failed write is reported, but the columns the user chose stay in the state.
    EXPECT_EQ(state().tableOptions, first);
}

TEST_F(CatalogBlocTest, TheScalesTabFollowsTheNegativeBalanceSetting) {
    make();
    // Tab 5 holds the scales products while negative balances are not allowed. Once they are, tab
    // 5 lists the negative stock and the scales products move to tab 6.
    struct Case {
        bool negative;
        int tab;
        bool scalable;
        ProductQuantityTab quantity;
    } cases[] = {{false, 5, true, ProductQuantityTab::all}, {true, 5, false, ProductQuantityTab::negative}, {true, 6, true, ProductQuantityTab::all}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        repository->negativeBalance->notify(c.negative);
        ASSERT_TRUE(waitUntil([&] { return state().allowNegativeBalance == c.negative; }));
        bloc->add(ChangeCatalogTabEvent{c.tab});
        EXPECT_EQ(state().filter.isScalable, c.scalable);
        EXPECT_EQ(state().filter.productQuantityTab, c.quantity);
        EXPECT_EQ(state().filter.page, 1);
        ASSERT_TRUE(waitUntil([&] { return state().productsStatus == SubmissionStatus::success; }));
        EXPECT_EQ(state().productsTab, c.tab);
    }
}

TEST_F(CatalogBlocTest, TheBannerShowsOnlyForAChangeSinceTheLastUpload) {
    repository->scalesInstalled = true;
    repository->scalable = {{1, 101, QStringLiteral("Apple"), 5000}};
    make();
    bloc->add(CheckScalesIntegrationEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().isScalesIntegrationInstalled; }));
    bloc->add(ChangeCatalogTabEvent{5});
    settle();
    // Never uploaded: nothing counts as changed.
    EXPECT_FALSE(state().scalesDataChanged);
    EXPECT_FALSE(state().showsScalesBanner());

    // Imitates an upload of the one product present: the kept hash and count are what later checks
    // compare with.
    scales->hash = scalesSnapshotHashOf(repository->scalable);
    scales->count = 1;
    QStringList messages;
    auto listening = bloc->listen([&](const CatalogState& s) {
        if (!s.successMessage.isEmpty()) messages << s.successMessage;
    });
    // Two products against the one uploaded: the changed hash raises the banner, the higher count
    // the message about a new product.
    repository->scalable.push_back({2, 102, QStringLiteral("Pear"), 7000});
    repository->products->notify(true);
    ASSERT_TRUE(waitUntil([&] { return state().scalesDataChanged; }));
    EXPECT_TRUE(state().showsScalesBanner());
    EXPECT_EQ(messages, QStringList{QStringLiteral("SCALES_NEW_PRODUCT_ADDED")});
    bloc->add(CheckScalesDataChangedEvent{});
    settle();
    EXPECT_EQ(messages.size(), 1);  // the count stays 2: told once

    bloc->add(DismissScalesBannerEvent{});
    EXPECT_FALSE(state().showsScalesBanner());
    // The upload makes the hash match: the dismissal is forgotten.
    scales->hash = scalesSnapshotHashOf(repository->scalable);
    scales->count = 2;
    bloc->add(CheckScalesDataChangedEvent{});
    ASSERT_TRUE(waitUntil([&] { return !state().scalesDataChanged; }));
    EXPECT_FALSE(state().scalesBannerDismissed);

    // Uninstalled while on the scales tab: back to the first tab, scalable off.
    repository->scalesInstalled = false;
    repository->applications->notify(true);
    ASSERT_TRUE(waitUntil([&] { return !state().isScalesIntegrationInstalled; }));
    // The tab changes together with the installed flag; the filter is given time to follow.
    EXPECT_EQ(state().currentTab, 0);
    ASSERT_TRUE(waitUntil([&] { return !state().filter.isScalable; }));
}

// One product in two shops. s1 is the user's own shop with retail price 5, a stock of 4 and no
// discount price; s9 is not in the user's list and has a stock of 10 and the discount price 6. A
// quantity of 14 or a discount price of 6 in a row therefore shows that s9 was counted.
CatalogExportProductEntity exportRecord() {
    CatalogExportProductEntity r;
    r.productId = QStringLiteral("p1");
    r.name = QStringLiteral("Milk");
    r.measurements = {{QStringLiteral("s1"), 4, 3, 1}, {QStringLiteral("s9"), 10, 10, 0}};
    CatalogExportPriceEntity own{QStringLiteral("s1"), 5, 2, 2, 3, 4, 0, {}};
    CatalogExportPriceEntity foreign{QStringLiteral("s9"), 9, 1, 1, 1, 8, 6, {}};
    r.prices = {own, foreign};
    return r;
}

TEST_F(CatalogBlocTest, TheExportUsesOnlyTheShopsThatCountAndReportsFailures) {
    repository->exportRecords = {exportRecord()};
    make();
    signIn();
    ASSERT_TRUE(waitUntil([&] { return !state().shops.isEmpty(); }));
    QStringList messages;
    auto listening = bloc->listen([&](const CatalogState& s) {
        if (!s.successMessage.isEmpty()) messages << s.successMessage;
    });
    bloc->add(DownloadTableEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().exportStatus == SubmissionStatus::success; }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("CATALOG_EXPORT_SUCCESS")});
    ASSERT_EQ(xlsx->rows.size(), 1);
    EXPECT_FALSE(xlsx->perShop);
    const XlsxProductEntity& row = xlsx->rows.first();
    // Without "product-list" only the user's shop s1 counts, the discount price included.
    EXPECT_EQ(row.valueOf(CatalogXlsxColumn::retailPrice), 5);
    // The all tab's rows show the whole stock, held goods included.
    EXPECT_EQ(row.valueOf(CatalogXlsxColumn::quantity), 4);
    EXPECT_EQ(row.valueOf(CatalogXlsxColumn::discountPrice), 0);

    repository->permissions->notify({{catalog_permissions::productList, permissionOf(catalog_permissions::productList)}});
    ASSERT_TRUE(waitUntil([&] { return state().isPermitted(catalog_permissions::productList); }));
    bloc->add(DownloadTableEvent{});
    // The call count is part of the condition because the status may still be the success of the
    // previous export.
    ASSERT_TRUE(waitUntil([&] { return xlsx->calls == 2 && state().exportStatus == SubmissionStatus::success; }));
    EXPECT_EQ(xlsx->rows.first().valueOf(CatalogXlsxColumn::discountPrice), 6);
    // 4 from s1 and 10 from s9: with the permission the foreign shop counts as well.
    EXPECT_EQ(xlsx->rows.first().valueOf(CatalogXlsxColumn::quantity), 14);

    // Per shop: one row per selected shop the user has.
    bloc->add(UpdateTableOptionsEvent{state().tableOptions, true, QStringLiteral("c1"), QStringLiteral("s1")});
    bloc->add(DownloadTableEvent{});
    ASSERT_TRUE(waitUntil([&] { return xlsx->calls == 3 && state().exportStatus == SubmissionStatus::success; }));
    EXPECT_TRUE(xlsx->perShop);
    // One row even with the permission held: rows per shop are made for the user's own shops, and
    // s9 is not among them.
    ASSERT_EQ(xlsx->rows.size(), 1);
    EXPECT_EQ(xlsx->rows.first().shopName, QStringLiteral("North"));
    EXPECT_EQ(xlsx->rows.first().valueOf(CatalogXlsxColumn::shopRetailPrice), 5);

    // A cancelled save shows nothing; a failed read is a failure without a file.
    messages.clear();
    // No saved file in the fake's answer stands for a dialog the user cancelled.
    xlsx->answer.reset();
    bloc->add(DownloadTableEvent{});
    ASSERT_TRUE(waitUntil([&] { return xlsx->calls == 4 && state().exportStatus == SubmissionStatus::initial; }));
    EXPECT_TRUE(messages.isEmpty());
    repository->failExport = true;
    bloc->add(DownloadTableEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().exportStatus == SubmissionStatus::failure; }));
    // Still 4: the failed read ends the export before the sheet writer is called.
    EXPECT_EQ(xlsx->calls, 4);
    EXPECT_TRUE(messages.isEmpty());
}

// The download through the program's own save dialog: a cancelled save ends the export without a
// word, a save into a folder that cannot be written says so, a saved file holds the products, and
// after each the next press starts a new export.
TEST_F(CatalogBlocTest, TheExportThroughTheSaveDialogEndsOnCancelOnFailureAndOnSuccess) {
    repository->exportRecords = {exportRecord()};
    // The bloc is built by hand instead of through make(), because here the real sheet writer,
    // file saver and dialog take the place of the fake.
    auto saver = std::make_shared<XlsxFileSaver>(std::make_shared<QtSaveFileDialog>());
    bloc = std::make_unique<CatalogBloc>(std::make_shared<GenerateXlsxForCatalogTable>(saver), QStringLiteral("c1"), CatalogSearchFilter{},
                                         QStringLiteral("s1"), false, nullptr, repository, scales, fastTimings());
    signIn();
    ASSERT_TRUE(waitUntil([&] { return !state().shops.isEmpty(); }));
    QStringList successes, errors;
    auto listening = bloc->listen([&](const CatalogState& s) {
        if (!s.successMessage.isEmpty()) successes << s.successMessage;
        if (!s.errorMessage.isEmpty()) errors << s.errorMessage;
    });
    QTemporaryDir folder;

    bloc->add(DownloadTableEvent{});
    QFileDialog* dialog = tovix::test::shownSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(state().exportStatus, SubmissionStatus::inProgress);
    tovix::test::cancelSaveDialog(dialog);
    ASSERT_TRUE(waitUntil([&] { return state().exportStatus == SubmissionStatus::initial; }));
    EXPECT_TRUE(successes.isEmpty());
    EXPECT_TRUE(errors.isEmpty());

    // A plain file used as if it were a folder. Nothing can be created beneath it, whatever rights
    // the test's user has, which a folder made read-only would not ensure.
    const QString blocker = folder.filePath(QStringLiteral("not_a_folder"));
    // The temporary object closes the file at the end of the statement; the empty file stays on
    // disk.
    QFile(blocker).open(QIODevice::WriteOnly);
    bloc->add(DownloadTableEvent{});
    tovix::test::answerSaveDialog(tovix::test::shownSaveDialog(), blocker + QStringLiteral("/Catalog.xlsx"));
    ASSERT_TRUE(waitUntil([&] { return state().exportStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("CATALOG_EXPORT_FAILED")});
    EXPECT_TRUE(successes.isEmpty());

    const QString target = folder.filePath(QStringLiteral("catalogue.xlsx"));
    bloc->add(DownloadTableEvent{});
    tovix::test::answerSaveDialog(tovix::test::shownSaveDialog(), target);
    ASSERT_TRUE(waitUntil([&] { return state().exportStatus == SubmissionStatus::success; }));
    EXPECT_EQ(successes, QStringList{QStringLiteral("CATALOG_EXPORT_SUCCESS")});
    // An xlsx file is a zip archive, so the sheet's XML is taken out of the saved file and
    // searched for the product's name.
    const QString sheet = QString::fromUtf8(tovix::test::unzipMember(target, QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<t>Milk</t>"))) << sheet.toStdString();
}

// A figure's cell holds the text the catalogue shows for it: rounded on its decimal digits, so a
// half that binary scaling drops (4.0005) still rounds up.
TEST(CatalogXlsx, TheSheetNumbersRowsFromZeroAndGroupsFigures) {
    // At most three decimals, with trailing zeros dropped and thousands set apart by a space.
    // -0.0004 rounds to 0 without a minus sign; 999.9996 rounds up to 1000, so the grouping has to
    // follow the rounding to give 1 000.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0004, "0"},
        {0.0005, "0.001"},
        {4.0005, "4.001"},
        {0.5005, "0.501"},
        {12.3, "12.3"},
        {0.12, "0.12"},
        {-5, "-5"},
        {999.9996, "1 000"},
        {1234.5675, "1 234.568"},
        {1000000, "1 000 000"},
        {-1234567.125, "-1 234 567.125"},
        {999999999999.999, "999 999 999 999.999"},
        {2e12, "2 000 000 000 000"},
        {-3e15, "-3 000 000 000 000 000"},
    };
    const QList<CatalogXlsxColumn> priceOnly{CatalogXlsxColumn::retailPrice};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        XlsxProductEntity row;
        row.set(CatalogXlsxColumn::retailPrice, c.value);
        const QList<XlsxCell> cells = GenerateXlsxForCatalogTable::rowCells(row, 0, priceOnly, false);
        // Row number, the one asked-for column and the unit: the figure is the middle cell.
        ASSERT_EQ(cells.size(), 3);
        const auto* text = std::get_if<QString>(&cells.at(1).value);
        ASSERT_NE(text, nullptr) << "a figure is written as text";
        EXPECT_EQ(*text, QString::fromLatin1(c.text));
        // Ties the sheet to the text the catalogue shows, so a change to one alone fails here.
        EXPECT_EQ(*text, formatNumber(c.value));
    }

    XlsxProductEntity first;
    first.name = QStringLiteral("Milk");
    first.set(CatalogXlsxColumn::retailPrice, 12500.5);
    XlsxProductEntity second;
    second.name = QStringLiteral("Tea");
    second.unitName = QStringLiteral("kg");
    const QList<CatalogXlsxColumn> columns{CatalogXlsxColumn::name, CatalogXlsxColumn::retailPrice};
    const XlsxWorkbook book =
        GenerateXlsxForCatalogTable::buildWorkbook({first, second}, columns, false, GenerateXlsxForCatalogTable::headers(columns, false));
    const auto& rows = book.sheets().first().rows;
    ASSERT_EQ(rows.size(), 3);
    // Row 0 of the sheet is the header, so products start at row 1 while their numbers start at 0.
    // A price that was not set leaves an empty cell, not a 0, and the unit goes last.
    EXPECT_EQ(rows.at(1), (QList<XlsxCell>{QStringLiteral("0"), QStringLiteral("Milk"), QStringLiteral("12 500.5"), QString()}));
    EXPECT_EQ(rows.at(2), (QList<XlsxCell>{QStringLiteral("1"), QStringLiteral("Tea"), QString(), QStringLiteral("kg")}));
}

// A stored rate of 0 counts as 1: no column in the other currency, and per-shop figures in it
// are the figures themselves rather than infinities. A real rate keeps its fraction.
TEST(CatalogXlsx, ARateOfZeroCountsAsOneAndARealRateKeepsItsFraction) {
    const auto hasUsd = [](const QList<CatalogXlsxColumn>& columns) {
        return columns.contains(CatalogXlsxColumn::retailPriceUsd) || columns.contains(CatalogXlsxColumn::supplyPriceUsd);
    };
    CompanyCurrencyEntity zero{QStringLiteral("c1"), 0, QStringLiteral("UZS"), QStringLiteral("USD")};
    // effectiveRate() turns the stored 0 into 1, and at rate 1 the second currency would repeat
    // the first, so its columns are left out.
    EXPECT_FALSE(hasUsd(xlsxColumnsOf({}, zero.effectiveRate(), false)));
    CompanyCurrencyEntity real{QStringLiteral("c1"), 2.5, QStringLiteral("UZS"), QStringLiteral("USD")};
    EXPECT_TRUE(hasUsd(xlsxColumnsOf({}, real.effectiveRate(), false)));

    ShopEntity north;
    north.id = QStringLiteral("s1");
    north.name = QStringLiteral("North");
    // The shop's retail price is 5: divided by 1 it stays 5, by 2.5 it becomes 2.
    for (const auto& [rate, expected] : {std::pair{zero.effectiveRate(), 5.0}, std::pair{real.effectiveRate(), 2.0}}) {
        CatalogExportContext context;
        context.rate = rate;
        // The record also carries s9, but with north as the one shop given there is a single row.
        const QList<XlsxProductEntity> rows = productsPerShop({exportRecord()}, {{false, QStringLiteral("s1"), true}}, {north}, context);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().valueOf(CatalogXlsxColumn::shopRetailPriceUsd), expected);
    }
}

// Hands four slices of two records on, or fails to read one of them.
class SlicedExportRepository : public FakeCatalogRepository {
public:
    int failAt = -1;
    int handed = 0;
    QCoro::Task<void> downloadTableSlices(CatalogSearchFilter, ExportSliceSink onSlice) override {
        for (int s = 0; s < 4; ++s) {
            if (s == failAt) throw std::runtime_error("read failed");
            CatalogExportProductEntity r;
            r.productId = QString::number(s);
            // Counted before the hand-over, so a slice is included even when handing it on throws.
            ++handed;
            auto handing = onSlice(QList<CatalogExportProductEntity>{r, r});
            co_await std::move(handing);
        }
    }
};

// A slice that cannot be handed on or read ends the export with its failure, once the rows
// already handed over are written: the sheet never sees a later slice.
TEST(CatalogExportPipeline, AFailedReadOrWriteEndsTheExportAfterTheWritesUnderWay) {
    struct Sheet : CatalogXlsxSheet {
        int failAt = -1;
        // Atomic, so the count stays correct when rows are appended from another thread than the
        // one that reads it.
        QAtomicInt appended = 0;
        void append(const QList<XlsxProductEntity>& rows) override {
            // Slices hold two rows each, so half the count is the index of the slice being
            // written: with failAt 1 the first slice is in, 2 / 2 is 1, and the second throws.
            if (appended.loadRelaxed() / 2 == failAt) throw std::runtime_error("write failed");
            appended.fetchAndAddRelaxed(int(rows.size()));
        }
    };
    // A read failing at slice 2 leaves two slices handed on and their 4 rows written. A write
    // failing at slice 1 leaves 2 rows, yet three slices were handed on: slice 2 had been read by
    // the time the failure of slice 1 came through, and slice 3 is no longer read.
    struct Case {
        int readFailsAt, writeFailsAt;
        const char* failure;
        int handed, appended;
    } cases[] = {{-1, -1, nullptr, 4, 8}, {2, -1, "read failed", 2, 4}, {-1, 1, "write failed", 3, 2}, {0, -1, "read failed", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readFailsAt * 10 + c.writeFailsAt);
        auto repository = std::make_shared<SlicedExportRepository>();
        repository->failAt = c.readFailsAt;
        auto sheet = std::make_shared<Sheet>();
        sheet->failAt = c.writeFailsAt;
        QString thrown;
        try {
            tovix::test::runTask(writeCatalogExport(repository, CatalogSearchFilter{}, CatalogRowShape{}, sheet));
        } catch (const std::exception& e) {
            thrown = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(thrown, c.failure ? QString::fromLatin1(c.failure) : QString());
        EXPECT_EQ(repository->handed, c.handed);
        EXPECT_EQ(sheet->appended.loadRelaxed(), c.appended);
    }
}

TEST_F(CatalogBlocTest, ClosingWhileReadsWaitEmitsNothingMore) {
    make();
    repository->pageGate.close();
    bloc->add(GetCatalogProductsEvent{state().filter});
    ASSERT_TRUE(waitUntil([&] { return repository->pageGate.waiting() == 1; }));
    int changes = 0;
    auto listening = bloc->listen([&](const CatalogState&) { ++changes; });
    // Closed with a read still held. The answer released next finds a closed bloc and must not
    // emit.
    bloc->close();
    repository->pageGate.open();
    settle();
    EXPECT_EQ(changes, 0);
    // Destroyed after the held read has had time to end, not while it is suspended.
    bloc.reset();
}

TEST(CatalogTableOptions, StoredColumnsKeepTheirPlaceAndUnknownOnesComeLast) {
    const QList<ShopEntity> shops{shopOf(QStringLiteral("a"), QStringLiteral("A")), shopOf(QStringLiteral("b"), QStringLiteral("B"))};
    // Names a column by its type and adds the id when it is one letter long, as with the shops a
    // and b: shopsInRetailb.
    const auto types = [](const QList<TableSettingOption>& options) {
        QStringList out;
        for (const auto& o : options) out << QString::fromLatin1(enumName(o.type).data()).left(int(enumName(o.type).size())) + (o.id.size() == 1 ? o.id : QString());
        return out;
    };
    EXPECT_EQ(buildDefaultTableOptions(shops, 1, QStringLiteral("USD")).size(), 17);
    EXPECT_EQ(buildDefaultTableOptions(shops, 12650, QStringLiteral("USD")).size(), 19);
    const auto defaults = buildDefaultTableOptions(shops, 1, QStringLiteral("USD"));
    EXPECT_EQ(defaults.at(11).title, QStringLiteral("A (USD)"));
    EXPECT_EQ(defaults.at(12).title, QStringLiteral("B (USD)"));

    CatalogTableSettingsEntity stored;
    // A column of a shop that is not in the list, one in the other currency, one of shop b, and
    // the name twice. At rate 1 the first two are left out, so b leads, name follows once, and
    // photo is the first default not stored.
    stored.columns = {{CatalogTableColumnTypes::shopsInRetail, QStringLiteral("gone"), true},
                      {CatalogTableColumnTypes::retailPriceUSD, std::nullopt, false},
                      {CatalogTableColumnTypes::shopsInRetail, QStringLiteral("b"), false},
                      {CatalogTableColumnTypes::name, std::nullopt, true},
                      {CatalogTableColumnTypes::name, std::nullopt, false}};
    const auto atRateOne = buildTableOptions(shops, stored, 1, QStringLiteral("USD"));
    EXPECT_EQ(types(atRateOne).mid(0, 3), (QStringList{QStringLiteral("shopsInRetailb"), QStringLiteral("name"), QStringLiteral("photo")}));
    EXPECT_FALSE(atRateOne.at(0).isSelected);
    // Still the 17 columns of the defaults: the lost shop and the second name add none.
    EXPECT_EQ(atRateOne.size(), 17);
    // The USD column comes back in its stored place once the rate allows it.
    const auto withRate = buildTableOptions(shops, stored, 12650, QStringLiteral("USD"));
    EXPECT_EQ(types(withRate).mid(0, 3), (QStringList{QStringLiteral("retailPriceUSD"), QStringLiteral("shopsInRetailb"), QStringLiteral("name")}));
    EXPECT_FALSE(withRate.at(0).isSelected);
}

}  // namespace
}  // namespace tovix::catalog
