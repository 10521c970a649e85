/*
 * Gives each test running local servers and a set of API clients on top of the database fixture.
 * SetUp starts both servers before makeClients, which reads the base address from the HTTP one.
 * The websocket session is opened only when a test calls connectSocket; answerOnSocket must then
 * be called before the request it answers. TearDown closes that session before the database
 * fixture is torn down.
 */
#pragma once

// The fake HTTP and websocket servers on 127.0.0.1 with the API clients and a connected
// request/answer client, for the outbound sender tests.

#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/net_fixtures.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "fake_ws_server.h"
#include "outbound_fixture.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/logs/logs_api_client.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/product_import/product_import_api_client.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <QWebSocket>

namespace tovix::test {

// Reports each refresh as failed, so the socket service gets no new token and works with the one
// set in connectSocket.
struct NoRefresh : net::TokenRefresher {
    QCoro::Task<bool> refreshToken() override { co_return false; }
};

class SenderTest : public OutboundDbTest {
protected:
    void SetUp() override {
        OutboundDbTest::SetUp();
        api::setComputeHook(api::backgroundWorkerHook());
        // A failed start ends SetUp and the test body is skipped, but TearDown still runs; hence
        // its null checks.
        ASSERT_TRUE(http.start());
        ASSERT_TRUE(ws.start());
        makeClients(std::chrono::seconds(5));
    }
    void TearDown() override {
        if (rpc) rpc->dispose();
        // The request client holds a raw pointer to the socket service, so it is disposed and
        // released first.
        rpc.reset();
        if (socket) runTask(socket->dispose());
        socket.reset();
        OutboundDbTest::TearDown();
    }
    // Can be called again with a shorter timeout to test slow answers. It replaces the shared
    // pointers, so data sources have to be built after it.
    void makeClients(std::chrono::milliseconds receiveTimeout) {
        auto client = fakeServerClient(receiveTimeout);
        const QString base = http.baseUrl() + QStringLiteral("/api");
        auto logger = api::apiParseErrorLogger();
        ordersApi = std::make_shared<api::orders::OrdersApiClientImpl>(client, base, logger);
        logsApi = std::make_shared<api::logs::LogsApiClientImpl>(client, base, logger);
        customersApi = std::make_shared<api::customers::CustomersApiClientImpl>(client, base, logger);
        importsApi = std::make_shared<api::product_import::ProductImportApiClientImpl>(client, base, logger);
        productsApi = std::make_shared<api::products::ProductsApiClientImpl>(client, base, logger);
    }
    // A websocket session on the fake websocket server and its request/answer client.
    void connectSocket() {
        net_ = std::make_unique<NetFixture>(hostsFor(http.baseUrl(), QStringLiteral("ws://127.0.0.1:%1").arg(ws.port())));
        // Has to be set before connect, because NoRefresh cannot supply a token later.
        net_->credentials->access = QStringLiteral("tok");
        net::WebSocketTiming t;
        t.connectTimeout = std::chrono::seconds(2);
        t.watchdogInterval = std::chrono::milliseconds(200);
        t.closeWait = std::chrono::seconds(1);
        t.pollInterval = std::chrono::milliseconds(20);
        socket = std::make_unique<net::WebSocketService>(net_->credentials, net_->urls, std::make_shared<TestReachability>(),
                                                         std::make_shared<NoRefresh>(), net::WebSocketService::ObserverFactory{}, t);
        socket->connect();
        // A failed wait returns from this helper only, not from the test, and leaves rpc null.
        ASSERT_TRUE(runTask(socket->awaitConnection(std::chrono::seconds(3))));
        rpc = std::make_shared<net::WsRpcClient>(socket.get());
    }
    // The answer with this correlation id pushed on the websocket once the request is seen.
    void answerOnSocket(const QString& correlationId, int status, const QString& errorJson = QStringLiteral("null")) {
        // errorJson is inserted as it is: it must be valid JSON and hold no percent-number
        // markers, which the later arg calls would replace.
        const QString text = QStringLiteral(R"({"status_code":%1,"data":{"ok":true},"error":%2,"correlation_id":"%3"})")
                                 .arg(status)
                                 .arg(errorJson)
                                 .arg(correlationId);
        // Only the first request after this call triggers the push, 50 ms after it is seen. Each
        // further answer needs its own call.
        QObject::connect(
            &http, &FakeHttpServer::requestReceived, &ws, [this, text] { QTimer::singleShot(50, &ws, [this, text] { ws.sendToAll(text); }); },
            Qt::SingleShotConnection);
    }

    // Members are destroyed in reverse order, so the servers, declared first, outlive the clients
    // and the socket.
    FakeHttpServer http;
    FakeWebSocketServer ws;
    std::unique_ptr<NetFixture> net_;
    std::unique_ptr<net::WebSocketService> socket;
    std::shared_ptr<net::WsRpcClient> rpc;
    std::shared_ptr<api::orders::OrdersApiClient> ordersApi;
    std::shared_ptr<api::logs::LogsApiClient> logsApi;
    std::shared_ptr<api::customers::CustomersApiClient> customersApi;
    std::shared_ptr<api::product_import::ProductImportApiClient> importsApi;
    std::shared_ptr<api::products::ProductsApiClient> productsApi;
};

}  // namespace tovix::test
