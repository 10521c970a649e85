#include "core/network/websocket/web_socket_service.h"
#include "core/network/websocket/ws_rpc_client.h"

#include "coro_test.h"
#include "fake_http_server.h"
#include "fake_ws_gate.h"
#include "fake_ws_server.h"
#include "log_capture.h"
#include "net_fixtures.h"

#include <QWebSocket>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using net::WebSocketService;
using net::WsRpcClient;

net::WebSocketTiming fastTiming() {
    net::WebSocketTiming t;
    t.connectTimeout = 2s;
    t.watchdogInterval = 200ms;
    t.closeWait = 1s;
    t.pollInterval = 20ms;
    return t;
}

struct CountingRefresher : net::TokenRefresher {
    std::shared_ptr<MemoryCredentials> credentials;
    int calls = 0;
    bool succeed = true;
    QCoro::Task<bool> refreshToken() override {
        ++calls;
        if (succeed) credentials->access = QStringLiteral("new");
        co_return bool(succeed);
    }
};

struct RecordingObserver : net::WebSocketTrafficObserver {
    QStringList* events;
    explicit RecordingObserver(QStringList* e) : events(e) {}
    void connecting() override { events->push_back("connecting"); }
    void connected() override { events->push_back("connected"); }
    void error(std::exception_ptr) override { events->push_back("error"); }
    void closed(std::optional<int>, std::optional<QString>) override { events->push_back("closed"); }
    void received(const QString&) override { events->push_back("received"); }
    void received(const QByteArray&) override { events->push_back("received"); }
    void sent(const QString&) override { events->push_back("sent"); }
    void sent(const QByteArray&) override { events->push_back("sent"); }
};

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ws.start());
        ASSERT_TRUE(http.start());
        fx = std::make_unique<NetFixture>(hostsFor(http.baseUrl(), QStringLiteral("ws://127.0.0.1:%1").arg(ws.port())));
        fx->credentials->access = QStringLiteral("tok");
        refresher->credentials = fx->credentials;
    }
    std::unique_ptr<WebSocketService> makeService(std::shared_ptr<net::TokenRefresher> r = nullptr) {
        auto s = std::make_unique<WebSocketService>(
            fx->credentials, fx->urls, reachability, r ? r : refresher,
            [this](const QUrl& address) -> std::unique_ptr<net::WebSocketTrafficObserver> {
                addresses.push_back(address.toString());
                return std::make_unique<RecordingObserver>(&events);
            },
            fastTiming());
        QObject::connect(s.get(), &WebSocketService::message, s.get(), [this](const Json& m) { published.push_back(m); });
        return s;
    }

    FakeWebSocketServer ws;
    FakeHttpServer http;
    std::unique_ptr<NetFixture> fx;
    std::shared_ptr<TestReachability> reachability = std::make_shared<TestReachability>();
    std::shared_ptr<CountingRefresher> refresher = std::make_shared<CountingRefresher>();
    QStringList addresses;
    QStringList events;
    QList<Json> published;
};

TEST_F(WebSocketTest, ConnectsWithTheTokenAndNeverShowsIt) {
    auto service = makeService();
    service->connect();
    EXPECT_TRUE(runTask(service->awaitConnection(3s)));
    ASSERT_EQ(ws.connectionCount(), 1);
    EXPECT_EQ(ws.handshakes()[0].path, "/ws");
    EXPECT_EQ(ws.handshakes()[0].query.queryItemValue("Authorization"), "tok");
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_FALSE(addresses[0].contains("tok"));
    EXPECT_TRUE(addresses[0].contains("Authorization=***"));
    EXPECT_EQ(events, QStringList({"connecting", "connected"}));
    runTask(service->dispose());
}

TEST_F(WebSocketTest, WithoutATokenTheWatchdogConnectsOnceOneIsStored) {
    fx->credentials->access.clear();
    auto service = makeService();
    service->connect();
    pumpEvents(300ms);
    EXPECT_EQ(ws.connectionCount(), 0);
    EXPECT_FALSE(service->hasChannel());
    fx->credentials->access = QStringLiteral("tok");
    EXPECT_TRUE(waitUntil([&] { return service->isConnected(); }, 3s));
    runTask(service->dispose());
}

