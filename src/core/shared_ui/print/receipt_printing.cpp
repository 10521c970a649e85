#include "core/shared_ui/print/receipt_printing.h"

#include "core/async/completer.h"

namespace tovix::printing {

ReceiptPrintMode receiptPrintModeFromName(const std::optional<QString>& name) {
    if (name == QLatin1String("never")) return ReceiptPrintMode::never;
    if (name == QLatin1String("ask")) return ReceiptPrintMode::ask;
    return ReceiptPrintMode::always;
}

QString receiptPrintModeName(ReceiptPrintMode mode) {
    switch (mode) {
    case ReceiptPrintMode::never:
        return QStringLiteral("never");
    case ReceiptPrintMode::ask:
        return QStringLiteral("ask");
    case ReceiptPrintMode::always:
        break;
    }
    return QStringLiteral("always");
}

QCoro::Task<std::optional<bool>> PrintJobGuard::run(QString key, Job job) {
    if (keys_.count(key)) co_return std::nullopt;
    keys_.insert(key);
    using Done = async::Completer<void>;
    auto previous = std::static_pointer_cast<Done>(tail_);
    auto mine = std::make_shared<Done>();
    tail_ = mine;
    if (previous) co_await previous->wait();
    std::exception_ptr failure;
    bool result = false;
    try {
        auto running = job();  // named: see async.h
        result = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    keys_.erase(key);
    mine->complete();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

}  // namespace tovix::printing
