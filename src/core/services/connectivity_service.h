#pragma once

// The application's one notion of "online": kept in memory, persisted under
// "internetConnection" and broadcast to listeners.

#include "core/async/subscription.h"
#include "core/local_source/local_storage.h"
#include "core/network/contracts/network_contracts.h"

#include <QObject>

#include <memory>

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

class ConnectivityService {
public:
    ConnectivityService(std::shared_ptr<LocalStorage> storage, std::shared_ptr<ReachabilityChecker> checker);

    void start();
    bool isOnline() const { return online_; }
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
