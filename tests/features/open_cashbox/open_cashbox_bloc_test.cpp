/*
 * Tests the bloc that opens and joins cash boxes against a scripted repository, settings kept in
 * memory and a fake confirmation socket. An open or join request only returns a correlation id;
 * the outcome comes from a confirmation with that id, either already in the socket's cache or
 * delivered later, or from a time-out. The tests add events, wait until the state shows the
 * expected status, and then check the state, the recorded calls and the settings rows. Each test
 * or table case builds its own Fixture, so nothing carries over between cases.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/network/error/error_model.h"
#include "features/confirmation_fakes.h"
#include "features/open_cashbox/open_cashbox_bloc.h"
#include "features/session_fixtures.h"

#include <gtest/gtest.h>

namespace tovix::open_cashbox {
namespace {

using namespace std::chrono_literals;
using test::FakeConfirmationSource;
using test::MemorySettings;
using test::waitUntil;

CashBoxStatusEntity statusOf(ActionType action, QString historyId = QStringLiteral("h-1")) {
    CashBoxStatusEntity s;
    s.history.id = historyId;
    s.history.actionType = action;
    s.balances << BalanceEntity{QStringLiteral("cur-uzs"), QStringLiteral("UZS"), Number(100), Number(50), {}, {}, {}};
    return s;
}

// Scripted repository. Its public fields hold the answers and may be changed between events, and
// its calls, apart from getCashbox, are recorded as one line of text each, so a test can check
// arguments and order by comparing strings.
class FakeRepository : public OpenCashboxRepository {
public:
    QStringList calls;
    // The last number is what the fiscal tests depend on: they expect the report before the open
    // for the box with 1, and not for the one with 2.
    QList<CashboxEntity> boxes{CashboxEntity{QStringLiteral("cb-1"), {}, {}, QStringLiteral("Till 1"), {}, Number(0)},
                               CashboxEntity{QStringLiteral("cb-epos"), {}, {}, QStringLiteral("Fiscal"), {}, Number(1)},
                               CashboxEntity{QStringLiteral("cb-2"), {}, {}, QStringLiteral("Two"), {}, Number(2)}};
    // The status answers in turn; the last one repeats. An empty optional throws.
    QList<std::optional<CashBoxStatusEntity>> statuses{statusOf(ActionType::close)};
    // Used for both the open and the join request, so an answer preloaded or delivered for corr-1
    // fits whichever of the two a test sends.
    QString correlationId = QStringLiteral("corr-1");
    bool actionThrows = false;
    // A function and not a value, so that a test can replace it with one that throws.
    std::function<EposCashboxEntity()> epos = [] { return EposCashboxEntity{QStringLiteral("ok"), 3}; };
    QString lastComment;
    // No test sends -1, so this value shows that no action request has arrived yet.
    double lastAmount = -1;
    QString lastCurrency;
    int statusReads = 0;

    QCoro::Task<QList<CashboxEntity>> getCashBoxes(qint64 limit, QString shopId) override {
        calls << QStringLiteral("list %1 %2").arg(limit).arg(shopId);
        co_return QList<CashboxEntity>(boxes);
    }
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString id) override {
        calls << QStringLiteral("status ") + id;
        // The counter keeps rising while the index stops at the last entry: with two answers the
        // reads use 0, 1, 1, 1. With an empty list the index is -1, for which QList::value gives
        // an empty optional, so the read throws as well.
        const auto answer = statuses.value(std::min<qsizetype>(statusReads++, statuses.size() - 1));
        if (!answer) throw net::ServerException(QStringLiteral("status failed"));
        co_return CashBoxStatusEntity(*answer);
    }
    QCoro::Task<QString> cashBoxAction(QString action, double amount, QString type, QString cashboxId, QString comment, QString companyId,
                                       QString currencyId, QString userId) override {
        calls << QStringList{QStringLiteral("action"), action, type, cashboxId, companyId, userId}.join(QLatin1Char(' '));
        // Stored before the possible throw, so the arguments of a refused request can be checked
        // too.
        lastComment = comment;
        lastAmount = amount;
        lastCurrency = currencyId;
        if (actionThrows) throw net::ServerException(QStringLiteral("refused"), {}, 500);
        co_return QString(correlationId);
    }
    QCoro::Task<QString> joinCashboxShift(QString cashboxId, QString device, bool closable) override {
        calls << QStringLiteral("join %1 %2 %3").arg(cashboxId, device, closable ? QStringLiteral("true") : QStringLiteral("false"));
        co_return QString(correlationId);
    }
    QCoro::Task<EposCashboxEntity> openEposCashbox() override {
        calls << QStringLiteral("epos");
        co_return epos();
    }
    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString) override { co_return std::nullopt; }
};

// The bloc is declared last and is therefore destroyed first, while the socket it holds by plain
// pointer and the settings storage still exist. Keep that order when adding members.
struct Fixture {
    // The first two rows supply the company and user ids that turn up in the action request. The
    // last two stand for an unsettled closing request and a pending reconnect; tests watch whether
    // an outcome removes the one and sets the other to "false".
    MemorySettings settings{{{QStringLiteral("companyId"), QStringLiteral("co-1")},
                             {QStringLiteral("userId"), QStringLiteral("u-1")},
                             {QStringLiteral("closingRequestedHistoryId"), QStringLiteral("h-old")},
                             {QStringLiteral("cashboxReconnectRequired"), QStringLiteral("true")}}};
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
    FakeConfirmationSource socket;
    std::unique_ptr<OpenCashboxBloc> bloc;

    // The default of 20 seconds keeps the time-out out of tests that are not about it; those that
    // need it to expire pass 30 or 60 ms. The 5 ms pause keeps repeated status reads quick.
    explicit Fixture(std::chrono::milliseconds timeout = 20s) {
        OpenCashboxTiming timing;
        timing.confirmationTimeout = timeout;
        timing.statusRetryPause = 5ms;
        bloc = std::make_unique<OpenCashboxBloc>(repo, settings.storage, &socket, timing);
    }
    const OpenCashboxState& state() const { return bloc->state(); }
    // The ASSERT macros return from the enclosing function and so need a void one. A failure here
    // marks the test as failed but leaves only this helper, and the calling test goes on.
    void loadList() {
        bloc->add(GetCashBoxesEvent{QStringLiteral("shop-1")});
        ASSERT_TRUE(waitUntil([&] { return state().getCashBoxesStatus == SubmissionStatus::success; }));
    }
    void loadStatus(const QString& id) {
        bloc->add(GetCashBoxStatusEvent{id});
        ASSERT_TRUE(waitUntil([&] { return state().getCashboxStatus == SubmissionStatus::success; }));
    }
    // Only adds the event. The outcomes differ from test to test, so the caller waits for the
    // status it expects.
    void open(const QString& id) {
        bloc->add(DoOpenCashBoxEvent{id, QStringLiteral("morning"), QStringLiteral("cur-uzs"), QStringLiteral("TILL"), 1500.5, QStringLiteral("shop-1")});
    }
};

TEST(OpenCashboxBloc, StartsWithTheListInProgressAndLoadsItInServerOrder) {
    Fixture f;
    EXPECT_EQ(f.state().getCashBoxesStatus, SubmissionStatus::inProgress);
    f.loadList();
    EXPECT_EQ(f.repo->calls.first(), QStringLiteral("list 1000 shop-1"));
    ASSERT_EQ(f.state().cashBoxes.size(), 3);
    EXPECT_EQ(f.state().cashBoxes[1].id, QStringLiteral("cb-epos"));
}

TEST(OpenCashboxBloc, ClearingTheSelectionResetsEveryStatusAndKeepsTheList) {
    Fixture f;
    f.loadList();
    f.loadStatus(QStringLiteral("cb-1"));
    // An event without an id means that no cash box is chosen any more. Both load statuses return
    // to initial and the record goes, while the three boxes stay available for the next choice.
    f.bloc->add(GetCashBoxStatusEvent{std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return f.state().getCashboxStatus == SubmissionStatus::initial; }));
    EXPECT_EQ(f.state().getCashBoxesStatus, SubmissionStatus::initial);
    EXPECT_FALSE(f.state().cashBoxStatus.has_value());
    EXPECT_EQ(f.state().cashBoxes.size(), 3);
}

TEST(OpenCashboxBloc, AFailedStatusLoadKeepsThePreviousRecord) {
    Fixture f;
    // The first read answers with the open record h-7 and the second throws. The status must then
    // say failure while h-7 is still in the state.
    f.repo->statuses = {statusOf(ActionType::open, QStringLiteral("h-7")), std::nullopt};
    f.loadStatus(QStringLiteral("cb-1"));
    f.bloc->add(GetCashBoxStatusEvent{QStringLiteral("cb-1")});
    ASSERT_TRUE(waitUntil([&] { return f.state().getCashboxStatus == SubmissionStatus::failure; }));
    ASSERT_TRUE(f.state().cashBoxStatus.has_value());
    EXPECT_EQ(f.state().cashBoxStatus->history.id, QStringLiteral("h-7"));
}

// How an open ends, by where and how its confirmation arrives.
struct OpenCase {
    const char* name;
    enum { cached,
           streamed,
           none } arrival;
    int statusCode;
    SubmissionStatus open;
    SubmissionStatus join;
    // True when the closingRequestedHistoryId row must be gone after the open.
    bool closingRequestCleared;
    std::optional<QString> errorMessage;
};

TEST(OpenCashboxBloc, OpenOutcomesByConfirmation) {
    // The streamed codes 200 and 201 end differently, so success is not simply any code in the 200
    // range. The message from the error object is expected in the state only for the cached
    // refusal: the cached success gets the same object and must still leave errorMessage empty.
    const OpenCase cases[] = {
        {"cached success", OpenCase::cached, 200, SubmissionStatus::success, SubmissionStatus::inProgress, true, std::nullopt},
        {"cached refusal", OpenCase::cached, 400, SubmissionStatus::failure, SubmissionStatus::initial, false, QStringLiteral("shift busy")},
        // A confirmation over the socket does not settle the closing request: the join does.
        {"streamed 200", OpenCase::streamed, 200, SubmissionStatus::success, SubmissionStatus::inProgress, false, std::nullopt},
        {"streamed 201", OpenCase::streamed, 201, SubmissionStatus::failure, SubmissionStatus::initial, false, std::nullopt},
        {"no answer", OpenCase::none, 0, SubmissionStatus::failure, SubmissionStatus::initial, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A short time-out, so that the "no answer" case fails by itself well within the two
        // seconds allowed below.
        Fixture f(60ms);
        f.loadList();
        f.loadStatus(QStringLiteral("cb-1"));
        Json error = Json::object();
        error["message"] = "shift busy";
        // The answer has to be in the cache before the open is requested; otherwise the bloc would
        // start waiting for it and the case would no longer test the cached path.
        if (c.arrival == OpenCase::cached) f.socket.preload(QStringLiteral("corr-1"), c.statusCode, error);
        f.open(QStringLiteral("cb-1"));
        if (c.arrival == OpenCase::streamed) {
            // Delivering only once the bloc is waiting for corr-1 makes sure that the answer takes
            // the streamed path.
            ASSERT_TRUE(waitUntil([&] { return f.bloc->waiter().isPending(QStringLiteral("corr-1")); }));
            f.socket.deliver(FakeConfirmationSource::answer(QStringLiteral("corr-1"), c.statusCode));
        }
        ASSERT_TRUE(waitUntil([&] { return f.state().openCashBoxStatus == c.open; }, 2s));
        EXPECT_EQ(f.state().joinCashboxShiftStatus, c.join);
        // The fixture starts with this row present, so it must still be there exactly when the
        // case does not expect it cleared.
        EXPECT_EQ(f.settings.row(QStringLiteral("closingRequestedHistoryId")).has_value(), !c.closingRequestCleared);
        EXPECT_EQ(f.state().errorMessage, c.errorMessage);
        // Gives work that follows the status change a chance to run before the cache is checked.
        test::pumpEvents(5ms);
        EXPECT_TRUE(f.socket.cache.empty()) << "a settled answer stays in the cache";
        EXPECT_EQ(f.repo->lastComment, QStringLiteral("morning"));
        EXPECT_DOUBLE_EQ(f.repo->lastAmount, 1500.5);
        // value(0) gives an empty string when no action was recorded, so a missing request shows
        // up as a failed comparison and not as an access out of range.
        EXPECT_EQ(f.repo->calls.filter(QStringLiteral("action")).value(0), QStringLiteral("action open debit cb-1 co-1 u-1"));
    }
}

TEST(OpenCashboxBloc, AFailedOpenRequestLeavesTheActionEnabled) {
    Fixture f;
    f.loadList();
    // The request itself throws, so there is no correlation id to wait for. The failure must show
    // without any confirmation, and the state must not stay busy.
    f.repo->actionThrows = true;
    f.open(QStringLiteral("cb-1"));
    ASSERT_TRUE(waitUntil([&] { return f.state().openCashBoxStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(f.state().joinCashboxShiftStatus, SubmissionStatus::initial);
    EXPECT_FALSE(f.state().isBusy());
}

// The fiscal module's Z-report goes first only for a fiscal cashbox whose last record is closed.
TEST(OpenCashboxBloc, ZReportBeforeTheOpenOnlyForAClosedFiscalCashbox) {
    const struct {
        const char* name;
        QString cashbox;
        std::optional<ActionType> status;  // none: not loaded
        bool epos;
    } cases[] = {
        {"fiscal, closed", QStringLiteral("cb-epos"), ActionType::close, true},
        {"fiscal, open", QStringLiteral("cb-epos"), ActionType::open, false},
        {"fiscal, status not loaded", QStringLiteral("cb-epos"), std::nullopt, false},
        {"ePos 2", QStringLiteral("cb-2"), ActionType::close, false},
        {"not in the list", QStringLiteral("cb-unknown"), ActionType::close, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.loadList();
        // In the case without a status this block is skipped, so the bloc holds no record when the
        // open starts and must not take the box for closed.
        if (c.status) {
            f.repo->statuses = {statusOf(*c.status)};
            f.loadStatus(c.cashbox);
        }
        // With the confirmation already cached the open ends at once, and the table tests only
        // what happens before the request.
        f.socket.preload(QStringLiteral("corr-1"), 200);
        f.open(c.cashbox);
        ASSERT_TRUE(waitUntil([&] { return f.state().openCashBoxStatus == SubmissionStatus::success; }));
        // indexOf gives -1 when the module was not called. When it was, its position must be lower
        // than that of the first action line, which proves the order and not just the presence of
        // both.
        const auto eposAt = f.repo->calls.indexOf(QStringLiteral("epos"));
        EXPECT_EQ(eposAt >= 0, c.epos);
        if (c.epos) {
            EXPECT_LT(eposAt, f.repo->calls.indexOf(f.repo->calls.filter(QStringLiteral("action")).value(0)));
        }
    }
}

TEST(OpenCashboxBloc, AFailingFiscalModuleStopsTheOpenWithItsMessage) {
    Fixture f;
    f.loadList();
    // Needed for the fiscal step to take place at all: the fake answers with a closed record by
    // default, and the step is left out while no status is loaded.
    f.loadStatus(QStringLiteral("cb-epos"));
    // The return type is written out because a body that only throws would be deduced as void,
    // which does not fit the function type of the field. The exception is a plain runtime_error,
    // so the message handling is not tied to ServerException.
    f.repo->epos = []() -> EposCashboxEntity { throw std::runtime_error("module busy"); };
    f.open(QStringLiteral("cb-epos"));
    ASSERT_TRUE(waitUntil([&] { return f.state().openCashBoxStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(f.state().joinCashboxShiftStatus, SubmissionStatus::initial);
    ASSERT_TRUE(f.state().errorMessage.has_value());
    EXPECT_TRUE(f.state().errorMessage->startsWith(QStringLiteral("Epos error: ")));
    EXPECT_TRUE(f.state().errorMessage->contains(QStringLiteral("module busy")));
    EXPECT_TRUE(f.repo->calls.filter(QStringLiteral("action")).isEmpty()) << "nothing goes to the server";
}

TEST(OpenCashboxBloc, JoinOutcomesAndTheSettingsTheySettle) {
    const struct {
        const char* name;
        bool cached;
        int statusCode;  // 0: no answer
        SubmissionStatus join;
        // Settled means that the closing request row is removed and the reconnect flag becomes
        // "false". Otherwise both rows must keep the values the fixture gave them.
        bool settled;
    } cases[] = {
        {"cached success", true, 200, SubmissionStatus::success, true},
        {"streamed success", false, 200, SubmissionStatus::success, true},
        {"streamed refusal", false, 500, SubmissionStatus::failure, false},
        {"cached refusal", true, 403, SubmissionStatus::failure, false},
        {"time-out", false, 0, SubmissionStatus::failure, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(60ms);
        if (c.cached) f.socket.preload(QStringLiteral("corr-1"), c.statusCode);
        f.bloc->add(JoinCashboxShift{QStringLiteral("TILL"), QStringLiteral("cb-1")});
        // An uncached case with code 0 gets neither a preloaded nor a delivered answer, so it ends
        // through the 60 ms time-out.
        if (!c.cached && c.statusCode) {
            ASSERT_TRUE(waitUntil([&] { return f.bloc->waiter().isPending(QStringLiteral("corr-1")); }));
            f.socket.deliver(FakeConfirmationSource::answer(QStringLiteral("corr-1"), c.statusCode));
        }
        ASSERT_TRUE(waitUntil([&] { return f.state().joinCashboxShiftStatus == c.join; }, 2s));
        // The last argument is the closable flag, which this join sends as false.
        EXPECT_EQ(f.repo->calls.last(), QStringLiteral("join cb-1 TILL false"));
        EXPECT_EQ(f.settings.row(QStringLiteral("closingRequestedHistoryId")).has_value(), !c.settled);
        EXPECT_EQ(f.settings.row(QStringLiteral("cashboxReconnectRequired")), c.settled ? QStringLiteral("false") : QStringLiteral("true"));
    }
}

TEST(OpenCashboxBloc, ALateAnswerAfterTheTimeOutIsIgnored) {
    Fixture f(30ms);
    f.bloc->add(JoinCashboxShift{QStringLiteral("TILL"), QStringLiteral("cb-1")});
    ASSERT_TRUE(waitUntil([&] { return f.state().joinCashboxShiftStatus == SubmissionStatus::failure; }));
    f.socket.deliver(FakeConfirmationSource::answer(QStringLiteral("corr-1"), 200));
    // Leaves time for a wrong reaction to show. The late 200 must change neither the status nor
    // the reconnect flag.
    test::pumpEvents(20ms);
    EXPECT_EQ(f.state().joinCashboxShiftStatus, SubmissionStatus::failure);
    EXPECT_EQ(f.settings.row(QStringLiteral("cashboxReconnectRequired")), QStringLiteral("true"));
}

TEST(OpenCashboxBloc, ClosingEndsPendingWaitsAndNothingFiresLater) {
    Fixture f(30ms);
    f.bloc->add(JoinCashboxShift{QStringLiteral("TILL"), QStringLiteral("cb-1")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->waiter().pendingCount() == 1; }));
    // Closing must drop the wait at once. Pumping for 60 ms then goes past the 30 ms time-out, and
    // a status still at inProgress shows that the time-out did not reach the closed bloc.
    f.bloc->close();
    EXPECT_EQ(f.bloc->waiter().pendingCount(), 0);
    test::pumpEvents(60ms);
    EXPECT_EQ(f.state().joinCashboxShiftStatus, SubmissionStatus::inProgress);
}

// After a confirmed open the new shift is read again; only an open record counts.
TEST(OpenCashboxBloc, TheOpenedShiftIsReadAgainUntilItShowsOpen) {
    const struct {
        const char* name;
        // The reads are scripted as in the fake: the last entry repeats without end. In the last
        // two cases an open record never comes, so the bloc must stop reading by itself and answer
        // with nothing.
        QList<std::optional<CashBoxStatusEntity>> reads;
        std::optional<QString> expected;
    } cases[] = {
        {"open at once", {statusOf(ActionType::open, QStringLiteral("h-new"))}, QStringLiteral("h-new")},
        {"a failed read, then open", {std::nullopt, statusOf(ActionType::open, QStringLiteral("h-new"))}, QStringLiteral("h-new")},
        {"still the closed shift", {statusOf(ActionType::close, QStringLiteral("h-old"))}, std::nullopt},
        {"every read fails", {std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.repo->statuses = c.reads;
        // Calls the reading step directly, without an open before it, so the result depends only
        // on the scripted reads. The second case passes only if a failed read is followed by
        // another one.
        const auto id = test::runTask(f.bloc->openedShiftHistoryId(QStringLiteral("cb-1")));
        EXPECT_EQ(id, c.expected);
    }
}

}  // namespace
}  // namespace tovix::open_cashbox
