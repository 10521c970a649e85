#pragma once

#include "core/async/subscription.h"
#include "core/services/outbound_retention_policy.h"
#include "core/value/value.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tovix {
class LocalStorage;
namespace di {
class Container;
}
}  // namespace tovix

namespace tovix::app {

// The persisted controller state was to be cleared but no store is installed.
class StorageNotFound : public std::runtime_error {
public:
    StorageNotFound() : std::runtime_error("no persisted controller-state store is installed") {}
};

// The logout wipe of the signed-in company's local data: four guarded steps, each awaited; a
// failing step is logged and the next still runs.
class LocalDataWiper {
public:
    struct Steps {
        // The settings store's logout clear (the keep-list survives).
        std::function<QCoro::Task<void>()> clearKeyValueStorage;
        // The local databases, keeping the unresolved outbound work under keepUnresolved.
        std::function<QCoro::Task<void>(OutboundRetentionPolicy)> clearLocalDatabase;
        // The persisted controller-state store.
        std::function<QCoro::Task<void>()> clearHydratedStorage = &LocalDataWiper::clearInstalledHydratedStorage;
        // The persisted controller states a wipe that keeps the drafts writes back after that
        // clear, by key (the quick sale's cheques with lines); may be empty.
        std::function<QList<std::pair<QString, Json>>()> statesKeptWithDrafts;
        // The inbound sync cursors, so the next session starts with a full first load.
        std::function<QCoro::Task<void>()> clearSyncCursors;
    };

    explicit LocalDataWiper(Steps steps);

    // Never fails.
    QCoro::Task<void> wipe(OutboundRetentionPolicy policy);

    // The message key of the step under way, for the page shown meanwhile; empty between wipes.
    const QString& currentStep() const { return currentStep_; }
    [[nodiscard]] Subscription watchStep(std::function<void(const QString&)> fn) { return stepListeners_.subscribe(std::move(fn)); }

    // Clears the process-wide persisted-state store; StorageNotFound when none is installed.
    static QCoro::Task<void> clearInstalledHydratedStorage();

private:
    void say(const QString& key);
    QCoro::Task<void> clearHydratedKeeping(QList<std::pair<QString, Json>> kept);

    Steps steps_;
    QString currentStep_;
    Listeners<QString> stepListeners_;
};

// Another user signs in on the data an earlier one left without a sign-out: the wipe of a session
// that ended by itself (the unsent work stays and is sent after this sign-in), keeping the server
// environment and the country that the company step has just chosen.
QCoro::Task<void> forgetStoredUser(std::shared_ptr<LocalDataWiper> wiper, std::shared_ptr<LocalStorage> storage);
// The same as the password step runs it, from the root scope's wiper and settings store.
std::function<QCoro::Task<void>()> forgetStoredUserStep(di::Container& root);

}  // namespace tovix::app
