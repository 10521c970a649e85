#include "app/di/injection.h"

#include "app/di/app_module.h"
#include "app/session/local_data_wiper.h"
#include "app/session/session_scope_controller_impl.h"
#include "core/di/container.h"
#include "core/services/session_events.h"

namespace tovix::app {

using di::Container;

namespace {

const QString kRootScope = QStringLiteral("root");

// The root scope, one registration a line, in build order. The awaited singletons come first,
// each finished before the next line; everything else is created at its first lookup.
QCoro::Task<void> fillRootScope(Container& c) {
    auto app = std::make_shared<AppModule>();

    // Awaited, in this order, as their subsystems arrive: the main database (closed on disposal),
    // the classifier snapshot files, the legacy object store, remote configuration, feature flags,
    // configuration values, secure storage, the classifier snapshot database, the request
    // language, the key-value store, the settings store and the device information; then the
    // eager merge policies.

    c.lazy<LocalDataWiper>([app](Container&) { return app->localDataWiper(); });
    c.lazy<SessionScopeController>([app](Container& c) { return app->sessionScopeController(c, c.get<LocalDataWiper>()); });
    co_return;
}

// The session scope, one registration a line, in push order.
void fillSessionScope(Container& c) {
    c.lazy<SessionEvents>([](Container&) { return std::make_shared<SessionEvents>(); },
                          {.dispose = di::disposeBy(&SessionEvents::dispose)});
}

}  // namespace

Container& getIt() {
    return Container::instance();
}

QCoro::Task<void> configureDependencies(Container& container) {
    co_await container.pushScope(kRootScope, &fillRootScope);
}

QCoro::Task<void> initSessionScope(Container& container) {
    co_await container.pushScope(SessionScopeControllerImpl::kScopeName, &fillSessionScope);
}

}  // namespace tovix::app
