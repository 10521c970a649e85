#pragma once

// The first data download dialog's view of the inbound engine: the first-load controller's
// progress as the dialog's status, with its start and retry commands.

#include "features/shared/first_load_progress.h"

#include <memory>

namespace tovix::sync {
class InboundSyncEngine;
class InboundSyncBloc;
struct InboundSyncProgress;
}  // namespace tovix::sync

namespace tovix::app {

FirstLoadStatus firstLoadStatusOf(const sync::InboundSyncProgress& progress);

class InboundFirstLoadProgress final : public FirstLoadProgress {
public:
    explicit InboundFirstLoadProgress(std::shared_ptr<sync::InboundSyncEngine> engine);
    ~InboundFirstLoadProgress() override;

    FirstLoadStatus status() const override;
    Subscription subscribe(std::function<void(const FirstLoadStatus&)> fn) override;
    void start() override;
    void retry() override;
    void close();

private:
    std::unique_ptr<sync::InboundSyncBloc> bloc_;
};

}  // namespace tovix::app
