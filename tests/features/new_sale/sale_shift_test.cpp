/*
 * Drives the shift controller with events and checks what it publishes in its state, what it
 * writes to the settings and which requests reach a fake server. A join runs in stages: a POST
 * yields a correlation id, the answer for that id arrives over a fake socket, the shift status is
 * read, and then the settings and the cash box binding are updated. Leaving uses the same POST but
 * ends with its HTTP answer. Work is asynchronous, so a test adds an event and polls for a final
 * status before checking; when a test waits for the same status twice, it first resets it to
 * initial.
 */
#include "features/shared/gcc_workarounds.h"

#include "sale_shift_fixture.h"

#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "features/new_sale/presentation/pages/sale_gate.h"

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using tovix::test::FakeResponse;
using tovix::test::waitUntil;

// Each row gives the server's answer, the id stored before and the two ids expected after. With h1
// stored, an open h2 moves h1 to previousHistoryId and takes its place; an open h1 moves nothing,
// so an id never becomes its own predecessor; a closed h3 leaves h1 alone.
TEST_F(SaleShiftTest, StatusReadRemembersOnlyAnOpenShiftAndMovesADifferentOldOne) {
    const struct {
        const char* name;
        const char* action;
        std::optional<std::string> id;
        std::optional<QString> storedBefore;
        std::optional<QString> historyAfter;
        std::optional<QString> previousAfter;
    } cases[] = {
        {"open, new id", "open", "h2", QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h1")},
        {"open, same id", "open", "h1", QStringLiteral("h1"), QStringLiteral("h1"), std::nullopt},
        {"closed", "close", "h3", QStringLiteral("h1"), QStringLiteral("h1"), std::nullopt},
        {"no record", "close", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    makeBloc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One storage serves all rows, so both keys are cleared first. Otherwise the h1 that the
        // first row leaves in previousHistoryId would fail the second row, which expects none.
        tovix::test::runTask(storage->store().remove(QStringLiteral("historyId")));
        tovix::test::runTask(storage->store().remove(QStringLiteral("previousHistoryId")));
        if (c.storedBefore) setSetting(QStringLiteral("historyId"), *c.storedBefore);
        answerStatus(c.action, c.id);
        // The row before ended in success. Without this reset the wait below would pass at once
        // and the checks would read the old result.
        bloc->add(ChangeStatusEvent{.getCashboxStatus = SubmissionStatus::initial});
        bloc->add(GetCashboxStatus{QStringLiteral("cb1")});
        ASSERT_TRUE(waitUntil([&] { return state().getCashboxStatus == SubmissionStatus::success; }));
        EXPECT_EQ(setting("historyId"), c.historyAfter);
        EXPECT_EQ(setting("previousHistoryId"), c.previousAfter);
        // Asserted rather than expected, because the lines below dereference the optional. Even
        // the row without a record publishes a status: action close, no id.
        ASSERT_TRUE(state().cashBoxStatus.has_value());
        EXPECT_EQ(state().cashBoxStatus->history.actionType, QLatin1String(c.action) == QLatin1String("open") ? ActionType::open : ActionType::close);
        EXPECT_EQ(state().cashBoxStatus->history.id.has_value(), c.id.has_value());
    }
    EXPECT_EQ(server.requests().last().query.queryItemValue(QStringLiteral("cashbox_id")), QStringLiteral("cb1"));
}

// An error status, a body that does not decode or no answer at all says nothing of the shift:
// online or offline the last known shift stays and the gate lets the cashier sell.
TEST_F(SaleShiftTest, AFailedStatusReadKeepsTheLastKnownShiftAndTheSaleGoesOn) {
    // A good read first gives the controller a known shift, h1, for the failures below to leave in
    // place.
    makeBloc();
    answerStatus("open", "h1");
    bloc->add(GetCashboxStatus{QStringLiteral("cb1")});
    ASSERT_TRUE(waitUntil([&] { return state().getCashboxStatus == SubmissionStatus::success; }));
    // The gate's reason depends on two flags, and the missing network wins: the offline row has
    // serverUnanswered set as well, yet its reason is "offline".
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool online;
        const char* reason;
    } cases[] = {
        {"503 online", 503, "{\"message\":\"down\"}", true, "serverUnanswered"},
        {"500 offline", 500, "{\"message\":\"down\"}", false, "offline"},
        {"undecodable body", 200, "<html>proxy</html>", true, "serverUnanswered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler holds c by reference. That refers to the array element, which lives until
        // the test ends, so the handler stays valid after its loop turn.
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/cashbox-current-status"), [&](const tovix::test::RecordedRequest&) {
            // The 200 row fails on its body alone: HTML where JSON is expected counts as no
            // answer, just like a 503.
            return FakeResponse::text(c.body, c.status, c.status == 200 ? "text/html" : "application/json");
        });
        tovix::test::runTask(storage->setInternetConnection(c.online));
        bloc->add(ChangeStatusEvent{.getCashboxStatus = SubmissionStatus::initial});
        bloc->add(GetCashboxStatus{QStringLiteral("cb1")});
        ASSERT_TRUE(waitUntil([&] { return state().getCashboxStatus == SubmissionStatus::failure; }));
        EXPECT_EQ(state().isOnline, c.online);
        EXPECT_TRUE(state().serverUnanswered);
        // The failed read must not clear the status: it still holds the open shift from the first
        // read, and the gate decides on that.
        ASSERT_TRUE(state().cashBoxStatus.has_value());
        EXPECT_EQ(state().cashBoxStatus->history.actionType, ActionType::open);
        const auto gate = new_sale::cashboxGateDecision(state());
        EXPECT_EQ(gate.reason, QString::fromLatin1(c.reason));
        EXPECT_FALSE(gate.openCashboxPage);
    }
    EXPECT_EQ(setting("historyId"), QStringLiteral("h1"));

    // Only an answer closes the shift.
    tovix::test::runTask(storage->setInternetConnection(true));
    // The same shift h1 now comes back closed. The read succeeds, so it clears serverUnanswered
    // and replaces the open status, and the gate's reason becomes "shiftNotOpen".
    answerStatus("close", "h1");
    bloc->add(ChangeStatusEvent{.getCashboxStatus = SubmissionStatus::initial});
    bloc->add(GetCashboxStatus{QStringLiteral("cb1")});
    ASSERT_TRUE(waitUntil([&] { return state().getCashboxStatus == SubmissionStatus::success; }));
    EXPECT_FALSE(state().serverUnanswered);
    EXPECT_EQ(new_sale::cashboxGateDecision(state()).reason, QStringLiteral("shiftNotOpen"));
}

