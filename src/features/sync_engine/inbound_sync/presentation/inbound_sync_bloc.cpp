/*
 * Turns start and retry events into a detached run of the engine's initial sync, and feeds the
 * engine's progress back in as events, so state changes only inside event handlers. Both paths go
 * through run(), which is forced only for a retry. Callbacks hold a QPointer, so a late one finds
 * null once the controller is gone.
 */
#include "features/sync_engine/inbound_sync/presentation/inbound_sync_bloc.h"

#include "core/debugging/log.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <QPointer>

namespace tovix::sync {

InboundSyncBloc::InboundSyncBloc(std::shared_ptr<InboundSyncEngine> engine, QObject* parent)
    : Bloc(QStringLiteral("InboundSyncBloc"), InboundSyncState{}, parent), engine_(std::move(engine)) {
    on<InboundSyncStarted>([this](InboundSyncStarted, Emitter) -> QCoro::Task<void> {
        run(false);
        co_return;
    });
    on<InboundSyncRetryRequested>([this](InboundSyncRetryRequested, Emitter emit) -> QCoro::Task<void> {
        auto p = emit.state().progress.clearedFailure();
        p.currentRequest.clear();
        p.isAwaitingServer = false;
        p.clearCurrentWork();
        // Emitted before the run starts, so listeners lose the old error at once; the request
        // counts stay.
        emit(InboundSyncState{p});
        run(true);
        co_return;
    });
    on<InboundSyncProgressReceived>([](InboundSyncProgressReceived e, Emitter emit) -> QCoro::Task<void> {
        emit(InboundSyncState{e.progress});
        co_return;
    });
    QPointer<InboundSyncBloc> self(this);
    subscription_ = engine_->onProgress([self](const InboundSyncProgress& p) {
        if (self) self->add(InboundSyncProgressReceived{p});
    });
}

InboundSyncBloc::~InboundSyncBloc() = default;

void InboundSyncBloc::onClosing() { subscription_.cancel(); }

void InboundSyncBloc::run(bool force) {
    // Not awaited by the handler: progress events keep arriving while the pass runs.
    QPointer<InboundSyncBloc> self(this);
    // Everything is passed as a parameter because the coroutine frame keeps copies of those, while
    // captures would die with this temporary lambda at the first suspension.
    [](std::shared_ptr<InboundSyncEngine> engine, bool force, QPointer<InboundSyncBloc> self) -> QCoro::Task<void> {
        try {
            auto running = engine->runInitialSync(force);
            co_await std::move(running);
        } catch (...) {
            Log::e(QStringLiteral("InboundSyncBloc: the first load pass failed"), LogError(std::current_exception()));
            if (self) self->reportError(std::current_exception());
        }
    }(engine_, force, self);
}

}  // namespace tovix::sync
