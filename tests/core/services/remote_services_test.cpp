#include "core/config/env_file.h"
#include "core/services/analytics_service.h"
#include "core/services/feature_flags.h"
#include "core/services/remote_config/remote_config_service.h"

#include "coro_test.h"
#include "fake_http_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<LocalStorage> storageWith(std::map<QString, QString> rows) {
    auto kv = std::make_shared<KeyValueStore>(std::make_shared<MemoryKeyValueBackend>(std::move(rows)), nullptr);
    return runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
}

TEST(ConfigValues, CommissionsOverlayTheDefaults) {
    auto c = ConfigValuesServiceImpl::commissionsFrom(R"({"payme":"0.5%","paynet":"2%","click":3})");
    EXPECT_EQ(c.size(), 4);
    EXPECT_EQ(c["payme"], "0.5%");
    EXPECT_EQ(c["click"], "1.2%");
    EXPECT_EQ(c["uzum"], "1.2%");
    EXPECT_EQ(c["paynet"], "2%");
    EXPECT_EQ(ConfigValuesServiceImpl::commissionsFrom("[1,2]"), ConfigValuesServiceImpl::defaultCommissions());
    EXPECT_EQ(ConfigValuesServiceImpl::commissionsFrom("{nope"), ConfigValuesServiceImpl::defaultCommissions());
}

TEST(RemoteConfig, FetchesFromTheServerAndFallsBackToDefaults) {
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.onJson("GET", "/config", {{"support_phone_number", "+998 90 123 45 67"}, {"tovix_pay_commissions", R"({"payme":"0.9%"})"}});
    auto remote = runTask(RemoteConfigServiceImpl::create(std::make_shared<HttpRemoteConfigClient>(server.url("/config").toString())));
    auto values = runTask(ConfigValuesServiceImpl::create(remote));
    QList<ConfigValues> seen;
    auto sub = values->watchConfigValues([&](const ConfigValues& v) { seen.push_back(v); });
    EXPECT_TRUE(runTask(remote->firstFetch()));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen.back().supportPhoneNumber, "+998 90 123 45 67");
    EXPECT_EQ(seen.back().payCommissions["payme"], "0.9%");
    remote->dispose();

    // Nothing configured: the defaults are the values, and nothing is fetched.
    auto offline = runTask(RemoteConfigServiceImpl::create(std::make_shared<HttpRemoteConfigClient>(QString())));
    auto defaults = runTask(ConfigValuesServiceImpl::create(offline));
    EXPECT_EQ(defaults->getConfigValues().supportPhoneNumber, ConfigValuesServiceImpl::defaultSupportPhoneNumber());
    EXPECT_EQ(defaults->getConfigValues().payCommissions, ConfigValuesServiceImpl::defaultCommissions());
    offline->dispose();
}

TEST(RemoteConfigErrorReporter, LogsEachFailureOnceAndForgetsTheOldest) {
    RemoteConfigErrorReporter reporter;
    auto timeout = std::make_exception_ptr(net::HttpError(net::HttpErrorType::ReceiveTimeout, {}, std::nullopt, "Receive timeout"));
    for (int i = 0; i < 3; ++i) reporter.report("fetchAndActivate", timeout);
    EXPECT_EQ(reporter.suppressed(), 2);
    reporter.reportSuppressedSummary();
    EXPECT_EQ(reporter.suppressed(), 0);

    // Addresses do not make failures distinct.
    reporter.report("x", std::make_exception_ptr(std::runtime_error("bad at 0x7ffe12")));
    reporter.report("x", std::make_exception_ptr(std::runtime_error("bad at 0x10ab")));
    EXPECT_EQ(reporter.suppressed(), 1);
    for (int i = 0; i < 64; ++i) reporter.report("x", std::make_exception_ptr(std::runtime_error("e" + std::to_string(i))));
    reporter.report("x", std::make_exception_ptr(std::runtime_error("bad at 0x1")));  // forgotten, logged again
    EXPECT_EQ(reporter.suppressed(), 1);
    EXPECT_EQ(RemoteConfigErrorReporter::description(std::make_exception_ptr(RemoteConfigException("rc", "fetch", "down\nmore"))),
              "[rc/fetch] down");
    EXPECT_EQ(RemoteConfigErrorReporter::description(std::make_exception_ptr(std::runtime_error(std::string(300, 'a')))).size(), 241);
}

struct FakeFlagClient : FeatureFlagClient {
    FeatureFlagClientConfig config;
    QHash<QString, QString> context;
    bool started = false, stopped = false;
    QCoro::Task<void> setContext(QHash<QString, QString> p) override {
        context = p;
        co_return;
    }
    QCoro::Task<void> start() override {
        started = true;
        co_return;
    }
    void stop() override { stopped = true; }
    bool isEnabled(const QString& f) override { return started && f == "sales-quick-create-product"; }
};

