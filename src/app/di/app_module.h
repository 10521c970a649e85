#pragma once

// Constructions of the root scope that need settings, callbacks or a choice.

#include <memory>

namespace tovix {
class SessionScopeController;
}

namespace tovix::di {
class Container;
}

namespace tovix::app {

class LocalDataWiper;

class AppModule {
public:
    // Over the container the controller was registered in.
    std::shared_ptr<SessionScopeController> sessionScopeController(di::Container& container,
                                                                   std::shared_ptr<LocalDataWiper> wiper) const;
    // The wipe over the settings store, the local databases, the sync cursors and the persisted
    // controller state. Only the persisted-state step exists so far; the settings store, the
    // database facade and the sync bookkeeping add theirs when they are registered.
    std::shared_ptr<LocalDataWiper> localDataWiper() const;
};

}  // namespace tovix::app
