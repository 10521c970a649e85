// Delivery of queued orders to the demo server through the real order sender while the service
// fails, answers late, loses the connection, or a second engine or a dead process shares the
// queue file. The queue clock is set by hand, so retries fall due without waiting.

#include "outbound_engine_fixture.h"
#include "outbound_fixture.h"

#include "coro_test.h"
#include "core/network/http/http_client.h"
#include "features/sync_engine/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/data/repositories/order_outbound_repository_impl.h"
#include "demo_server_client.h"
#include "server/demo_server.h"
#include "tovix_client/logs/logs_api_client.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using K = OutboundOperationKind;
using S = OutboundOperationStatus;

// Relays connections to the demo server; while `dropAnswers` is above zero it cuts the client
// off instead of passing the service's answer on, so the request arrived but its verdict is lost.
class DroppingProxy : public QObject {
public:
    bool start(quint16 upstream) {
        upstream_ = upstream;
        connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }
    int dropAnswers = 0;

private:
    void accept() {
        while (QTcpSocket* client = server_.nextPendingConnection()) {
            auto* up = new QTcpSocket(client);
            auto pending = std::make_shared<QByteArray>();
            connect(client, &QTcpSocket::readyRead, client, [client, up, pending] {
                const QByteArray data = client->readAll();
                if (up->state() == QAbstractSocket::ConnectedState) {
                    up->write(data);
                } else {
                    pending->append(data);
                }
            });
            connect(up, &QTcpSocket::connected, up, [up, pending] {
                if (!pending->isEmpty()) up->write(*pending);
                pending->clear();
            });
            connect(up, &QTcpSocket::readyRead, client, [this, client, up] {
                const QByteArray data = up->readAll();
                if (dropAnswers > 0) {
                    --dropAnswers;
                    client->abort();
                    return;
                }
                client->write(data);
            });
            connect(up, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, client, [client] { client->deleteLater(); });
            up->connectToHost(QHostAddress::LocalHost, upstream_);
        }
    }
    QTcpServer server_;
    quint16 upstream_ = 0;
};

// Forwards to the real sender; once `hang` is set, a create goes out and its verdict never
// comes back to the engine, as in a process that ended mid-send.
class HangingOrderSender : public OrderOutboundRepository {
public:
    explicit HangingOrderSender(std::shared_ptr<OrderOutboundRepository> inner) : inner_(std::move(inner)) {}
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation op) override { return inner_->validate(op); }
    QCoro::Task<OrderOfflineResult> sendCreate(OutboundOperation op) override {
        auto inner = inner_;
        auto never = never_;
        auto sending = inner->sendCreate(op);
        OrderOfflineResult r = co_await std::move(sending);
        ++sent;
        auto waiting = never->wait();
        co_await std::move(waiting);
        co_return r;
    }
    QCoro::Task<OrderOfflineResult> sendEdit(OutboundOperation op) override { return inner_->sendEdit(op); }
    QCoro::Task<OrderOfflineResult> uploadEposLog(OutboundOperation op) override { return inner_->uploadEposLog(op); }
    QCoro::Task<std::optional<OutboundOrderShift>> shiftOf(OutboundOperation op) override { return inner_->shiftOf(op); }
    QCoro::Task<QStringList> changeHistoryIds(QString a, QString b, std::optional<QString> c) override { return inner_->changeHistoryIds(a, b, c); }
    int sent = 0;

private:
    std::shared_ptr<OrderOutboundRepository> inner_;
    std::shared_ptr<async::Completer<void>> never_ = std::make_shared<async::Completer<void>>();
};

class OutboundReliabilityTest : public OutboundEngineTest {
protected:
    void SetUp() override {
        OutboundEngineTest::SetUp();
        server = startDemoServer();
        ASSERT_TRUE(proxy.start(server->port()));
        token = demoAccessToken(*server);
    }
    void TearDown() override {
        OutboundEngineTest::TearDown();
        server.reset();
    }

    // The order sender of one engine, on the given database, through the proxy.
    std::shared_ptr<OrderOutboundRepository> sender(const Parts& parts, std::chrono::milliseconds receiveTimeout = 5s) {
        net::HttpClientOptions o;
        o.connectTimeout = 5s;
        o.receiveTimeout = receiveTimeout;
        o.sendTimeout = 5s;
        o.defaultHeaders.push_back({"Authorization", "Bearer " + token.toUtf8()});
        auto http = net::HttpClient::create(o);
        const QString base = QStringLiteral("http://127.0.0.1:%1/api").arg(proxy.port());
        auto logger = api::apiParseErrorLogger();
        auto orders = std::make_shared<api::orders::OrdersApiClientImpl>(http, base, logger);
        auto logs = std::make_shared<api::logs::LogsApiClientImpl>(http, base, logger);
        auto remote = std::make_shared<OrderOutboundRemoteDataSource>(orders, logs, nullptr, sessionValues(), countedIds());
        auto orderDao = std::make_shared<OrderDao>(*parts.db);
        keep.push_back(orderDao);
        return std::make_shared<OrderOutboundRepositoryImpl>(*parts.db, *orderDao, *parts.dao, remote);
    }
    std::shared_ptr<OutboundSyncEngine> engineOn(const Parts& parts, std::shared_ptr<OrderOutboundRepository> orderSender) {
        auto e = std::make_shared<OutboundSyncEngine>(
            clock, [this] { return company; }, connectivity, customers, std::move(orderSender),
            [](QString) -> QCoro::Task<OrderOfflineResult> { co_return OrderOfflineResult(OrderOfflineAnswered::accepted()); }, imports,
            products, parts.queue, OutboundRetryPolicy([] { return 0.5; }));
        engines.push_back(e);
        return e;
    }

