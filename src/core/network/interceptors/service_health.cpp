/*
 * Keeps one running verdict on the service from the outcome of each request, and tells listeners
 * when it changes. The interceptor at the end feeds it: any status below 500 clears the failure
 * state, while a 5xx or a missing answer adds a failure and starts the probe timer if one is set
 * up. A request that carries a HeldFailures has its line failures parked there first, and they
 * count only when tell() is called. State is always updated before listeners are notified, so a
 * listener that reads it back sees the new value.
 */
#include "core/network/interceptors/service_health.h"

#include "core/services/logging/log.h"

#include <QTimer>

namespace tovix::net {

ServiceHealth::ServiceHealth(Rules rules, std::function<Clock::time_point()> now) : rules_(rules), now_(std::move(now)) {}

// A probe may still be suspended in its coroutine; it holds its own copy of this flag and reads it
// before touching the object.
ServiceHealth::~ServiceHealth() { *alive_ = false; }

// Any status below 500 counts as an answer, so a 404 or a 401 also ends a run of failures. The old
// count is read before it is cleared, because it decides whether listeners hear of a short failure
// that never flipped the verdict.
void ServiceHealth::answered(int statusCode) {
    if (statusCode >= 500) return failed();
    const bool afterFailures = failures_ > 0;
    failures_ = 0;
    failingSince_.reset();
    if (probeTimer_) probeTimer_->stop();
    if (!answering_) {
        set(true);
    } else if (afterFailures) {
        recovered();
    }
}

void ServiceHealth::reset() {
    failures_ = 0;
    failingSince_.reset();
    lastRecovery_.reset();
    if (probeTimer_) probeTimer_->stop();
    if (recoveryTimer_) recoveryTimer_->stop();
    // Written directly rather than through set(), which would stamp lastRecovery_ again just after
    // it was cleared.
    if (!answering_) {
        answering_ = true;
        Log::i(QStringLiteral("Service health: what the last session met is forgotten"));
        changes_.notify(true);
    }
}

void ServiceHealth::recovered() {
    const auto now = now_();
    // With failingFor at 10 s and the last notice 4 s ago, this one is put off for the remaining 6
    // s. Further recoveries in that time find the timer active and add nothing, so they end in one
    // notice.
    if (!lastRecovery_ || now - *lastRecovery_ >= rules_.failingFor) {
        lastRecovery_ = now;
        changes_.notify(true);
        return;
    }
    if (!recoveryTimer_) {
        recoveryTimer_ = std::make_unique<QTimer>();
        recoveryTimer_->setSingleShot(true);
        QObject::connect(recoveryTimer_.get(), &QTimer::timeout, [this] {
            // Failing again by then: the answer that ends it comes back here.
            if (failures_ > 0 || !answering_) return;
            lastRecovery_ = now_();
            changes_.notify(true);
        });
    }
    if (!recoveryTimer_->isActive()) {
        recoveryTimer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(rules_.failingFor - (now - *lastRecovery_)));
    }
}

void ServiceHealth::probeWith(std::function<QCoro::Task<void>()> ask, std::chrono::milliseconds every) {
    ask_ = std::move(ask);
    probeTimer_ = std::make_unique<QTimer>();
    probeTimer_->setInterval(every);
    QObject::connect(probeTimer_.get(), &QTimer::timeout, [this] { probe(); });
    if (failures_ > 0) probeTimer_->start();
}

void ServiceHealth::setProbeInterval(std::chrono::milliseconds every) {
    if (probeTimer_) probeTimer_->setInterval(every);
}

bool ServiceHealth::isProbing() const { return asking_ || (probeTimer_ && probeTimer_->isActive()); }

// The asking_ flag keeps a slow request from overlapping the next tick. The coroutine takes its
// values as parameters, not captures, because the lambda object is gone after this statement while
// parameters live on in the coroutine frame.
void ServiceHealth::probe() {
    if (asking_ || !ask_) return;
    asking_ = true;
    // What the request meets comes back through the interceptor; here only its end matters.
    [](ServiceHealth* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        try {
            auto asking = self->ask_();
            co_await std::move(asking);
        } catch (...) {
        }
        if (*alive) self->asking_ = false;
    }(this, alive_);
}

void ServiceHealth::unanswered() { failed(); }

void ServiceHealth::failed() {
    ++failures_;
    const auto now = now_();
    // The first failure sets the start, so its own elapsed time is 0. With the default rules,
    // failures at 0 s and 10 s flip the verdict on the second one, although three in a row were
    // not reached. Time alone flips nothing; it is compared only when a failure arrives.
    if (!failingSince_) failingSince_ = now;
    if (failures_ >= rules_.failuresInARow || now - *failingSince_ >= rules_.failingFor) set(false);
    // An active timer is left alone: starting it again would restart its interval, and frequent
    // failures could put the probe off indefinitely.
    if (probeTimer_ && !probeTimer_->isActive()) probeTimer_->start();
}

void ServiceHealth::set(bool answering) {
    if (answering_ == answering) return;
    answering_ = answering;
    if (answering) lastRecovery_ = now_();
    Log::i(answering ? QStringLiteral("Service health: the service answers again")
                     : QStringLiteral("Service health: the service does not answer (%1 failed requests in a row)").arg(failures_));
    changes_.notify(answering);
}

void HeldFailures::hold(std::weak_ptr<ServiceHealth> health) {
    health_ = std::move(health);
    ++count_;
}

void HeldFailures::tell() {
    const auto health = health_.lock();
    // The count falls to zero even when the health object is gone, so a second call reports
    // nothing twice.
    for (; count_ > 0; --count_)
        if (health) health->unanswered();
}

namespace {

std::shared_ptr<HeldFailures> heldFailuresOf(const RequestOptions& request) {
    const auto it = request.extra.find(QString::fromLatin1(kHeldFailures));
    if (it == request.extra.end()) return nullptr;
    // The pointer form of any_cast gives null for a value of another type instead of throwing.
    const auto* held = std::any_cast<std::shared_ptr<HeldFailures>>(&it->second);
    return held ? *held : nullptr;
}

void tellAnswer(ServiceHealth& health, const RequestOptions& request, int statusCode) {
    // A 5xx leaves the held failures in place, since it does not show the service working.
    if (statusCode < 500) {
        if (auto held = heldFailuresOf(request)) held->forget();
    }
    health.answered(statusCode);
}

}  // namespace

QCoro::Task<HttpResponse> ServiceHealthInterceptor::onResponse(HttpResponse response) {
    tellAnswer(*health_, response.request, response.statusCode);
    co_return response;
}

QCoro::Task<HttpResponse> ServiceHealthInterceptor::onError(HttpError error) {
    if (error.response && error.response->statusCode > 0) {
        tellAnswer(*health_, error.request, error.response->statusCode);
    } else {
        switch (error.type) {
        case HttpErrorType::ConnectionTimeout:
        case HttpErrorType::SendTimeout:
        case HttpErrorType::ReceiveTimeout:
        case HttpErrorType::ConnectionError:
            if (auto held = heldFailuresOf(error.request)) {
                held->hold(health_);
            } else {
                health_->unanswered();
            }
            break;
        default: break;  // cancelled by us, a bad certificate: says nothing of the service
        }
    }
    // The error is passed on unchanged. The co_return after it is never reached, but it makes this
    // function a coroutine, so the exception travels in the task.
    throw error;
    co_return HttpResponse{};
}

}  // namespace tovix::net
