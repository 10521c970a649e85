/*
 * Checks how a debug proxy setting becomes a proxy rule, is loaded and saved, and reaches HTTP
 * clients and web sockets. The service is used through static calls and keeps its config between
 * them, so the fixture resets it after each test. initialize supplies the store, saveConfig
 * changes the setting, and a client keeps the proxy that was in force when it was configured, so
 * the order of these calls matters. The last test sends a real request through a local server that
 * plays the proxy.
 */
#include "core/debugging/debug_proxy_service.h"

#include "coro_test.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

namespace tovix {
namespace {

using test::runTask;
using test::waitUntil;

class MemoryStore : public DebugProxySettingsStore {
public:
    std::optional<DebugProxyConfig> row;
    int writes = 0;
    QCoro::Task<std::optional<DebugProxyConfig>> read() override { co_return std::optional<DebugProxyConfig>(row); }
    QCoro::Task<void> write(bool enabled, QString host, QString port) override {
        ++writes;
        row = DebugProxyConfig{enabled, host, port};
        // Nothing is awaited here, so this co_return is what makes the function a coroutine.
        co_return;
    }
};

class DebugProxyServiceTest : public ::testing::Test {
protected:
    void TearDown() override { DebugProxyService::resetForTesting(); }
};

TEST(DebugProxyConfig, TheRuleNeedsAHostAndAPortInRange) {
    struct Case {
        DebugProxyConfig config;
        const char* rule;
    };
    // Ports count from 1 to 65535, so 0 and 65536 both give DIRECT. Spaces are trimmed before the
    // check: a padded 65535 passes, while a host of two spaces becomes empty and fails. The last
    // row is a good address that is switched off.
    const std::vector<Case> cases = {
        {{true, QStringLiteral("127.0.0.1"), QStringLiteral("8888")}, "PROXY 127.0.0.1:8888"},
        {{true, QStringLiteral(" 127.0.0.1 "), QStringLiteral(" 65535 ")}, "PROXY 127.0.0.1:65535"},
        {{true, QStringLiteral("127.0.0.1"), QStringLiteral("0")}, "DIRECT"},
        {{true, QStringLiteral("127.0.0.1"), QStringLiteral("65536")}, "DIRECT"},
        {{true, QStringLiteral("127.0.0.1"), QStringLiteral("88a")}, "DIRECT"},
        {{true, QStringLiteral("127.0.0.1"), QString()}, "DIRECT"},
        {{true, QStringLiteral("  "), QStringLiteral("8888")}, "DIRECT"},
        {{false, QStringLiteral("127.0.0.1"), QStringLiteral("8888")}, "DIRECT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.config.proxyRule(), QString::fromLatin1(c.rule)) << c.config.host.toStdString() << ":" << c.config.port.toStdString();
        EXPECT_EQ(c.config.networkProxy().type(), c.config.isValid() ? QNetworkProxy::HttpProxy : QNetworkProxy::NoProxy);
    }
}

TEST_F(DebugProxyServiceTest, TheSettingIsLoadedSavedTrimmedAndFixedPerClient) {
    auto store = std::make_shared<MemoryStore>();
    store->row = DebugProxyConfig{true, QStringLiteral("127.0.0.1"), QString()};
    runTask(DebugProxyService::initialize([store] { return store; }));
    EXPECT_EQ(DebugProxyService::config().proxyRule(), QStringLiteral("DIRECT"));

    QNetworkAccessManager before;
    DebugProxyService::configureHttpClient(&before);
    runTask(DebugProxyService::saveConfig({true, QStringLiteral(" 127.0.0.1 "), QStringLiteral(" 8888 ")}));
    EXPECT_EQ(store->row, (DebugProxyConfig{true, QStringLiteral("127.0.0.1"), QStringLiteral("8888")}));
    EXPECT_EQ(DebugProxyService::config(), *store->row);

    QNetworkAccessManager after;
    DebugProxyService::configureHttpClient(&after);
    QWebSocket socket;
    DebugProxyService::configureWebSocket(&socket);
    // Configured before the save, so it stays direct although port 8888 is now in force.
    EXPECT_EQ(before.proxy().type(), QNetworkProxy::NoProxy);
    // The choice depends on the target address, so the client's factory is asked for each URL
    // instead of reading one fixed proxy.
    const auto proxyFor = [&after](const char* url) { return after.proxyFactory()->queryProxy(QNetworkProxyQuery(QUrl(QString::fromLatin1(url)))).front(); };
    EXPECT_EQ(proxyFor("https://api.example.invalid/v1").type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxyFor("https://api.example.invalid/v1").hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(proxyFor("https://api.example.invalid/v1").port(), 8888);
    // The machine itself is reached directly, whatever the proxy.
    for (const char* local : {"http://localhost:8347/uzpos", "http://127.0.0.1/x", "http://127.10.0.3/x", "http://[::1]:80/x"}) {
        EXPECT_EQ(proxyFor(local).type(), QNetworkProxy::NoProxy) << local;
    }
    EXPECT_EQ(socket.proxy().port(), 8888);

    // Switched off with an empty host: saved as typed, and direct.
    runTask(DebugProxyService::saveConfig({false, QString(), QStringLiteral("8888")}));
    EXPECT_EQ(DebugProxyService::config().proxyRule(), QStringLiteral("DIRECT"));
    // Loading wrote nothing; the two saves made one write each.
    EXPECT_EQ(store->writes, 2);
}

TEST_F(DebugProxyServiceTest, WithoutAStoreNothingChanges) {
    // The exception must not escape initialize. It leaves the service without a store, and a save
    // then changes not even the config in memory. The null function further down has to act the
    // same.
    runTask(DebugProxyService::initialize([]() -> std::shared_ptr<DebugProxySettingsStore> { throw std::runtime_error("no db"); }));
    runTask(DebugProxyService::saveConfig({true, QStringLiteral("127.0.0.1"), QStringLiteral("8888")}));
    EXPECT_EQ(DebugProxyService::config(), DebugProxyConfig{});
    runTask(DebugProxyService::initialize(nullptr));
    runTask(DebugProxyService::saveConfig({true, QStringLiteral("127.0.0.1"), QStringLiteral("8888")}));
    EXPECT_EQ(DebugProxyService::config(), DebugProxyConfig{});
}

TEST_F(DebugProxyServiceTest, ClientsMadeThroughTheOverrideTalkThroughTheProxy) {
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    QByteArray seen;
    QObject::connect(&proxy, &QTcpServer::newConnection, [&] {
        QTcpSocket* client = proxy.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, client, [&seen, client] {
            seen += client->readAll();
            // A request may arrive in pieces, so the answer waits for the blank line that ends the
            // headers.
            if (seen.contains("\r\n\r\n")) client->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        });
    });
    auto store = std::make_shared<MemoryStore>();
    runTask(DebugProxyService::initialize([store] { return store; }));
    // listen() was given no port, so the system picked a free one. Saving has to come before the
    // client is created.
    runTask(DebugProxyService::saveConfig({true, QStringLiteral("127.0.0.1"), QString::number(proxy.serverPort())}));
    GlobalHttpOverrides::install();
    auto client = GlobalHttpOverrides::createHttpClient();
    QNetworkReply* reply = client->get(QNetworkRequest(QUrl(QStringLiteral("http://shop.example.invalid/v1/ping"))));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), "ok");
    // The .invalid domain is reserved and does not resolve, so the answer has to come from the
    // proxy. An HTTP proxy gets the full URL in the request line; a direct request would carry
    // only /v1/ping.
    EXPECT_TRUE(seen.startsWith("GET http://shop.example.invalid/v1/ping HTTP/1.1")) << seen.left(80).toStdString();
    reply->deleteLater();
}

}  // namespace
}  // namespace tovix