TEST_F(WebSocketTest, ADroppedConnectionIsReconnected) {
    auto service = makeService();
    service->connect();
    ASSERT_TRUE(runTask(service->awaitConnection(3s)));

    // Online: a server close reconnects at once.
    ws.closeAll();
    ASSERT_TRUE(waitUntil([&] { return ws.connectionCount() == 2 && service->isConnected(); }, 3s));

    // Offline: the connection is only closed; the watchdog brings it back once online again.
    reachability->online = false;
    ws.closeAll();
    ASSERT_TRUE(waitUntil([&] { return !service->hasChannel(); }, 3s));
    EXPECT_FALSE(runTask(service->awaitConnection(1s)));
    pumpEvents(400ms);
    EXPECT_EQ(ws.connectionCount(), 2);
    reachability->online = true;
    EXPECT_TRUE(waitUntil([&] { return ws.connectionCount() == 3 && service->isConnected(); }, 3s));
    runTask(service->dispose());
}

TEST_F(WebSocketTest, ARefusingServerIsRetriedByTheWatchdogNotInALoop) {
    // Takes the connection and drops it before any handshake answer; the port stays this test's.
    QTcpServer refusing;
    ASSERT_TRUE(refusing.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&refusing, &QTcpServer::newConnection, &refusing, [&refusing] {
        while (QTcpSocket* socket = refusing.nextPendingConnection()) socket->abort();
    });
    fx = std::make_unique<NetFixture>(hostsFor(http.baseUrl(), QStringLiteral("ws://127.0.0.1:%1").arg(refusing.serverPort())));
    fx->credentials->access = QStringLiteral("tok");
    auto service = makeService();
    service->connect();
    pumpEvents(700ms);
    // One attempt at start plus one per watchdog tick, not hundreds.
    EXPECT_GE(addresses.size(), 2);
    EXPECT_LE(addresses.size(), 6);
    runTask(service->dispose());
}

// A server that ends every connection at once gets one reconnect at once, then only the
// watchdog's; a channel that lived past the brief window is reconnected at once again.
TEST_F(WebSocketTest, AServerThatEndsEveryConnectionAtOnceIsNotAskedInALoop) {
    auto timing = fastTiming();
    timing.watchdogInterval = std::chrono::hours(1);  // no tick during the test
    timing.briefChannel = 300ms;
    FakeWebSocketGate gate;
    ASSERT_TRUE(gate.start());
    bool closing = true;
    QObject::connect(&ws, &FakeWebSocketServer::clientConnected, &ws, [&] {
        if (!closing) return;
        for (QWebSocket* client : ws.clients()) client->close();
    });
    struct Case {
        const char* name;
        bool refusesTokens;  // else accepts and closes
    };
    for (const Case c : {Case{"refuses every token, the renewed one too", true}, Case{"accepts and closes", false}}) {
        SCOPED_TRACE(c.name);
        closing = !c.refusesTokens;
        if (c.refusesTokens) gate.rejectTokens({QStringLiteral("tok"), QStringLiteral("new")});
        const QString address = c.refusesTokens ? gate.baseUrl() : QStringLiteral("ws://127.0.0.1:%1").arg(ws.port());
        fx = std::make_unique<NetFixture>(hostsFor(http.baseUrl(), address));
        fx->credentials->access = QStringLiteral("tok");
        refresher->credentials = fx->credentials;
        refresher->calls = 0;
        addresses.clear();
        auto service = std::make_unique<WebSocketService>(
            fx->credentials, fx->urls, reachability, refresher,
            [this](const QUrl& a) -> std::unique_ptr<net::WebSocketTrafficObserver> {
                addresses.push_back(a.toString());
                return std::make_unique<RecordingObserver>(&events);
            },
            timing);
        service->connect();
        ASSERT_TRUE(waitUntil([&] { return addresses.size() >= 2 && !service->hasChannel(); }, 3s)) << addresses.size() << " attempts, still at it";
        pumpEvents(200ms);
        EXPECT_EQ(addresses.size(), 2) << "the start and one reconnect at once";
        EXPECT_EQ(refresher->calls, c.refusesTokens ? 2 : 0);

        // The server behaves again: the next wait connects.
        closing = false;
        gate.rejectTokens({});
        ASSERT_TRUE(runTask(service->awaitConnection(3s)));
        EXPECT_EQ(addresses.size(), 3);
        if (!c.refusesTokens) {
            // A close after the brief window reconnects at once again.
            pumpEvents(timing.briefChannel + 50ms);  // the channel's age is what counts
            ws.closeAll();
            EXPECT_TRUE(waitUntil([&] { return addresses.size() == 4 && service->isConnected(); }, 3s));
        }
        runTask(service->dispose());
    }
}

