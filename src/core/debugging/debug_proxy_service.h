#pragma once

// Routes the program's HTTP and websocket traffic through a debug proxy when one is set. Each
// client takes the setting current when it is created; certificate checks stay as they are.

#include <QNetworkProxy>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QWebSocket;

namespace tovix {

struct DebugProxyConfig {
    bool enabled = false;
    QString host;
    QString port;

    bool operator==(const DebugProxyConfig&) const = default;

    bool isValid() const;
    // "PROXY host:port" when valid, else "DIRECT".
    QString proxyRule() const;
    // The trimmed setting.
    DebugProxyConfig trimmed() const;
    // What the rule means to the network stack: an HTTP proxy, or no proxy at all.
    QNetworkProxy networkProxy() const;
};

// The stored row of the setting (the single "default" row of "debug_proxy_settings"). The
// database layer provides it; the service only needs these two calls.
class DebugProxySettingsStore {
public:
    virtual ~DebugProxySettingsStore() = default;
    // The stored setting, none when it was never written. Failures reach the caller.
    virtual QCoro::Task<std::optional<DebugProxyConfig>> read() = 0;
    // Inserts or updates the row. Failures reach the caller.
    virtual QCoro::Task<void> write(bool enabled, QString host, QString port) = 0;
};

// localhost, 127.0.0.0/8 and ::1: always reached directly.
bool isLoopbackHost(const QString& host);

class DebugProxyService {
public:
    using StoreResolver = std::function<std::shared_ptr<DebugProxySettingsStore>()>;

    static DebugProxyConfig config();

    // Keeps the resolver and loads the stored setting (a read failure reaches the caller).
    static QCoro::Task<void> initialize(StoreResolver resolver);
    // Writes the trimmed setting and makes it current; does nothing without a store.
    static QCoro::Task<void> saveConfig(DebugProxyConfig config);

    // Fixes the present setting on a new client.
    static QNetworkAccessManager* configureHttpClient(QNetworkAccessManager* client);
    static QWebSocket* configureWebSocket(QWebSocket* socket);

    // Back to the state of a fresh process (tests).
    static void resetForTesting();
};

// The process-wide hook every HTTP and websocket client of the program is created through.
class GlobalHttpOverrides {
public:
    // Installed once at start-up, before the first client exists.
    static void install();
    static bool isInstalled();

    // A new HTTP client, with the debug proxy applied when the override is installed.
    static std::unique_ptr<QNetworkAccessManager> createHttpClient();
    // Applies the override to a websocket before it connects.
    static void prepareWebSocket(QWebSocket& socket);
};

}  // namespace tovix
