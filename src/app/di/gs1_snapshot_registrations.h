#pragma once

// The product classifier: its files, database, DAO and importer in the root scope; the snapshot
// sync service and its collaborators in the session scope.

#include <QCoroTask>

namespace tovix::di {
class Container;
}

namespace tovix::app {

struct SessionServices;

// Awaits the classifier's files and then its database.
QCoro::Task<void> registerRootGs1Snapshot(di::Container& c);
void registerSessionGs1Snapshot(di::Container& c);
// The service's start, for the session's begin (last of the background starts).
void lookUpGs1SnapshotService(di::Container& c, SessionServices& services);

}  // namespace tovix::app
