#pragma once

// The one controller of the desktop updater: checks the policy of the release track in force,
// finds, offers and downloads the update, restarts into it and switches the track. Every
// operation sets `busy` before its first wait and re-checks the controller after each one; one
// next-check timer is pending at a time.

#include "core/bloc/controller.h"
#include "features/app_update/app_update.h"
#include "features/desktop_update/domain/desktop_update_contracts.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace tovix::desktop_update {

class DesktopUpdateCubit : public bloc::Cubit<DesktopUpdateState> {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<DesktopUpdateRepository> client;
        std::shared_ptr<UpdateShutdownCoordinator> shutdown;
        // Releases the remote configuration when the controller closes.
        std::function<QCoro::Task<void>()> disposePolicySource;
        std::shared_ptr<SelectableDesktopUpdatePolicyRepository> policy;
        std::shared_ptr<StartupDesktopUpdateRepository> startup;  // optional
        // A QTimer and a uniform generator unless given.
        std::shared_ptr<UpdateTimer> timer;
        // A whole number from 0 to bound - 1.
        std::function<int(int bound)> random;
    };

    explicit DesktopUpdateCubit(Collaborators collaborators, QObject* parent = nullptr);
    ~DesktopUpdateCubit() override;

    void start();
    QCoro::Task<void> check(bool download = false);
    QCoro::Task<void> download() { return check(true); }
    QCoro::Task<void> restart();
    // True when the new track is stored and in force.
    QCoro::Task<bool> setInternalUpdates(bool internalUpdates);
    // `ready`: the remote configuration's first fetch succeeded within the start-up wait.
    QCoro::Task<void> applyCompletedAtStartup(bool ready);
    // Timer, subscription, the policy source, then the controller base.
    QCoro::Task<void> close();

    bool isForceUpdate() const;
    bool showStartupForceUpdate() const;
    bool canSelectUpdateTrack() const { return !state().busy; }

    // The next check's delay after a check ended with these values (without the random part).
    static std::chrono::seconds baseDelay(int failureCount);

protected:
    void onClosing() override;

private:
    template <class F>
    void put(F&& change) {
        DesktopUpdateState next = state();
        change(next);
        emitState(std::move(next));
    }
    DesktopUpdateState emptyState() const;
    void withdraw() { emitState(emptyState()); }
    bool policyStillValid() const;
    QCoro::Task<void> runCheck(bool download, DesktopUpdateState previous);
    void checkFailed(std::exception_ptr error);
    void scheduleNext();
    void scheduleCheck(std::chrono::seconds delay);

    Collaborators c_;
    Subscription changes_;
};

// The controller as the side menu's update button sees it.
class DesktopUpdaterView : public app_update::DesktopUpdater {
public:
    explicit DesktopUpdaterView(QPointer<DesktopUpdateCubit> cubit) : cubit_(std::move(cubit)) {}
    app_update::DesktopUpdateState state() const override;
    Subscription subscribe(std::function<void(const app_update::DesktopUpdateState&)> fn) override;
    void download() override;
    void restart() override;
    bool showStartupForceUpdate() const override;

    static app_update::DesktopUpdateState viewOf(const DesktopUpdateState& s);

private:
    QPointer<DesktopUpdateCubit> cubit_;
};

}  // namespace tovix::desktop_update
