#pragma once

#include <QCoroTask>

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The process-wide container.
di::Container& getIt();

// Builds the root scope on `container` in its fixed order; called once per process. A failure of
// an awaited or eager registration fails the build and no later registration is made.
QCoro::Task<void> configureDependencies(di::Container& container);

// Pushes and fills the session scope. Pushing creates none of its objects.
QCoro::Task<void> initSessionScope(di::Container& container);

}  // namespace tovix::app
