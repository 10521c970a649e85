#include "core/debugging/debug_proxy_service.h"
#include "core/network/http/http_client.h"

#include "coro_test.h"
#include "fake_http_server.h"

#include <gtest/gtest.h>

namespace tovix::net {
namespace {

using test::runTask;

class FixedProxySetting : public DebugProxySettingsStore {
public:
    explicit FixedProxySetting(DebugProxyConfig config) : config_(std::move(config)) {}
    QCoro::Task<std::optional<DebugProxyConfig>> read() override { co_return std::optional<DebugProxyConfig>(config_); }
    QCoro::Task<void> write(bool, QString, QString) override { co_return; }

private:
    DebugProxyConfig config_;
};

// With the process-wide override installed, a client made while a debug proxy is configured
// sends its requests through that proxy; with the proxy off it goes direct.
TEST(HttpClientProxyOverride, ClientsMadeWhileAProxyIsConfiguredGoThroughIt) {
    test::FakeHttpServer proxy;
    ASSERT_TRUE(proxy.start());
    proxy.setFallback([](const test::RecordedRequest&) { return test::FakeResponse::json({{"via", "proxy"}}); });
    test::FakeHttpServer direct;
    ASSERT_TRUE(direct.start());
    direct.onJson(QStringLiteral("GET"), QStringLiteral("/ping"), {{"via", "direct"}});

    GlobalHttpOverrides::install();
    const DebugProxyConfig on{true, QStringLiteral("127.0.0.1"), QString::number(proxy.port())};
    runTask(DebugProxyService::initialize([on] { return std::make_shared<FixedProxySetting>(on); }));
    auto proxied = HttpClient::create();
    // The loopback address is normally exempt from proxies; a named host is not.
    const auto answer = runTask(proxied->get(QUrl(QStringLiteral("http://shop-api.invalid/ping"))));
    EXPECT_EQ(Json::parse(answer.body.toStdString())["via"], "proxy");
    EXPECT_EQ(proxy.requests().size(), 1);

    DebugProxyService::resetForTesting();
    auto plain = HttpClient::create();
    const auto second = runTask(plain->get(direct.url(QStringLiteral("/ping"))));
    EXPECT_EQ(Json::parse(second.body.toStdString())["via"], "direct");
    EXPECT_EQ(proxy.requests().size(), 1);
}

}  // namespace
}  // namespace tovix::net
