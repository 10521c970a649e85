#pragma once

// Constructions of the session scope that need settings, callbacks or a choice. The session's
// authenticated HTTP client with its token-refresh interceptor, the interceptor lookup and the
// product import repository join here with the HTTP stack, the server API clients and the
// goods-receipt feature; the expiry function they hand to the interceptor is here already.

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {
class SessionScopeController;
}

namespace tovix::app {

class SessionModule {
public:
    // Sends an analytics event: name and optional sub-event name.
    using SendEvent = std::function<void(const QString& name, const std::optional<QString>& subEventName)>;
    // Called by the session's token-refresh interceptor, with the generation it was created for,
    // when a refresh cannot cure a 401 answer.
    using Expiry = std::function<QCoro::Task<void>(int generation)>;

    // Ends the session keeping the unresolved outbound work, unless the generation belongs to a
    // session that has already ended: a newer session is never ended by an older interceptor.
    static Expiry sessionExpiry(std::shared_ptr<SessionScopeController> controller, SendEvent sendEvent);
};

}  // namespace tovix::app
