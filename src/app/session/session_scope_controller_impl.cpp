/*
 * Runs a session's life on the container: begin fills the session scope and starts its services,
 * and end takes them down and wipes the local data. Both go through single-flight guards, so
 * repeated calls share one run, and each body first waits for the opposite operation if that is
 * under way. The generation number ties an end request to the session it was made for. Start-up
 * failures reach the caller of begin after the scope is dropped, while a failing teardown step
 * must not keep the later ones from running.
 */
#include "app/session/session_scope_controller_impl.h"

#include "app/di/injection.h"
#include "app/session/frame_wait.h"
#include "core/async/guarded_step.h"
#include "core/debugging/log.h"
#include "core/di/container.h"
#include "core/network/interceptors/service_health.h"
#include "network_debugger/features/capture/data/network_log_service.h"

namespace tovix::app {

namespace {

const QString kSessionScopeOwner = QStringLiteral("SessionScopeController");

// A session starts clean: an outage that one user's session met is not the next one's.
void forgetServiceFailures(di::Container& c) {
    if (c.isRegistered<net::ServiceHealth>()) c.get<net::ServiceHealth>()->reset();
}

// Handed to a single-flight guard that is already running: the call joins the flight under way,
// and this body serves only as the required argument.
QCoro::Task<void> nothing() {
    co_return;
}

// The guards of the background starts are not awaited: begin finishes while they run.
void launchGuarded(const QString& step, std::function<QCoro::Task<void>()> start) {
    // The returned task is let go on purpose. A start that fails does so inside its guard, so it
    // cannot fail begin.
    if (start) async::guardedStep(kSessionScopeOwner, step, std::move(start));
}

}  // namespace

SessionScopeControllerImpl::Steps SessionScopeControllerImpl::defaultSteps() {
    return Steps{
        .initScope = &initSessionScope,
        .waitForFrames = [] { return waitForScreensToGo(); },
        .resetDiagnostics =
            [] {
                if (auto network = Log::network()) network->resetSession();
            },
        .services = defaultSessionServiceHooks(),
    };
}

SessionScopeControllerImpl::SessionScopeControllerImpl(di::Container& container, std::shared_ptr<LocalDataWiper> wiper, Steps steps)
    : container_(container), wiper_(std::move(wiper)), steps_(std::move(steps)) {}

QCoro::Task<void> SessionScopeControllerImpl::begin() {
    return pendingBegin_.run([this] { return innerBegin(); });
}

QCoro::Task<void> SessionScopeControllerImpl::innerBegin() {
    // Checked before anything is pushed: the ending session still uses the same scope name, and
    // its wipe must be over before new services start on the data.
    if (pendingEnd_.isRunning()) {
        auto ending = pendingEnd_.run(&nothing);
        co_await std::move(ending);
    }
    // Beginning an active session changes nothing, so its generation stays valid for a later end.
    if (state_ == SessionState::active) co_return;
    // Raised before the scope is filled, so an end request holding the previous number is already
    // stale while this begin runs. With generation 1 ended, the next begin makes it 2 and end(1,
    // ...) returns at once.
    ++generation_;
    forgetServiceFailures(container_);
    std::exception_ptr failure;
    try {
        auto pushing = steps_.initScope(container_);
        co_await std::move(pushing);
        SessionServices services;
        if (steps_.services.lookUpServices) services = steps_.services.lookUpServices(container_);
        // Called without a guard, like the feature flags below: an exception here fails the whole
        // begin, unlike one from the three guarded starts.
        if (services.connectWebSocket) services.connectWebSocket();
        launchGuarded(QStringLiteral("starting the inbound sync"), services.startInboundSync);
        launchGuarded(QStringLiteral("starting the outbound sync"), services.startOutboundSync);
        if (services.startFeatureFlags) services.startFeatureFlags();
        launchGuarded(QStringLiteral("starting the gs1 snapshot sync"), services.startGs1SnapshotSync);
    } catch (...) {
        failure = std::current_exception();
    }
    // The cleanup waits until after the handler because C++ does not allow co_await inside a catch
    // block.
    if (failure) {
        Log::e(kSessionScopeOwner + QStringLiteral(": the session could not begin"), LogError(failure));
        auto dropping = dropScope();
        co_await std::move(dropping);
        std::rethrow_exception(failure);
    }
    // Reached only when the scope is filled and every start has been made, so listeners of the
    // active state can use the session's services.
    setState(SessionState::active);
}

QCoro::Task<void> SessionScopeControllerImpl::end(int generation, OutboundRetentionPolicy policy) {
    // Decided at call time: a request of an earlier session is ignored.
    if (generation != generation_) co_return;
    // The state is still inactive while a begin runs, so the pending begin is asked about
    // separately; otherwise an end during sign-in would be lost. A call that joins a running end
    // shares that teardown and the policy it was started with.
    if (pendingEnd_.isRunning() || state_ != SessionState::inactive || pendingBegin_.isRunning()) {
        auto teardown = [this, policy] { return innerEnd(policy); };
        auto ending = pendingEnd_.run(std::move(teardown));
        co_await std::move(ending);
    }
}

QCoro::Task<void> SessionScopeControllerImpl::innerEnd(OutboundRetentionPolicy policy) {
    if (pendingBegin_.isRunning()) {
        auto beginning = pendingBegin_.run(&nothing);
        try {
            co_await std::move(beginning);
        } catch (...) {
            // A failed begin has already dropped its scope.
        }
    }
    // Without a scope, as after a failed begin, there was no session to close, so the wipe is
    // skipped too and the local data stays.
    if (container_.hasScope(kScopeName)) {
        setState(SessionState::ending);
        auto& hooks = steps_.services;
        // This and the next hook look their objects up in the container, so both must run before
        // the scope is dropped. They capture by reference, which holds because each step is
        // awaited within this coroutine.
        std::function<void()> abandonAnswers = [&] {
            if (hooks.abandonPendingAnswers) hooks.abandonPendingAnswers(container_);
        };
        std::function<void()> closeRequests = [&] {
            if (hooks.closeSessionRequests) hooks.closeSessionRequests(container_);
        };
        auto waiting = async::guardedStep(kSessionScopeOwner, QStringLiteral("waiting for the screens to go"), steps_.waitForFrames);
        co_await std::move(waiting);
        auto resetting = async::guardedStep(kSessionScopeOwner, QStringLiteral("ending the diagnostics session"), steps_.resetDiagnostics);
        co_await std::move(resetting);
        auto abandoning = async::guardedStep(kSessionScopeOwner, QStringLiteral("abandoning the pending websocket answers"), abandonAnswers);
        co_await std::move(abandoning);
        auto closing = async::guardedStep(kSessionScopeOwner, QStringLiteral("closing the session's requests"), closeRequests);
        co_await std::move(closing);
        // Dropped before the wipe, so that the session's services are gone when the data they work
        // on is cleared. A failed drop is only logged, and the wipe still follows.
        auto dropping = dropScope();
        co_await std::move(dropping);
        if (wiper_) {
            auto wiping = wiper_->wipe(policy);
            co_await std::move(wiping);
        }
        forgetServiceFailures(container_);
    }
    setState(SessionState::inactive);
}

QCoro::Task<void> SessionScopeControllerImpl::dropScope() {
    // Also covers a begin that failed before its scope was pushed.
    if (!container_.hasScope(kScopeName)) co_return;
    std::exception_ptr failure;
    auto dropping = container_.dropScope(kScopeName);
    try {
        co_await std::move(dropping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(kSessionScopeOwner + QStringLiteral(": dropping the session scope failed"), LogError(failure));
}

void SessionScopeControllerImpl::setState(SessionState state) {
    // Setting the same state again emits nothing: an end after a failed begin stays silent. The
    // field is written before the signal, so a slot that reads state() sees the new value.
    if (state_ == state) return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

}  // namespace tovix::app