// The server out of reach behind a working network (an outage): the status read gets no
// answer at all. The till counts as offline and keeps selling in the shift it knows, also right
// after a restart, instead of being sent to the shift page, which cannot open a shift then.
class UnreachableShiftServer : public SaleShiftRepository {
public:
    // Wraps a working repository and shares its ownership. Only the status read is replaced; the
    // other calls hand back the inner repository's task unchanged.
    explicit UnreachableShiftServer(std::shared_ptr<SaleShiftRepository> inner) : inner_(std::move(inner)) {}
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString) override {
        throw net::ServerUnreachableException(QStringLiteral("Connection error"), std::nullopt, 500);
        // Never reached, but the co_return makes this function a coroutine. The exception is
        // therefore kept in the task and rethrown where the caller awaits it; without this line it
        // would be thrown straight from the call.
        co_return CashBoxStatusEntity{};
    }
    QCoro::Task<std::optional<HistoryDeviceEntity>> getCashboxHistory(qint64 deviceId, QString historyId) override {
        return inner_->getCashboxHistory(deviceId, historyId);
    }
    QCoro::Task<QString> joinOrExitCashboxShift(QString cashboxId, bool isClosable) override {
        return inner_->joinOrExitCashboxShift(cashboxId, isClosable);
    }
    QCoro::Task<QString> changeCashBox(QString cashboxId) override { return inner_->changeCashBox(cashboxId); }
    QCoro::Task<void> saveCurrentCashboxId(QString cashboxId) override { return inner_->saveCurrentCashboxId(cashboxId); }

private:
    std::shared_ptr<SaleShiftRepository> inner_;
};

// Unlike the failed reads above, no earlier read succeeded here, so there is no shift in the state
// at all. The gate must still not open the shift page.
TEST_F(SaleShiftTest, AServerOutOfReachRightAfterAStartKeepsTheSaleGoing) {
    shiftOverride = std::make_shared<UnreachableShiftServer>(repository);
    // With the connection flag set, the reason has to come from the failed read and cannot be
    // "offline".
    tovix::test::runTask(storage->setInternetConnection(true));
    makeBloc();
    bloc->add(GetCashboxStatus{QStringLiteral("cb1")});
    ASSERT_TRUE(waitUntil([&] { return state().getCashboxStatus == SubmissionStatus::failure; }));
    EXPECT_FALSE(state().cashBoxStatus.has_value());
    EXPECT_EQ(new_sale::cashboxGateDecision(state()).reason, QStringLiteral("serverUnanswered"));
    EXPECT_FALSE(new_sale::cashboxGateDecision(state()).openCashboxPage);
}

