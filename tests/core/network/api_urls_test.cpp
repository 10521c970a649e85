/*
 * Checks the addresses ApiUrls builds from a fixed set of hosts and a server configuration that
 * the tests change while the object lives. One table covers API, referer, websocket and EPOS
 * addresses for each environment, and further cases cover which company names may become part of a
 * host and how paths are joined. Since the configuration is shared and changed after construction,
 * the expected values hold only if ApiUrls reads it on each call.
 */
#include "core/network/api_urls.h"
#include "net_fixtures.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using net::ApiUrls;

// Production has a bare domain that the company name is put in front of, while the other
// environments have complete API addresses. Only the referer suffixes start with a dot, because
// the name is joined straight onto them.
ServerHosts plainHosts() {
    ServerHosts h;
    h.productionDomain = QStringLiteral("example.test");
    h.productionWebSocketUrl = QStringLiteral("wss://ws.example.test/ws");
    h.stagingApiUrl = QStringLiteral("https://staging.example.test/api");
    h.stagingWebSocketUrl = QStringLiteral("wss://ws-staging.example.test/ws");
    h.stagingRefererSuffix = QStringLiteral(".staging.example.test");
    // Plain http configured for a host that is not loopback must not survive.
    h.developmentApiUrl = QStringLiteral("http://dev.example.test/api");
    h.developmentWebSocketUrl = QStringLiteral("ws://dev.example.test/ws");
    h.developmentRefererSuffix = QStringLiteral(".dev.example.test");
    // The counterpart: on loopback, plain http and ws are kept as configured.
    h.qualityAssuranceApiUrl = QStringLiteral("http://127.0.0.1:9000/api");
    h.qualityAssuranceWebSocketUrl = QStringLiteral("ws://127.0.0.1:9000/ws");
    h.qualityAssuranceRefererSuffix = QStringLiteral(".qa.example.test");
    h.developmentEposUrl = QStringLiteral("https://epos.example.test/epos/uzpos");
    return h;
}

TEST(ApiUrls, AddressesFollowTheStoredEnvironmentAndSubDomain) {
    auto config = std::make_shared<TestServerConfig>();
    ApiUrls urls(config, plainHosts());

    struct Case {
        ServerEnvironment env;
        QString sub;
        // A company passed by the caller; without one the stored sub-domain is used.
        std::optional<QString> company;
        QString api, referer, ws, epos;
    };
    const QString local = QStringLiteral("http://localhost:8092/v1/send-epos");
    const QString devEpos = QStringLiteral("https://epos.example.test/epos/uzpos");
    // With "shop" stored and "other" passed, production sends the API call to other.example.test
    // while the referer stays with shop. Outside production the API address ignores both names,
    // and only the referer carries the stored one. An empty name is not refused: it leaves a host
    // that begins with a dot.
    const std::vector<Case> cases = {
        {ServerEnvironment::production, "shop", std::nullopt, "https://shop.example.test/api/", "https://shop.example.test",
         "wss://ws.example.test/ws", local},
        {ServerEnvironment::production, "shop", QString("other"), "https://other.example.test/api/",
         "https://shop.example.test", "wss://ws.example.test/ws", local},
        {ServerEnvironment::production, "", std::nullopt, "https://.example.test/api/", "https://.example.test",
         "wss://ws.example.test/ws", local},
        {ServerEnvironment::staging, "shop", QString("other"), "https://staging.example.test/api",
         "https://shop.staging.example.test", "wss://ws-staging.example.test/ws", devEpos},
        {ServerEnvironment::development, "", QString("x"), "https://dev.example.test/api", "https://.dev.example.test",
         "wss://dev.example.test/ws", devEpos},
        {ServerEnvironment::qualityAssurance, "s", std::nullopt, "http://127.0.0.1:9000/api", "https://s.qa.example.test",
         "ws://127.0.0.1:9000/ws", devEpos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(server_environment::name(c.env).toStdString() + " " + c.sub.toStdString());
        config->env = c.env;
        config->sub = c.sub;
        EXPECT_EQ(urls.baseUrlFor(c.company), c.api);
        EXPECT_EQ(urls.refererUrl(), c.referer);
        EXPECT_EQ(urls.webSocketUrl(), c.ws);
        EXPECT_EQ(urls.eposBaseUrl(), c.epos);
    }
}

TEST(ApiUrls, NamesThatAreNotASingleHostLabelAreRefused) {
    auto config = std::make_shared<TestServerConfig>();
    config->env = ServerEnvironment::production;
    ApiUrls urls(config, plainHosts());
    // The last entry is one character over the 63 that a DNS label may have; the others hold
    // separators, a space, a hyphen at an edge or a letter outside ASCII.
    for (const QString& bad : QStringList{"evil.example/", "a@b", "x#y", "a b", "-shop", "shop-", QString::fromUtf8("sh\xc3\xb6p"), "a/b", "a:80",
                                          QString(64, QLatin1Char('a'))}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(urls.baseUrlFor(bad), InvalidCompanyDomainException);
        // The same name must be refused when it comes from the stored configuration and not from
        // the caller.
        config->sub = bad;
        EXPECT_THROW(urls.baseUrlFor(), InvalidCompanyDomainException);
        // Reset, so that the next name passed in is judged on its own and not beside a bad stored
        // one.
        config->sub.clear();
    }
    // Upper case and an inner hyphen are allowed, and 63 characters is the longest name accepted.
    for (const QString& good : QStringList{"shop", "Shop-1", "a", QString(63, QLatin1Char('z'))}) {
        EXPECT_NO_THROW(urls.baseUrlFor(good)) << good.toStdString();
    }
}

TEST(ApiUrls, JoinPutsExactlyOneSlashBetween) {
    // Two slashes at the seam shrink to one here, and the next line has none and gains one.
    EXPECT_EQ(ApiUrls::join("https://a/api/", "/v2/x"), "https://a/api/v2/x");
    EXPECT_EQ(ApiUrls::join("https://a/api", "v2/x"), "https://a/api/v2/x");
}

}  // namespace
}  // namespace tovix::test