TEST(CompanyFeatureFlags, PicksTheKeyByEnvironmentAndStartsAfterTheDelay) {
    QTemporaryDir dir;
    const QString path = dir.filePath(".env");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("VITE_APP_UNLEASH_TOKEN=prod-key\nVITE_APP_UNLEASH_DEV_TOKEN=dev-key\nVITE_APP_UNLEASH_URL=http://127.0.0.1:1/api\n");
    file.close();
    EnvFile::load(path);
    for (const auto& [type, key] : std::vector<std::pair<QString, QString>>{{"PROD", "prod-key"}, {"QA", "dev-key"}}) {
        std::shared_ptr<FakeFlagClient> client;
        CompanyFeatureFlags flags(
            storageWith({{"serverType", type}, {"companyId", "c9"}}), [&](const FeatureFlagClientConfig& c) {
                client = std::make_shared<FakeFlagClient>();
                client->config = c;
                return client;
            },
            100ms);
        EXPECT_FALSE(flags.isSalesQuickCreateProductEnabled());
        flags.start();
        ASSERT_TRUE(client);
        EXPECT_EQ(client->config.clientKey, key);
        EXPECT_EQ(client->config.appName, "tovix-admin");
        EXPECT_EQ(client->context.value("company_id"), "c9");
        EXPECT_FALSE(flags.isSalesQuickCreateProductEnabled());
        ASSERT_TRUE(waitUntil([&] { return client->started; }));
        EXPECT_TRUE(flags.isSalesQuickCreateProductEnabled());
    }

    std::shared_ptr<FakeFlagClient> early;
    CompanyFeatureFlags disposed(
        storageWith({}), [&](const FeatureFlagClientConfig&) { return early = std::make_shared<FakeFlagClient>(); }, 100ms);
    disposed.start();
    disposed.dispose();
    pumpEvents(200ms);
    EXPECT_FALSE(early->started);
}

TEST(HttpFeatureFlagClient, LoadsTheTogglesOfTheCompany) {
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.onJson("GET", "/api/frontend",
                  {{"toggles", {{{"name", "sales-quick-create-product"}, {"enabled", true}}, {{"name", "other"}, {"enabled", false}}}}});
    server.onJson("POST", "/api/frontend/client/metrics", Json::object(), 202);
    FeatureFlagClientConfig config{"key-1", server.url("/api/frontend").toString(), "tovix-admin", "default", 10s, 100ms};
    HttpFeatureFlagClient client(config);
    runTask(client.setContext({{"company_id", "c9"}}));
    runTask(client.start());
    EXPECT_TRUE(client.isEnabled("sales-quick-create-product"));
    EXPECT_FALSE(client.isEnabled("other"));
    EXPECT_FALSE(client.isEnabled("unknown"));
    const auto r = server.requestsTo("GET", "/api/frontend").front();
    EXPECT_EQ(r.header("Authorization"), "key-1");
    EXPECT_EQ(r.query.queryItemValue("company_id"), "c9");
    EXPECT_EQ(r.query.queryItemValue("appName"), "tovix-admin");
    ASSERT_TRUE(waitUntil([&] { return server.countOf("POST", "/api/frontend/client/metrics") == 1; }));
    const Json metrics = server.requestsTo("POST", "/api/frontend/client/metrics").front().json();
    EXPECT_EQ(metrics["bucket"]["toggles"]["sales-quick-create-product"]["yes"], 1);
    client.stop();
}

TEST(AnalyticsService, SendsEventsOnlyInProduction) {
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.onJson("POST", "/collect", Json::object(), 204);
    auto backend = std::make_shared<MeasurementProtocolAnalytics>(server.url("/collect").toString(), "guid-1");

    AnalyticsService dev(storageWith({{"serverType", "DEV"}}), nullptr, backend);
    dev.sendEvent("auth_login");
    runTask(dev.setProfile("u1", "Shop"));

    AnalyticsService prod(storageWith({{"computerName", "TILL-1"}}), nullptr, backend);
    prod.sendEvent("clear_shared_preferences", QString("logout"));
    ASSERT_TRUE(waitUntil([&] { return server.countOf("POST", "/collect") == 1; }));
    pumpEvents(50ms);
    EXPECT_EQ(server.countOf("POST", "/collect"), 1);
    const Json body = server.requests().front().json();
    EXPECT_EQ(body["client_id"], "guid-1");
    EXPECT_FALSE(body.contains("user_id"));
    const Json event = body["events"][0];
    EXPECT_EQ(event["name"], "clear_shared_preferences_logout");
    std::vector<std::string> keys;
    for (auto it = event["params"].begin(); it != event["params"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "company", "os", "computer_name", "app_version", "user_id"}));
    EXPECT_EQ(event["params"]["company"], "");
    EXPECT_EQ(event["params"]["user_id"], "");
    EXPECT_EQ(event["params"]["os"], "windows");
    EXPECT_EQ(event["params"]["computer_name"], "TILL-1");

    runTask(prod.setProfile("u1", "Shop"));
    prod.sendEvent("auth_login");
    ASSERT_TRUE(waitUntil([&] { return server.countOf("POST", "/collect") == 2; }));
    const Json second = server.requests().back().json();
    EXPECT_EQ(second["user_id"], "u1");
    EXPECT_EQ(second["user_properties"]["company"]["value"], "Shop");

    // Without an address nothing is sent and nothing fails.
    AnalyticsService silent(storageWith({}), nullptr, std::make_shared<MeasurementProtocolAnalytics>(QString(), "g"));
    silent.sendEvent("app_launch");
    EXPECT_EQ(AnalyticsService::timeText(QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7, 42)), 0), "2024-05-01 09:05:07.042");
    EXPECT_EQ(AnalyticsService::timeText(QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7, 42)), 42017), "2024-05-01 09:05:07.042017");
}

}  // namespace
}  // namespace tovix::test
