#include "features/desktop_update/presentation/desktop_update_cubit.h"

#include <QTimer>

#include <algorithm>
#include <random>

namespace tovix::desktop_update {

namespace {

using std::chrono::minutes;
using std::chrono::seconds;

class QtUpdateTimer : public UpdateTimer {
public:
    QtUpdateTimer() { timer_.setSingleShot(true); }
    void schedule(seconds delay, std::function<void()> fn) override {
        QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fn));
        timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
    }
    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
};

DesktopUpdateState initialUpdateState(const SelectableDesktopUpdatePolicyRepository& policy) {
    DesktopUpdateState s;
    s.internalUpdates = policy.internalUpdates();
    return s;
}

}  // namespace

DesktopUpdateCubit::DesktopUpdateCubit(Collaborators collaborators, QObject* parent)
    : bloc::Cubit<DesktopUpdateState>(QStringLiteral("DesktopUpdateCubit"), initialUpdateState(*collaborators.policy), parent),
      c_(std::move(collaborators)) {
    if (!c_.timer) c_.timer = std::make_shared<QtUpdateTimer>();
    if (!c_.random) {
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        c_.random = [engine](int bound) { return std::uniform_int_distribution<int>(0, std::max(bound, 1) - 1)(*engine); };
    }
}

DesktopUpdateCubit::~DesktopUpdateCubit() = default;

void DesktopUpdateCubit::onClosing() {
    c_.timer->cancel();
    changes_.cancel();
}

std::chrono::seconds DesktopUpdateCubit::baseDelay(int failureCount) {
    if (failureCount <= 0) return minutes(240);
    return std::min<seconds>(minutes(5) * (1 << std::min(failureCount - 1, 6)), minutes(240));
}

DesktopUpdateState DesktopUpdateCubit::emptyState() const {
    DesktopUpdateState s = state();
    s.phase = DesktopUpdatePhase::idle;
    s.update.reset();
    s.progress = 0;
    s.error.reset();
    return s;
}

bool DesktopUpdateCubit::policyStillValid() const {
    const auto& selected = state().selectedPolicy;
    if (!selected) return false;
    try {
        return c_.policy->read() == selected;
    } catch (...) {
        reportError(std::current_exception());
        return false;
    }
}

bool DesktopUpdateCubit::isForceUpdate() const {
    const DesktopUpdateState& s = state();
    if (!s.update || !s.selectedPolicy) return false;
    if (!policyStillValid()) return false;
    return s.selectedPolicy->isForceUpdate && s.update->version == s.selectedPolicy->targetVersion;
}

bool DesktopUpdateCubit::showStartupForceUpdate() const {
    return isForceUpdate() && state().update && state().update->version == state().startupRequiredVersion;
}

void DesktopUpdateCubit::start() {
    if (state().started || isClosed()) return;
    put([](DesktopUpdateState& s) { s.started = true; });
    QPointer<DesktopUpdateCubit> self(this);
    changes_ = c_.policy->changes([self] {
        if (!self || self->isClosed()) return;
        self->put([](DesktopUpdateState& s) { s.policyChanged = true; });
        if (!self->state().busy) self->check(false);
    });
    scheduleCheck(seconds(c_.random(30)));
}

void DesktopUpdateCubit::scheduleCheck(seconds delay) {
    if (!state().started || isClosed()) return;
    QPointer<DesktopUpdateCubit> self(this);
    c_.timer->schedule(delay, [self] {
        if (self) self->check(false);
    });
}

void DesktopUpdateCubit::scheduleNext() {
    if (state().policyChanged) {
        scheduleCheck(seconds(0));
        return;
    }
    scheduleCheck(baseDelay(state().failureCount) + seconds(c_.random(60)));
}

QCoro::Task<void> DesktopUpdateCubit::check(bool download) {
    if (state().busy || isClosed()) co_return;
    QPointer<DesktopUpdateCubit> self(this);
    c_.timer->cancel();
    const DesktopUpdateState previous = state();
    put([](DesktopUpdateState& s) {
        s.phase = DesktopUpdatePhase::checking;
        s.error.reset();
        s.policyChanged = false;
        s.busy = true;
    });
    std::exception_ptr failure;
    try {
        auto running = runCheck(download, previous);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) checkFailed(failure);
    put([](DesktopUpdateState& s) { s.busy = false; });
    scheduleNext();
}

