/*
 * Puts the updater's restart questions to the host's callbacks and turns a missing or throwing
 * callback into a nativeOperation failure.
 */
#include "features/desktop_update/data/app_shutdown_coordinator.h"

#include <stdexcept>

namespace tovix::desktop_update {

QCoro::Task<void> AppShutdownCoordinator::prepare() {
    std::optional<bool> answer;
    try {
        if (!host_.canRestart) throw std::runtime_error("no handler for canRestart");
        answer = host_.canRestart();
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), DesktopUpdateFailure::nativeOperation);
    }
    // Only an explicit yes passes; no answer counts as a refusal. Thrown outside the try, so it
    // stays shutdownNotReady.
    if (answer != true) throw DesktopUpdateFailure::shutdownNotReady;
    co_return;
}

QCoro::Task<void> AppShutdownCoordinator::terminate() {
    std::exception_ptr failure;
    try {
        if (!host_.closeForUpdate) throw std::runtime_error("no handler for closeForUpdate");
        auto closing = host_.closeForUpdate();
        co_await std::move(closing);
    } catch (...) {
        // Kept and converted after the handler has ended.
        failure = std::current_exception();
    }
    if (failure) throw DesktopUpdateError::from(failure, DesktopUpdateFailure::nativeOperation);
}

}  // namespace tovix::desktop_update
