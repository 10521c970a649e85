#pragma once

// Values steered from the remote configuration service (support phone number, payment-service
// commissions): fetched and activated on start and every 300 s, with defaults until then.
//
// The client speaks a small HTTP protocol: GET <address> answers 200 with a JSON object of key
// to value (texts as they are, other values as their JSON text). The address is the
// environment file's "REMOTE_CONFIG_URL"; without one the client fetches nothing and the
// defaults stay in use.

#include "core/async/completer.h"
#include "core/async/subscription.h"
#include "core/network/http/http_client.h"

#include <QHash>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace tovix {

class RemoteConfigClient {
public:
    virtual ~RemoteConfigClient() = default;
    virtual QCoro::Task<void> setSettings(std::chrono::milliseconds fetchTimeout, std::chrono::milliseconds minimumInterval) = 0;
    virtual QCoro::Task<void> setDefaults(QHash<QString, QString> defaults) = 0;
    // True when the fetch succeeded (new values or not); throws on failure.
    virtual QCoro::Task<bool> fetchAndActivate() = 0;
    virtual QString getString(const QString& key) const = 0;
};

// The remote configuration service's own failure.
class RemoteConfigException : public std::runtime_error {
public:
    RemoteConfigException(QString plugin, QString code, QString message);
    QString plugin, code, message;
};

class HttpRemoteConfigClient : public RemoteConfigClient {
public:
    explicit HttpRemoteConfigClient(QString address);
    // The address from the environment file (none when the key is missing or the file not loaded).
    static std::shared_ptr<HttpRemoteConfigClient> fromEnvironment();

    QCoro::Task<void> setSettings(std::chrono::milliseconds fetchTimeout, std::chrono::milliseconds minimumInterval) override;
    QCoro::Task<void> setDefaults(QHash<QString, QString> defaults) override;
    QCoro::Task<bool> fetchAndActivate() override;
    QString getString(const QString& key) const override;

private:
    QString address_;
    std::chrono::milliseconds timeout_{60000};
    std::chrono::milliseconds minimumInterval_{0};
    std::optional<qint64> lastFetch_;
    QHash<QString, QString> defaults_;
    QHash<QString, QString> active_;
};

// Logs each distinct failure once and counts repeats.
class RemoteConfigErrorReporter {
public:
    void report(const QString& operation, std::exception_ptr error, const QString& stack = {});
    void reportSuppressedSummary();
    int suppressed() const { return suppressed_; }

    static QString causeText(const QString& text);
    static QString description(std::exception_ptr error);

private:
    using Signature = std::tuple<QString, QString, QString, QString>;
    std::deque<Signature> seen_;
    int suppressed_ = 0;
};

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    virtual QString getStringConfigParameter(const QString& key) const = 0;
    virtual QCoro::Task<void> setDefaultConfigParameters(QHash<QString, QString> defaults) = 0;
    [[nodiscard]] virtual Subscription watchConfigUpdates(std::function<void()> fn) = 0;
};

class RemoteConfigServiceImpl : public RemoteConfigService {
public:
    static QCoro::Task<std::shared_ptr<RemoteConfigServiceImpl>> create(std::shared_ptr<RemoteConfigClient> client = nullptr);
    static std::shared_ptr<RemoteConfigServiceImpl> withClient(std::shared_ptr<RemoteConfigClient> client);
    ~RemoteConfigServiceImpl() override;

    QCoro::Task<void> initialize();
    QString getStringConfigParameter(const QString& key) const override;
    QCoro::Task<void> setDefaultConfigParameters(QHash<QString, QString> defaults) override;
    Subscription watchConfigUpdates(std::function<void()> fn) override;
    // Resolves with the outcome of the first fetch attempt.
    QCoro::Task<bool> firstFetch() const;
    bool fetchedOnce() const { return fetchedOnce_; }
    void dispose();

    void setRefetchInterval(std::chrono::milliseconds interval) { refetchInterval_ = interval; }
    RemoteConfigErrorReporter& reporter() { return reporter_; }

private:
    explicit RemoteConfigServiceImpl(std::shared_ptr<RemoteConfigClient> client) : client_(std::move(client)) {}
    QCoro::Task<bool> fetchAndActivate();
    QCoro::Task<void> periodic();

    std::shared_ptr<RemoteConfigClient> client_;
    Listeners<> updates_;
    std::unique_ptr<QTimer> refetch_;
    bool refetching_ = false;
    RemoteConfigErrorReporter reporter_;
    bool initialized_ = false;
    bool fetchedOnce_ = false;
    std::shared_ptr<async::Completer<bool>> firstFetch_ = std::make_shared<async::Completer<bool>>();
    std::chrono::milliseconds refetchInterval_{300000};
    bool disposed_ = false;
};

struct ConfigValues {
    QString supportPhoneNumber;
    QHash<QString, QString> payCommissions;
    bool operator==(const ConfigValues&) const = default;
};

class ConfigValuesService {
public:
    virtual ~ConfigValuesService() = default;
    virtual ConfigValues getConfigValues() const = 0;
    // The current values at once, then fresh ones after each update.
    [[nodiscard]] virtual Subscription watchConfigValues(std::function<void(const ConfigValues&)> fn) = 0;
};

class ConfigValuesServiceImpl : public ConfigValuesService {
public:
    static QCoro::Task<std::shared_ptr<ConfigValuesServiceImpl>> create(std::shared_ptr<RemoteConfigService> remote);
    ConfigValues getConfigValues() const override;
    Subscription watchConfigValues(std::function<void(const ConfigValues&)> fn) override;

    static const QHash<QString, QString>& defaultCommissions();
    static QString defaultSupportPhoneNumber();
    // The commission map from the remote text: defaults overlaid with the text entries.
    static QHash<QString, QString> commissionsFrom(const QString& text);

private:
    explicit ConfigValuesServiceImpl(std::shared_ptr<RemoteConfigService> remote) : remote_(std::move(remote)) {}
    std::shared_ptr<RemoteConfigService> remote_;
};

}  // namespace tovix
