#include "core/utils/printer/print_job_guard.h"

namespace tovix {

PrintJobGuard::PrintJobGuard() : last_(std::make_shared<async::Completer<void>>()) {
    last_->complete();
}

QCoro::Task<std::optional<bool>> PrintJobGuard::run(QString key, std::function<QCoro::Task<bool>()> job) {
    if (keys_.contains(key)) co_return std::nullopt;
    keys_.insert(key);
    auto previous = last_;
    auto mine = std::make_shared<async::Completer<void>>();
    last_ = mine;
    auto* self = this;  // the guard lives for the process
    co_await previous->wait();
    std::exception_ptr failure;
    bool value = false;
    try {
        auto running = job();  // named: GCC 12 mishandles temporaries awaited inside try
        value = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    self->keys_.remove(key);
    mine->complete();
    if (failure) std::rethrow_exception(failure);
    co_return value;
}

}  // namespace tovix
