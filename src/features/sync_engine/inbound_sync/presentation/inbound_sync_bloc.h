#pragma once

// The first-load controller of the main page: starts the first-load pass, relays the engine's
// progress and retries on request.

#include "core/bloc/controller.h"
#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <memory>

namespace tovix::sync {

class InboundSyncEngine;

struct InboundSyncState {
    InboundSyncProgress progress;
    bool operator==(const InboundSyncState&) const = default;
};

struct InboundSyncStarted {};
struct InboundSyncRetryRequested {};
struct InboundSyncProgressReceived {
    InboundSyncProgress progress;
};

class InboundSyncBloc : public bloc::Bloc<InboundSyncState> {
public:
    explicit InboundSyncBloc(std::shared_ptr<InboundSyncEngine> engine, QObject* parent = nullptr);
    ~InboundSyncBloc() override;

    // The first download counts as finished once a completed progress arrives.
    bool isFirstLoadFinished() const { return state().progress.isCompleted; }

protected:
    void onClosing() override;

private:
    void run(bool force);

    std::shared_ptr<InboundSyncEngine> engine_;
    Subscription subscription_;
};

}  // namespace tovix::sync
