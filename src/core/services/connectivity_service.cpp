#include "core/services/connectivity_service.h"

#include "core/debugging/log.h"

#include <QNetworkInformation>

namespace tovix {

SystemReachabilityChecker::SystemReachabilityChecker() {
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return;
    }
    if (auto* info = QNetworkInformation::instance()) {
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
            if (r == QNetworkInformation::Reachability::Unknown) return;
            listeners_.notify(r == QNetworkInformation::Reachability::Online);
        });
    }
}

Subscription SystemReachabilityChecker::subscribe(std::function<void(bool)> onStatus) {
    return listeners_.subscribe(std::move(onStatus));
}

ConnectivityService::ConnectivityService(std::shared_ptr<LocalStorage> storage, std::shared_ptr<ReachabilityChecker> checker)
    : storage_(std::move(storage)), checker_(std::move(checker)), online_(storage_->internetConnection()) {}

void ConnectivityService::start() {
    if (subscription_) return;
    subscription_ = checker_->subscribe([this](bool connected) { onStatus(connected); });
}

void ConnectivityService::onStatus(bool connected) {
    if (!connected && online_) publish(false);
    if (connected && !online_) publish(true);
}

QCoro::Task<void> ConnectivityService::publish(bool value) {
    const bool flag = value ? debugNetworkEnabled_ : false;
    online_ = flag;
    try {
        auto stored = storage_->setInternetConnection(flag);
        co_await std::move(stored);
    } catch (...) {
        Log::e(QStringLiteral("ConnectivityService: status stream error"), LogError(std::current_exception()));
    }
    if (!closed_) changes_.notify(flag);
}

QCoro::Task<void> ConnectivityService::setDebugNetworkEnabled(bool enabled) {
    debugNetworkEnabled_ = enabled;
    co_await publish(enabled);
}

void ConnectivityService::dispose() {
    subscription_.reset();
    closed_ = true;
}

}  // namespace tovix