    // A paid order stored locally with its queued create.
    void queueOrder(const QString& id) {
        auto o = order(id, {line("l1", server->store().products.front()["id"].get<std::string>().c_str())});
        o.companyId = company;
        OrderDao dao(*main.db);
        runTask(dao.put(o));
        enqueue({record(QStringLiteral("order:create:") + id, K::orderCreate, id)});
    }

    Json demo(const QByteArray& verb, const QString& path, const Json& body = nullptr) {
        QNetworkRequest request(QUrl(server->baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        waitUntil([reply] { return reply->isFinished(); }, 10s);
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        return j.is_discarded() ? Json(nullptr) : j;
    }
    void failUploads(int status, int count) {
        demo("POST", "/demo/faults/fail", {{"path", "/api/v2/order-offline"}, {"status", status}, {"count", count}, {"method", "POST"}});
    }
    // How often the order reached the service, and how many orders of that id it keeps.
    int uploadsOf(const QString& id) {
        const Json s = demo("GET", "/demo/state");
        const std::string key = id.toStdString();
        if (!s.contains("upload_counts") || !s["upload_counts"]["orders"].contains(key)) return 0;
        return s["upload_counts"]["orders"][key].get<int>();
    }
    int ordersKept(const QString& id) const {
        int n = 0;
        for (const auto& o : server->store().orders) n += o.value("id", std::string()) == id.toStdString() ? 1 : 0;
        return n;
    }
    // Moves the clock to the operation's retry time.
    void untilDue(const QString& key) {
        const auto op = stored(key);
        ASSERT_TRUE(op.nextAttemptAtUtc.has_value());
        if (*op.nextAttemptAtUtc > clock->now) clock->now = *op.nextAttemptAtUtc;
    }

    std::unique_ptr<demo::DemoServer> server;
    DroppingProxy proxy;
    QString token;
    QNetworkAccessManager nam;
    std::vector<std::shared_ptr<void>> keep;
};

TEST_F(OutboundReliabilityTest, ServerErrorsRetryOnTheLadderAndTheOrderIsUploadedOnce) {
    queueOrder("o1");
    failUploads(503, 2);
    auto engine = engineOn(main, sender(main));
    const QString key = QStringLiteral("order:create:o1");

    runTask(engine->runPass());
    auto first = stored(key);
    EXPECT_EQ(first.status, S::retryWait);
    ASSERT_TRUE(first.nextAttemptAtUtc);
    const qint64 firstWait = clock->now.msecsTo(*first.nextAttemptAtUtc);
    EXPECT_GT(firstWait, 0);

    // Not due yet: nothing goes out.
    runTask(engine->runPass());
    EXPECT_EQ(stored(key).attemptCount, first.attemptCount);

    untilDue(key);
    const QDateTime secondAt = clock->now;
    runTask(engine->runPass());
    const auto second = stored(key);
    EXPECT_EQ(second.status, S::retryWait);
    EXPECT_GT(second.backoffAttempt, first.backoffAttempt);
    EXPECT_GT(secondAt.msecsTo(*second.nextAttemptAtUtc), firstWait);  // the ladder climbs
    EXPECT_EQ(uploadsOf("o1"), 0);                                     // refused before the service took it

    untilDue(key);
    runTask(engine->runPass());
    EXPECT_EQ(stored(key).status, S::succeeded);
    EXPECT_EQ(uploadsOf("o1"), 1);
    EXPECT_EQ(ordersKept("o1"), 1);

    clock->advance(1h);
    runTask(engine->runPass());
    EXPECT_EQ(uploadsOf("o1"), 1);
}

TEST_F(OutboundReliabilityTest, ALateAnswerOrALostConnectionResendsTheSameOrderAndTheServerKeepsOne) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::chrono::milliseconds receiveTimeout;
    };
    const std::vector<Case> cases{
        {"time-out", [this] { demo("POST", "/demo/faults/delay", {{"path", "/api/v2/order-offline"}, {"delay_ms", 1500}, {"count", 1}}); }, 300ms},
        // The line cut after the request was written: the network layer never sends it again by
        // itself, so the one answer lost is the engine's to retry.
        {"connection drop", [this] { proxy.dropAnswers = 1; }, 5s},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("o-%1").arg(++n);
        const QString key = QStringLiteral("order:create:") + id;
        queueOrder(id);
        c.fault();
        auto engine = engineOn(main, sender(main, c.receiveTimeout));

        runTask(engine->runPass());
        const auto failed = stored(key);
        EXPECT_EQ(failed.status, S::retryWait);
        const int taken = uploadsOf(id);
        EXPECT_GE(taken, 1);  // the service took it; the verdict was lost
        EXPECT_EQ(ordersKept(id), 1);

        untilDue(key);
        runTask(engine->runPass());
        EXPECT_EQ(stored(key).status, S::succeeded);
        EXPECT_EQ(uploadsOf(id), taken + 1);  // sent again under the same order id
        EXPECT_EQ(ordersKept(id), 1);
        runTask(engine->dispose());
    }
}