TEST_F(SaleShiftTest, DeviceLookupFindsThisDeviceOrKeepsThePreviousRecord) {
    makeBloc();
    // Two devices are listed and the wanted one comes second, so taking the first entry of the
    // answer would fail the check for d-8.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/cashbox-history/h1/device"), [](const tovix::test::RecordedRequest&) {
        return FakeResponse::json(Json::array({{{"id", "d-7"}, {"is_closable", false}, {"device_id", 7}, {"device_name", "TILL 7"}},
                                               {{"id", "d-8"}, {"is_closable", true}, {"device_id", 8}, {"device_name", "TILL 8"}}}));
    });
    bloc->add(GetHistoryDevice{QStringLiteral("h1"), 8});
    ASSERT_TRUE(waitUntil([&] { return state().getHistoryDevice == SubmissionStatus::success; }));
    ASSERT_TRUE(state().historyDevice.has_value());
    EXPECT_EQ(state().historyDevice->id, QStringLiteral("d-8"));
    EXPECT_TRUE(state().historyDevice->isClosable);
    EXPECT_EQ(server.requests().last().query.queryItemValue(QStringLiteral("device_id")), QStringLiteral("8"));

    bloc->add(ChangeStatusEvent{.getHistoryDevice = SubmissionStatus::initial});
    // Device 9 is not in the list. The lookup still counts as a success, and the record found
    // before, d-8, stays in the state.
    bloc->add(GetHistoryDevice{QStringLiteral("h1"), 9});
    ASSERT_TRUE(waitUntil([&] { return state().getHistoryDevice == SubmissionStatus::success; }));
    EXPECT_EQ(state().historyDevice->id, QStringLiteral("d-8"));

    // The same path now refuses with a 400. The status becomes failure and the server's text is
    // shown, but d-8 survives this too.
    server.onJson(QStringLiteral("GET"), QStringLiteral("/api/v1/cashbox-history/h1/device"), {{"error", "no such shift"}}, 400);
    bloc->add(ChangeStatusEvent{.getHistoryDevice = SubmissionStatus::initial});
    bloc->add(GetHistoryDevice{QStringLiteral("h1"), 9});
    ASSERT_TRUE(waitUntil([&] { return state().getHistoryDevice == SubmissionStatus::failure; }));
    EXPECT_EQ(state().errorMessage, QStringLiteral("no such shift"));
    EXPECT_EQ(state().historyDevice->id, QStringLiteral("d-8"));
    EXPECT_TRUE(state().serverUnanswered) << "a failed lookup is not a device found missing";
}

