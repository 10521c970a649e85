/*
 * Runs the open-cashbox repository against a local fake HTTP server, so requests and answers pass
 * through the real API clients, their JSON parsing and their error mapping. The fixture starts the
 * server first, builds the network stack around its address and hands both clients to the
 * repository. Each test then registers canned answers, runs a repository coroutine to its end, and
 * checks the returned entity or the exception thrown. Where the request matters as well, the test
 * reads back what the server recorded.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/network/epos/epos_clients.h"
#include "core/network/error/error_model.h"
#include "core/network/net_fixtures.h"
#include "coro_test.h"
#include "fake_http_server.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <gtest/gtest.h>

namespace tovix::open_cashbox {
namespace {

using test::runTask;

// Lists the top-level keys in the order the parsed Json yields them. This proves something about
// the wire order only because Json keeps insertion order; a key-sorting type would hide a
// reordering.
std::vector<std::string> keysOf(const QByteArray& body) {
    std::vector<std::string> keys;
    const Json parsed = Json::parse(body.toStdString());
    for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
    return keys;
}

class OpenCashboxRepositoryTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the repository goes first, then the network
    // fixture its clients came from, and the server last. Keep this order when adding members.
    test::FakeHttpServer server;
    std::unique_ptr<test::NetFixture> fx;
    std::unique_ptr<OpenCashboxRepositoryImpl> repository;

    void SetUp() override {
        // The address is read from the started server in the lines below, so this has to come
        // first. A failed assertion here makes gtest skip the test body, which would otherwise use
        // null pointers.
        ASSERT_TRUE(server.start());
        api::setComputeHook(api::backgroundWorkerHook());
        fx = std::make_unique<test::NetFixture>(test::hostsFor(server.baseUrl()));
        auto http = fx->factory->createApi();
        // The base address ends in /api/, and the client adds the rest, which is why the tests
        // register paths such as /api/v1/cashbox-history.
        auto cashbox = std::make_shared<api::cashbox::CashboxApiClientImpl>(http, server.baseUrl() + QStringLiteral("/api/"),
                                                                            api::apiParseErrorLogger());
        auto epos = std::make_shared<net::EposCashboxApiClient>(fx->factory->createEpos(), *fx->urls);
        // The token given here comes back in the body of the Z report request, where the last test
        // checks it. The third dependency is null, so these tests can cover only calls that work
        // without it.
        repository = std::make_unique<OpenCashboxRepositoryImpl>(cashbox, epos, nullptr, QStringLiteral("TOKEN21CHARSXXXXXXXXX"));
    }
};

TEST_F(OpenCashboxRepositoryTest, TheStatusReadsAMissingOrUnknownRecordAsClosed) {
    const struct {
        const char* name;
        Json history;
        ActionType expected;
    } cases[] = {
        {"open", {{"id", "h-1"}, {"action_type", "open"}, {"comment", "hi"}, {"amount", {{{"currency_id", "c"}, {"cash_amount", 5}}}}}, ActionType::open},
        {"close", {{"id", "h-2"}, {"action_type", "close"}}, ActionType::close},
        {"something else", {{"id", "h-3"}, {"action_type", "OPEN"}}, ActionType::close},
        {"no record", nullptr, ActionType::close},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json answer = {{"balances", {{{"currency_id", "uzs"}, {"currency_name", "UZS"}, {"cash_amount", 100}}}}};
        // For the null case the history key is left out altogether, so the test covers a missing
        // key and not a key holding null.
        if (!c.history.is_null()) answer["history"] = c.history;
        // The same route is registered again in each round, so the test relies on the newest
        // answer replacing the one before.
        server.onJson(QStringLiteral("GET"), QStringLiteral("/api/v1/cashbox-current-status"), answer);
        const CashBoxStatusEntity status = runTask(repository->getCashBoxStatus(QStringLiteral("cb-1")));
        EXPECT_EQ(status.history.actionType, c.expected);
        ASSERT_EQ(status.balances.size(), 1);
        EXPECT_EQ(status.balances[0].currencyName, QStringLiteral("UZS"));
        if (c.history.is_null()) {
            // Without a record the action still has a value, close, so the empty id is what tells
            // "never opened" from "closed".
            EXPECT_FALSE(status.history.id.has_value());
            EXPECT_TRUE(status.history.amount.isEmpty());
        }
    }
    EXPECT_EQ(server.requests().last().query.queryItemValue(QStringLiteral("cashbox_id")), QStringLiteral("cb-1"));
}

TEST_F(OpenCashboxRepositoryTest, OpenAndJoinBodiesKeepTheirKeyOrderAndAnswerTheCorrelationId) {
    server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history"), {{"message", "corr-open"}});
    server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history-device"), {{"message", "corr-join"}});
    // The currency is passed as a separate argument but does not become a top-level key: it is
    // folded, with the type and the sum, into the one element of the amount array checked below.
    EXPECT_EQ(runTask(repository->cashBoxAction(QStringLiteral("open"), 250.5, QStringLiteral("debit"), QStringLiteral("cb-1"),
                                                QStringLiteral("morning"), QStringLiteral("co-1"), QStringLiteral("uzs"), QStringLiteral("u-1"))),
              QStringLiteral("corr-open"));
    EXPECT_EQ(runTask(repository->joinCashboxShift(QStringLiteral("cb-1"), QStringLiteral("TILL"), false)), QStringLiteral("corr-join"));
    const auto open = server.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history"));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(keysOf(open[0].body), (std::vector<std::string>{"action_type", "amount", "cashbox_id", "comment", "company_id", "user_id"}));
    const Json body = Json::parse(open[0].body.toStdString());
    EXPECT_EQ(body["amount"], Json::parse(R"([{"type":"debit","amount":250.5,"currency_id":"uzs"}])"));
    const auto join = server.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history-device"));
    ASSERT_EQ(join.size(), 1);
    // These keys are not in alphabetical order, so this check would catch a switch to a sorting
    // JSON type; the keys of the open body happen to be sorted and would not.
    EXPECT_EQ(keysOf(join[0].body), (std::vector<std::string>{"device_name", "cashbox_id", "is_closable"}));
    EXPECT_EQ(Json::parse(join[0].body.toStdString())["is_closable"], false);
}

TEST_F(OpenCashboxRepositoryTest, AFailedCallBecomesServerException) {
    server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history"), {{"error", "shift already open"}}, 400);
    try {
        runTask(repository->cashBoxAction(QStringLiteral("open"), 0, QStringLiteral("debit"), QStringLiteral("cb"), {}, {}, {}, {}));
        // Reached only when nothing was thrown. Without it a call that wrongly succeeds would let
        // the test pass.
        ADD_FAILURE() << "no failure";
    } catch (const net::ServerException& e) {
        EXPECT_EQ(e.message, QStringLiteral("shift already open"));
        EXPECT_EQ(e.statusCode, 400);
    }
}

// No answer at all (the server's port refuses) is told apart from an answer with an error, so
// the sale screen can treat an outage as being offline.
TEST_F(OpenCashboxRepositoryTest, AServerOutOfReachIsToldApartFromAnErrorAnswer) {
    QString goneUrl;
    {
        // The inner scope destroys the server once its address is copied out, which leaves a
        // well-formed address with nobody listening on the port.
        test::FakeHttpServer gone;
        ASSERT_TRUE(gone.start());
        goneUrl = gone.baseUrl();
    }
    auto unreachable = std::make_shared<api::cashbox::CashboxApiClientImpl>(fx->factory->createApi(), goneUrl + QStringLiteral("/api/"),
                                                                            api::apiParseErrorLogger());
    // Only the status call is made on this repository, so it needs no Epos client.
    OpenCashboxRepositoryImpl away(unreachable, nullptr, nullptr, QStringLiteral("TOKEN21CHARSXXXXXXXXX"));
    try {
        runTask(away.getCashBoxStatus(QStringLiteral("cb")));
        ADD_FAILURE() << "no failure";
    } catch (const net::ServerUnreachableException&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not told apart: " << e.what();
    }

    // Same call, but now a server replies. Even a 500 is an answer and has to arrive as
    // ServerException with its status code.
    server.onJson(QStringLiteral("GET"), QStringLiteral("/api/v1/cashbox-current-status"), {{"message", "down"}}, 500);
    try {
        runTask(repository->getCashBoxStatus(QStringLiteral("cb")));
        ADD_FAILURE() << "no failure";
    } catch (const net::ServerUnreachableException&) {
        ADD_FAILURE() << "an answer taken for no answer";
    } catch (const net::ServerException& e) {
        EXPECT_EQ(e.statusCode, 500);
    }
}

TEST_F(OpenCashboxRepositoryTest, TheZReportAnswerDecidesTheOutcome) {
    // The ways a Z report call can end: a returned entity, a plain std::runtime_error, or a
    // ServerException.
    enum class Outcome { entity,
                         plain,
                         server };
    const struct {
        const char* name;
        Json answer;
        Outcome outcome;
    } cases[] = {
        {"error false", {{"error", false}, {"message", "opened"}, {"leftZreportCount", 12.0}}, Outcome::entity},
        {"error true", {{"error", true}, {"message", "module locked"}}, Outcome::server},
        {"no error key", {{"message", "what?"}}, Outcome::plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No HTTP status is given for any case, so the outcome hangs on the error flag in the
        // body: false gives the entity, true a ServerException, and a missing flag a plain runtime
        // error carrying the message.
        server.onJson(QStringLiteral("POST"), QStringLiteral("/epos/uzpos"), c.answer);
        try {
            const EposCashboxEntity entity = runTask(repository->openEposCashbox());
            // Also fails a case that should have thrown but returned, since its expected outcome
            // is then not entity.
            EXPECT_EQ(c.outcome, Outcome::entity);
            EXPECT_EQ(entity.message, QStringLiteral("opened"));
            // The count arrives as the floating-point number 12.0 and must still be read as 12.
            EXPECT_EQ(entity.leftZreportCount, 12);
        } catch (const net::ServerException& e) {
            // This handler stands before the std::runtime_error one, so that a ServerException is
            // never counted as the plain outcome, whatever its base class.
            EXPECT_EQ(c.outcome, Outcome::server);
            EXPECT_EQ(e.message, QStringLiteral("module locked"));
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(c.outcome, Outcome::plain);
            EXPECT_STREQ(e.what(), "what?");
        }
    }
    const auto sent = server.requestsTo(QStringLiteral("POST"), QStringLiteral("/epos/uzpos"));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(Json::parse(sent[0].body.toStdString()), Json::parse(R"({"token":"TOKEN21CHARSXXXXXXXXX","method":"openZreport"})"));
}

}  // namespace
}  // namespace tovix::open_cashbox