TEST_F(WebSocketTest, MessagesArePublishedInOrderAndAnswersCached) {
    auto service = makeService();
    service->connect();
    ASSERT_TRUE(runTask(service->awaitConnection(3s)));
    ws.sendToAll("connected");
    ws.sendToAll("null");
    ws.sendToAll(R"({"status_code":200,"data":{"n":1},"correlation_id":"c-1"})");
    ws.sendToAll("not json");
    ws.sendToAll(R"({"status_code":"200","correlation_id":5})");
    ws.sendToAll(R"({"status_code":400,"error":"no","correlation_id":"c-2"})");
    ASSERT_TRUE(waitUntil([&] { return published.size() == 4; }));
    pumpEvents(50ms);
    EXPECT_EQ(published.size(), 4);
    EXPECT_EQ(published[0]["correlation_id"], "c-1");
    EXPECT_EQ(published[1], Json::object());
    EXPECT_EQ(published[2]["correlation_id"], 5);
    auto& cache = service->correlationCache();
    EXPECT_EQ(cache.size(), 2u);  // the numeric id is published but not cached
    ASSERT_TRUE(cache.count("c-1"));
    EXPECT_EQ(cache.at("c-1").statusCode, net::StatusCode::success);
    EXPECT_EQ(cache.at("c-1").toString(),
              "WebsocketData(statusCode: StatusCode.success, correlationId: c-1, dataType: Map, error: null)");
    EXPECT_EQ(cache.at("c-2").statusCode, net::StatusCode::fail);
    runTask(service->dispose());
    EXPECT_TRUE(cache.empty());
}

TEST_F(WebSocketTest, AfterDisposeNothingConnects) {
    auto service = makeService();
    bool ended = false;
    QObject::connect(service.get(), &WebSocketService::finished, [&] { ended = true; });
    runTask(service->dispose());
    EXPECT_TRUE(ended);
    service->connect();
    pumpEvents(400ms);
    EXPECT_EQ(ws.connectionCount(), 0);
    EXPECT_FALSE(runTask(service->awaitConnection(200ms)));
}

// The handshake refused with 401 shares the one refresh with the HTTP requests failing at
// the same moment; everyone retries once with the new token.
TEST_F(WebSocketTest, AHandshake401SharesTheRefreshWithConcurrentRequests) {
    FakeWebSocketGate gate;
    ASSERT_TRUE(gate.start());
    gate.rejectTokens({QStringLiteral("old")});
    fx = std::make_unique<NetFixture>(hostsFor(http.baseUrl(), gate.baseUrl()));
    fx->credentials->access = QStringLiteral("old");
    fx->credentials->refresh = QStringLiteral("r1");
    http.on("GET", "/api/v1/data", [](const RecordedRequest& r) {
        if (r.header("Authorization") == "Bearer new") return FakeResponse::json({{"ok", true}});
        return FakeResponse::json({}, 401);
    });
    http.on("POST", "/api/v2/auth/refresh", [](const RecordedRequest&) {
        auto r = FakeResponse::json({{"data", {{"access_token", "new"}, {"refresh_token", "r2"}}}});
        r.delay = 300ms;
        return r;
    });
    auto session = net::createSessionClient(fx->factory, fx->credentials, 1, {});
    auto service = makeService(session.auth);

    auto a = session.client->get(http.url("/api/v1/data"));
    auto b = session.client->get(http.url("/api/v1/data"));
    service->connect();
    EXPECT_EQ(runTask(std::move(a)).statusCode, 200);
    EXPECT_EQ(runTask(std::move(b)).statusCode, 200);
    ASSERT_TRUE(waitUntil([&] { return service->isConnected(); }, 5s));

    EXPECT_EQ(http.countOf("POST", "/api/v2/auth/refresh"), 1);
    EXPECT_EQ(http.countOf("GET", "/api/v1/data"), 4);
    EXPECT_EQ(gate.rejectedCount(), 1);
    ASSERT_EQ(gate.handshakes().size(), 2);
    EXPECT_EQ(gate.handshakes()[1].queryItemValue("Authorization"), "new");
    runTask(service->dispose());
}

TEST_F(WebSocketTest, AHandshake401ThatCannotBeRefreshedClosesTheConnection) {
    LogCapture logs;
    FakeWebSocketGate gate;
    ASSERT_TRUE(gate.start());
    gate.rejectTokens({QStringLiteral("tok")});
    fx = std::make_unique<NetFixture>(hostsFor(http.baseUrl(), gate.baseUrl()));
    fx->credentials->access = QStringLiteral("tok");
    refresher->credentials = fx->credentials;
    refresher->succeed = false;
    auto service = makeService();
    service->connect();
    ASSERT_TRUE(waitUntil([&] { return refresher->calls == 1 && !service->hasChannel(); }, 3s));
    EXPECT_FALSE(service->isConnected());
    EXPECT_TRUE(logs.contains("Server error"));
    EXPECT_FALSE(logs.contains("Authorization=tok"));
    runTask(service->dispose());
}

