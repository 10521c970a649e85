/*
 * Drives the customers list bloc with events and checks the states and notices it emits. A
 * scripted repository records each page request and can hold or fail its answer, while a fixed
 * exporter replaces the file and the dialog in all but one test, which saves through the real
 * dialog. Work finishes on the event loop, so tests wait for a condition, or pump events for a set
 * time to show that nothing more happens. The fixture collects the kind of each notice, as the
 * state does not keep it. The last test covers the filter cubit alone.
 */
#include "coro_test.h"
#include "customers_list_fakes.h"

#include "core/async/completer.h"
#include "core/utils/files/save_file_dialog.h"
#include "features/customers_list/data/customers_xlsx_exporter.h"
#include "features/customers_list/presentation/customers_list_bloc.h"
#include "features/customers_list/presentation/customers_list_filter_cubit.h"
#include "save_dialog_driver.h"
#include "unzip_member.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <deque>

namespace tovix::customers_list::bloc_tests {

using test::pumpEvents;
using test::waitUntil;
using namespace std::chrono_literals;

CustomerListItemEntity row(const QString& id) {
    CustomerListItemEntity c;
    c.id = id;
    c.firstName = id;
    return c;
}

// Pages answer at once unless a test holds them; every call is recorded.
class ScriptedCustomersRepository : public CustomersListRepository {
public:
    // One recorded request with its own completer, so a test can answer requests in an order of
    // its choice.
    struct PageCall {
        CustomersListFilterEntity filter;
        int limit = 0;
        int page = 0;
        // Complete it once; getCustomers() stays suspended on it until then.
        std::shared_ptr<async::Completer<CustomersPageEntity>> answer;
    };

    QCoro::Task<CustomersPageEntity> getCustomers(CustomersListFilterEntity filter, int limit, int page) override {
        auto call = std::make_shared<PageCall>(PageCall{filter, limit, page, std::make_shared<async::Completer<CustomersPageEntity>>()});
        // The call is recorded before it is answered, so a test can see a request that is still
        // held. The list holds pointers, so a held call stays in place when the vector grows.
        calls.push_back(call);
        if (!holdPages) answerPage(*call);
        co_return co_await call->answer->wait();
    }
    void answerPage(PageCall& call) {
        // The failure flag and the total are read when the answer is given, not when the request
        // came, so a test may change them while a call is held.
        if (failPages) {
            call.answer->completeError(std::make_exception_ptr(std::runtime_error("store failed")));
            return;
        }
        CustomersPageEntity p;
        p.total = total;
        // Pages count from 1. With a limit of 10 and a total of 25, page 3 starts at 20 and gives
        // ids 20 to 24; a page past the end gives no rows but still the total.
        const int first = call.limit * (call.page - 1);
        for (int i = first; i < std::min<qint64>(total, first + call.limit); ++i) p.customers.push_back(row(QString::number(i)));
        call.answer->complete(p);
    }
    QCoro::Task<QList<CustomerListItemEntity>> getAllCustomers(CustomersListFilterEntity) override {
        ++exportReads;
        co_return QList<CustomerListItemEntity>{row("1")};
    }
    QCoro::Task<CustomersStatisticsEntity> getStatistics() override { co_return CustomersStatisticsEntity{1, 2, 3}; }
    QCoro::Task<QList<CustomerGroupEntity>> getGroups() override { co_return QList<CustomerGroupEntity>{}; }
    QCoro::Task<QList<CustomersListColumnSettingEntity>> getColumns() override {
        // Thrown inside the coroutine, so the error reaches the caller when it awaits the columns.
        if (failColumns) throw std::runtime_error("no columns");
        co_return QList<CustomersListColumnSettingEntity>{{CustomersListColumn::phone, true}};
    }
    QCoro::Task<void> saveColumns(QList<CustomersListColumnSettingEntity> c) override {
        saved.push_back(c);
        co_return;
    }
    QCoro::Task<int> getOfflineOrderCount(QString) override { co_return 2; }
    QCoro::Task<std::optional<CustomerDeletionResult>> deleteCustomer(QString id) override {
        deletedIds.push_back(id);
        co_return std::optional<CustomerDeletionResult>(deletion);
    }
    Stream<bool> watchChanges() override {
        // Keeps the listener's handler so that a test can report a change by calling it. Ending
        // the subscription empties it, and calling an empty std::function throws, so call it only
        // while the bloc is listening.
        return Stream<bool>([this](StreamHandlers<bool> h) {
            changed = h.onValue;
            return Subscription([this] { changed = nullptr; });
        });
    }

