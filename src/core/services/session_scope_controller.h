#pragma once

#include "core/services/outbound_retention_policy.h"

#include <QCoroTask>
#include <QObject>

namespace tovix {

// inactive: no session scope; active: scope pushed and its services started; ending: being torn down.
enum class SessionState { inactive,
                          active,
                          ending };

// Begins and ends the signed-in session. The state drives the router; the generation tells one
// session from the next, so a late request of an earlier session cannot end the current one.
class SessionScopeController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SessionScopeController() override = default;

    virtual SessionState state() const = 0;
    virtual int generation() const = 0;
    // Completes when the session is active; fails when the scope cannot be built.
    virtual QCoro::Task<void> begin() = 0;
    // Completes when the session is over and the local data are wiped under `policy`; never
    // fails. A call with another session's generation is ignored.
    virtual QCoro::Task<void> end(int generation, OutboundRetentionPolicy policy) = 0;
    // The same, keeping unresolved outbound work or nothing.
    QCoro::Task<void> end(int generation, bool keepUnresolved) {
        return end(generation, keepUnresolved ? OutboundRetentionPolicy::keepUnresolved : OutboundRetentionPolicy::discardEverything);
    }

Q_SIGNALS:
    void stateChanged(tovix::SessionState state);
};

}  // namespace tovix
