#pragma once

// Whether the retail service serves, as the program's own requests find it. The network probe
// only tells whether its address takes a connection; behind a proxy a service that is down
// still does, and answers 503 to everything. A run of error statuses (5xx) or of requests that
// got no answer makes the service unreachable; the next answer below 500 makes it answer again.
// A page whose read failed waits for that answer; while a failure has had none after it, the
// probe asks the service now and then, so the answer comes when nothing else is asking.
//
// One path's answer says nothing of another's: after an outage the service serves again (what
// the screens' notice says) only once every path that failed has answered again. The paths that
// count are those of the queue and of the downloads (`holdOn`), which go on asking by
// themselves; a page's read that failed says nothing once the service answers. A path that
// failed once and was never asked again is forgotten after a while, one asked again after a
// failure only after longer than its owner waits between attempts.

#include "core/async/subscription.h"
#include "core/network/http/http_types.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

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
        // How long a failed path holds the service's return without being asked again: one that
        // failed once, and one asked again after failing (the queue and the downloads wait up to
        // a quarter of an hour between attempts).
        std::chrono::milliseconds forgetFailedOnceAfter{60000};
        std::chrono::milliseconds forgetRetriedAfter{1200000};
    };
    ServiceHealth() : ServiceHealth(Rules{}) {}
    explicit ServiceHealth(Rules rules, std::function<Clock::time_point()> now = &Clock::now);
    ~ServiceHealth();

    // Which requests' paths hold the service's return back after an outage (by method and the
    // address's path); every one when none is set.
    using PathRule = std::function<bool(const QString& method, const QString& path)>;
    void holdOn(PathRule rule) { holdOn_ = std::move(rule); }

    // An HTTP answer with this status, to a request of that path (the address's path, no query).
    void answered(int statusCode, const QString& path = {}, const QString& method = QStringLiteral("GET"));
    // No answer at all: refused, cut, timed out.
    void unanswered(const QString& path = {}, const QString& method = QStringLiteral("GET"));
    bool isAnswering() const { return answering_; }
    // It answers, and no path that failed since it stopped holds that back any more.
    bool isServing() const { return serving_; }
    // The paths that hold the service's return back, in no order.
    QStringList failingPaths() const;
    // Called when `isServing` changes, with the new value.
    [[nodiscard]] Subscription onServingChange(std::function<void(bool serving)> fn) { return servingChanges_.subscribe(std::move(fn)); }
    // A failure has had no answer after it yet.
    bool isFailing() const { return failures_ > 0; }
    // Called on every change, with the new value, and with true when an answer follows failures
    // that were too few to make the service unreachable: a read that failed meanwhile is worth
    // making again. That second kind comes at most once per `failingFor`, later rather than
    // never, so one path that keeps failing does not have its page read again on every answer.
    [[nodiscard]] Subscription onChange(std::function<void(bool answering)> fn) { return changes_.subscribe(std::move(fn)); }

    // While failing, `ask` is called every `every`, never twice at once. It sends one request
    // through a client that reports here (or nothing, when there is none to send).
    void probeWith(std::function<QCoro::Task<void>()> ask, std::chrono::milliseconds every);
    void setProbeInterval(std::chrono::milliseconds every);
    // The probe is waiting to ask, or asking.
    bool isProbing() const;

private:
    struct PathFailures {
        int count = 0;
        Clock::time_point last;
    };
    void failed(const QString& path, const QString& method);
    void set(bool answering);
    void probe();
    void recovered();
    // When a failed path stops holding the service's return back, unless it is asked again.
    Clock::time_point forgottenAt(const PathFailures& f) const;
    // Forgets the paths nobody asked for long enough; true when one is left.
    bool pathsHoldOn(Clock::time_point now);
    void reviewServing();
    void setServing(bool serving);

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
    PathRule holdOn_;
    QHash<QString, PathFailures> failingPaths_;
    bool serving_ = true;
    Listeners<bool> servingChanges_;
    std::unique_ptr<QTimer> forgetTimer_;
    QString heldLogged_;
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