    qint64 total = 25;
    bool holdPages = false;
    bool failPages = false;
    bool failColumns = false;
    int exportReads = 0;
    // The next deletion's answer; DeletionAsksThenDeletesAndRechecksTheRight sets it to locked
    // halfway.
    std::optional<CustomerDeletionResult> deletion = CustomerDeletionResult::deleted;
    std::vector<std::shared_ptr<PageCall>> calls;
    QList<QList<CustomersListColumnSettingEntity>> saved;
    QStringList deletedIds;
    std::function<void(const bool&)> changed;
};

// Answers the export with a path, or none as a cancelled dialog would.
class FixedExporter : public CustomersXlsxExporter {
public:
    FixedExporter() : CustomersXlsxExporter(nullptr) {}
    QCoro::Task<std::optional<QString>> exportCustomers(QList<CustomerListItemEntity>, QList<CustomersListColumn> c) const override {
        columns = c;
        // The columns are noted before this wait, so a held export already shows what it was asked
        // for.
        if (hold) co_await hold->wait();
        co_return std::optional<QString>(path);
    }
    // The export's sheet keeps its customers and columns for exportCustomers() above.
    struct Sheet : CustomersXlsxSheet {
        QList<CustomersListColumn> columns;
        QList<CustomerListItemEntity> customers;
        // Adds to the customers gathered so far, so a sheet filled in several portions still
        // exports them all. It returns no rows, as write() ignores them.
        QList<QList<XlsxCell>> rowsOf(const QList<CustomerListItemEntity>& c) override {
            customers += c;
            return {};
        }
        void write(QList<QList<XlsxCell>>) override {}
    };
    std::shared_ptr<CustomersXlsxSheet> openSheet(const QList<CustomersListColumn>& c) const override {
        auto sheet = std::make_shared<Sheet>();
        sheet->columns = c;
        return sheet;
    }
    QCoro::Task<std::optional<QString>> saveSheet(std::shared_ptr<CustomersXlsxSheet> sheet) const override {
        // Accepts only a sheet made by openSheet() above; the reference cast throws std::bad_cast
        // for another type.
        const auto& s = dynamic_cast<const Sheet&>(*sheet);
        co_return co_await exportCustomers(s.customers, s.columns);
    }
    std::optional<QString> path = QStringLiteral("/tmp/customers.xlsx");
    std::shared_ptr<async::Completer<void>> hold;
    // Mutable because exportCustomers() is const and still has to record its columns.
    mutable QList<CustomersListColumn> columns;
};

class CustomersListBlocTest : public ::testing::Test {
protected:
    // Takes repo and exporter as they are now, so a test that swaps one does it before this call.
    // An empty mayDelete is passed on when the test does not care about the right to delete.
    void make(std::function<bool()> mayDelete = {}) {
        bloc = std::make_unique<CustomersListBloc>(repo, std::make_shared<test::FakeShopRepository>(), exporter, std::move(mayDelete));
        subscription = bloc->listen([this](const CustomersListState& s) {
            // A state without a notice adds nothing, so the list holds only the notices, in the
            // order they were emitted.
            if (s.notice) notices.push_back(s.notice->kind);
        });
    }
    // Returns with the first page loaded, so repo->calls already has one entry. Holding or failing
    // pages is switched on after it, or the wait would run out.
    void start() {
        make();
        bloc->add(CustomersListStarted{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().status == CustomersListStatus::loaded; }));
    }
    void TearDown() override {
        // The subscription ends while its bloc still exists; only then is the bloc destroyed.
        subscription = {};
        bloc.reset();
    }

    std::shared_ptr<ScriptedCustomersRepository> repo = std::make_shared<ScriptedCustomersRepository>();
    std::shared_ptr<FixedExporter> exporter = std::make_shared<FixedExporter>();
    std::unique_ptr<CustomersListBloc> bloc;
    Subscription subscription;
    QList<CustomersListNoticeKind> notices;
};

TEST_F(CustomersListBlocTest, StartLoadsColumnsThenPageCountersAndOptions) {
    start();
    const auto& s = bloc->state();
    EXPECT_EQ(s.total, 25);
    EXPECT_EQ(s.customers.size(), 10);
    EXPECT_EQ(s.columns, (QList<CustomersListColumnSettingEntity>{{CustomersListColumn::phone, true}}));
    EXPECT_EQ(s.statistics, (CustomersStatisticsEntity{1, 2, 3}));
    EXPECT_FALSE(s.isLoading);

    auto failing = std::make_shared<ScriptedCustomersRepository>();
    failing->failColumns = true;
    repo = failing;
    start();
    EXPECT_EQ(bloc->state().columns, defaultCustomersListColumns()) << "a failed column read falls back to all fourteen";
}

