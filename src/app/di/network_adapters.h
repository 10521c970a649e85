#pragma once

// Small classes the containers register over the network and settings services: the request
// language that follows the app settings, the feature-flag service over remote configuration,
// and the traffic log as the JSON download's recorder.

#include "core/async/subscription.h"
#include "core/network/contracts/network_contracts.h"
#include "core/network/http_service.h"
#include "core/services/remote_config/remote_config_service.h"

#include <QCoroTask>

#include <map>
#include <memory>

namespace tovix {
class ConnectivityService;
class AppSettingsDao;
class KeyValueStore;
class SecureStorage;
class SecureStorageService;
}  // namespace tovix

namespace tovix::net {
class ServiceHealth;
}

namespace tovix::network_debugger {
class NetworkLogService;
struct NetworkLogCall;
}  // namespace tovix::network_debugger

namespace tovix::app {

// The language of every request: the app settings' locale code, followed while the process runs.
class SettingsRequestLanguage : public net::RequestLanguage {
public:
    // Reads the code once (a failure is passed on), then follows every change.
    static QCoro::Task<std::shared_ptr<SettingsRequestLanguage>> create(std::shared_ptr<AppSettingsDao> dao);
    QString languageCode() const override { return code_; }

private:
    SettingsRequestLanguage() = default;
    std::shared_ptr<AppSettingsDao> dao_;
    QString code_;
    Subscription following_;
};

// The process-wide feature-flag service. It offers no flags of its own yet; building it clears
// the remote configuration's defaults.
class FeatureFlagsService {
public:
    virtual ~FeatureFlagsService() = default;
};

class FeatureFlagsServiceImpl : public FeatureFlagsService {
public:
    static QCoro::Task<std::shared_ptr<FeatureFlagsServiceImpl>> create(std::shared_ptr<RemoteConfigService> remote);
    // Never fails: a refused default is only a warning.
    QCoro::Task<void> initialize();

private:
    explicit FeatureFlagsServiceImpl(std::shared_ptr<RemoteConfigService> remote) : remote_(std::move(remote)) {}
    std::shared_ptr<RemoteConfigService> remote_;
};

// The JSON and image downloads recorded in the traffic log like any other request.
class NetworkLogFetchTrafficLog : public net::FetchTrafficLog {
public:
    explicit NetworkLogFetchTrafficLog(std::shared_ptr<network_debugger::NetworkLogService> log) : log_(std::move(log)) {}
    quint64 begin(const QString& method, const QUrl& url) override;
    void finish(quint64 entry, std::optional<int> status, const net::HeaderList& headers, const QByteArray& body,
                const QString& error) override;
    std::any readBody(const QByteArray& body, const net::HeaderList& headers) const override;
    std::any readDecoded(const Json& document, const QByteArray& body, const net::HeaderList& headers) const override;
    void finishRead(quint64 entry, std::optional<int> status, const net::HeaderList& headers, std::any body, const QString& error) override;

private:
    std::shared_ptr<network_debugger::NetworkLogService> log_;
    std::map<quint64, std::shared_ptr<network_debugger::NetworkLogCall>> open_;
    quint64 next_ = 1;
};

// The secure storage service over the platform's credential store. Where the machine has no
// usable credential store, the credentials are held in memory for this run only (never written
// in the clear) and a warning is logged.
QCoro::Task<std::shared_ptr<SecureStorageService>> openSecureStorage(std::shared_ptr<SecureStorage> platform, std::shared_ptr<KeyValueStore> settings);

// Whether the retail service can be reached and serves, as the screens tell it: the network
// probe and what the requests meet (either may be missing). Calls back at once and on changes.
std::function<Subscription(std::function<void(bool)>)> serviceReachabilityWatch(std::shared_ptr<ConnectivityService> connectivity,
                                                                                std::shared_ptr<net::ServiceHealth> health);

}  // namespace tovix::app