QCoro::Task<void> DesktopUpdateCubit::runCheck(bool download, DesktopUpdateState previous) {
    QPointer<DesktopUpdateCubit> self(this);
    const std::optional<DesktopUpdatePolicy> policy = c_.policy->read();
    if (!policy) {
        DesktopUpdateState s = emptyState();
        s.selectedPolicy.reset();
        s.startupChecked = true;
        emitState(s);
        co_return;
    }
    if (previous.phase == DesktopUpdatePhase::ready && previous.selectedPolicy == policy) {
        // The downloaded update stays offered as it was; the update client is not asked.
        previous.policyChanged = state().policyChanged;
        previous.busy = true;
        emitState(previous);
        co_return;
    }
    put([&](DesktopUpdateState& s) { s.selectedPolicy = policy; });
    auto asking = c_.client->check(policy->allowDowngrade, policy->targetVersion);
    const std::optional<DesktopUpdate> found = co_await std::move(asking);
    if (!self || isClosed()) co_return;
    if (!policyStillValid()) {
        withdraw();
        co_return;
    }
    if (!state().startupChecked) {
        put([&](DesktopUpdateState& s) {
            s.startupChecked = true;
            s.startupRequiredVersion = policy->isForceUpdate && found ? std::optional<QString>(found->version) : std::nullopt;
        });
    }
    if (!found) {
        withdraw();
        put([](DesktopUpdateState& s) { s.failureCount = 0; });
        co_return;
    }
    if (!policy->isAutoDownload && !download) {
        put([&](DesktopUpdateState& s) {
            s.phase = DesktopUpdatePhase::available;
            s.update = found;
            s.progress = 0;
        });
        co_return;
    }
    put([&](DesktopUpdateState& s) {
        s.phase = DesktopUpdatePhase::downloading;
        s.update = found;
        s.progress = 0;
    });
    bool endedOn100 = false;
    auto downloading = c_.client->download(*found, [self, &endedOn100](int p) {
        if (!self || self->isClosed()) return false;
        endedOn100 = p == 100;
        self->put([p](DesktopUpdateState& s) { s.progress = std::clamp(p, 0, 100); });
        return true;
    });
    co_await std::move(downloading);
    if (!self || isClosed()) co_return;
    if (!endedOn100) throw DesktopUpdateFailure::incompleteDownload;
    if (policyStillValid()) {
        put([](DesktopUpdateState& s) { s.phase = DesktopUpdatePhase::ready; });
    } else {
        withdraw();
    }
    put([](DesktopUpdateState& s) { s.failureCount = 0; });
}

void DesktopUpdateCubit::checkFailed(std::exception_ptr error) {
    if (isClosed()) return;
    reportError(error);
    try {
        std::rethrow_exception(error);
    } catch (const DesktopUpdatePolicyPending&) {
        // The remote configuration has not delivered yet: no offer, no failure counted.
        withdraw();
        return;
    } catch (...) {
    }
    put([&](DesktopUpdateState& s) {
        s.phase = DesktopUpdatePhase::failed;
        s.error = DesktopUpdateError::from(error);
        s.failureCount += 1;
    });
}

