// The order sender against the demo server: a paid order goes up, its edit and its deletion are
// accepted over HTTP and confirmed on the websocket, and a second deletion is refused there.

#include "sender_fixture.h"

#include "coro_test.h"
#include "features/sync_engine/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/data/repositories/order_outbound_repository_impl.h"
#include "demo_server_client.h"
#include "server/demo_server.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using K = OutboundOperationKind;

// Uses real HTTP clients and a real websocket against a server the test owns, so its store can be
// read directly to see what arrived. Stored orders go through the repository, while deletions call
// the remote data source without a queue row.
class OrderSenderDemoTest : public OutboundDbTest {
protected:
    // The server has to be up first, because its address and token go into both channels. The
    // socket must be connected before the sender is used: edits and deletions get their verdict
    // there.
    void SetUp() override {
        OutboundDbTest::SetUp();
        server = startDemoServer();
        const QString token = demoAccessToken(*server);
        auto http = demoHttpClient(token);
        const QString base = server->baseUrl() + "/api";
        auto logger = api::apiParseErrorLogger();
        auto ordersApi = std::make_shared<api::orders::OrdersApiClientImpl>(http, base, logger);
        auto logsApi = std::make_shared<api::logs::LogsApiClientImpl>(http, base, logger);

        net_ = std::make_unique<NetFixture>(hostsFor(server->baseUrl(), QStringLiteral("ws://127.0.0.1:%1").arg(server->port())));
        net_->credentials->access = token;
        // Short intervals keep the test quick, and a lost connection shows up within seconds.
        net::WebSocketTiming t;
        t.connectTimeout = 2s;
        t.watchdogInterval = 200ms;
        t.closeWait = 1s;
        t.pollInterval = 20ms;
        socket = std::make_unique<net::WebSocketService>(net_->credentials, net_->urls, std::make_shared<TestReachability>(),
                                                         std::make_shared<NoRefresh>(), net::WebSocketService::ObserverFactory{}, t);
        socket->connect();
        // A failed assertion here ends SetUp early, with rpc, remote and repo still null. TearDown
        // has to cope with that.
        ASSERT_TRUE(runTask(socket->awaitConnection(3s)));
        rpc = std::make_shared<net::WsRpcClient>(socket.get());
        remote = std::make_shared<OrderOutboundRemoteDataSource>(ordersApi, logsApi, rpc, sessionValues(), countedIds(), 5s);
        repo = std::make_unique<OrderOutboundRepositoryImpl>(*db, *orders, *operations, remote);
    }
    // Takes things down from the user to the used: the repository, the remote, the rpc client with
    // its plain pointer to the socket, then the socket. The server goes last, so that the
    // connection can close against a live peer.
    void TearDown() override {
        repo.reset();
        remote.reset();
        if (rpc) rpc->dispose();
        rpc.reset();
        if (socket) runTask(socket->dispose());
        socket.reset();
        OutboundDbTest::TearDown();
        server.reset();
    }
    // The operation id depends on the order alone, so a create and an edit of o1 carry the same
    // one. Nothing is saved to the queue.
    OutboundOperation op(K kind, const QString& orderId) {
        OutboundOperation o;
        o.operationId = QStringLiteral("op-") + orderId;
        o.kind = kind;
        o.entityId = orderId;
        o.companyId = QStringLiteral("co-1");
        return o;
    }
    // The pointer leads into the server's own list, so look the order up again after each request
    // instead of keeping it.
    const Json* serverOrder(const QString& id) const {
        for (const auto& o : server->store().orders)
            if (o.value("id", std::string()) == id.toStdString()) return &o;
        return nullptr;
    }
    // False for a refusal and also for a result without a verdict.
    static bool accepted(const OrderOfflineResult& r) {
        const auto* a = std::get_if<OrderOfflineAnswered>(&r);
        return a && !a->refused;
    }

    std::unique_ptr<demo::DemoServer> server;
    std::unique_ptr<NetFixture> net_;
    std::unique_ptr<net::WebSocketService> socket;
    std::shared_ptr<net::WsRpcClient> rpc;
    std::shared_ptr<OrderOutboundRemoteDataSource> remote;
    std::unique_ptr<OrderOutboundRepositoryImpl> repo;
};

TEST_F(OrderSenderDemoTest, CreateEditAndDeleteReachTheServerAndASecondDeletionIsRefused) {
    // The line uses a product from the server's own catalogue, so the sale refers to something the
    // server knows.
    auto sale = order("o1", {line("l1", QString::fromStdString(server->store().products.front()["id"].get<std::string>()))});
    runTask(orders->put(sale));
    EXPECT_TRUE(accepted(runTask(repo->sendCreate(op(K::orderCreate, "o1")))));
    ASSERT_TRUE(serverOrder("o1"));

    // Starts from the stored order, not from the local sale, so that whatever sending the create
    // wrote to it is kept.
    auto edited = *runTask(orders->get(QString("o1")));
    edited.orderDetail->comment = QStringLiteral("gift wrap");
    runTask(orders->put(edited));
    const auto edit = runTask(repo->sendEdit(op(K::orderEdit, "o1")));
    EXPECT_TRUE(accepted(edit));
    EXPECT_EQ((*serverOrder("o1"))["order_detail"].value("comment", std::string()), "gift wrap");

    EXPECT_TRUE(accepted(runTask(remote->deleteOrder(QStringLiteral("o1")))));
    // The server keeps a deleted order and flags it, which is why the lookup still finds it.
    EXPECT_EQ((*serverOrder("o1"))["deleted"], true);
    EXPECT_FALSE(accepted(runTask(remote->deleteOrder(QStringLiteral("o1")))));
}

}  // namespace
}  // namespace tovix::test