// The whole join from POST to settings. It starts with leftovers that a confirmed join has to
// clear: a close request for h0 and the reconnect flag.
TEST_F(SaleShiftTest, AConfirmedJoinBindsTheCashBoxAndSettlesTheShiftSettings) {
    setSetting(QStringLiteral("closingRequestedHistoryId"), QStringLiteral("h0"));
    tovix::test::runTask(storage->setCashboxReconnectRequired(true));
    // No device lookup is made in this test, so the 42 expected in historyDevice comes from this
    // stored id.
    tovix::test::runTask(storage->setDeviceIdBack(42));
    makeBloc();
    answerJoin("corr-1");
    answerStatus("open", "h5");
    // The rebind has a correlation id of its own, but no socket answer is ever delivered for it.
    // The join must succeed without waiting for one.
    server.onJson(QStringLiteral("PUT"), QStringLiteral("/api/v1/change-cashbox/cb2"), {{"message", "corr-rebind"}});

    bloc->add(JoinCashboxShift{QStringLiteral("cb2")});
    // Delivering only once the join waits covers the answer that comes after the wait began; the
    // tests that preload cover the other order.
    ASSERT_TRUE(joinWaiting(QStringLiteral("corr-1")));
    socket.deliver(tovix::test::FakeConfirmationSource::answer(QStringLiteral("corr-1"), 200));
    ASSERT_TRUE(waitUntil([&] { return state().joinCashboxShift == SubmissionStatus::success; }));

    const auto join = server.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history-device"));
    // Asserted so that join[0] exists, and so that one event is known to send exactly one POST.
    ASSERT_EQ(join.size(), 1);
    const Json body = join[0].json();
    EXPECT_TRUE(body.at("device_name").is_null());
    EXPECT_EQ(body.at("cashbox_id"), "cb2");
    // This flag tells the two uses of the endpoint apart: a join sends false, leaving the shift
    // sends true.
    EXPECT_EQ(body.at("is_closable"), false);
    EXPECT_EQ(server.countOf(QStringLiteral("PUT"), QStringLiteral("/api/v1/change-cashbox/cb2")), 1);

    EXPECT_EQ(setting("historyId"), QStringLiteral("h5"));
    EXPECT_FALSE(setting("closingRequestedHistoryId").has_value());
    EXPECT_FALSE(storage->cashboxReconnectRequired());
    EXPECT_EQ(storedCashbox(), QStringLiteral("cb2"));
    EXPECT_EQ(state().user.currentCashboxId, QStringLiteral("cb2"));
    ASSERT_TRUE(state().historyDevice.has_value());
    EXPECT_FALSE(state().historyDevice->isClosable);
    EXPECT_EQ(state().historyDevice->deviceId, 42);
    EXPECT_FALSE(state().hasClosingRequest);
    EXPECT_FALSE(state().cashboxReconnectRequired);
    EXPECT_TRUE(bloc->pendingSocketRequests().isEmpty());
    EXPECT_EQ(socket.cache.count(QStringLiteral("corr-1")), 0u) << "the used answer is taken out of the cache";
}

// The server has already accepted the join when the screen goes away, so the settings must still
// follow the confirmation although nobody watches the state any more.
TEST_F(SaleShiftTest, AJoinConfirmedAfterTheScreenClosedStillSettlesTheSettings) {
    tovix::test::runTask(storage->setCashboxReconnectRequired(true));
    makeBloc();
    answerJoin("corr-late");
    answerStatus("open", "h6");
    bloc->add(JoinCashboxShift{QStringLiteral("cb1")});
    ASSERT_TRUE(joinWaiting(QStringLiteral("corr-late")));
    // Taken while the join is waiting and before close, so any later publication would make the
    // final comparison fail.
    const auto before = state();
    bloc->close();
    socket.deliver(tovix::test::FakeConfirmationSource::answer(QStringLiteral("corr-late"), 200));
    // The closed controller's state no longer changes, so the test polls the storage instead. The
    // two values are waited for separately, as one may be written before the other.
    ASSERT_TRUE(waitUntil([&] { return setting("historyId") == QStringLiteral("h6"); }));
    ASSERT_TRUE(waitUntil([&] { return storedCashbox() == QStringLiteral("cb1"); }));
    EXPECT_FALSE(storage->cashboxReconnectRequired());
    EXPECT_EQ(state(), before) << "a closed controller publishes nothing";
}

// cb1 is already the user's cash box, so no change-cashbox request is sent, yet the stored record
// is still written.
TEST_F(SaleShiftTest, JoiningTheBoundCashBoxSkipsTheRebindButStillWritesTheUserRecord) {
    makeBloc();
    answerJoin("corr-2");
    answerStatus("open", "h5");
    // The answer lies in the cache before the join asks for it. The join must look there first, or
    // it would wait for a message that does not come again; the empty cache at the end shows the
    // answer was used up.
    socket.preload(QStringLiteral("corr-2"), 200);  // answered before the wait began
    bloc->add(JoinCashboxShift{QStringLiteral("cb1")});
    ASSERT_TRUE(waitUntil([&] { return state().joinCashboxShift == SubmissionStatus::success; }));
    EXPECT_EQ(server.countOf(QStringLiteral("PUT"), QStringLiteral("/api/v1/change-cashbox/cb1")), 0);
    EXPECT_EQ(storedCashbox(), QStringLiteral("cb1"));
    EXPECT_TRUE(socket.cache.empty());
}

// The confirmed join counts for more than the rebind: the PUT fails with 500, yet cb2 is stored
// and the join succeeds.
TEST_F(SaleShiftTest, ARefusedRebindDoesNotFailTheJoin) {
    makeBloc();
    answerJoin("corr-3");
    answerStatus("open", "h5");
    server.onJson(QStringLiteral("PUT"), QStringLiteral("/api/v1/change-cashbox/cb2"), {{"message", "nope"}}, 500);
    socket.preload(QStringLiteral("corr-3"), 200);
    bloc->add(JoinCashboxShift{QStringLiteral("cb2")});
    ASSERT_TRUE(waitUntil([&] { return state().joinCashboxShift == SubmissionStatus::success; }));
    EXPECT_EQ(storedCashbox(), QStringLiteral("cb2"));
}

