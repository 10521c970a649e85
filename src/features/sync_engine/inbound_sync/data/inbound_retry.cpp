/*
 * Decides whether a failed call is worth another attempt and how long to wait before it; `run` in
 * the header drives these pieces, pausing on the injected `wait` or on the event loop's timer.
 */
#include "features/sync_engine/inbound_sync/data/inbound_retry.h"

#include "core/async/async.h"
#include "core/async/time_limit.h"
#include "core/network/error/error_model.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace tovix::sync {

bool InboundRetry::isRetryable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::SocketException&) {
        return true;
    } catch (const async::TimeLimitExceeded&) {
        return true;
    } catch (const net::HttpError& e) {
        return e.type == net::HttpErrorType::ConnectionError && !e.response && !e.cause;
    } catch (...) {
        return false;
    }
}

// Doubles the wait with n and spreads it by a quarter either way: n = 1 gives 300 to 500 ms, n = 7
// gives 19.2 s up to the 30 s cap. The cap is applied before the cast, so a large n cannot
// overflow.
std::chrono::milliseconds InboundRetry::delayBefore(int n, double random) {
    const double factor = 0.75 + 0.5 * std::clamp(random, 0.0, 1.0);
    const double ms = static_cast<double>(kBaseDelay.count()) * std::pow(2.0, std::min(n, 31)) * factor;
    return std::chrono::milliseconds(static_cast<qint64>(std::min(ms, static_cast<double>(kMaxDelay.count()))));
}

QCoro::Task<void> InboundRetry::pause(std::chrono::milliseconds duration) const {
    if (wait) {
        auto waiting = wait(duration);
        co_await std::move(waiting);
        co_return;
    }
    auto waiting = async::delay(duration);
    co_await std::move(waiting);
}

double InboundRetry::draw() const { return random ? random() : QRandomGenerator::global()->generateDouble(); }

}  // namespace tovix::sync
