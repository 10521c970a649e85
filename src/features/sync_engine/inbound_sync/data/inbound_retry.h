#pragma once

// The retry of one server call of the inbound sync. Only a failure of the line itself is tried
// again (a blip during the first download); an answer with an error status, a time-out of the
// HTTP client and an error the client wrapped end the call at once. The attempts of one call are
// one request in the traffic log, and the cuts they meet count to the service health only when
// the call ends without an answer.

#include "core/network/http/http_client.h"
#include "core/network/interceptors/service_health.h"

#include <QCoroTask>

#include <any>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace tovix::sync {

struct InboundRetry {
    static constexpr int kMaxAttempts = 8;
    static constexpr std::chrono::milliseconds kBaseDelay{200};
    static constexpr std::chrono::milliseconds kMaxDelay{30'000};

    // A socket error or a time-out raised as such, or the client's report of a connection that
    // failed under it before any answer (refused, cut, no such host).
    static bool isRetryable(const std::exception_ptr& error);
    // The wait before retry n (1 before the second attempt); `random` is uniform in [0, 1).
    static std::chrono::milliseconds delayBefore(int n, double random);

    using Wait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    using Random = std::function<double()>;
    // A new grouping of attempts in the traffic log: the extras key and value that every
    // attempt's request carries.
    using Correlation = std::function<std::pair<QString, std::any>()>;

    Wait wait;                // empty: a timer of the event loop
    Random random;            // empty: the platform's generator
    Correlation correlation;  // empty: each attempt is logged as a request of its own

    // The request's answer, or the failure of its last attempt. `stopped` ends the retries early
    // (a cancelled run) with the failure in hand.
    template <class T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> request, std::function<bool()> stopped = {}) const {
        std::optional<std::pair<QString, std::any>> correlated;
        if (correlation) correlated = correlation();
        const auto held = std::make_shared<net::HeldFailures>();
        for (int attempt = 1;; ++attempt) {
            std::exception_ptr failure;
            try {
                std::optional<QCoro::Task<T>> requesting;
                {
                    std::optional<net::RequestExtrasScope> marking;
                    if (correlated) marking.emplace(correlated->first, correlated->second);
                    const net::RequestExtrasScope holding(QString::fromLatin1(net::kHeldFailures), held);
                    requesting.emplace(request());
                }
                T answer = co_await std::move(*requesting);
                co_return answer;
            } catch (...) {
                failure = std::current_exception();
            }
            if (attempt >= kMaxAttempts || !isRetryable(failure) || (stopped && stopped())) {
                held->tell();
                std::rethrow_exception(failure);
            }
            auto pausing = pause(delayBefore(attempt, draw()));
            co_await std::move(pausing);
        }
    }

private:
    QCoro::Task<void> pause(std::chrono::milliseconds duration) const;
    double draw() const;
};

}  // namespace tovix::sync
