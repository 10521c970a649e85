#include "app/di/first_load_progress_binding.h"

#include "core/localization/translator.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/presentation/inbound_sync_bloc.h"
#include "features/sync_engine/inbound_sync/presentation/inbound_sync_texts.h"

#include <algorithm>

namespace tovix::app {

namespace {

// A step whose rows are followed by the build of their indexes: the share of it the rows fill,
// the build the rest (at a shop's size the build takes a quarter of the step, more or less).
constexpr double kRowsShareBeforeBuild = 0.75;

double stepShareOf(const sync::InboundSyncProgress& p) {
    const double rows = p.currentRowsTotal > 0 ? std::clamp(double(p.currentRows) / double(p.currentRowsTotal), 0.0, 1.0) : 0.0;
    if (p.currentBuildPartsTotal > 0) {
        return kRowsShareBeforeBuild + (1 - kRowsShareBeforeBuild) * std::clamp(double(p.currentBuildParts) / p.currentBuildPartsTotal, 0.0, 1.0);
    }
    return p.currentBuildFollows ? kRowsShareBeforeBuild * rows : rows;
}

}  // namespace

FirstLoadStatus firstLoadStatusOf(const sync::InboundSyncProgress& p) {
    FirstLoadStatus s;
    s.totalRequests = p.totalRequests;
    s.completedRequests = p.completedRequests;
    s.stageText = sync::getInboundSyncStageText(p);
    // Before the pass has planned its first step (the server's time, the permissions, a slow
    // line) the dialog still says what it waits for.
    if (s.stageText.isEmpty() && !p.failureReason && !p.isCompleted && p.totalRequests == 0) s.stageText = tovix::tr(QStringLiteral("SYNC_STAGE_PREPARING"));
    s.awaitingText = sync::getInboundSyncAwaitingText(p);
    s.failed = p.failureReason.has_value();
    s.errorMessage = p.errorMessage;
    if (s.failed) s.failureText = sync::getInboundSyncFailureText(p);
    s.retryAttempts = p.retryAttempts;
    s.isCompleted = p.isCompleted;
    if (!s.failed) s.stepShare = stepShareOf(p);
    return s;
}

InboundFirstLoadProgress::InboundFirstLoadProgress(std::shared_ptr<sync::InboundSyncEngine> engine)
    : bloc_(std::make_unique<sync::InboundSyncBloc>(std::move(engine))) {}

InboundFirstLoadProgress::~InboundFirstLoadProgress() { close(); }

FirstLoadStatus InboundFirstLoadProgress::status() const { return firstLoadStatusOf(bloc_->state().progress); }

Subscription InboundFirstLoadProgress::subscribe(std::function<void(const FirstLoadStatus&)> fn) {
    return bloc_->listen([fn](const sync::InboundSyncState& state) { fn(firstLoadStatusOf(state.progress)); });
}

void InboundFirstLoadProgress::start() { bloc_->add(sync::InboundSyncStarted{}); }

void InboundFirstLoadProgress::retry() { bloc_->add(sync::InboundSyncRetryRequested{}); }

void InboundFirstLoadProgress::close() {
    if (bloc_ && !bloc_->isClosed()) bloc_->close();
}

}  // namespace tovix::app
