/*
 * Runs receipt printing as coroutines that read the stored preferences, pass a job to the guard
 * and turn a bad outcome into a failure state. afterSale decides whether to print and goes on
 * through printReceipt, which leaves the job itself to the static printGuarded. The cubit may be
 * destroyed during a wait, so the member coroutines keep what they need in locals and check a
 * QPointer before they use the object again.
 */
#include "shared/presentation/print/print_receipt_cubit.h"

#include "shared/domain/entities/order_entity.h"

namespace tovix {

PrintReceiptCubit::PrintReceiptCubit(std::shared_ptr<PrintJobGuard> guard,
                                     std::shared_ptr<PrinterServiceResolver> resolver,
                                     std::shared_ptr<printing::PrinterSettingsRepository> settings, QObject* parent)
    : Cubit(QStringLiteral("PrintReceiptCubit"), PrintReceiptState{}, parent),
      guard_(std::move(guard)),
      resolver_(std::move(resolver)),
      settings_(std::move(settings)) {}

void PrintReceiptCubit::reportFailure() {
    // The callers come here after a wait, when the cubit may already be closed; no state is
    // emitted then.
    if (isClosed()) return;
    emitState(PrintReceiptState{kPrintFailed});
    emitState(PrintReceiptState{});
}

QCoro::Task<void> PrintReceiptCubit::afterSale(std::function<QCoro::Task<bool>()> question, std::optional<QString> orderId) {
    QPointer<PrintReceiptCubit> self(this);
    auto settings = settings_;
    std::exception_ptr failure;
    try {
        auto reading = settings->getPreferences();
        const printing::PrintingPreferencesEntity prefs = co_await std::move(reading);
        if (!self || self->isClosed()) co_return;
        bool print = false;
        switch (prefs.receiptPrintMode) {
        case printing::ReceiptPrintMode::never:
            break;
        case printing::ReceiptPrintMode::always:
            print = true;
            break;
        case printing::ReceiptPrintMode::ask: {
            auto asking = question();
            const bool answer = co_await std::move(asking);
            // The question can stay open for long, so the cubit is checked again after the answer;
            // the use of self below depends on it.
            print = answer && self && !self->isClosed();
            break;
        }
        }
        if (!print) co_return;
        // printReceipt reports a failed print itself, so the handler below is for the preferences
        // and the question, and one failure is not reported twice.
        auto printing = self->printReceipt(orderId);
        co_await std::move(printing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        self->reportError(failure);
        self->reportFailure();
    }
}

QCoro::Task<std::optional<bool>> PrintReceiptCubit::printGuarded(std::shared_ptr<PrintJobGuard> guard,
                                                                 std::shared_ptr<PrinterServiceResolver> resolver,
                                                                 std::shared_ptr<printing::PrinterSettingsRepository> settings,
                                                                 std::optional<QString> orderId, std::shared_ptr<const OrderEntity> order) {
    const QString key = receiptPrintJobKey(orderId, order ? order->id : std::nullopt);
    // A coroutine lambda reads its captures from the closure, not from its own frame, so the
    // closure must live until the job ends. Capturing shared pointers instead of a cubit lets the
    // job finish without one.
    auto job = [resolver, settings, order, orderId]() -> QCoro::Task<bool> {
        auto reading = settings->getPreferences();
        const printing::PrintingPreferencesEntity prefs = co_await std::move(reading);
        auto service = resolver->resolve();
        auto printing = service->printOrderReceipt(order, prefs.paperSizeMm, std::optional<QString>(prefs.receiptPrinterUrl), orderId);
        co_return co_await std::move(printing);
    };
    auto running = guard->run(key, job);
    co_return co_await std::move(running);
}

QCoro::Task<void> PrintReceiptCubit::printReceipt(std::optional<QString> orderId, std::shared_ptr<const OrderEntity> order) {
    QPointer<PrintReceiptCubit> self(this);
    std::exception_ptr failure;
    std::optional<bool> result;
    try {
        auto running = printGuarded(guard_, resolver_, settings_, orderId, order);
        result = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The job does not depend on the cubit's life; only the report is dropped when it is gone.
    if (!self) co_return;
    if (failure) {
        self->reportError(failure);
        self->reportFailure();
    } else if (result == false) {
        // An empty result, given for a receipt already under way, is not equal to false and so
        // stays silent.
        self->reportFailure();
    }
}

QCoro::Task<bool> PrintReceiptCubit::printsPostponedSale() {
    QPointer<PrintReceiptCubit> self(this);
    auto settings = settings_;
    std::exception_ptr failure;
    bool answer = false;
    try {
        auto reading = settings->getPreferences();
        const printing::PrintingPreferencesEntity prefs = co_await std::move(reading);
        // The ask mode gives true as well as always.
        answer = prefs.receiptPrintMode != printing::ReceiptPrintMode::never;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed read answers false and sets no failure state, since no print was attempted.
    if (failure) {
        if (self) self->reportError(failure);
        co_return false;
    }
    co_return answer;
}

}  // namespace tovix
