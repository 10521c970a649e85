/*
 * Pins down what the user is told during the first inbound load. The text functions are checked
 * directly on InboundSyncProgress records filled in by hand, the record's share and equality on
 * their own. Then an InboundSyncBloc is driven over an engine whose runner follows scripts, and
 * the same functions read the state it relays. In those tests the runner is scripted before the
 * engine is made, and the load begins with InboundSyncStarted. States arrive asynchronously, so
 * they are waited for rather than read once.
 */
#include "sync_fakes.h"

#include "shipped_texts.h"
#include "core/localization/translator.h"

#include "features/sync_engine/inbound_sync/presentation/inbound_sync_bloc.h"
#include "features/sync_engine/inbound_sync/presentation/inbound_sync_texts.h"

namespace tovix::sync::test {
namespace {

using R = SyncResource;
using Reason = InboundSyncFailureReason;

TEST(FirstLoadTexts, EveryFailureReasonHasItsMessageKey) {
    struct Case {
        std::optional<Reason> reason;
        std::optional<QString> errorMessage;
        // Empty when inboundSyncFailureKey is to return no key at all.
        std::optional<QString> key;
    };
    const QString offline = QStringLiteral("NO_INTERNET_CONNECTION");
    // The two offline rows differ only in errorMessage. Where it already is NO_INTERNET_CONNECTION
    // no key comes back, so the same text is not given twice; where it names a step, the key is
    // returned beside it. A record without a reason still gets a key, the internal one.
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("SYNC_FAILURE_INTERNAL")},
        {Reason::ofKind(InboundSyncFailureKind::offline), offline, std::nullopt},
        {Reason::ofKind(InboundSyncFailureKind::offline), QStringLiteral("SYNC_OP_COMPANY"), offline},
        {Reason::ofKind(InboundSyncFailureKind::timeout), std::nullopt, QStringLiteral("SYNC_FAILURE_TIMEOUT")},
        {Reason::ofKind(InboundSyncFailureKind::stillRunning), std::nullopt, QStringLiteral("SYNC_FAILURE_STILL_RUNNING")},
        {Reason::rejected(404), std::nullopt, QStringLiteral("SYNC_FAILURE_REJECTED")},
        {Reason::serverError(503), std::nullopt, QStringLiteral("SYNC_FAILURE_SERVER")},
        {Reason::blockedBy(QStringLiteral("SYNC_OP_CONFIGURATIONS")), std::nullopt, QStringLiteral("SYNC_FAILURE_BLOCKED_BY")},
        {Reason::stale(QStringLiteral("SYNC_OP_CONFIGURATIONS")), std::nullopt, QStringLiteral("SYNC_FAILURE_STALE")},
    };
    for (const auto& c : cases) {
        InboundSyncProgress p;
        p.failureReason = c.reason;
        p.errorMessage = c.errorMessage;
        // The rows carry no name, so a failed check prints the reason; the first row has none to
        // dereference.
        EXPECT_EQ(inboundSyncFailureKey(p), c.key) << (c.reason ? c.reason->toString().toStdString() : "none");
    }
    // The two texts hang on different fields: the stage text is empty until currentRequest names a
    // step, and the awaiting text stays empty, step or not, until isAwaitingServer is set.
    InboundSyncProgress loading;
    EXPECT_TRUE(getInboundSyncStageText(loading).isEmpty());
    loading.currentRequest = QStringLiteral("SYNC_OP_PRODUCTS_BOOTSTRAP");
    EXPECT_FALSE(getInboundSyncStageText(loading).isEmpty());
    EXPECT_TRUE(getInboundSyncAwaitingText(loading).isEmpty());
    loading.isAwaitingServer = true;
    EXPECT_FALSE(getInboundSyncAwaitingText(loading).isEmpty());
}

