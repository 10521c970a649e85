#pragma once

// What the outbound engine needs of its surroundings: the queue clock, the online state, the
// pass lock and the cancellation flag of a pass.

#include "core/async/completer.h"
#include "core/async/subscription.h"
#include "features/sync_engine/domain/sync_clock.h"
#include "features/sync_engine/inbound_sync/domain/sync_semaphore.h"

#include <QCoroTask>
#include <QDateTime>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tovix {

// The queue's clock is the engines' common one.
using sync::SyncClock;
using sync::SystemSyncClock;

// The online state as the sync engines see it.
class SyncConnectivity {
public:
    virtual ~SyncConnectivity() = default;
    virtual bool isOnline() const = 0;
    [[nodiscard]] virtual Subscription onChange(std::function<void(bool online)> fn) = 0;
};

// One flag, never reset once cancelled; copies share it.
class SyncCancellationToken {
public:
    SyncCancellationToken() : flag_(std::make_shared<bool>(false)) {}
    void cancel() const { *flag_ = true; }
    bool isCancelled() const { return *flag_; }

private:
    std::shared_ptr<bool> flag_;
};

using sync::SyncSemaphore;

}  // namespace tovix
