/*
 * Works out the next state of an operation after an attempt, and how long it waits before another.
 * Failures split three ways: offline puts the operation back in line, terminal ends it, and the
 * rest get a next attempt time through delayFor(), which isDue() later reads. Each transition
 * returns a changed copy with its lease cleared, so the caller has to store the result. The random
 * source for jitter is the only state.
 */
#include "features/sync_engine/domain/outbound_retry_policy.h"

#include <cmath>
#include <random>

namespace tovix {

namespace {

// Long end of the ladder: up to attempt 20 one minute, 21 to 50 five minutes, from 51 on fifteen
// minutes.
qint64 tierSeconds(qint64 n) {
    if (n < 21) return 60;
    if (n < 51) return 300;
    return 900;
}

OutboundRetryPolicy::RandomSource platformRandom() {
    // Shared ownership lets the lambda be copied, as std::function requires; copies of a policy
    // then draw from the same engine.
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

}  // namespace

OutboundRetryPolicy::OutboundRetryPolicy() : random_(platformRandom()) {}
// Calling an empty function would throw, so an empty source is replaced by the platform's.
OutboundRetryPolicy::OutboundRetryPolicy(RandomSource random) : random_(random ? std::move(random) : platformRandom()) {}

std::optional<QString> OutboundRetryPolicy::encodeData(const std::optional<Json>& data) {
    // Null, {} and [] give no text, whereas {"product_ids":[]} has a member and is encoded.
    if (!data || data->is_null() || data->empty()) return std::nullopt;
    // dump() can throw, for example on strings that are not valid UTF-8. The data is then dropped,
    // so the failure itself can still be recorded.
    try {
        return QString::fromStdString(data->dump());
    } catch (...) {
        return std::nullopt;
    }
}

OutboundOperation OutboundRetryPolicy::applyFailure(const OutboundError& error, const QDateTime& now, const OutboundOperation& op) const {
    // Being offline does not count against the operation: no counter is raised, no error is
    // recorded, and the online failure time starts over.
    if (error.failureClass == OutboundFailureClass::offline) {
        return op.copyWith({.status = OutboundOperationStatus::pending,
                            .updatedAtUtc = now,
                            .clearNextAttempt = true,
                            .clearLease = true,
                            .clearCorrelationId = true,
                            .clearOnlineFailureSince = true});
    }
    // Raised even when the server names its own wait, so a later failure without one continues
    // further up the ladder.
    const qint64 backoff = op.backoffAttempt + 1;
    const auto data = encodeData(error.data);
    // The online failure time keeps its first value through a run of failures. Error data is
    // cleared when there is none to encode, so that data from an earlier error does not stay
    // beside the new code.
    OutboundOperationChanges c{.attemptCount = op.attemptCount + 1,
                               .backoffAttempt = backoff,
                               .lastErrorCode = error.code,
                               .lastErrorMessage = error.message,
                               .lastErrorData = data,
                               .lastFailureClass = error.failureClass,
                               .updatedAtUtc = now,
                               .onlineFailureSinceUtc = op.onlineFailureSinceUtc ? *op.onlineFailureSinceUtc : now,
                               .clearLease = true,
                               .clearCorrelationId = true,
                               .clearErrorData = !data.has_value()};
    if (error.failureClass == OutboundFailureClass::terminal) {
        c.status = OutboundOperationStatus::failedPermanent;
        c.clearNextAttempt = true;
    } else {
        c.status = OutboundOperationStatus::retryWait;
        c.nextAttemptAtUtc = now.addMSecs(delayFor(backoff, error.retryAfter).count());
    }
    return op.copyWith(c);
}

OutboundOperation OutboundRetryPolicy::applySuccess(const QDateTime& now, const OutboundOperation& op) const {
    return op.copyWith({.status = OutboundOperationStatus::succeeded,
                        .backoffAttempt = 0,
                        .updatedAtUtc = now,
                        .completedAtUtc = now,
                        .clearNextAttempt = true,
                        .clearLease = true,
                        .clearCorrelationId = true,
                        .clearError = true,
                        .clearOnlineFailureSince = true});
}

std::chrono::milliseconds OutboundRetryPolicy::delayFor(qint64 attempt, std::optional<std::chrono::milliseconds> serverWait) const {
    // A server wait is used without jitter and cut to 15 minutes, so 3600 s becomes 900 s. Zero or
    // a negative wait falls through to the ladder.
    if (serverWait && serverWait->count() > 0) return std::min(*serverWait, kMaxServerWait);
    const qint64 n = std::max<qint64>(attempt, 1);
    qint64 baseSeconds = n == 1 ? 5 : n == 2 ? 15
                                  : n == 3   ? 45
                                             : tierSeconds(n);
    baseSeconds = std::min(baseSeconds, tierSeconds(n));
    const qint64 baseMs = baseSeconds * 1000;
    const double u = random_();
    // Shifts the wait by up to a fifth either way. Attempt 4 has a base of 60 s, and u = 0.75 adds
    // 6 s, giving 66 s.
    const auto jitter = qint64(std::round(double(baseMs) * 0.2 * (2.0 * u - 1.0)));
    return std::chrono::milliseconds(std::max<qint64>(baseMs + jitter, 1000));
}

bool OutboundRetryPolicy::isDue(const OutboundOperation& op, const QDateTime& now) const {
    // No stored time means there is nothing to wait for, as after resetBackoff() or an offline
    // failure.
    if (!op.nextAttemptAtUtc) return true;
    const qint64 ahead = now.msecsTo(*op.nextAttemptAtUtc);
    return ahead <= 0 || ahead > kDueWindow.count();
}

// Puts the operation back in line without a wait. The last error stays on it unless the caller
// asks to clear it, and the attempt count is not among the changes.
OutboundOperation OutboundRetryPolicy::resetBackoff(const QDateTime& now, const OutboundOperation& op, bool clearError) const {
    return op.copyWith({.status = OutboundOperationStatus::pending,
                        .backoffAttempt = 0,
                        .updatedAtUtc = now,
                        .clearNextAttempt = true,
                        .clearLease = true,
                        .clearCorrelationId = true,
                        .clearError = clearError,
                        .clearOnlineFailureSince = true});
}

}  // namespace tovix
