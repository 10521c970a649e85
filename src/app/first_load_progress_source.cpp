#include "app/first_load_progress_source.h"

#include "core/debugging/log.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/presentation/inbound_sync_texts.h"

namespace tovix::app {

FirstLoadStatus firstLoadStatusOf(const sync::InboundSyncProgress& p) {
    FirstLoadStatus s;
    s.totalRequests = p.totalRequests;
    s.completedRequests = p.completedRequests;
    s.stageText = sync::getInboundSyncStageText(p);
    s.awaitingText = sync::getInboundSyncAwaitingText(p);
    s.failed = p.failureReason.has_value();
    s.errorMessage = p.errorMessage;
    if (s.failed) s.failureText = sync::getInboundSyncFailureText(p);
    s.retryAttempts = p.retryAttempts;
    s.isCompleted = p.isCompleted;
    return s;
}

EngineFirstLoadProgress::EngineFirstLoadProgress(std::shared_ptr<sync::InboundSyncEngine> engine)
    : engine_(std::move(engine)), status_(firstLoadStatusOf(engine_->currentProgress())) {
    engineProgress_ = engine_->onProgress([this](const sync::InboundSyncProgress& p) {
        status_ = firstLoadStatusOf(p);
        listeners_.notify(status_);
    });
}

EngineFirstLoadProgress::~EngineFirstLoadProgress() {
    engineProgress_.cancel();
}

FirstLoadStatus EngineFirstLoadProgress::status() const {
    return status_;
}

Subscription EngineFirstLoadProgress::subscribe(std::function<void(const FirstLoadStatus&)> fn) {
    return listeners_.subscribe(std::move(fn));
}

void EngineFirstLoadProgress::start() {
    run(false);
}

void EngineFirstLoadProgress::retry() {
    status_.failed = false;
    status_.errorMessage.reset();
    status_.failureText.reset();
    status_.stageText.clear();
    status_.awaitingText.clear();
    listeners_.notify(status_);
    run(true);
}

void EngineFirstLoadProgress::run(bool force) {
    // Not awaited: the progress records tell the dialog how the pass goes. The engine is held by
    // the coroutine, so the pass ends cleanly when the dialog has gone.
    [](std::shared_ptr<sync::InboundSyncEngine> engine, bool force) -> QCoro::Task<void> {
        try {
            auto running = engine->runInitialSync(force);
            co_await std::move(running);
        } catch (...) {
            Log::e(QStringLiteral("First load: the pass failed"), LogError(std::current_exception()));
        }
    }(engine_, force);
}

}  // namespace tovix::app