TEST(FirstLoadTexts, ALongStepShowsItsRowsAsTheyAreWritten) {
    const tovix::test::ShippedTextsAndIcons texts;
    // The expected lines are the Russian words, compared whole, so rewording one of these shipped
    // texts means changing the tables here too.
    Translator::instance().setLanguage(QStringLiteral("ru"));
    struct Case {
        const char* resource;
        // A total of 0 means none was announced, and the line drops its "из" part. Rows of 0 are
        // shown only beside a total: 0 and 0 give the bare name, 0 and 50000 give "0 из 50 000".
        qint64 rows, total;
        const char* shown;
        // Defaulted so that rows without an index build can leave both out.
        int buildParts = 0, buildTotal = 0;
    };
    const Case cases[] = {
        {"SYNC_OP_PRODUCTS_BOOTSTRAP", 0, 0, "Загружаем: товары"},
        {"SYNC_OP_PRODUCTS_BOOTSTRAP", 45000, 200000, "Загружаем: товары 45 000 из 200 000"},
        {"SYNC_OP_CUSTOMERS_BOOTSTRAP", 0, 50000, "Загружаем: клиенты 0 из 50 000"},
        // A local copy does not say how many rows it holds.
        {"SYNC_OP_ORDERS_BOOTSTRAP", 1200, 0, "Загружаем: продажи 1 200"},
        // More rows than announced: the total follows the rows.
        {"SYNC_OP_ORDERS_BOOTSTRAP", 1500, 1000, "Загружаем: продажи 1 500 из 1 500"},
        // The rows are in and their indexes are being built: the line says so and moves with it.
        {"SYNC_OP_PRODUCTS_BOOTSTRAP", 200000, 200000, "Загружаем: товары 200 000, готовим поиск и списки: 0 из 47", 0, 47},
        {"SYNC_OP_CUSTOMERS_BOOTSTRAP", 50000, 50000, "Загружаем: клиенты 50 000, готовим поиск и списки: 3 из 7", 3, 7},
    };
    for (const auto& c : cases) {
        InboundSyncProgress p;
        p.currentRequest = QString::fromLatin1(c.resource);
        p.currentRows = c.rows;
        p.currentRowsTotal = c.total;
        // Here a build is flagged only together with its parts. The flag with a total still at 0
        // occurs in the scripted customers' step further down.
        p.currentBuildFollows = c.buildTotal > 0;
        p.currentBuildParts = c.buildParts;
        p.currentBuildPartsTotal = c.buildTotal;
        EXPECT_EQ(getInboundSyncStageText(p), QString::fromUtf8(c.shown)) << c.resource << " " << c.rows;
    }
}

// With no requests the share is 0.0 rather than a division by zero; 3 of 12 gives 0.25, and 20 of
// 12 is held at 1.0. One differing flag is enough to make two records unequal, which the check on
// repeated states below depends on.
TEST(FirstLoadProgress, TheShareDoneIsBoundedAndTheRecordComparesByValue) {
    InboundSyncProgress p;
    EXPECT_EQ(p.progress(), 0.0);
    p.totalRequests = 12;
    p.completedRequests = 3;
    EXPECT_EQ(p.progress(), 0.25);
    p.completedRequests = 20;
    EXPECT_EQ(p.progress(), 1.0);
    auto q = p;
    EXPECT_EQ(p, q);
    q.isAwaitingServer = true;
    EXPECT_NE(p, q);
}

class FirstLoadControllerTest : public EngineTest {};

TEST_F(FirstLoadControllerTest, TheControllerRelaysTheFirstLoadAndARetryClearsTheFailureAtOnce) {
    runner->failAlways(R::company);
    makeEngine();
    InboundSyncBloc bloc(engine);
    // Declared before the subscription whose callback appends to it, so it is destroyed after it.
    QList<InboundSyncProgress> states;
    auto listening = bloc.listen([&](const InboundSyncState& s) { states.push_back(s.progress); });
    bloc.add(InboundSyncStarted{});
    ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc.state().progress.failureReason.has_value(); }));
    // The message names the step that failed, while the kind of failure is in failureReason.
    EXPECT_EQ(bloc.state().progress.errorMessage, QStringLiteral("SYNC_OP_COMPANY"));
    EXPECT_FALSE(bloc.isFirstLoadFinished());

    runner->scripts.erase(R::company);
    // With the failing script gone company could succeed, but the hold keeps it from finishing.
    // The failure therefore has to disappear because of the retry itself and not because the load
    // went through; release() then lets it end.
    runner->hold(R::company);
    bloc.add(InboundSyncRetryRequested{});
    ASSERT_TRUE(tovix::test::waitUntil([&] { return !bloc.state().progress.failureReason.has_value(); }));
    runner->release();
    ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc.isFirstLoadFinished(); }, std::chrono::seconds(10)));
    // Only neighbours are compared: a record may come back later, but not twice in a row.
    for (int i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]) << "equal records are not repeated";
    bloc.close();
}

