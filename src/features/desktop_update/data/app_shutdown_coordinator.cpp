#include "features/desktop_update/data/app_shutdown_coordinator.h"

#include <QStringList>

#include <map>
#include <stdexcept>

namespace tovix::desktop_update {

namespace {

std::map<int, QString>& heldRestartBlockers() {
    static std::map<int, QString> held;
    return held;
}

}  // namespace

Subscription UpdateRestartBlockers::hold(const QString& reason) {
    static int next = 0;
    const int id = ++next;
    heldRestartBlockers()[id] = reason;
    return Subscription([id] { heldRestartBlockers().erase(id); });
}

bool UpdateRestartBlockers::isFree() { return heldRestartBlockers().empty(); }

QStringList UpdateRestartBlockers::reasons() {
    QStringList out;
    for (const auto& [id, reason] : heldRestartBlockers()) out.append(reason);
    return out;
}

QCoro::Task<void> AppShutdownCoordinator::prepare() {
    std::optional<bool> answer;
    try {
        if (!host_.canRestart) throw std::runtime_error("no handler for canRestart");
        answer = host_.canRestart();
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), DesktopUpdateFailure::nativeOperation);
    }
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
        failure = std::current_exception();
    }
    if (failure) throw DesktopUpdateError::from(failure, DesktopUpdateFailure::nativeOperation);
}

}  // namespace tovix::desktop_update
