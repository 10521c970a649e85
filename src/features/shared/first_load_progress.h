#pragma once

// What the first data download dialog needs of the inbound sync's first load: the status of the
// running pass, published on every change, and the two commands. The inbound engine's
// first-load controller implements it.

#include "core/async/subscription.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

namespace tovix {

struct FirstLoadStatus {
    int totalRequests = 0;
    int completedRequests = 0;
    // "SYNC_STAGE_LOADING" with the resource's name, translated; empty when nothing loads.
    QString stageText;
    // "SYNC_STAGE_AWAITING_SERVER", translated, while the current request waits; else empty.
    QString awaitingText;
    // Set while the pass has failed (the failure reason is present).
    bool failed = false;
    // The failure's message key or text (translated by the dialog); none when absent.
    std::optional<QString> errorMessage;
    // The reason line, translated; none when there is nothing to add to the error line.
    std::optional<QString> failureText;
    // Attempts made for the failing resource.
    int retryAttempts = 0;
    // The pass ended with every resource of the first load in place.
    bool isCompleted = false;
    // The share of the step being loaded that is done (0..1): its rows written, when it knows
    // their number, and the parts of the build that follows them; 0 otherwise. A long step
    // moves the bar with it.
    double stepShare = 0;

    // (completed + the current step's share) / total clamped to 0..1; 0 without requests.
    double progress() const {
        if (totalRequests <= 0) return 0;
        return std::clamp((completedRequests + std::clamp(stepShare, 0.0, 1.0)) / totalRequests, 0.0, 1.0);
    }
    bool operator==(const FirstLoadStatus&) const = default;
};

class FirstLoadProgress {
public:
    virtual ~FirstLoadProgress() = default;
    virtual FirstLoadStatus status() const = 0;
    // Every status published from now on (not the current one).
    [[nodiscard]] virtual Subscription subscribe(std::function<void(const FirstLoadStatus&)> fn) = 0;
    // Runs the first-load pass.
    virtual void start() = 0;
    // Publishes the current status without its failure, then runs the pass again for the
    // resources that need it.
    virtual void retry() = 0;
};

}  // namespace tovix