// What the dialog reads while the customers' step runs: its rows as they are written, the copy of
// the log a write's commit makes, then the build of their indexes part by part, in the
// controller's state as the engine relays it.
TEST_F(FirstLoadControllerTest, TheStepsLineFollowsItsRowsAndThenItsIndexesBuild) {
    const tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    // Three gates, shared by the script and the test, stop the step where a line is to be read.
    // Without them the script could run on to its end before waitUntil saw the states in between.
    auto halfway = std::make_shared<async::Completer<void>>();
    auto copying = std::make_shared<async::Completer<void>>();
    auto building = std::make_shared<async::Completer<void>>();
    // The coroutine reaches its captures through the closure, so the stored script has to stay in
    // place until the step has ended.
    runner->scripts[R::customersBootstrap] = [halfway, copying, building](const SyncResourceDescriptor&, const SyncRunContext& c,
                                                                          QDateTime start) -> QCoro::Task<ResourceRunOutcome> {
        // Says that a build will follow before its parts are known: currentBuildFollows goes up,
        // the parts' total stays 0, and the line still shows rows only.
        c.onBuild(0, 0);
        c.onRows(0, 50000);
        c.onRows(25000, 50000);
        co_await halfway->wait();
        c.onRows(36500, 50000);
        c.onLogCopy();
        co_await copying->wait();
        // The count from before the copy is reported again, then the full one. By the time the
        // build's line is shown, isCopyingLog must be down.
        c.onRows(36500, 50000);
        c.onRows(50000, 50000);
        c.onBuild(0, 7);
        // The script halts here, so "3 из 7" stays on the line until building is completed.
        c.onBuild(3, 7);
        co_await building->wait();
        c.onBuild(7, 7);
        ResourceRunOutcome out;
        out.watermark = start;
        co_return out;
    };
    makeEngine();
    InboundSyncBloc bloc(engine);
    // Waits for the whole line to match, since each gate is opened from the test and the new state
    // follows later.
    const auto shows = [&bloc](const char* line) {
        return tovix::test::waitUntil([&] { return getInboundSyncStageText(bloc.state().progress) == QString::fromUtf8(line); });
    };
    bloc.add(InboundSyncStarted{});
    ASSERT_TRUE(shows("Загружаем: клиенты 25 000 из 50 000"));
    EXPECT_TRUE(bloc.state().progress.currentBuildFollows) << "the bar keeps room for the build";
    EXPECT_EQ(bloc.state().progress.currentBuildPartsTotal, 0);
    halfway->complete();
    ASSERT_TRUE(shows("Загружаем: клиенты 36 500 из 50 000, записываем на диск…"));
    EXPECT_TRUE(bloc.state().progress.isCopyingLog);
    copying->complete();
    ASSERT_TRUE(shows("Загружаем: клиенты 50 000, готовим поиск и списки: 3 из 7"));
    EXPECT_FALSE(bloc.state().progress.isCopyingLog);
    EXPECT_EQ(bloc.state().progress.currentRows, 50000);
    building->complete();
    ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc.isFirstLoadFinished(); }, std::chrono::seconds(10)));
    EXPECT_EQ(bloc.state().progress.currentBuildPartsTotal, 0) << "the finished pass shows no step's work";
    bloc.close();
}

}  // namespace
}  // namespace tovix::sync::test
