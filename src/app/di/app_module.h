#pragma once

// Constructions of the root scope that need settings, callbacks or a choice.

#include "core/config/desktop_distribution.h"

#include <QCoroTask>

#include <memory>

namespace tovix {
class SessionScopeController;
class TovixSqliteDatabase;
class HydratedStateDao;
class LocalStorage;
}  // namespace tovix

namespace tovix::di {
class Container;
}

namespace tovix::app {

class LocalDataWiper;

class AppModule {
public:
    explicit AppModule(DesktopDistribution distribution = desktop_distribution::current) : distribution_(distribution) {}

    // The main database "tovix.sqlite" in the per-user folder. An unusable file fails the open and
    // stays untouched for diagnosis, except in the legacy distribution, which moves it aside and
    // starts a fresh database.
    QCoro::Task<std::shared_ptr<TovixSqliteDatabase>> tovixSqliteDatabase() const;
    // Over the container the controller was registered in.
    std::shared_ptr<SessionScopeController> sessionScopeController(di::Container& container,
                                                                   std::shared_ptr<LocalDataWiper> wiper) const;
    // The wipe over the settings store, the local databases, the sync cursors and the persisted
    // controller state. The settings store and the persisted-state steps have their collaborators
    // so far; the database facade and the sync bookkeeping add theirs when they are registered.
    // With the database, its step clears the company store's caches and reference books; with the
    // container, the stores registered there add their steps.
    std::shared_ptr<LocalDataWiper> localDataWiper(std::shared_ptr<LocalStorage> storage,
                                                   std::shared_ptr<TovixSqliteDatabase> database = nullptr,
                                                   di::Container* container = nullptr) const;

private:
    DesktopDistribution distribution_;
};

// Disposal of the main database: closes it; a failure is logged and swallowed.
QCoro::Task<void> closeTovixSqliteDatabase(std::shared_ptr<TovixSqliteDatabase> database);

}  // namespace tovix::app
