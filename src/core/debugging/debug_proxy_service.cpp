#include "core/debugging/debug_proxy_service.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QWebSocket>

#include <atomic>
#include <mutex>

namespace tovix {

namespace {

struct ProxyState {
    std::mutex mutex;
    DebugProxyConfig config;
    DebugProxyService::StoreResolver resolver;
};

ProxyState& proxyState() {
    static ProxyState state;
    return state;
}

std::atomic<bool> g_overridesInstalled{false};

std::shared_ptr<DebugProxySettingsStore> resolveStore() {
    DebugProxyService::StoreResolver resolver;
    {
        std::lock_guard lock(proxyState().mutex);
        resolver = proxyState().resolver;
    }
    if (!resolver) return nullptr;
    try {
        return resolver();
    } catch (...) {
        return nullptr;
    }
}

void setConfig(const DebugProxyConfig& config) {
    std::lock_guard lock(proxyState().mutex);
    proxyState().config = config;
}

}  // namespace

bool DebugProxyConfig::isValid() const {
    if (!enabled || host.trimmed().isEmpty()) return false;
    bool ok = false;
    const int value = port.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 65535;
}

QString DebugProxyConfig::proxyRule() const {
    if (!isValid()) return QStringLiteral("DIRECT");
    return QStringLiteral("PROXY ") + host.trimmed() + QStringLiteral(":") + port.trimmed();
}

DebugProxyConfig DebugProxyConfig::trimmed() const { return {enabled, host.trimmed(), port.trimmed()}; }

QNetworkProxy DebugProxyConfig::networkProxy() const {
    if (!isValid()) return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, host.trimmed(), quint16(port.trimmed().toInt()));
}

DebugProxyConfig DebugProxyService::config() {
    std::lock_guard lock(proxyState().mutex);
    return proxyState().config;
}

QCoro::Task<void> DebugProxyService::initialize(StoreResolver resolver) {
    {
        std::lock_guard lock(proxyState().mutex);
        proxyState().resolver = std::move(resolver);
    }
    auto store = resolveStore();
    if (!store) co_return;
    const auto stored = co_await store->read();
    setConfig(stored.value_or(DebugProxyConfig{}));
}

QCoro::Task<void> DebugProxyService::saveConfig(DebugProxyConfig config) {
    auto store = resolveStore();
    if (!store) co_return;
    const DebugProxyConfig trimmed = config.trimmed();
    co_await store->write(trimmed.enabled, trimmed.host, trimmed.port);
    setConfig(trimmed);
}

namespace {

// The client's proxy for every destination but the machine itself: the local fiscal service
// and other loopback peers are never reached through a proxy elsewhere.
class DebugProxyFactory : public QNetworkProxyFactory {
public:
    explicit DebugProxyFactory(QNetworkProxy proxy) : proxy_(std::move(proxy)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        if (isLoopbackHost(query.peerHostName())) return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {proxy_};
    }

private:
    QNetworkProxy proxy_;
};

}  // namespace

bool isLoopbackHost(const QString& host) {
    QString h = host.trimmed();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
    if (h.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || h.endsWith(QStringLiteral(".localhost"), Qt::CaseInsensitive)) {
        return true;
    }
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

QNetworkAccessManager* DebugProxyService::configureHttpClient(QNetworkAccessManager* client) {
    if (!client) return client;
    const QNetworkProxy proxy = config().networkProxy();
    client->setProxy(proxy);
    if (proxy.type() != QNetworkProxy::NoProxy) client->setProxyFactory(new DebugProxyFactory(proxy));
    return client;
}

QWebSocket* DebugProxyService::configureWebSocket(QWebSocket* socket) {
    if (socket) socket->setProxy(config().networkProxy());
    return socket;
}

void DebugProxyService::resetForTesting() {
    std::lock_guard lock(proxyState().mutex);
    proxyState().config = {};
    proxyState().resolver = nullptr;
}

void GlobalHttpOverrides::install() { g_overridesInstalled = true; }

bool GlobalHttpOverrides::isInstalled() { return g_overridesInstalled; }

std::unique_ptr<QNetworkAccessManager> GlobalHttpOverrides::createHttpClient() {
    auto client = std::make_unique<QNetworkAccessManager>();
    if (isInstalled()) DebugProxyService::configureHttpClient(client.get());
    return client;
}

void GlobalHttpOverrides::prepareWebSocket(QWebSocket& socket) {
    if (isInstalled()) DebugProxyService::configureWebSocket(&socket);
}

}  // namespace tovix
