/*
 * Drives a session client against a local HTTP server to check what happens when a request comes
 * back with 401. The usual path is a first attempt with the stored token "old", a 401, one refresh
 * that stores "new" and "r2", and a retry that passes. The cases then vary one step: the token
 * changes meanwhile, the refresh is refused or fails, the retry is refused too, or the interceptor
 * is closed. The end of a session shows up as a generation number in the list that the expiry
 * callback fills.
 */
#include "core/network/interceptors/auth_interceptor.h"

#include "coro_test.h"
#include "fake_http_server.h"
#include "net_fixtures.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using net::HttpError;
using net::HttpResponse;

const QString kData = QStringLiteral("/api/v1/data");
const QString kRefresh = QStringLiteral("/api/v2/auth/refresh");

// Starts each test with an outdated access token, a usable refresh token and a server that accepts
// only the value in valid.
class AuthInterceptorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        fx = std::make_unique<NetFixture>(hostsFor(server.baseUrl()));
        fx->credentials->access = QStringLiteral("old");
        fx->credentials->refresh = QStringLiteral("r1");
        // Only the current token passes.
        server.on("GET", kData, [this](const RecordedRequest& r) {
            // valid is read when the request arrives, so a test can change it after SetUp().
            if (r.header("Authorization") == "Bearer " + valid) return FakeResponse::json({{"ok", true}});
            return FakeResponse::json({{"error", "expired"}}, 401);
        });
        refreshWith(FakeResponse::json({{"data", {{"access_token", "new"}, {"refresh_token", "r2"}}}}));
        // The 7 is this session's generation. The callback hands it back, so expired shows both
        // which session ended and how often.
        session = net::createSessionClient(fx->factory, fx->credentials, 7, [this](int generation) -> QCoro::Task<void> {
            expired.push_back(generation);
            co_return;
        });
    }
    // Sets the answer for later refresh calls; calling it again replaces the earlier one.
    void refreshWith(FakeResponse response) {
        response.delay = 150ms;  // long enough for concurrent callers to pile up
        server.on("POST", kRefresh, [response](const RecordedRequest&) { return response; });
    }
    QCoro::Task<HttpResponse> fetch() { return session.client->get(server.url(kData)); }
    // Runs the task and turns its failure into a number: the HTTP status, -1 for an HttpError
    // without a response, or 0 when the request succeeded. In that last case the test is already
    // marked as failed, and the 0 only lets it go on.
    int expectFailure(QCoro::Task<HttpResponse> task) {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "no failure";
        } catch (const HttpError& e) {
            return e.response ? e.response->statusCode : -1;
        }
        return 0;
    }

    // Members are destroyed in reverse order, so this session goes before the fixture and the
    // server it talks to.
    FakeHttpServer server;
    std::unique_ptr<NetFixture> fx;
    net::SessionClient session;
    // Equal to the access token in the default refresh answer, which is why the retry passes.
    QByteArray valid = "new";
    QList<int> expired;
};

TEST_F(AuthInterceptorTest, ConcurrentFailuresShareOneRefreshAndRetryOnceEach) {
    // A QCoro task starts running when it is called, so all three are under way before the first
    // runTask() waits.
    auto a = fetch();
    auto b = fetch();
    auto ws = session.auth->refreshToken();  // the websocket's handshake 401 at the same time
    EXPECT_EQ(runTask(std::move(a)).statusCode, 200);
    EXPECT_EQ(runTask(std::move(b)).statusCode, 200);
    EXPECT_TRUE(runTask(std::move(ws)));

    // The second request and the direct refreshToken() call join the refresh already running; each
    // starting its own would raise this count.
    EXPECT_EQ(server.countOf("POST", kRefresh), 1);
    const auto refresh = server.requestsTo("POST", kRefresh).front();
    EXPECT_EQ(refresh.json(), Json({{"refresh_token", "r1"}}));
    // The refresh identifies itself by the refresh token in its body; the outdated access token
    // must not go along.
    EXPECT_FALSE(refresh.hasHeader("Authorization"));
    EXPECT_EQ(refresh.header("platform-id"), net::platformId());
    const auto data = server.requestsTo("GET", kData);
    ASSERT_EQ(data.size(), 4);  // two first attempts, two retries
    EXPECT_EQ(data[2].header("Authorization"), "Bearer new");
    EXPECT_EQ(data[3].header("Authorization"), "Bearer new");
    EXPECT_EQ(fx->credentials->access, "new");
    EXPECT_EQ(fx->credentials->refresh, "r2");
    EXPECT_TRUE(expired.isEmpty());
}

TEST_F(AuthInterceptorTest, ATokenReplacedMeanwhileIsRetriedWithoutRefresh) {
    // The request carried a token that is no longer the stored one.
    server.on("GET", kData, [this](const RecordedRequest& r) {
        if (r.header("Authorization") == "Bearer fresh") return FakeResponse::json({{"ok", true}});
        // The store changes while the request is in flight. The 401 then belongs to "old" while
        // "fresh" is stored, so the interceptor can retry at once with the stored token.
        fx->credentials->access = QStringLiteral("fresh");
        return FakeResponse::json({}, 401);
    });
    EXPECT_EQ(runTask(fetch()).statusCode, 200);
    EXPECT_EQ(server.countOf("POST", kRefresh), 0);
}

