#pragma once

// The application answers the updater's two restart questions itself: whether it may restart now
// ("canRestart": no payment or export in progress) and closing for the update ("closeForUpdate":
// the logs flushed, the window closed past its close interception, the event loop ended).

#include "core/services/update_restart_blockers.h"
#include "features/desktop_update/domain/desktop_update_contracts.h"

#include <QString>

#include <functional>

namespace tovix::desktop_update {

class AppShutdownCoordinator : public UpdateShutdownCoordinator {
public:
    struct Host {
        // "canRestart"; none or a failure means no.
        std::function<std::optional<bool>()> canRestart;
        // "closeForUpdate".
        std::function<QCoro::Task<void>()> closeForUpdate;
    };
    explicit AppShutdownCoordinator(Host host) : host_(std::move(host)) {}

    QCoro::Task<void> prepare() override;
    QCoro::Task<void> terminate() override;

private:
    Host host_;
};

}  // namespace tovix::desktop_update