// The text shown comes from the error's message field, else from plain text, else from the object
// written as compact JSON, so {"code":17} appears as it is. Without an error the translated join
// failure is used.
TEST_F(SaleShiftTest, ARefusedConfirmationCarriesTheServersWords) {
    const QString joinFailed = tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED"));
    const struct {
        const char* name;
        Json statusCode;
        Json error;
        QString expected;
    } cases[] = {
        {"message object", 400, {{"message", "cashbox is closed"}}, QStringLiteral("cashbox is closed")},
        {"plain text", 400, "shift is full", QStringLiteral("shift is full")},
        {"object without message", 400, {{"code", 17}}, QStringLiteral("{\"code\":17}")},
        {"no error", 400, nullptr, joinFailed},
        {"200 as text", "200", nullptr, joinFailed},
    };
    setSetting(QStringLiteral("historyId"), QStringLiteral("h1"));
    makeBloc();
    // An open shift h9 is ready to be read, so a join that wrongly went on after a refusal would
    // show up as a changed historyId and a counted status request.
    answerStatus("open", "h9");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id for each row, corr-r1 to corr-r5, keeps one row's answer from being taken for
        // another's.
        const std::string id = "corr-r" + std::to_string(++n);
        answerJoin(id.c_str());
        bloc->add(ChangeStatusEvent{.joinCashboxShift = SubmissionStatus::initial});
        bloc->add(JoinCashboxShift{QStringLiteral("cb2")});
        ASSERT_TRUE(joinWaiting(QString::fromStdString(id)));
        Json message = tovix::test::FakeConfirmationSource::answer(QString::fromStdString(id), 0, nullptr, c.error);
        // Set afterwards because the rows hold JSON values, not plain numbers. The last row sends
        // the text "200", which must not pass for the number 200.
        message["status_code"] = c.statusCode;
        socket.deliver(message);
        ASSERT_TRUE(waitUntil([&] { return state().joinCashboxShift == SubmissionStatus::failure; }));
        EXPECT_EQ(state().errorMessage, c.expected);
    }
    EXPECT_EQ(setting("historyId"), QStringLiteral("h1")) << "a refused join writes nothing";
    EXPECT_EQ(server.countOf(QStringLiteral("GET"), QStringLiteral("/api/v1/cashbox-current-status")), 0);
}

// A confirmation of 200 is not enough: the status read after it must show a shift that is open and
// has an id. One round breaks the first condition, the other the second.
TEST_F(SaleShiftTest, AJoinConfirmedIntoAClosedShiftWritesNothing) {
    setSetting(QStringLiteral("historyId"), QStringLiteral("h1"));
    setSetting(QStringLiteral("closingRequestedHistoryId"), QStringLiteral("h1"));
    tovix::test::runTask(storage->setCashboxReconnectRequired(true));
    makeBloc();
    for (const bool withId : {true, false}) {
        SCOPED_TRACE(withId ? "closed" : "open without id");
        answerJoin("corr-c");
        if (withId) {
            answerStatus("close", "h7");
        } else {
            answerStatus("open", std::nullopt);
        }
        // Both rounds use the same correlation id, so the answer is put in again each time; a used
        // answer leaves the cache.
        socket.preload(QStringLiteral("corr-c"), 200);
        bloc->add(ChangeStatusEvent{.joinCashboxShift = SubmissionStatus::initial});
        bloc->add(JoinCashboxShift{QStringLiteral("cb2")});
        ASSERT_TRUE(waitUntil([&] { return state().joinCashboxShift == SubmissionStatus::failure; }));
        EXPECT_EQ(state().errorMessage, tovix::tr(QStringLiteral("CASHBOX_OPEN_SHIFT_LOAD_FAILED")));
    }
    EXPECT_EQ(setting("historyId"), QStringLiteral("h1"));
    EXPECT_EQ(setting("closingRequestedHistoryId"), QStringLiteral("h1"));
    EXPECT_TRUE(storage->cashboxReconnectRequired());
    // No PUT was sent, so the shift is checked before the cash box is rebound. A join that fails
    // here leaves the old binding and settings whole.
    EXPECT_EQ(server.countOf(QStringLiteral("PUT"), QStringLiteral("/api/v1/change-cashbox/cb2")), 0);
}

