#include "app/session/session_scope_controller_impl.h"

#include "app/di/injection.h"
#include "app/session/frame_wait.h"
#include "core/async/guarded_step.h"
#include "core/debugging/log.h"
#include "core/di/container.h"

namespace tovix::app {

namespace {

const QString kOwner = QStringLiteral("SessionScopeController");

QCoro::Task<void> nothing() {
    co_return;
}

// The guards of the background starts are not awaited: begin finishes while they run.
void launchGuarded(const QString& step, std::function<QCoro::Task<void>()> start) {
    if (start) async::guardedStep(kOwner, step, std::move(start));
}

}  // namespace

SessionScopeControllerImpl::Steps SessionScopeControllerImpl::defaultSteps() {
    return Steps{
        .initScope = &initSessionScope,
        .waitForFrames = [] { return waitForScreensToGo(); },
        // The network-traffic log has no sessions yet; its reset joins here when it does.
        .resetDiagnostics = [] {},
        .services = defaultSessionServiceHooks(),
    };
}

SessionScopeControllerImpl::SessionScopeControllerImpl(di::Container& container, std::shared_ptr<LocalDataWiper> wiper, Steps steps)
    : container_(container), wiper_(std::move(wiper)), steps_(std::move(steps)) {}

QCoro::Task<void> SessionScopeControllerImpl::begin() {
    return pendingBegin_.run([this] { return innerBegin(); });
}

QCoro::Task<void> SessionScopeControllerImpl::innerBegin() {
    if (pendingEnd_.isRunning()) co_await pendingEnd_.run(&nothing);
    if (state_ == SessionState::active) co_return;
    ++generation_;
    std::exception_ptr failure;
    try {
        co_await steps_.initScope(container_);
        SessionServices services;
        if (steps_.services.lookUpServices) services = steps_.services.lookUpServices(container_);
        if (services.connectWebSocket) services.connectWebSocket();
        launchGuarded(QStringLiteral("starting the inbound sync"), services.startInboundSync);
        launchGuarded(QStringLiteral("starting the outbound sync"), services.startOutboundSync);
        if (services.startFeatureFlags) services.startFeatureFlags();
        launchGuarded(QStringLiteral("starting the gs1 snapshot sync"), services.startGs1SnapshotSync);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(kOwner + QStringLiteral(": the session could not begin"), LogError(failure));
        co_await dropScope();
        std::rethrow_exception(failure);
    }
    setState(SessionState::active);
}

QCoro::Task<void> SessionScopeControllerImpl::end(int generation, bool keepUnresolved) {
    // Decided at call time: a request of an earlier session is ignored.
    if (generation != generation_) co_return;
    if (pendingEnd_.isRunning() || state_ != SessionState::inactive || pendingBegin_.isRunning()) {
        co_await pendingEnd_.run([this, keepUnresolved] { return innerEnd(keepUnresolved); });
    }
}

QCoro::Task<void> SessionScopeControllerImpl::innerEnd(bool keepUnresolved) {
    if (pendingBegin_.isRunning()) {
        try {
            co_await pendingBegin_.run(&nothing);
        } catch (...) {
            // A failed begin has already dropped its scope.
        }
    }
    if (container_.hasScope(kScopeName)) {
        setState(SessionState::ending);
        co_await async::guardedStep(kOwner, QStringLiteral("waiting for the screens to go"), steps_.waitForFrames);
        co_await async::guardedStep(kOwner, QStringLiteral("ending the diagnostics session"), steps_.resetDiagnostics);
        auto& hooks = steps_.services;
        co_await async::guardedStep(kOwner, QStringLiteral("abandoning the pending websocket answers"), [&] {
            if (hooks.abandonPendingAnswers) hooks.abandonPendingAnswers(container_);
        });
        co_await async::guardedStep(kOwner, QStringLiteral("closing the session's requests"), [&] {
            if (hooks.closeSessionRequests) hooks.closeSessionRequests(container_);
        });
        co_await dropScope();
        if (wiper_) {
            co_await wiper_->wipe(keepUnresolved ? OutboundRetentionPolicy::keepUnresolved
                                                 : OutboundRetentionPolicy::discardEverything);
        }
    }
    setState(SessionState::inactive);
}

QCoro::Task<void> SessionScopeControllerImpl::dropScope() {
    if (!container_.hasScope(kScopeName)) co_return;
    std::exception_ptr failure;
    try {
        co_await container_.dropScope(kScopeName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(kOwner + QStringLiteral(": dropping the session scope failed"), LogError(failure));
}

void SessionScopeControllerImpl::setState(SessionState state) {
    if (state_ == state) return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

}  // namespace tovix::app