TEST_F(AuthInterceptorTest, RefreshOutcomesDecideWhetherTheSessionEnds) {
    struct Case {
        const char* name;
        std::optional<FakeResponse> refresh;  // none: no refresh token stored
        bool ends;
        int refreshes;
    };
    // Only a refusal by the server (401, 403, 422) or having no refresh token ends the session. A
    // 500, an answer without an access token and an unreadable body say nothing about the refresh
    // token, so the session stays.
    const std::vector<Case> cases = {
        {"401 refused", FakeResponse::json({{"error", "bad"}}, 401), true, 1},
        {"403 refused", FakeResponse::json({}, 403), true, 1},
        {"422 refused", FakeResponse::json({}, 422), true, 1},
        {"500 keeps", FakeResponse::json({}, 500), false, 1},
        {"no access token keeps", FakeResponse::json({{"data", {{"refresh_token", "x"}}}}), false, 1},
        {"unreadable keeps", FakeResponse::text("<html>", 200), false, 1},
        {"no refresh token", std::nullopt, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        expired.clear();
        fx->credentials->access = QStringLiteral("old");
        fx->credentials->refresh = c.refresh ? QStringLiteral("r1") : QString();
        if (c.refresh) refreshWith(*c.refresh);
        // A new session for each case, because one that has ended does not report it again.
        session = net::createSessionClient(fx->factory, fx->credentials, 7, [this](int g) -> QCoro::Task<void> {
            expired.push_back(g);
            co_return;
        });
        // Two failures: an ended session is ended once.
        auto a = fetch();
        auto b = fetch();
        // Whatever the refresh did, the caller sees the 401 of its own request and not the status
        // of the refresh.
        EXPECT_EQ(expectFailure(std::move(a)), 401);
        EXPECT_EQ(expectFailure(std::move(b)), 401);
        EXPECT_EQ(server.countOf("POST", kRefresh), c.refreshes);
        EXPECT_EQ(expired, c.ends ? QList<int>{7} : QList<int>{});
        // No failed refresh may touch the stored access token.
        EXPECT_EQ(fx->credentials->access, "old");
    }
}

TEST_F(AuthInterceptorTest, ASecond401AfterTheRetryEndsTheSessionOnce) {
    // The refresh still succeeds and yields "new", but the server no longer accepts that either.
    valid = "never";
    EXPECT_EQ(expectFailure(fetch()), 401);
    EXPECT_EQ(server.countOf("POST", kRefresh), 1);
    // The first attempt and a single retry; a refused retry must not start another round.
    EXPECT_EQ(server.countOf("GET", kData), 2);
    EXPECT_EQ(expired, QList<int>{7});
    // A later failure in the same session still reaches the caller, but expiry is not reported a
    // second time.
    EXPECT_EQ(expectFailure(fetch()), 401);
    EXPECT_EQ(expired, QList<int>{7});
}

TEST_F(AuthInterceptorTest, ARequestWithoutAuthorizationIsRefreshedAndRetried) {
    auto plain = fx->factory->createApi();  // no bearer stamped
    // With no bearer on the request there is no sent token to compare with the stored one, so the
    // 401 leads to a refresh. The expiry handler can be empty because that refresh succeeds.
    auto auth = std::make_shared<net::AuthInterceptor>(1, session.client, fx->factory, fx->credentials,
                                                       net::AuthInterceptor::SessionExpiry{});
    plain->addInterceptor(auth);
    EXPECT_EQ(runTask(plain->get(server.url(kData))).statusCode, 200);
    EXPECT_EQ(server.countOf("POST", kRefresh), 1);
}

TEST_F(AuthInterceptorTest, AfterClosingA401PassesStraightThrough) {
    session.auth->close();
    EXPECT_EQ(expectFailure(fetch()), 401);
    // After close() a direct refresh answers false without asking the server.
    EXPECT_FALSE(runTask(session.auth->refreshToken()));
    EXPECT_EQ(server.countOf("POST", kRefresh), 0);
    EXPECT_TRUE(expired.isEmpty());
}

TEST_F(AuthInterceptorTest, ClosingCancelsTheRefreshInFlight) {
    auto pending = fetch();
    // Waits until the refresh has reached the server. Its answer is held back for 150 ms, so
    // close() falls in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return server.countOf("POST", kRefresh) == 1; }));
    session.auth->close();
    // The waiting request is not left hanging: it ends with its original 401, and neither the
    // expiry callback nor the stored token is affected.
    EXPECT_EQ(expectFailure(std::move(pending)), 401);
    EXPECT_TRUE(expired.isEmpty());
    EXPECT_EQ(fx->credentials->access, "old");
}

}  // namespace
}  // namespace tovix::test
