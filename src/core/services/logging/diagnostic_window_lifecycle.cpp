/*
 * Both coroutines wait on the same flush: closing catches its failure, destroys the window and
 * then rethrows, while an exit request drops one raised while awaiting. Only closing sets
 * closing_, which makes later requests skip the flush.
 */
#include "core/services/logging/diagnostic_window_lifecycle.h"

#include <exception>

namespace tovix {

DiagnosticWindowLifecycle::DiagnosticWindowLifecycle(std::function<QCoro::Task<bool>()> flush,
                                                     std::function<void()> destroyWindow)
    : flush_(std::move(flush)), destroyWindow_(std::move(destroyWindow)) {}

QCoro::Task<void> DiagnosticWindowLifecycle::onWindowClose() {
    if (closing_) co_return;
    // Set before the first suspension, so a second close request arriving during the flush returns
    // at once.
    closing_ = true;
    std::exception_ptr failure;
    try {
        if (flush_) {
            auto flushing = flush_();
            co_await std::move(flushing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failing flush never keeps the window open.
    if (destroyWindow_) destroyWindow_();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> DiagnosticWindowLifecycle::didRequestAppExit() {
    if (!closing_ && flush_) {
        auto flushing = flush_();
        try {
            co_await std::move(flushing);
        } catch (...) {
        }
    }
    co_return true;
}

}  // namespace tovix
