/*
 * Provides in-memory settings, identity, language and credentials, and wires them into the ApiUrls
 * and ApiDioFactory used by the network tests. The fields are public and the getters read them on
 * each call, so a test changes behaviour by assigning to a field. The server address has to be
 * known first, because hostsFor turns it into the hosts that NetFixture needs.
 */
#pragma once

// Small stand-ins for the settings-backed contracts of the HTTP and websocket layers.

#include "core/config/server_environment.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/contracts/network_contracts.h"

#include <QUrl>

#include <memory>

namespace tovix::test {

struct TestServerConfig : ServerConfig {
    ServerEnvironment env = ServerEnvironment::development;
    QString sub;
    ServerEnvironment environment() const override { return env; }
    QString subDomain() const override { return sub; }
};

struct TestDevice : net::DeviceIdentity {
    QString guid = QStringLiteral("0b7e1f8a-1111-4222-8333-944455556666");
    QString version = QStringLiteral("2.4.1");
    QString deviceGuid() const override { return guid; }
    QString appVersion() const override { return version; }
};

struct TestLanguage : net::RequestLanguage {
    QString code = QStringLiteral("ru");
    QString languageCode() const override { return code; }
};

struct MemoryCredentials : net::NetworkCredentials {
    QString access;
    QString refresh;
    QString accessToken() const override { return access; }
    QString refreshToken() const override { return refresh; }
    // Contains no co_await, so the new token is stored without waiting for anything.
    QCoro::Task<void> saveAccessToken(QString token) override {
        access = token;
        co_return;
    }
    QCoro::Task<void> saveRefreshToken(QString token) override {
        refresh = token;
        co_return;
    }
};

struct TestReachability : net::NetworkReachability {
    bool online = true;
    bool isOnline() const override { return online; }
};

// Development pointed at the test servers ("http://127.0.0.1:<port>/api", "ws://.../ws").
inline ServerHosts hostsFor(const QString& httpBase, const QString& wsBase = QStringLiteral("ws://127.0.0.1:1")) {
    ServerHosts h = ServerHosts::build();
    h.developmentApiUrl = httpBase + QStringLiteral("/api");
    h.developmentWebSocketUrl = wsBase + QStringLiteral("/ws");
    h.developmentEposUrl = httpBase + QStringLiteral("/epos/uzpos");
    h.developmentRefererSuffix = QStringLiteral(".dev.test");
    return h;
}

struct NetFixture {
    std::shared_ptr<TestServerConfig> config = std::make_shared<TestServerConfig>();
    std::shared_ptr<TestDevice> device = std::make_shared<TestDevice>();
    std::shared_ptr<TestLanguage> language = std::make_shared<TestLanguage>();
    std::shared_ptr<MemoryCredentials> credentials = std::make_shared<MemoryCredentials>();
    // Filled in the constructor, because it needs the hosts.
    std::shared_ptr<net::ApiUrls> urls;
    std::shared_ptr<net::ApiDioFactory> factory;

    explicit NetFixture(const ServerHosts& hosts) {
        // Set before the config is handed on, so that code reading it during construction already
        // finds a sub-domain.
        config->sub = QStringLiteral("shop1");
        urls = std::make_shared<net::ApiUrls>(config, hosts);
        factory = std::make_shared<net::ApiDioFactory>(device, language, urls);
    }
};

}  // namespace tovix::test