TEST_F(SaleShiftTest, AJoinWithoutCorrelationIdEndsWhenTheWaitRunsOut) {
    // The short wait of 200 ms lets the timeout come quickly.
    makeBloc(std::chrono::milliseconds(200));
    // The POST succeeds but its body is an empty object, so there is no id to match an answer
    // with. The join ends as a failure and leaves no pending request behind.
    server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history-device"), Json::object());
    bloc->add(JoinCashboxShift{QStringLiteral("cb2")});
    ASSERT_TRUE(waitUntil([&] { return state().joinCashboxShift == SubmissionStatus::failure; }));
    EXPECT_EQ(state().errorMessage, tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED")));
    EXPECT_TRUE(bloc->pendingSocketRequests().isEmpty());
}

// The refusal comes with the POST itself, so there is no socket wait. The error text of a 400 is
// shown as the server wrote it, unlike the 500 in the next test.
TEST_F(SaleShiftTest, AJoinRefusedByTheServerFailsWithItsMessage) {
    makeBloc();
    server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history-device"), {{"error", "cash box is closed"}}, 400);
    bloc->add(JoinCashboxShift{QStringLiteral("cb2")});
    ASSERT_TRUE(waitUntil([&] { return state().joinCashboxShift == SubmissionStatus::failure; }));
    EXPECT_EQ(state().errorMessage, QStringLiteral("cash box is closed"));
    EXPECT_TRUE(bloc->pendingSocketRequests().isEmpty());
}

TEST_F(SaleShiftTest, LeavingRecordsTheCloseRequestOnlyAfterTheServerAccepted) {
    makeBloc();
    QList<ExitOutcome> outcomes;
    // Outcomes reach this listener apart from the state. Two exits follow, so the list must hold
    // the failure first and the success second.
    auto listening = bloc->onExitOutcome([&](const ExitOutcome& o) { outcomes << o; });

    server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history-device"), {{"error", "no"}}, 500);
    bloc->add(ExitCashboxShift{QStringLiteral("cb1"), QStringLiteral("h1")});
    ASSERT_TRUE(waitUntil([&] { return state().exitCashboxShift == SubmissionStatus::failure; }));
    // A 5xx is the server out of order, said in the program's words with "no" as the detail.
    const QString unavailable = tovix::tr(QStringLiteral("SERVER_UNAVAILABLE_DETAIL"));
    EXPECT_EQ(state().errorMessage, unavailable);
    EXPECT_FALSE(setting("closingRequestedHistoryId").has_value());

    // The POST is now accepted, but no socket answer is delivered. Leaving succeeds on the HTTP
    // answer alone and then stores h1 as the shift whose closing was requested.
    answerJoin("corr-exit");
    bloc->add(ExitCashboxShift{QStringLiteral("cb1"), QStringLiteral("h1")});
    ASSERT_TRUE(waitUntil([&] { return state().exitCashboxShift == SubmissionStatus::success; }));
    EXPECT_EQ(setting("closingRequestedHistoryId"), QStringLiteral("h1"));
    EXPECT_TRUE(state().hasClosingRequest);
    EXPECT_EQ(server.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history-device")).last().json().at("is_closable"), true);

    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].errorMessage, unavailable);
    EXPECT_TRUE(outcomes[1].ok);
}

// With no shift id there is nothing new to record, so hasClosingRequest depends on what is already
// stored: false with no entry, true with h0.
TEST_F(SaleShiftTest, LeavingWithoutAShiftIdStillSeesAnOlderCloseRequest) {
    makeBloc();
    answerJoin("corr-exit");
    // The order matters: the round without a stored request runs first, because h0 is not removed
    // once it is set.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older request stored" : "none stored");
        if (older) setSetting(QStringLiteral("closingRequestedHistoryId"), QStringLiteral("h0"));
        bloc->add(ChangeStatusEvent{.exitCashboxShift = SubmissionStatus::initial});
        bloc->add(ExitCashboxShift{QStringLiteral("cb1"), std::nullopt});
        ASSERT_TRUE(waitUntil([&] { return state().exitCashboxShift == SubmissionStatus::success; }));
        EXPECT_EQ(state().hasClosingRequest, older);
    }
}

}  // namespace
}  // namespace tovix::sale::test
