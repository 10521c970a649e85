#pragma once

// The application's one notion of "online": kept in memory, persisted under
// "internetConnection" and broadcast to listeners.

#include "core/async/subscription.h"
#include "core/local_source/local_storage.h"
#include "core/network/contracts/network_contracts.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class QTimer;

namespace tovix {

// The platform's reachability checker: reports connected (true) or disconnected (false).
class ReachabilityChecker {
public:
    virtual ~ReachabilityChecker() = default;
    [[nodiscard]] virtual Subscription subscribe(std::function<void(bool connected)> onStatus) = 0;
};

// Over the system's network information where a backend exists; otherwise reports nothing
// (the last stored state stays).
class SystemReachabilityChecker : public QObject, public ReachabilityChecker {
    Q_OBJECT
public:
    SystemReachabilityChecker();
    Subscription subscribe(std::function<void(bool)> onStatus) override;

private:
    Listeners<bool> listeners_;
};

// Online means the server answers: a TCP connection to the probe address (the API address, or
// "TOVIX_CONNECTIVITY_PROBE" when set) opens within the time-out. Probes at subscription, on
// every change the system's checker reports, and then every few seconds (more often while
// offline). A machine on a shop network without internet but with its own server stays online;
// a machine whose interface is up while the server is out of reach does not.
class ServerReachabilityChecker : public QObject, public ReachabilityChecker {
    Q_OBJECT
public:
    struct Timing {
        int onlineIntervalMs = 15000;
        int offlineIntervalMs = 3000;
        int timeoutMs = 5000;
    };
    // `target` gives the address to probe (scheme, host and port); an empty or unusable one is
    // not probed and reports nothing. `system` (may be null) only triggers early probes.
    ServerReachabilityChecker(std::function<QString()> target, std::shared_ptr<ReachabilityChecker> system, Timing timing);
    ServerReachabilityChecker(std::function<QString()> target, std::shared_ptr<ReachabilityChecker> system)
        : ServerReachabilityChecker(std::move(target), std::move(system), Timing{}) {}
    ~ServerReachabilityChecker() override;
    Subscription subscribe(std::function<void(bool)> onStatus) override;

    // The probe address: the override of the environment when set, else `fallback`.
    static QString probeTarget(const QString& fallback);
    void probe();
    // The address `target` gives has changed (another server chosen): what was learnt of the
    // old one says nothing of the new, so it is probed at once, an old probe dropped.
    void addressChanged();
    // The subscription that calls addressChanged, kept for the checker's life.
    void setAddressWatch(Subscription watch) { addressWatch_ = std::move(watch); }

private:
    void finish(bool connected);
    void dropProbe();
    QString currentTarget() const;

    std::function<QString()> target_;
    std::shared_ptr<ReachabilityChecker> system_;
    std::optional<Subscription> systemSubscription_;
    std::optional<Subscription> addressWatch_;
    Timing timing_;
    Listeners<bool> listeners_;
    QTimer* timer_ = nullptr;
    QTcpSocket* socket_ = nullptr;
    QTimer* timeout_ = nullptr;
    std::optional<bool> last_;
    QString probing_;
    QString probingTarget_;
};

class ConnectivityService {
public:
    ConnectivityService(std::shared_ptr<LocalStorage> storage, std::shared_ptr<ReachabilityChecker> checker);

    void start();
    bool isOnline() const { return online_; }
    bool isDebugNetworkEnabled() const { return debugNetworkEnabled_; }
    [[nodiscard]] Subscription onChange(std::function<void(bool)> fn) { return changes_.subscribe(std::move(fn)); }
    QCoro::Task<void> setDebugNetworkEnabled(bool enabled);
    void dispose();

private:
    void onStatus(bool connected);
    QCoro::Task<void> publish(bool value);

    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<ReachabilityChecker> checker_;
    Listeners<bool> changes_;
    std::optional<Subscription> subscription_;
    bool online_;
    bool debugNetworkEnabled_ = true;
    bool closed_ = false;
};

// The websocket's view of the connectivity.
class ConnectivityNetworkReachability : public net::NetworkReachability {
public:
    explicit ConnectivityNetworkReachability(std::shared_ptr<const ConnectivityService> c) : connectivity_(std::move(c)) {}
    bool isOnline() const override { return connectivity_->isOnline(); }

private:
    std::shared_ptr<const ConnectivityService> connectivity_;
};

}  // namespace tovix