TEST_F(CustomersListBlocTest, OnlyTheNewestLoadEmits) {
    start();
    // Calls 1 and 2 are pages 2 and 3, as call 0 was the load in start().
    repo->holdPages = true;
    bloc->add(CustomersListPageChanged{2});
    bloc->add(CustomersListPageChanged{3});
    ASSERT_TRUE(waitUntil([&] { return repo->calls.size() == 3; }));
    EXPECT_TRUE(bloc->state().isLoading);
    EXPECT_EQ(bloc->state().page, 3);
    // Answering by hand works even while holdPages is set, since only getCustomers() looks at the
    // flag.
    repo->answerPage(*repo->calls[2]);
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().isLoading; }));
    repo->answerPage(*repo->calls[1]);  // the older answer arrives last and is dropped
    // There is no condition to wait for when an answer should be dropped, so the loop gets time in
    // which a wrong state would show.
    pumpEvents(20ms);
    EXPECT_EQ(bloc->state().page, 3);
    // Page 3 starts at 10 * (3 - 1) = 20; the dropped page 2 would start at 10.
    EXPECT_EQ(bloc->state().customers.first().id, "20");
}

TEST_F(CustomersListBlocTest, APageBeyondTheEndSettlesOnTheLastPage) {
    start();
    // Page 5 would start at row 40, past the 21 customers, so the bloc moves to page 3, which
    // holds the single row 20.
    repo->total = 21;
    bloc->add(CustomersListPageChanged{5});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().page == 3 && !bloc->state().isLoading; }));
    EXPECT_EQ(bloc->state().customers.size(), 1);

    repo->total = 0;
    bloc->add(CustomersListPageChanged{4});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().total == 0; }));
    EXPECT_EQ(bloc->state().page, 4) << "no correction when nothing matches";
}

TEST_F(CustomersListBlocTest, AQuietRefreshNeverFailsALoadedPage) {
    start();
    repo->failPages = true;
    // True makes the refresh quiet: the failed answer leaves the status and the rows alone. The
    // same failure after a refresh with false is shown as failed.
    bloc->add(CustomersListRefreshed{true});
    ASSERT_TRUE(waitUntil([&] { return repo->calls.size() == 2; }));
    pumpEvents(20ms);
    EXPECT_EQ(bloc->state().status, CustomersListStatus::loaded);
    EXPECT_EQ(bloc->state().customers.size(), 10);

    bloc->add(CustomersListRefreshed{false});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == CustomersListStatus::failed; }));
    EXPECT_EQ(bloc->state().customers.size(), 10) << "the rows on screen stay";
    EXPECT_FALSE(bloc->state().isLoading);
}

TEST_F(CustomersListBlocTest, SearchIsDebouncedAndTheFilterKeepsTheSearch) {
    start();
    const auto before = repo->calls.size();
    bloc->add(CustomersListSearchChanged{"a"});
    bloc->add(CustomersListSearchChanged{"al"});
    bloc->add(CustomersListSearchChanged{"ali"});
    // The delay before a search must be longer than these 200 ms, and the three texts must end in
    // one load, for the last of them.
    pumpEvents(200ms);
    EXPECT_EQ(repo->calls.size(), before);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().filter.search == "ali"; }));
    // The extra time would reveal a second load from one of the earlier texts.
    pumpEvents(50ms);
    EXPECT_EQ(repo->calls.size(), before + 1);
    bloc->add(CustomersListSearchChanged{"ali"});
    pumpEvents(500ms);
    EXPECT_EQ(repo->calls.size(), before + 1) << "the same text loads nothing";

    bloc->add(CustomersListFilterToggled{});
    EXPECT_TRUE(bloc->state().isFilterOpen);
    // The panel's filter is built without a search, so the "ali" expected below can only come from
    // the bloc's own state.
    CustomersListFilterEntity panel;
    panel.gender = CustomerGender::female;
    bloc->add(CustomersListFilterApplied{panel, true});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().filter.gender == CustomerGender::female; }));
    EXPECT_FALSE(bloc->state().isFilterOpen);
    EXPECT_EQ(bloc->state().filter.search, "ali");
    // The state alone is not enough; the search must also reach the repository with the new
    // filter.
    EXPECT_EQ(repo->calls.back()->filter.search, "ali");
}

