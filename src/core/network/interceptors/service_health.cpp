#include "core/network/interceptors/service_health.h"

#include "core/services/logging/log.h"

namespace tovix::net {

ServiceHealth::ServiceHealth(Rules rules, std::function<Clock::time_point()> now) : rules_(rules), now_(std::move(now)) {}

void ServiceHealth::answered(int statusCode) {
    if (statusCode >= 500) return failed();
    failures_ = 0;
    failingSince_.reset();
    set(true);
}

void ServiceHealth::unanswered() { failed(); }

void ServiceHealth::failed() {
    ++failures_;
    const auto now = now_();
    if (!failingSince_) failingSince_ = now;
    if (failures_ >= rules_.failuresInARow || now - *failingSince_ >= rules_.failingFor) set(false);
}

void ServiceHealth::set(bool answering) {
    if (answering_ == answering) return;
    answering_ = answering;
    Log::i(answering ? QStringLiteral("Service health: the service answers again")
                     : QStringLiteral("Service health: the service does not answer (%1 failed requests in a row)").arg(failures_));
    changes_.notify(answering);
}

QCoro::Task<HttpResponse> ServiceHealthInterceptor::onResponse(HttpResponse response) {
    health_->answered(response.statusCode);
    co_return response;
}

QCoro::Task<HttpResponse> ServiceHealthInterceptor::onError(HttpError error) {
    if (error.response && error.response->statusCode > 0) {
        health_->answered(error.response->statusCode);
    } else {
        switch (error.type) {
        case HttpErrorType::ConnectionTimeout:
        case HttpErrorType::SendTimeout:
        case HttpErrorType::ReceiveTimeout:
        case HttpErrorType::ConnectionError: health_->unanswered(); break;
        default: break;  // cancelled by us, a bad certificate: says nothing of the service
        }
    }
    throw error;
    co_return HttpResponse{};
}

}  // namespace tovix::net
