#include "app/session/local_data_wiper.h"

#include "core/async/guarded_step.h"
#include "core/bloc/controller.h"

namespace tovix::app {

namespace {
const QString kOwner = QStringLiteral("LocalDataWiper");
}

LocalDataWiper::LocalDataWiper(Steps steps) : steps_(std::move(steps)) {}

QCoro::Task<void> LocalDataWiper::wipe(OutboundRetentionPolicy policy) {
    co_await async::guardedStep(kOwner, QStringLiteral("clearing the key-value storage"), steps_.clearKeyValueStorage);
    std::function<QCoro::Task<void>()> clearDatabase;
    if (steps_.clearLocalDatabase) clearDatabase = [this, policy] { return steps_.clearLocalDatabase(policy); };
    co_await async::guardedStep(kOwner, QStringLiteral("clearing the local database"), clearDatabase);
    co_await async::guardedStep(kOwner, QStringLiteral("clearing the hydrated bloc storage"), steps_.clearHydratedStorage);
    co_await async::guardedStep(kOwner, QStringLiteral("clearing the sync cursors"), steps_.clearSyncCursors);
}

QCoro::Task<void> LocalDataWiper::clearInstalledHydratedStorage() {
    auto storage = bloc::HydratedStorage::current();
    if (!storage) throw StorageNotFound();
    storage->clear();
    co_return;
}

}  // namespace tovix::app
