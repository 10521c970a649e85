/*
 * Works out whether the program is online and tells its listeners. ServerReachabilityChecker
 * probes the server with a TCP connection; each probe ends in finish, which schedules the next one
 * and reports a changed result. ConnectivityService passes that report through onStatus to
 * publish, which updates the flag in memory, stores it and then notifies.
 */
#include "core/services/connectivity_service.h"

#include "core/debugging/log.h"

#include <QNetworkInformation>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace tovix {

SystemReachabilityChecker::SystemReachabilityChecker() {
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return;
    }
    if (auto* info = QNetworkInformation::instance()) {
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
            // Unknown says nothing either way and is skipped. Every other state except Online,
            // such as Local or Site, is reported as disconnected.
            if (r == QNetworkInformation::Reachability::Unknown) return;
            listeners_.notify(r == QNetworkInformation::Reachability::Online);
        });
    }
}

Subscription SystemReachabilityChecker::subscribe(std::function<void(bool)> onStatus) {
    return listeners_.subscribe(std::move(onStatus));
}

ServerReachabilityChecker::ServerReachabilityChecker(std::function<QString()> target, std::shared_ptr<ReachabilityChecker> system, Timing timing)
    : target_(std::move(target)), system_(std::move(system)), timing_(timing) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &ServerReachabilityChecker::probe);
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] { finish(false); });
}

ServerReachabilityChecker::~ServerReachabilityChecker() {
    addressWatch_.reset();
    systemSubscription_.reset();
}

QString ServerReachabilityChecker::probeTarget(const QString& fallback) {
    // A value of blanks only counts as not set.
    const QString configured = qEnvironmentVariable("TOVIX_CONNECTIVITY_PROBE").trimmed();
    return configured.isEmpty() ? fallback : configured;
}

Subscription ServerReachabilityChecker::subscribe(std::function<void(bool)> onStatus) {
    Subscription s = listeners_.subscribe(std::move(onStatus));
    // The system checker is subscribed once, however many listeners there are. Its value is
    // ignored; it only prompts a probe. The first probe waits for the event loop, so the caller
    // already holds its Subscription when a result comes.
    if (system_ && !systemSubscription_) systemSubscription_ = system_->subscribe([this](bool) { probe(); });
    QTimer::singleShot(0, this, &ServerReachabilityChecker::probe);
    return s;
}

QString ServerReachabilityChecker::currentTarget() const {
    try {
        return target_ ? target_() : QString();
    } catch (...) {
        return {};  // no address yet (no company chosen): nothing to probe
    }
}

void ServerReachabilityChecker::probe() {
    if (socket_) return;  // one probe at a time; its end schedules the next
    const QString text = currentTarget();
    const QUrl url(text);
    const int port = url.port(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("ws") ? 80 : 443);
    if (!url.isValid() || url.host().isEmpty()) {
        probingTarget_.clear();
        timer_->start(timing_.offlineIntervalMs);  // the address comes soon (sign-in, environment)
        return;
    }
    probingTarget_ = text;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, [this] { finish(true); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { finish(false); });
    timeout_->start(timing_.timeoutMs);
    probing_ = url.host() + QLatin1Char(':') + QString::number(port);
    // Connecting comes last: the handlers, the time-out and the probing_ text that finish logs
    // must be in place before an outcome can arrive.
    socket_->connectToHost(url.host(), quint16(port));
}

void ServerReachabilityChecker::addressChanged() {
    if (socket_ && currentTarget() == probingTarget_) return;  // the probe under way is the new one's
    dropProbe();
    last_.reset();  // the new server's state is reported (and logged) whatever the old one's was
    probe();
}

// The order matters. Clearing socket_ lets a new probe start, and disconnecting before abort keeps
// the socket's signals from calling finish again. The socket is deleted later because this can run
// inside one of its own signals.
void ServerReachabilityChecker::dropProbe() {
    timeout_->stop();
    if (!socket_) return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ServerReachabilityChecker::finish(bool connected) {
    dropProbe();
    timer_->start(connected ? timing_.onlineIntervalMs : timing_.offlineIntervalMs);
    // last_ starts empty, and an empty optional equals neither true nor false, so the first result
    // is reported even when it is false. After that only changes are.
    if (last_ == connected) return;
    last_ = connected;
    Log::i(QStringLiteral("Connectivity: the server at %1 is %2").arg(probing_, connected ? QStringLiteral("reachable") : QStringLiteral("out of reach")));
    listeners_.notify(connected);
}

// online_ reads the member storage_, which is declared earlier and therefore already set. The
// stored state holds until the checker reports.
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
    // While the debug switch is off, a report of true is also published as false.
    const bool flag = value ? debugNetworkEnabled_ : false;
    // Set before the wait, so isOnline gives the new state while it is still being stored.
    // Listeners hear of it afterwards, even when storing failed.
    online_ = flag;
    try {
        auto stored = storage_->setInternetConnection(flag);
        co_await std::move(stored);
    } catch (...) {
        Log::e(QStringLiteral("ConnectivityService: status stream error"), LogError(std::current_exception()));
    }
    // Checked after the wait because dispose may have been called in the meantime.
    if (!closed_) changes_.notify(flag);
}

QCoro::Task<void> ConnectivityService::setDebugNetworkEnabled(bool enabled) {
    // Must be set before publish, which reads it to decide the flag.
    debugNetworkEnabled_ = enabled;
    co_await publish(enabled);
}

void ConnectivityService::dispose() {
    subscription_.reset();
    closed_ = true;
}

}  // namespace tovix
