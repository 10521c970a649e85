#pragma once

#include "app/session/local_data_wiper.h"
#include "app/session/session_services.h"
#include "core/async/async.h"
#include "core/services/session_scope_controller.h"

#include <functional>
#include <memory>

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The only code that pushes and drops the session scope. Begin and end are single-flight and
// wait for each other.
class SessionScopeControllerImpl final : public SessionScopeController {
    Q_OBJECT
public:
    static inline const QString kScopeName = QStringLiteral("session");

    struct Steps {
        // Pushes and fills the session scope.
        std::function<QCoro::Task<void>(di::Container&)> initScope;
        // Lets the session's screens go before their services close.
        std::function<QCoro::Task<void>()> waitForFrames;
        // Starts a new session of the network-traffic log.
        std::function<void()> resetDiagnostics;
        SessionServiceHooks services;
    };
    // The session registrations, the bounded frame wait and the default service hooks.
    static Steps defaultSteps();

    SessionScopeControllerImpl(di::Container& container, std::shared_ptr<LocalDataWiper> wiper, Steps steps = defaultSteps());

    SessionState state() const override { return state_; }
    int generation() const override { return generation_; }
    QCoro::Task<void> begin() override;
    using SessionScopeController::end;
    QCoro::Task<void> end(int generation, OutboundRetentionPolicy policy) override;

private:
    QCoro::Task<void> innerBegin();
    QCoro::Task<void> innerEnd(OutboundRetentionPolicy policy);
    QCoro::Task<void> dropScope();
    void setState(SessionState state);

    di::Container& container_;
    std::shared_ptr<LocalDataWiper> wiper_;
    Steps steps_;
    SessionState state_ = SessionState::inactive;
    int generation_ = 0;
    async::SingleFlight<void> pendingBegin_;
    async::SingleFlight<void> pendingEnd_;
};

}  // namespace tovix::app
