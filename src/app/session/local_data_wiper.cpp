/*
 * Erases local data in a fixed order, one awaited step after another, and tells listeners which
 * step is running. The steps are functions handed in from outside, and the retention policy
 * decides whether some hydrated states are written back after their storage is cleared.
 * forgetStoredUser wraps a wipe for a change of user and restores the server type and country
 * around it.
 */
#include "app/session/local_data_wiper.h"

#include "app/persisted_state_store.h"
#include "core/async/guarded_step.h"
#include "core/bloc/controller.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"

namespace tovix::app {

namespace {
const QString kOwner = QStringLiteral("LocalDataWiper");
}

LocalDataWiper::LocalDataWiper(Steps steps) : steps_(std::move(steps)) {}

QCoro::Task<void> LocalDataWiper::wipe(OutboundRetentionPolicy policy) {
    std::function<QCoro::Task<void>()> clearDatabase;
    // The lambda captures this, so the wiper must stay alive until the wipe has finished.
    if (steps_.clearLocalDatabase) clearDatabase = [this, policy] { return steps_.clearLocalDatabase(policy); };
    std::function<QCoro::Task<void>()> clearHydrated = steps_.clearHydratedStorage;
    if (clearHydrated && steps_.statesKeptWithDrafts && policy == OutboundRetentionPolicy::keepUnresolvedAndDrafts) {
        // The kept states are collected when this step starts, before the clear begins, because
        // afterwards they could no longer be read.
        clearHydrated = [this] { return clearHydratedKeeping(steps_.statesKeptWithDrafts()); };
    }
    const std::tuple<QString, QString, std::function<QCoro::Task<void>()>> steps[] = {
        {QStringLiteral("clearing the key-value storage"), QStringLiteral("SIGN_OUT_WIPING_SETTINGS"), steps_.clearKeyValueStorage},
        {QStringLiteral("clearing the local database"), QStringLiteral("SIGN_OUT_WIPING_DATABASE"), clearDatabase},
        {QStringLiteral("clearing the hydrated bloc storage"), QStringLiteral("SIGN_OUT_WIPING_SETTINGS"), clearHydrated},
        {QStringLiteral("clearing the sync cursors"), QStringLiteral("SIGN_OUT_WIPING_SETTINGS"), steps_.clearSyncCursors},
    };
    for (const auto& [text, key, step] : steps) {
        say(key);
        auto running = async::guardedStep(kOwner, text, step);
        co_await std::move(running);
    }
    // An empty key tells listeners that no step is running.
    say(QString());
}

QCoro::Task<void> LocalDataWiper::clearHydratedKeeping(QList<std::pair<QString, Json>> kept) {
    auto clearing = steps_.clearHydratedStorage();
    co_await std::move(clearing);
    // Written after the clear has reached the table, so the delete never takes them along.
    if (auto storage = bloc::HydratedStorage::current()) {
        for (const auto& [key, state] : kept) storage->write(key, state);
    }
}

void LocalDataWiper::say(const QString& key) {
    // Neighbouring steps with the same key are announced once: settings, database, settings,
    // settings gives three notifications, and the closing empty key a fourth.
    if (key == currentStep_) return;
    currentStep_ = key;
    stepListeners_.notify(currentStep_);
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
    // Other storages offer no wait here, so the step ends as soon as the call returns.
    storage->clear();
}

QCoro::Task<void> forgetStoredUser(std::shared_ptr<LocalDataWiper> wiper, std::shared_ptr<LocalStorage> storage) {
    // Both values are copied before the wipe clears the key-value storage, and written back once
    // it has finished.
    const QString serverType = storage->serverType();
    const QString country = storage->country();
    auto wiping = wiper->wipe(OutboundRetentionPolicy::keepUnresolvedAndDrafts);
    co_await std::move(wiping);
    auto environment = storage->setServerType(serverType);
    co_await std::move(environment);
    auto place = storage->setCountry(country);
    co_await std::move(place);
}

std::function<QCoro::Task<void>()> forgetStoredUserStep(di::Container& root) {
    // An empty function tells the caller that there is no such step. Otherwise the returned step
    // shares ownership of both objects.
    if (!root.isRegistered<LocalDataWiper>() || !root.isRegistered<LocalStorage>()) return {};
    std::shared_ptr<LocalDataWiper> wiper = root.get<LocalDataWiper>();
    std::shared_ptr<LocalStorage> storage = root.get<LocalStorage>();
    return [wiper, storage] { return forgetStoredUser(wiper, storage); };
}

}  // namespace tovix::app
