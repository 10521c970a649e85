#pragma once

// Whether the retail service answers, as the program's own requests find it. The network probe
// only tells whether its address takes a connection; behind a proxy a service that is down
// still does, and answers 503 to everything. A run of error statuses (5xx) or of requests that
// got no answer makes the service unreachable; the next answer below 500, to any request, makes
// it answer again. A path that still fails after that is told by whoever asked it (the download's
// step, the queue's row, the page), not here. While a failure has had no answer after it, the
// probe asks the service now and then, so the answer comes when nothing else is asking.

#include "core/async/subscription.h"
#include "core/network/http/http_types.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tovix::net {

class ServiceHealth {
public:
    using Clock = std::chrono::steady_clock;
    struct Rules {
        // Either is enough: so many failures in a row, or failures only for so long.
        int failuresInARow = 3;
        std::chrono::milliseconds failingFor{10000};
    };
    ServiceHealth() : ServiceHealth(Rules{}) {}
    explicit ServiceHealth(Rules rules, std::function<Clock::time_point()> now = &Clock::now);
    ~ServiceHealth();

    // An HTTP answer with this status.
    void answered(int statusCode);
    // No answer at all: refused, cut, timed out.
    void unanswered();
    bool isAnswering() const { return answering_; }
    // Forgets every failure, as at the start: what one user's session met says nothing to the
    // next. Watchers hear of it when the service was taken for unreachable.
    void reset();
    // A failure has had no answer after it yet.
    bool isFailing() const { return failures_ > 0; }
    // Called on every change, with the new value, and with true when an answer follows failures
    // that were too few to make the service unreachable: a read that failed meanwhile is worth
    // making again. That second kind comes at most once per `failingFor`, later rather than
    // never, so one request that keeps failing does not have its page read again on every answer.
    [[nodiscard]] Subscription onChange(std::function<void(bool answering)> fn) { return changes_.subscribe(std::move(fn)); }

    // While failing, `ask` is called every `every`, never twice at once. It sends one request
    // through a client that reports here (or nothing, when there is none to send).
    void probeWith(std::function<QCoro::Task<void>()> ask, std::chrono::milliseconds every);
    void setProbeInterval(std::chrono::milliseconds every);
    // The probe is waiting to ask, or asking.
    bool isProbing() const;

private:
    void failed();
    void set(bool answering);
    void probe();
    void recovered();

    Rules rules_;
    std::function<Clock::time_point()> now_;
    int failures_ = 0;
    std::optional<Clock::time_point> failingSince_;
    bool answering_ = true;
    Listeners<bool> changes_;
    std::function<QCoro::Task<void>()> ask_;
    std::unique_ptr<QTimer> probeTimer_;
    bool asking_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<Clock::time_point> lastRecovery_;
    std::unique_ptr<QTimer> recoveryTimer_;
};

// The line failures of one call that sends its request again after a cut (the key
// `kHeldFailures` of the request's extras, a std::shared_ptr<HeldFailures>): they are told to
// the health only once the call ends without an answer, so cuts that the call got past say
// nothing of the service.
class HeldFailures {
public:
    void hold(std::weak_ptr<ServiceHealth> health);
    // An answer came: the service answers, whatever the line did before.
    void forget() { count_ = 0; }
    // The call ended without an answer: every failure it held counts.
    void tell();

private:
    std::weak_ptr<ServiceHealth> health_;
    int count_ = 0;
};
inline constexpr const char* kHeldFailures = "held_failures";

// Tells the health what each request of an API client met; changes nothing of the request.
class ServiceHealthInterceptor : public HttpInterceptor {
public:
    explicit ServiceHealthInterceptor(std::shared_ptr<ServiceHealth> health) : health_(std::move(health)) {}
    QCoro::Task<HttpResponse> onResponse(HttpResponse response) override;
    QCoro::Task<HttpResponse> onError(HttpError error) override;

private:
    std::shared_ptr<ServiceHealth> health_;
};

}  // namespace tovix::net