TEST_F(CustomersListBlocTest, StoreChangesGiveOneQuietRefreshAfterTheBurst) {
    start();
    const auto before = repo->calls.size();
    // The changes span about 500 ms, and no load may start in that time.
    for (int i = 0; i < 5; ++i) {
        repo->changed(true);
        pumpEvents(100ms);
    }
    EXPECT_EQ(repo->calls.size(), before);
    ASSERT_TRUE(waitUntil([&] { return repo->calls.size() == before + 1; }, 2s));
    // Long enough to show a second refresh, had each change caused its own.
    pumpEvents(900ms);
    EXPECT_EQ(repo->calls.size(), before + 1);
    EXPECT_FALSE(bloc->state().isLoading);

    // The change comes before close(), so a refresh is already pending when the bloc closes.
    repo->changed(true);
    bloc->close();
    pumpEvents(900ms);
    EXPECT_EQ(repo->calls.size(), before + 1) << "a pending change never reaches a closed controller";
}

TEST_F(CustomersListBlocTest, ExportNoticesAreSeenOnceEach) {
    make();
    bloc->add(CustomersListExportRequested{});
    // Checked straight after add(), with no events pumped, so the bloc has to give this notice
    // within the call.
    EXPECT_EQ(notices, QList<CustomersListNoticeKind>{CustomersListNoticeKind::nothingToExport}) << "before the first load";
    EXPECT_EQ(repo->exportReads, 0);
    // The notice was in an emitted state but is gone from the current one, so a later state cannot
    // show it again.
    EXPECT_FALSE(bloc->state().notice.has_value());

    bloc->add(CustomersListStarted{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == CustomersListStatus::loaded; }));
    notices.clear();
    // Keeps the first export running, so each of the next two requests is refused with a notice of
    // its own.
    exporter->hold = std::make_shared<async::Completer<void>>();
    bloc->add(CustomersListExportRequested{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().isExporting; }));
    bloc->add(CustomersListExportRequested{});
    bloc->add(CustomersListExportRequested{});
    exporter->hold->complete();
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().isExporting; }));
    EXPECT_EQ(notices, (QList<CustomersListNoticeKind>{CustomersListNoticeKind::exportInProgress, CustomersListNoticeKind::exportInProgress,
                                                       CustomersListNoticeKind::exported}));
    // The export uses the columns loaded at the start, here only phone.
    EXPECT_EQ(exporter->columns, QList<CustomersListColumn>{CustomersListColumn::phone});

    notices.clear();
    exporter->hold.reset();
    exporter->path.reset();
    bloc->add(CustomersListExportRequested{});
    // Waiting on isExporting alone could pass before the export begins, so the read count is
    // checked too. It is 2 because the refused requests read nothing.
    ASSERT_TRUE(waitUntil([&] { return repo->exportReads == 2 && !bloc->state().isExporting; }));
    EXPECT_TRUE(notices.isEmpty()) << "a cancelled save dialog says nothing";
}

// The export through the program's own save dialog: a cancelled save ends it quietly, one into a
// folder that cannot be written says it failed, a saved file reads back, and no press after any
// of them is told an export is still running.
TEST_F(CustomersListBlocTest, TheExportThroughTheSaveDialogEndsOnCancelOnFailureAndOnSuccess) {
    bloc = std::make_unique<CustomersListBloc>(repo, std::make_shared<test::FakeShopRepository>(),
                                               std::make_shared<CustomersXlsxExporter>(std::make_shared<XlsxFileSaver>(std::make_shared<QtSaveFileDialog>())));
    subscription = bloc->listen([this](const CustomersListState& s) {
        if (s.notice) notices.push_back(s.notice->kind);
    });
    bloc->add(CustomersListStarted{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == CustomersListStatus::loaded; }));
    // Each stage has to start with an empty list, as the waits below end on the first notice.
    notices.clear();
    QTemporaryDir folder;

    bloc->add(CustomersListExportRequested{});
    QFileDialog* dialog = test::shownSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(bloc->state().isExporting);
    test::cancelSaveDialog(dialog);
    // A cancel gives no notice to wait for, so the end of isExporting marks it.
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().isExporting; }));
    EXPECT_TRUE(notices.isEmpty());

    const QString blocker = folder.filePath("not_a_folder");
    // A plain file takes the place of the folder, so a path below it cannot be created. The
    // temporary QFile closes it at the end of the statement.
    QFile(blocker).open(QIODevice::WriteOnly);
    bloc->add(CustomersListExportRequested{});
    test::answerSaveDialog(test::shownSaveDialog(), blocker + "/customers.xlsx");
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QList<CustomersListNoticeKind>{CustomersListNoticeKind::exportFailed});
    EXPECT_FALSE(bloc->state().isExporting);

    notices.clear();
    const QString target = folder.filePath("customers.xlsx");
    bloc->add(CustomersListExportRequested{});
    test::answerSaveDialog(test::shownSaveDialog(), target);
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QList<CustomersListNoticeKind>{CustomersListNoticeKind::exported});
    // Reading the sheet from the zip shows that the file is complete, not merely present.
    EXPECT_FALSE(test::unzipMember(target, "xl/worksheets/sheet1.xml").isEmpty());
}

