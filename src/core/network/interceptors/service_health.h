#pragma once

// Whether the retail service serves, as the program's own requests find it. The network probe
// only tells whether its address takes a connection; behind a proxy a service that is down
// still does, and answers 503 to everything. A run of error statuses (5xx) or of requests that
// got no answer makes the service unreachable; the next answer below 500 makes it answer again.

#include "core/async/subscription.h"
#include "core/network/http/http_types.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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

    // An HTTP answer with this status.
    void answered(int statusCode);
    // No answer at all: refused, cut, timed out.
    void unanswered();
    bool isAnswering() const { return answering_; }
    // Called on every change, with the new value.
    [[nodiscard]] Subscription onChange(std::function<void(bool answering)> fn) { return changes_.subscribe(std::move(fn)); }

private:
    void failed();
    void set(bool answering);

    Rules rules_;
    std::function<Clock::time_point()> now_;
    int failures_ = 0;
    std::optional<Clock::time_point> failingSince_;
    bool answering_ = true;
    Listeners<bool> changes_;
};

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
