#include "app/session/local_data_wiper.h"

#include "app/persisted_state_store.h"
#include "core/async/guarded_step.h"
#include "core/bloc/controller.h"

namespace tovix::app {

namespace {
const QString kOwner = QStringLiteral("LocalDataWiper");
}

LocalDataWiper::LocalDataWiper(Steps steps) : steps_(std::move(steps)) {}

QCoro::Task<void> LocalDataWiper::wipe(OutboundRetentionPolicy policy) {
    std::function<QCoro::Task<void>()> clearDatabase;
    if (steps_.clearLocalDatabase) clearDatabase = [this, policy] { return steps_.clearLocalDatabase(policy); };
    const std::pair<QString, std::function<QCoro::Task<void>()>> steps[] = {
        {QStringLiteral("clearing the key-value storage"), steps_.clearKeyValueStorage},
        {QStringLiteral("clearing the local database"), clearDatabase},
        {QStringLiteral("clearing the hydrated bloc storage"), steps_.clearHydratedStorage},
        {QStringLiteral("clearing the sync cursors"), steps_.clearSyncCursors},
    };
    for (const auto& [text, step] : steps) {
        auto running = async::guardedStep(kOwner, text, step);
        co_await std::move(running);
    }
}

QCoro::Task<void> LocalDataWiper::clearInstalledHydratedStorage() {
    auto storage = bloc::HydratedStorage::current();
    if (!storage) throw StorageNotFound();
    // The start-up's store also waits for the stored rows to go, so a failed delete is a failed step.
    if (auto store = std::dynamic_pointer_cast<PersistedStateStore>(storage)) {
        auto clearing = store->clearAll();
        co_await std::move(clearing);
        co_return;
    }
    storage->clear();
}

}  // namespace tovix::app
