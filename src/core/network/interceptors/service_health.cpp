#include "core/network/interceptors/service_health.h"

#include "core/services/logging/log.h"

#include <QTimer>

#include <algorithm>

namespace tovix::net {

ServiceHealth::ServiceHealth(Rules rules, std::function<Clock::time_point()> now) : rules_(rules), now_(std::move(now)) {}

ServiceHealth::~ServiceHealth() { *alive_ = false; }

void ServiceHealth::answered(int statusCode, const QString& path, const QString& method) {
    if (statusCode >= 500) return failed(path, method);
    const bool afterFailures = failures_ > 0;
    failures_ = 0;
    failingSince_.reset();
    if (!path.isEmpty()) failingPaths_.remove(path);
    if (probeTimer_) probeTimer_->stop();
    if (!answering_) {
        set(true);
    } else if (afterFailures) {
        recovered();
    }
    reviewServing();
}

QStringList ServiceHealth::failingPaths() const { return failingPaths_.keys(); }

ServiceHealth::Clock::time_point ServiceHealth::forgottenAt(const PathFailures& f) const {
    return f.last + (f.count > 1 ? rules_.forgetRetriedAfter : rules_.forgetFailedOnceAfter);
}

bool ServiceHealth::pathsHoldOn(Clock::time_point now) {
    for (auto it = failingPaths_.begin(); it != failingPaths_.end();) {
        if (now >= forgottenAt(*it)) {
            it = failingPaths_.erase(it);
        } else {
            ++it;
        }
    }
    return !failingPaths_.isEmpty();
}

void ServiceHealth::reviewServing() {
    if (serving_ || !answering_) return;
    const auto now = now_();
    if (!pathsHoldOn(now)) {
        if (forgetTimer_) forgetTimer_->stop();
        setServing(true);
        return;
    }
    QStringList held = failingPaths();
    held.sort();
    if (const QString text = held.join(QStringLiteral(", ")); text != heldLogged_) {
        heldLogged_ = text;
        Log::i(QStringLiteral("Service health: the service answers, but these paths have not answered since they failed: ") + text);
    }
    // The next path to be forgotten may be the last one.
    auto next = Clock::time_point::max();
    for (const auto& f : std::as_const(failingPaths_)) next = std::min(next, forgottenAt(f));
    if (!forgetTimer_) {
        forgetTimer_ = std::make_unique<QTimer>();
        forgetTimer_->setSingleShot(true);
        QObject::connect(forgetTimer_.get(), &QTimer::timeout, [this] { reviewServing(); });
    }
    forgetTimer_->start(std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(next - now)));
}

void ServiceHealth::setServing(bool serving) {
    if (serving_ == serving) return;
    serving_ = serving;
    heldLogged_.clear();
    if (serving) Log::i(QStringLiteral("Service health: every path that failed has answered again"));
    servingChanges_.notify(serving);
}

void ServiceHealth::recovered() {
    const auto now = now_();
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

void ServiceHealth::unanswered(const QString& path, const QString& method) { failed(path, method); }

void ServiceHealth::failed(const QString& path, const QString& method) {
    ++failures_;
    const auto now = now_();
    pathsHoldOn(now);
    if (!path.isEmpty() && (!holdOn_ || holdOn_(method, path))) {
        auto& f = failingPaths_[path];
        ++f.count;
        f.last = now;
    }
    if (!failingSince_) failingSince_ = now;
    if (failures_ >= rules_.failuresInARow || now - *failingSince_ >= rules_.failingFor) set(false);
    if (probeTimer_ && !probeTimer_->isActive()) probeTimer_->start();
}

void ServiceHealth::set(bool answering) {
    if (answering_ == answering) return;
    answering_ = answering;
    if (answering) lastRecovery_ = now_();
    Log::i(answering ? QStringLiteral("Service health: the service answers again")
                     : QStringLiteral("Service health: the service does not answer (%1 failed requests in a row)").arg(failures_));
    changes_.notify(answering);
    if (!answering) setServing(false);
}

QCoro::Task<HttpResponse> ServiceHealthInterceptor::onResponse(HttpResponse response) {
    health_->answered(response.statusCode, response.request.url.path(), response.request.method);
    co_return response;
}

QCoro::Task<HttpResponse> ServiceHealthInterceptor::onError(HttpError error) {
    const QString path = error.request.url.path();
    const QString& method = error.request.method;
    if (error.response && error.response->statusCode > 0) {
        health_->answered(error.response->statusCode, path, method);
    } else {
        switch (error.type) {
        case HttpErrorType::ConnectionTimeout:
        case HttpErrorType::SendTimeout:
        case HttpErrorType::ReceiveTimeout:
        case HttpErrorType::ConnectionError: health_->unanswered(path, method); break;
        default: break;  // cancelled by us, a bad certificate: says nothing of the service
        }
    }
    throw error;
    co_return HttpResponse{};
}

}  // namespace tovix::net