TEST_F(OutboundReliabilityTest, ANewEngineResetsTheLeaseOfAProcessThatEndedMidSendAndTheServerKeepsOneOrder) {
    queueOrder("o1");
    const QString key = QStringLiteral("order:create:o1");
    auto deadParts = openParts();
    auto hanging = std::make_shared<HangingOrderSender>(sender(deadParts));
    auto dead = engineOn(deadParts, hanging);
    // The dead process neither disposes its engine nor resumes it: the engine and its suspended
    // pass are left alone for good (never destroyed, so nothing of them runs again).
    engines.pop_back();
    static auto* limbo = new std::vector<std::shared_ptr<void>>();
    limbo->push_back(dead);
    limbo->push_back(hanging);
    limbo->push_back(std::make_shared<QCoro::Task<std::optional<OutboundPassReport>>>(dead->runPass()));
    ASSERT_TRUE(waitUntil([&] { return hanging->sent == 1; }));
    const auto held = stored(key);
    EXPECT_EQ(held.status, S::running);
    EXPECT_TRUE(held.leaseOwner.has_value());
    EXPECT_EQ(ordersKept("o1"), 1);

    auto next = engineOn(main, sender(main));
    runTask(next->runPass());
    EXPECT_EQ(stored(key).status, S::running);  // the lease still runs
    EXPECT_EQ(uploadsOf("o1"), 1);

    clock->advance(241s);
    runTask(next->runPass());
    const auto done = stored(key);
    EXPECT_EQ(done.status, S::succeeded);
    EXPECT_FALSE(done.leaseOwner.has_value());
    EXPECT_EQ(uploadsOf("o1"), 2);
    EXPECT_EQ(ordersKept("o1"), 1);
}

TEST_F(OutboundReliabilityTest, TwoEnginesOnOneFileSendTheOrderOnce) {
    queueOrder("o1");
    const QString key = QStringLiteral("order:create:o1");
    // A slow answer keeps the first claim's lease held while the second engine's pass runs.
    demo("POST", "/demo/faults/delay", {{"path", "/api/v2/order-offline"}, {"delay_ms", 300}, {"count", 1}});
    auto second = openParts();
    auto a = engineOn(main, sender(main));
    auto b = engineOn(second, sender(second));

    auto passA = a->runPass();
    auto passB = b->runPass();
    const auto reportB = runTask(std::move(passB));
    const auto reportA = runTask(std::move(passA));
    ASSERT_TRUE(reportA && reportB);
    EXPECT_EQ(reportA->sent + reportB->sent, 1);
    EXPECT_EQ(stored(key).status, S::succeeded);
    EXPECT_EQ(uploadsOf("o1"), 1);
    EXPECT_EQ(ordersKept("o1"), 1);
}

}  // namespace
}  // namespace tovix::test

namespace tovix::test {
namespace {

TEST_F(OutboundReliabilityTest, AVerdictThatComesBackAfterItsLeaseWasTakenOverDoesNotUndoTheDelivery) {
    queueOrder("o1");
    const QString key = QStringLiteral("order:create:o1");
    // The first engine's answer is held past its own time-out; by then its lease has run out and
    // the second engine delivered the order.
    demo("POST", "/demo/faults/delay", {{"path", "/api/v2/order-offline"}, {"delay_ms", 1500}, {"count", 1}});
    auto second = openParts();
    auto slow = engineOn(main, sender(main, 600ms));
    auto quick = engineOn(second, sender(second));

    auto slowPass = slow->runPass();
    ASSERT_TRUE(waitUntil([&] { return uploadsOf("o1") == 1; }));
    clock->advance(241s);
    runTask(quick->runPass());
    ASSERT_EQ(stored(key).status, S::succeeded);

    runTask(std::move(slowPass));
    EXPECT_EQ(stored(key).status, S::succeeded);
    EXPECT_EQ(ordersKept("o1"), 1);
}

}  // namespace
}  // namespace tovix::test
