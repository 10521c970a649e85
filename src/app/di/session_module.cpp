#include "app/di/session_module.h"

#include "core/services/session_scope_controller.h"

namespace tovix::app {

namespace {

QCoro::Task<void> expire(std::shared_ptr<SessionScopeController> controller, SessionModule::SendEvent sendEvent, int generation) {
    if (generation != controller->generation()) co_return;
    if (sendEvent) sendEvent(QStringLiteral("clear_shared_preferences"), QStringLiteral("session_expired"));
    // Nobody chose to leave: the drafts stay beside the unsent work, for the next sign-in.
    co_await controller->end(generation, OutboundRetentionPolicy::keepUnresolvedAndDrafts);
}

}  // namespace

SessionModule::Expiry SessionModule::sessionExpiry(std::shared_ptr<SessionScopeController> controller, SendEvent sendEvent) {
    return [controller = std::move(controller), sendEvent = std::move(sendEvent)](int generation) {
        return expire(controller, sendEvent, generation);
    };
}

}  // namespace tovix::app