TEST_F(CustomersListBlocTest, DeletionAsksThenDeletesAndRechecksTheRight) {
    bool mayDelete = true;
    // Captured by reference, so changing mayDelete later changes what the bloc is told.
    make([&] { return mayDelete; });
    bloc->add(CustomersListStarted{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == CustomersListStatus::loaded; }));

    std::optional<CustomersListNotice> asked;
    // A second listener keeps the whole notice, since the fixture's list stores only its kind.
    auto watch = bloc->listen([&](const CustomersListState& s) {
        if (s.notice && s.notice->kind == CustomersListNoticeKind::deletionAsked) asked = s.notice;
    });
    bloc->add(CustomersListDeletionRequested{"x"});
    ASSERT_TRUE(waitUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(asked->customerId, "x");
    // The count comes from getOfflineOrderCount(), so the question can tell how many orders the
    // customer has.
    EXPECT_EQ(asked->orderCount, 2);

    const auto before = repo->calls.size();
    bloc->add(CustomersListDeletionConfirmed{"x"});
    // Looks for the kind anywhere in the list, because deletionAsked is already in it.
    ASSERT_TRUE(waitUntil([&] { return notices.contains(CustomersListNoticeKind::customerDeleted); }));
    ASSERT_TRUE(waitUntil([&] { return repo->calls.size() == before + 1; })) << "a quiet refresh follows";

    repo->deletion = CustomerDeletionResult::locked;
    bloc->add(CustomersListDeletionConfirmed{"y"});
    ASSERT_TRUE(waitUntil([&] { return notices.contains(CustomersListNoticeKind::deletionLocked); }));

    notices.clear();
    // The right is taken away after earlier deletions were allowed, so it has to be asked again at
    // each confirmation.
    mayDelete = false;
    bloc->add(CustomersListDeletionConfirmed{"z"});
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices.first(), CustomersListNoticeKind::deletionLocked);
    // Asking about x deleted nothing, y reached the repository and was refused there, and z was
    // stopped before it.
    EXPECT_EQ(repo->deletedIds, (QStringList{"x", "y"})) << "without the right nothing is deleted";
}

TEST(CustomersListFilterCubitTest, ChangedResetAndEmptyIgnoreTheSearch) {
    CustomersListFilterCubit empty(CustomersListFilterEntity{}.withSearch("typed"));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isChanged());
    EXPECT_FALSE(empty.canReset());
    empty.setGender(CustomerGender::female);
    EXPECT_FALSE(empty.isEmpty());
    EXPECT_TRUE(empty.isChanged());
    EXPECT_TRUE(empty.canReset());
    // Going back to the starting value counts as unchanged, so the cubit compares values instead
    // of remembering that a setter ran.
    empty.setGender(std::nullopt);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isChanged());
    EXPECT_FALSE(empty.canReset());
    EXPECT_EQ(empty.state().search, "typed");

    CustomersListFilterEntity applied;
    applied.gender = CustomerGender::male;
    // A cleared filter is empty yet still differs from the applied one, so it can be reset and
    // applied.
    CustomersListFilterCubit cleared(applied);
    cleared.setGender(std::nullopt);
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_TRUE(cleared.isChanged());
    EXPECT_TRUE(cleared.canReset());

    cleared.setNoPurchase(3, NoPurchasePeriodUnit::year);
    EXPECT_EQ(cleared.state().noPurchase, (NoPurchasePeriodEntity{3, NoPurchasePeriodUnit::year}));
    // Zero clears the period, as does a missing number below; a period is set before each, so the
    // clearing shows.
    cleared.setNoPurchase(0, NoPurchasePeriodUnit::day);
    EXPECT_FALSE(cleared.state().noPurchase.has_value());
    cleared.setNoPurchase(2, NoPurchasePeriodUnit::day);
    cleared.setNoPurchase(std::nullopt, NoPurchasePeriodUnit::year);
    EXPECT_FALSE(cleared.state().noPurchase.has_value());
}

}  // namespace tovix::customers_list::bloc_tests
