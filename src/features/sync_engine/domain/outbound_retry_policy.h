#pragma once

// What an attempt's outcome makes of an operation: succeeded, back in line, waiting on the
// back-off ladder with jitter, or failed for good.

#include "features/sync_engine/domain/models/outbound_operation.h"

#include <chrono>
#include <functional>

namespace tovix {

class OutboundRetryPolicy {
public:
    // A uniform number in [0, 1); the default is seeded by the platform.
    using RandomSource = std::function<double()>;

    OutboundRetryPolicy();
    explicit OutboundRetryPolicy(RandomSource random);

    OutboundOperation applyFailure(const OutboundError& error, const QDateTime& now, const OutboundOperation& operation) const;
    OutboundOperation applySuccess(const QDateTime& now, const OutboundOperation& operation) const;
    // attempt is the new back-off attempt (1 for the first failure).
    std::chrono::milliseconds delayFor(qint64 attempt, std::optional<std::chrono::milliseconds> serverWait = std::nullopt) const;
    bool isDue(const OutboundOperation& operation, const QDateTime& now) const;
    OutboundOperation resetBackoff(const QDateTime& now, const OutboundOperation& operation, bool clearError = false) const;

    // JSON text of the error's data, none when absent, empty or not encodable.
    static std::optional<QString> encodeData(const std::optional<Json>& data);

    static constexpr std::chrono::milliseconds kMaxServerWait{900'000};
    static constexpr std::chrono::milliseconds kDueWindow{900'000};

private:
    RandomSource random_;
};

}  // namespace tovix
