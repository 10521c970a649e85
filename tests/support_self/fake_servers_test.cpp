/*
 * Talks to the fake HTTP and WebSocket servers with Qt's real network clients and checks both
 * ends: what the client receives and what the server recorded. Each test starts a server of its
 * own before it asks for a URL. The HTTP requests are coroutines that runTask brings to their
 * result, while the WebSocket test works by signals and has to wait with waitUntil before each
 * step that builds on the last.
 */
#include "coro_test.h"
#include "fake_http_server.h"
#include "fake_ws_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

#include <QCoroNetworkReply>

namespace tovix::test {
namespace {

TEST(FakeHttpServer, AnswersRoutesAndRecordsRequests) {
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.onJson(QStringLiteral("POST"), QStringLiteral("/v2/auth/refresh"), {{"access_token", "t"}});

    QNetworkAccessManager nam;
    // The route was registered without a query and this URL carries "?x=1": the 200 below shows
    // that routes match on the path alone, while the query is still recorded.
    QNetworkRequest req(server.url(QStringLiteral("/v2/auth/refresh?x=1")));
    req.setRawHeader("device-guid", "abc");
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The coroutine reaches its captures through the lambda object, so the lambda is held in a
    // variable that outlives the task.
    auto scenario = [&]() -> QCoro::Task<std::pair<int, QByteArray>> {
        std::unique_ptr<QNetworkReply> reply(co_await nam.post(req, QByteArray(R"({"refresh":"r"})")));
        co_return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    };
    auto [status, body] = runTask(scenario());
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, QByteArray(R"({"access_token":"t"})"));

    ASSERT_EQ(server.countOf(QStringLiteral("POST"), QStringLiteral("/v2/auth/refresh")), 1);
    const auto rec = server.requests().front();
    EXPECT_EQ(rec.query.queryItemValue(QStringLiteral("x")), QStringLiteral("1"));
    // Sent as "device-guid" and looked up as "Device-GUID": the recorded headers are found
    // whatever their case.
    EXPECT_EQ(rec.header("Device-GUID"), QByteArray("abc"));
    EXPECT_EQ(rec.json()["refresh"], "r");

    auto missing = [&]() -> QCoro::Task<int> {
        std::unique_ptr<QNetworkReply> reply(co_await nam.get(QNetworkRequest(server.url(QStringLiteral("/nothing")))));
        co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    EXPECT_EQ(runTask(missing()), 404);
}

TEST(FakeHttpServer, DelayedAnswer) {
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.on(QStringLiteral("GET"), QStringLiteral("/slow"), [](const RecordedRequest&) {
        auto r = FakeResponse::text("late", 201);
        r.delay = std::chrono::milliseconds(50);
        return r;
    });
    QNetworkAccessManager nam;
    auto scenario = [&]() -> QCoro::Task<QByteArray> {
        std::unique_ptr<QNetworkReply> reply(co_await nam.get(QNetworkRequest(server.url(QStringLiteral("/slow")))));
        co_return reply->readAll();
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runTask(scenario()), QByteArray("late"));
    // The clock starts before the request, so it covers the whole 50 ms delay; the bound of 40
    // leaves room for a timer that fires a little early.
    EXPECT_GE(clock.elapsed(), 40);
}

TEST(FakeWebSocketServer, HandshakeMessagesAndServerClose) {
    FakeWebSocketServer server;
    ASSERT_TRUE(server.start());
    server.onMessage([](QWebSocket* client, const QString& message) { client->sendTextMessage(QStringLiteral("echo:") + message); });

    QWebSocket client;
    QStringList received;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& m) { received << m; });
    bool disconnected = false;
    QObject::connect(&client, &QWebSocket::disconnected, [&] { disconnected = true; });
    client.open(server.url(QStringLiteral("/ws?Authorization=abc")));
    // open() returns before the handshake has ended, so nothing is sent until the client is
    // connected.
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.sendTextMessage(QStringLiteral("hi"));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front(), QStringLiteral("echo:hi"));
    ASSERT_EQ(server.handshakes().size(), 1);
    EXPECT_EQ(server.handshakes().front().query.queryItemValue(QStringLiteral("Authorization")), QStringLiteral("abc"));
    server.sendToAll(QStringLiteral("push"));
    // The count includes the echo, so the pushed message is the second one.
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    server.closeAll();
    EXPECT_TRUE(waitUntil([&] { return disconnected; }));
}

}  // namespace
}  // namespace tovix::test
