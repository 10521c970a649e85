#pragma once

// The company's feature flags from the vendor's feature-flag service (its front-end API).
//
// Protocol of the client: GET <address>?appName=<name>&environment=<env>&<context properties>
// with the header "Authorization: <client key>" answers 200 with
// {"toggles": [{"name": "...", "enabled": true}, ...]}; flags not listed are off. Usage is
// reported by POST <address>/client/metrics with {"appName", "environment", "bucket":
// {"start", "stop", "toggles": {name: {"yes": n, "no": m}}}}. The address and the keys come
// from the environment file ("VITE_APP_UNLEASH_URL", "VITE_APP_UNLEASH_TOKEN" for production,
// "VITE_APP_UNLEASH_DEV_TOKEN" otherwise); without an address the client fetches nothing.

#include "core/async/subscription.h"
#include "core/local_source/local_storage.h"
#include "core/network/http/http_client.h"

#include <QHash>
#include <QTimer>

#include <chrono>
#include <memory>

namespace tovix {

class FeatureFlagClient {
public:
    virtual ~FeatureFlagClient() = default;
    virtual QCoro::Task<void> setContext(QHash<QString, QString> properties) = 0;
    // The first load of the flags, then refreshing in the background.
    virtual QCoro::Task<void> start() = 0;
    virtual void stop() = 0;
    virtual bool isEnabled(const QString& flag) = 0;
};

struct FeatureFlagClientConfig {
    QString clientKey;
    QString address;
    QString appName;
    QString environment;
    std::chrono::milliseconds refreshInterval{15000};
    std::chrono::milliseconds metricsInterval{30000};
};

class HttpFeatureFlagClient : public FeatureFlagClient {
public:
    explicit HttpFeatureFlagClient(FeatureFlagClientConfig config);
    ~HttpFeatureFlagClient() override;
    QCoro::Task<void> setContext(QHash<QString, QString> properties) override;
    QCoro::Task<void> start() override;
    void stop() override;
    bool isEnabled(const QString& flag) override;
    bool isRunning() const { return running_; }

private:
    QCoro::Task<void> fetch();
    QCoro::Task<void> sendMetrics();

    FeatureFlagClientConfig config_;
    std::shared_ptr<net::HttpClient> http_;
    QHash<QString, QString> context_;
    QHash<QString, bool> flags_;
    QHash<QString, QPair<int, int>> usage_;
    QDateTime bucketStart_;
    std::unique_ptr<QTimer> refresh_;
    std::unique_ptr<QTimer> metrics_;
    bool running_ = false;
};

// The flags of the signed-in company; one per session.
class CompanyFeatureFlags {
public:
    using ClientFactory = std::function<std::shared_ptr<FeatureFlagClient>(const FeatureFlagClientConfig&)>;

    explicit CompanyFeatureFlags(std::shared_ptr<LocalStorage> storage, ClientFactory factory = {},
                                 std::chrono::milliseconds startDelay = std::chrono::seconds(1));

    void start();
    void dispose();
    bool isSalesQuickCreateProductEnabled() const;
    bool isStarted() const { return started_; }
    // Ready when created; after start, once the client's first load has ended (well or not).
    bool isReady() const { return ready_; }
    [[nodiscard]] Subscription onReady(std::function<void()> fn) { return readyListeners_.subscribe(std::move(fn)); }

private:
    QCoro::Task<void> run();
    QCoro::Task<void> load();

    std::shared_ptr<LocalStorage> storage_;
    ClientFactory factory_;
    std::chrono::milliseconds startDelay_;
    std::shared_ptr<FeatureFlagClient> client_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool started_ = false;
    bool disposed_ = false;
    bool ready_ = true;
    Listeners<> readyListeners_;
};

}  // namespace tovix
