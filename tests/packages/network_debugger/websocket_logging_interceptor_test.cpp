/*
 * Checks what WebSocketLoggingInterceptor writes to a NetworkLogService as a connection lives and
 * ends. Most tests call its event methods directly, in the order a socket would, and then inspect
 * the latest record; the last one attaches it to a real QWebSocket talking to a local fake server.
 * All events of one interceptor update a single record, which carries the newest event, a running
 * sequence number and the list of messages.
 */
#include "network_debugger/features/capture/data/websocket_logging_interceptor.h"
#include "network_debugger/features/file_recording/file_log_worker.h"

#include "coro_test.h"
#include "fake_ws_server.h"

#include <QWebSocket>

namespace tovix::network_debugger {
namespace {

using test::waitUntil;

class WebSocketLoggingInterceptorTest : public ::testing::Test {
protected:
    // Declared before service_, which receives its address, so the worker is destroyed after the
    // service.
    FileLogWorker worker_{QString()};
    NetworkLogService service_{&worker_};
    QUrl url_{QStringLiteral("wss://api.example.test/ws?Authorization=Bearer%20abc")};

    // Returns a copy of the newest record, or a null Json when there is none. Events that arrive
    // later do not change a copy already taken.
    Json entry() const { return service_.requests().isEmpty() ? Json() : *service_.requests().back(); }
};

TEST_F(WebSocketLoggingInterceptorTest, MessagesAreRecordedDecodedOrFilteredAsTheyCome) {
    WebSocketLoggingInterceptor ws(&service_, url_);
    ws.connecting();
    ws.connected();
    ws.received(QStringLiteral("PING"));
    ws.sent(QStringLiteral("PONG"));
    ws.received(QStringLiteral("ping"));
    ws.received(QStringLiteral("  {\"type\":\"order\",\"token\":\"t\"}"));
    ws.received(QStringLiteral("{not json"));
    // This text is 9000 characters long and is stored as a placeholder, while the short malformed
    // text before it is kept as it came.
    ws.received(QStringLiteral("{") + QString(8999, QLatin1Char('x')));
    ws.sent(QStringLiteral("[1,2]"));
    ws.closed(4001, QStringLiteral("{\"reason\":1}"));
    ws.closed(1000, QStringLiteral("again"));
    ws.received(QStringLiteral("late"));

    // The uppercase PING and PONG are filtered by exact text; the lowercase ping is recorded as a
    // normal message.
    EXPECT_EQ(service_.filteredCount(), 2);
    const Json e = entry();
    ASSERT_EQ(service_.requests().size(), 1);
    EXPECT_EQ(e["event"], "received");
    EXPECT_EQ(e["sequence"], 9);
    EXPECT_EQ(e["url"], "wss://api.example.test/ws?Authorization=[omitted]");
    EXPECT_EQ(e["connectionId"], ws.connectionId().toStdString());
    EXPECT_EQ(e["failed"], true);  // closed with 4001 earlier
    const Json& messages = e["messages"];
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0]["body"]["value"], "ping");
    EXPECT_EQ(messages[1]["body"]["value"], (Json{{"type", "order"}, {"token", "[omitted]"}}));
    EXPECT_EQ(messages[2]["body"]["value"], "{not json");
    EXPECT_EQ(messages[3]["body"]["value"], "[text omitted]");
    EXPECT_EQ(messages[4]["body"]["value"], Json::array({1, 2}));
    EXPECT_EQ(messages[5]["body"]["value"], "late");
    // Connecting and connected take numbers 1 and 2, and the first close takes 8, so the messages
    // hold 3 to 7 and 9. Filtered frames and the second close use up no number.
    std::vector<int> sequences;
    for (const auto& m : messages) sequences.push_back(m["sequence"].get<int>());
    EXPECT_EQ(sequences, (std::vector<int>{3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(e["receivedCount"], 5);
    EXPECT_EQ(e["sentCount"], 1);
}

TEST_F(WebSocketLoggingInterceptorTest, CloseIsRecordedOnceWithItsReasonUndecoded) {
    WebSocketLoggingInterceptor ws(&service_, url_);
    ws.closed(1000, QStringLiteral("{\"bye\":true}"));
    ws.closed(1006, QStringLiteral("again"));
    const Json e = entry();
    EXPECT_EQ(e["event"], "closed");
    EXPECT_EQ(e["closeCode"], 1000);
    EXPECT_EQ(e["body"]["value"], "{\"bye\":true}");
    EXPECT_EQ(e["failed"], false);
    EXPECT_EQ(e["sequence"], 1);

    WebSocketLoggingInterceptor broken(&service_, url_);
    broken.error(QStringLiteral("connection refused"));
    broken.closed();
    const Json b = entry();
    EXPECT_EQ(b["failed"], true);
    // The const operator[] needs the key to exist, so a close without a code is expected to store
    // an explicit null.
    EXPECT_EQ(b["closeCode"], nullptr);
}

TEST_F(WebSocketLoggingInterceptorTest, AConnectionFromAnEndedSessionRecordsNothing) {
    auto ws = WebSocketLoggingInterceptor::factory(&service_)(url_);
    ASSERT_NE(ws, nullptr);
    ws->connecting();
    EXPECT_EQ(service_.requests().size(), 1);
    // The list is emptied before the session ends, so a record found afterwards could only come
    // from the old interceptor.
    service_.clearRequests();
    service_.resetSession();
    ws->received(QStringLiteral("hello"));
    ws->closed(1000);
    EXPECT_TRUE(service_.requests().isEmpty());
}

TEST_F(WebSocketLoggingInterceptorTest, InterceptingASocketLeavesItsMessagesAlone) {
    test::FakeWebSocketServer server;
    ASSERT_TRUE(server.start());
    QWebSocket socket;
    WebSocketLoggingInterceptor ws(&service_, server.url(QStringLiteral("/ws?Authorization=abc")));
    QStringList seen;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& m) { seen << m; });
    ws.intercept(&socket);
    QObject::connect(&socket, &QWebSocket::connected, [&] { ws.connected(); });
    ws.connecting();
    socket.open(server.url(QStringLiteral("/ws?Authorization=abc")));
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1 && socket.state() == QAbstractSocket::ConnectedState; }));
    server.sendToAll(QStringLiteral("{\"n\":1}"));
    server.sendToAll(QStringLiteral("PING"));
    // For each message the handler that fills seen runs before the interceptor's, as it was
    // connected first. Both run within the same signal, so the log is complete once this wait
    // ends. PING still reaches seen: filtering affects only the log.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("{\"n\":1}"), QStringLiteral("PING")}));
    const Json e = entry();
    EXPECT_EQ(e["receivedCount"], 1);
    EXPECT_EQ(e["messages"][0]["body"]["value"], (Json{{"n", 1}}));
    EXPECT_EQ(service_.filteredCount(), 1);
    EXPECT_NE(e["url"].get<std::string>().find("Authorization=[omitted]"), std::string::npos);
    socket.close();
}

}  // namespace
}  // namespace tovix::network_debugger