class WsRpcTest : public WebSocketTest {
protected:
    void SetUp() override {
        WebSocketTest::SetUp();
        service = makeService();
        service->connect();
        ASSERT_TRUE(runTask(service->awaitConnection(3s)));
        rpc = std::make_unique<WsRpcClient>(service.get());
    }
    void TearDown() override {
        rpc.reset();
        runTask(service->dispose());
    }
    static QString answer(const char* id, int status = 200) {
        return QStringLiteral(R"({"status_code":%1,"data":{"ok":true},"correlation_id":"%2"})").arg(status).arg(id);
    }
    std::unique_ptr<WebSocketService> service;
    std::unique_ptr<WsRpcClient> rpc;
};

TEST_F(WsRpcTest, AnAnswerThatCameFirstIsDeliveredAndLeavesTheCache) {
    ws.sendToAll(answer("early"));
    ASSERT_TRUE(waitUntil([&] { return service->correlationCache().count("early") == 1; }));
    const auto r = runTask(rpc->awaitResponse("early", "editOrder", 60s));
    EXPECT_TRUE(r.isSuccess());
    EXPECT_EQ(r.data.correlationId, "early");
    EXPECT_EQ(service->correlationCache().count("early"), 0u);
}

TEST_F(WsRpcTest, WaitsForTheSameIdShareOneResultAndTheAnswerIsNotLeftCached) {
    auto first = rpc->awaitResponse("c1", "delete/order", 60s);
    auto second = rpc->awaitResponse("c1", "other", 1s);
    ws.sendToAll(answer("c1", 400));
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    EXPECT_FALSE(a.isSuccess());
    EXPECT_EQ(a.data, b.data);
    pumpEvents(20ms);
    EXPECT_EQ(service->correlationCache().count("c1"), 0u);
    EXPECT_FALSE(rpc->isWaitingFor("c1"));
}

TEST_F(WsRpcTest, WaitsEndWithTheirExactTexts) {
    try {
        runTask(rpc->awaitResponse("lost", "delete/order", 1s));
        ADD_FAILURE();
    } catch (const net::WsRpcTimeoutException& e) {
        EXPECT_STREQ(e.what(), "WsRpcTimeoutException: no answer for delete/order in 1s [correlationId=lost]");
    }
    EXPECT_EQ(net::WsRpcTimeoutException("x", "editOrder", 60s).toString(),
              "WsRpcTimeoutException: no answer for editOrder in 60s [correlationId=x]");

    try {
        runTask(rpc->awaitResponse("", "editOrder", 60s));
        ADD_FAILURE();
    } catch (const net::ArgumentError& e) {
        EXPECT_EQ(e.name, "correlationId");
        EXPECT_EQ(e.message, "must not be empty");
    }

    // A numeric id cannot be read: its waiter ends by time-out, not by the answer.
    auto numeric = rpc->awaitResponse("5", "editOrder", 300ms);
    ws.sendToAll(R"({"status_code":200,"correlation_id":5})");
    EXPECT_THROW(runTask(std::move(numeric)), net::WsRpcTimeoutException);
}

TEST_F(WsRpcTest, AbortFailsTheWaitersButKeepsTheClientDisposeEndsIt) {
    auto pending = rpc->awaitResponse("a1", "editOrder", 60s);
    rpc->abortPendingResponses();
    try {
        runTask(std::move(pending));
        ADD_FAILURE();
    } catch (const net::WsRpcDisposedException& e) {
        EXPECT_STREQ(e.what(), "WsRpcDisposedException: client disposed while waiting [correlationId=a1]");
    }
    auto again = rpc->awaitResponse("a2", "editOrder", 60s);
    ws.sendToAll(answer("a2"));
    EXPECT_TRUE(runTask(std::move(again)).isSuccess());

    auto open = rpc->awaitResponse("a3", "editOrder", 60s);
    rpc->dispose();
    EXPECT_THROW(runTask(std::move(open)), net::WsRpcDisposedException);
    EXPECT_THROW(runTask(rpc->awaitResponse("a4", "editOrder", 60s)), net::WsRpcDisposedException);
    EXPECT_TRUE(runTask(rpc->awaitTransport()));
}

}  // namespace
}  // namespace tovix::test