QCoro::Task<void> DesktopUpdateCubit::restart() {
    if (state().busy || isClosed() || state().phase != DesktopUpdatePhase::ready) co_return;
    QPointer<DesktopUpdateCubit> self(this);
    put([](DesktopUpdateState& s) {
        s.phase = DesktopUpdatePhase::applying;
        s.error.reset();
        s.busy = true;
    });
    std::exception_ptr failure;
    try {
        if (!policyStillValid()) {
            withdraw();
        } else {
            auto preparing = c_.shutdown->prepare();
            co_await std::move(preparing);
            if (!self) co_return;
            if (isClosed()) {
            } else if (!policyStillValid()) {
                withdraw();
            } else {
                auto scheduling = c_.client->scheduleRestart();
                co_await std::move(scheduling);
                if (!self) co_return;
                auto terminating = c_.shutdown->terminate();
                co_await std::move(terminating);
                if (!self) co_return;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure && !isClosed()) {
        reportError(failure);
        put([&](DesktopUpdateState& s) {
            s.phase = DesktopUpdatePhase::ready;
            s.error = DesktopUpdateError::from(failure);
        });
    }
    put([](DesktopUpdateState& s) { s.busy = false; });
}

QCoro::Task<bool> DesktopUpdateCubit::setInternalUpdates(bool internalUpdates) {
    if (state().busy || isClosed() || internalUpdates == state().internalUpdates) co_return false;
    QPointer<DesktopUpdateCubit> self(this);
    const DesktopUpdateState entry = state();
    put([](DesktopUpdateState& s) {
        s.phase = DesktopUpdatePhase::checking;
        s.error.reset();
        s.busy = true;
    });
    bool result = false;
    std::exception_ptr failure;
    try {
        auto storing = c_.policy->setInternalUpdates(internalUpdates);
        co_await std::move(storing);
        if (!self) co_return false;
        if (!isClosed()) {
            DesktopUpdateState s = emptyState();
            s.internalUpdates = internalUpdates;
            s.selectedPolicy.reset();
            s.startupChecked = true;
            s.startupRequiredVersion.reset();
            emitState(s);
            result = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    if (failure) {
        reportError(failure);
        if (!isClosed()) {
            DesktopUpdateState s = entry;
            s.error = DesktopUpdateError::from(failure);
            s.policyChanged = state().policyChanged;
            s.busy = true;
            emitState(s);
        }
    }
    put([](DesktopUpdateState& s) { s.busy = false; });
    if (!result && state().started && !isClosed()) {
        c_.timer->cancel();
        scheduleCheck(seconds(300));
    }
    if (result) {
        auto checking = check(false);
        co_await std::move(checking);
    }
    co_return result;
}

QCoro::Task<void> DesktopUpdateCubit::applyCompletedAtStartup(bool ready) {
    if (isClosed() || !c_.startup) co_return;
    QPointer<DesktopUpdateCubit> self(this);
    std::optional<QString> target;
    try {
        const std::optional<DesktopUpdatePolicy> policy = ready ? c_.policy->read() : std::nullopt;
        if (policy) {
            auto reading = c_.client->installedVersion();
            const QString installed = co_await std::move(reading);
            if (!self) co_return;
            const bool allowed = policy->allowDowngrade ||
                                 SemanticVersion::parse(policy->targetVersion).compare(SemanticVersion::parse(installed), false) >= 0;
            if (!isClosed() && allowed && c_.policy->read() == policy) target = policy->targetVersion;
        }
    } catch (...) {
        reportError(std::current_exception());
        target.reset();
    }
    if (!self || isClosed()) co_return;
    try {
        auto applying = c_.startup->applyCompletedAtStartup(target);
        co_await std::move(applying);
    } catch (...) {
        if (self) reportError(std::current_exception());
    }
}

QCoro::Task<void> DesktopUpdateCubit::close() {
    QPointer<DesktopUpdateCubit> self(this);
    c_.timer->cancel();
    changes_.cancel();
    if (c_.disposePolicySource) {
        auto disposing = c_.disposePolicySource();
        co_await std::move(disposing);
    }
    if (self) bloc::ControllerBase::close();
}

app_update::DesktopUpdateState DesktopUpdaterView::viewOf(const DesktopUpdateState& s) {
    app_update::DesktopUpdateState v;
    v.phase = s.phase;
    if (s.update) v.updateVersion = s.update->version;
    v.progress = s.progress;
    if (s.error) v.error = s.error->causeText();
    return v;
}

app_update::DesktopUpdateState DesktopUpdaterView::state() const { return cubit_ ? viewOf(cubit_->state()) : app_update::DesktopUpdateState{}; }

Subscription DesktopUpdaterView::subscribe(std::function<void(const app_update::DesktopUpdateState&)> fn) {
    if (!cubit_) return {};
    return cubit_->listen([fn = std::move(fn)](const DesktopUpdateState& s) { fn(viewOf(s)); });
}

void DesktopUpdaterView::download() {
    if (cubit_) cubit_->download();
}

void DesktopUpdaterView::restart() {
    if (cubit_) cubit_->restart();
}

bool DesktopUpdaterView::showStartupForceUpdate() const { return cubit_ && cubit_->showStartupForceUpdate(); }

}  // namespace tovix::desktop_update
