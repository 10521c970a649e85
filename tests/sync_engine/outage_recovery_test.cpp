// The service fails every path, then serves again, as a fake server on 127.0.0.1 plays it: the
// runs' own requests tell the service's health that it is out, its probe finds the answer again
// while no pass runs, and the engine reads at once what failed in the outage, so no failing
// cursor (the side menu's "Есть ошибки") outlives it.

#include "core/network/http/http_client.h"
#include "core/network/interceptors/service_health.h"
#include "fake_http_server.h"
#include "sync_fakes.h"

#include <atomic>

namespace tovix::sync::test {
namespace {

using namespace std::chrono_literals;
using tovix::test::FakeHttpServer;
using tovix::test::FakeResponse;
using tovix::test::RecordedRequest;

class OutageRecoveryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(server.start());
        server.setFallback([this](const RecordedRequest&) {
            return down ? FakeResponse::json({{"message", "service unavailable"}}, 503) : FakeResponse::json({{"ok", true}});
        });
        health = std::make_shared<net::ServiceHealth>();
        client = net::HttpClient::create({});
        client->addInterceptor(std::make_shared<net::ServiceHealthInterceptor>(health));
        health->probeWith(
            [this]() -> QCoro::Task<void> {
                auto asking = client->get(server.url(QStringLiteral("/v1/system/current-utc-time")));
                co_await std::move(asking);
            },
            50ms);
        // Every resource reads its own path of the server.
        for (const auto& d : graph->descriptors()) {
            runner->scripts[d.resource] = [this](const SyncResourceDescriptor& d, const SyncRunContext&,
                                                 QDateTime start) -> QCoro::Task<ResourceRunOutcome> {
                auto asking = client->get(server.url(QLatin1Char('/') + resourceName(d.resource)));
                co_await std::move(asking);
                ResourceRunOutcome out;
                out.watermark = start;
                co_return out;
            };
        }
    }
    void TearDown() override {
        EngineTest::TearDown();
        client->close(true);
    }

    FakeHttpServer server;
    std::atomic<bool> down = false;
    std::shared_ptr<net::ServiceHealth> health;
    std::shared_ptr<net::HttpClient> client;
};

TEST_F(OutageRecoveryTest, WhenTheServiceAnswersAgainWhatFailedInTheOutageIsReadAtOnce) {
    makeEngine(std::make_shared<ConnectivitySyncConnectivity>(nullptr, health));
    ASSERT_TRUE(runTask(engine->runInitialSync(false)).initialSyncCompleted);

    down = true;
    clock->now = clock->now.addDays(1);  // everything due
    runTask(engine->runPeriodicPass());
    const QList<SyncResource> failed = failingNow();
    ASSERT_TRUE(failed.contains(SyncResource::customersDelta));
    ASSERT_TRUE(failed.contains(SyncResource::productSettings));
    ASSERT_FALSE(health->isAnswering());
    // The outage goes on for a few passes, each asking one failing resource.
    for (int pass = 0; pass < 4; ++pass) {
        clock->now = clock->now.addSecs(15);
        runTask(engine->runPeriodicPass());
    }

    // Served again; within every backoff, and the engine's own tick is an hour away.
    server.clearRequests();
    down = false;
    clock->now = clock->now.addSecs(20);
    tovix::test::waitUntil([&] { return failingNow().isEmpty(); }, 10s);
    EXPECT_TRUE(health->isAnswering());
    for (auto r : failed) EXPECT_GE(server.countOf(QStringLiteral("GET"), QLatin1Char('/') + resourceName(r)), 1) << resourceName(r).toStdString();
}

}  // namespace
}  // namespace tovix::sync::test
