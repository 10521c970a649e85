#pragma once

// The first data download dialog's view of the inbound engine's first load: the engine's
// progress records turned into the dialog's status, and its start and retry commands.

#include "features/shared/first_load_progress.h"

#include <memory>

namespace tovix::sync {
class InboundSyncEngine;
struct InboundSyncProgress;
}  // namespace tovix::sync

namespace tovix::app {

// The dialog's status of one progress record, with its texts translated.
FirstLoadStatus firstLoadStatusOf(const sync::InboundSyncProgress& progress);

class EngineFirstLoadProgress final : public FirstLoadProgress {
public:
    explicit EngineFirstLoadProgress(std::shared_ptr<sync::InboundSyncEngine> engine);
    ~EngineFirstLoadProgress() override;

    FirstLoadStatus status() const override;
    Subscription subscribe(std::function<void(const FirstLoadStatus&)> fn) override;
    void start() override;
    void retry() override;

private:
    void run(bool force);

    std::shared_ptr<sync::InboundSyncEngine> engine_;
    FirstLoadStatus status_;
    Listeners<FirstLoadStatus> listeners_;
    Subscription engineProgress_;
};

}  // namespace tovix::app
